# The game's desktop-capture library: built beside the runner as extensions/display_capture.so,
# then copied beside data.win by the game's data step (game/data.cmake), where the runner loads
# the library the game's extension package names. It links SDL and Xlib itself and shares the
# runner's SDL at run time.
find_package(X11 REQUIRED)
add_library(display_capture MODULE ${CMAKE_SOURCE_DIR}/game/extension/DisplayCapture_Library.cpp
                                   ${CMAKE_SOURCE_DIR}/os/sdl/SdlDesktopCapture.cpp)
target_compile_options(display_capture PRIVATE ${ZV_WARNINGS} -fvisibility=hidden)
target_include_directories(display_capture PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(display_capture PRIVATE SDL2::SDL2 X11::X11)
set_target_properties(display_capture PROPERTIES PREFIX "" SUFFIX ".so"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/extensions)
