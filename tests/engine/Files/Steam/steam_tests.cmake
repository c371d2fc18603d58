# The Steam tests start Steam in their own process and in copies of the runner: the stand-in
# library beside the test program, and its build without SteamAPI_Init, must be there.
add_dependencies(zv_tests steam_api steam_api_without_init)
