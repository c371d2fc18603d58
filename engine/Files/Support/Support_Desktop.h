#pragma once

#include <cstdint>
#include <string>

// What the platform-service built-ins ask of the desktop: the player's language and region,
// the system's version and network state, and opening addresses and documents with the
// desktop's own programs. Main thread.

// The two- or three-letter code of the player's language, from the locale (LC_ALL, then
// LC_MESSAGES, then LANG); "--" when it is not one of the codes the games know.
std::string Platform_GetLanguage();
// The player's country code from the locale ("US" for en_US.UTF-8); empty when none.
std::string Platform_GetRegion();
// The system's version as major x 65536 + minor (the kernel release); -1 when unknown.
int32_t Platform_GetOSVersion();
// Whether a network other than loopback is up.
bool Platform_IsNetworkConnected();

// Opens an http, https or mailto address, or a .txt, .html or .pdf document of the program
// folder, with the desktop's program for it; anything else (other schemes, save-area files,
// files outside the program folder) is refused. Backslashes count as slashes and doubled
// slashes collapse, except the two after the scheme's colon. 0 when the program started;
// otherwise the reason is printed on the debug console, "Could not launch openUrl" is
// reported and the result is 1.
int32_t OpenURL(const char* url);
// The address as it is opened: backslashes to slashes, doubled slashes collapsed except
// right after a colon.
std::string OpenURL_Normalise(const std::string& url);

// The display's dots per inch on each axis, from the display the game window is on; 96 when
// there is no window or the display does not say.
float Platform_GetDPIX();
float Platform_GetDPIY();
constexpr float kPlatformDefaultDpi = 96.0f;

// A new map describing the graphics device (made under DsMutex; the caller owns it): the
// device's own name as "video_adapter_description", 0 for the numbers this platform does not
// know, and null pointers for "video_d3d11_device" and "video_d3d11_context". Answers its id.
int32_t Platform_GetVideoAdapterInfo();

// The window position of a mouse or touch device (0..9) in the step's input copy; 0 for any
// other device.
int32_t Zuvo_GetDeviceMouseRawX(int device);
int32_t Zuvo_GetDeviceMouseRawY(int device);
// A window point in GUI coordinates, as the last frame's GUI pass mapped them.
void Zuvo_WindowToGUI(float x, float y, float& guiX, float& guiY);

// The niceness a set_program_priority level asks for (-3 least favoured ... 3 most; any other
// level is 0).
int Platform_PriorityNiceness(int level);
