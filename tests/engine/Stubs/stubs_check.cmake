# Loose ends of finished work: no file includes a placeholder header it does not call, and every
# TODO names its issue (scripts/check_stubs.sh).
add_test(NAME stubs_check COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check_stubs.sh ${CMAKE_SOURCE_DIR})
