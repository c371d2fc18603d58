// The platform-service family: virtual keys, opening addresses, the system and display
// queries, the GUI size, the device mouse, the pause event, digests and Base64, the
// application surface switches and the relaunch of another game file. Its registrar walks
// these groups and those of the services and stub files in start-up order.
#include "Files/Function/Function_Zuvo.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/LoadSave.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_Achievement.h"
#include "Files/Support/Support_Base64.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Desktop.h"
#include "Files/Support/Support_Udid.h"
#include "Files/Support/Support_Zuvo.h"
#include "Main/Quillborn.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
// The common way out for the text answers here. The text is handed on as a C string, so it ends at
// its first zero byte even if the std::string is longer.
void Zuvo_SetString(RValue& result, const std::string& text)
{
    // Whatever the result held is released before the new string is stored; in the opposite order
    // the free would destroy the string just made.
    RValue_Free(&result);
    RValue_CreateString(&result, text.c_str());
}

// url_open and its two longer forms: one string argument.
void Zuvo_OpenURLBuiltin(RValue& result, int argc, RValue* args)
{
    // Set before the checks, so both error returns leave 0 behind.
    RValue_SetReal(&result, 0);
    if (argc != 1) return Error_ReportFatal("Illegal argument count", false);
    // The kind is tested before Arg_GetString, so a number is reported as an error and not opened
    // as text.
    if (args[0].Kind() != VALUE_STRING) return Error_ReportFatal("Illegal argument type", false);
    RValue_SetReal(&result, Zuvo_OpenURL(Arg_GetString(args, 0)));
}

// Reads argument 0 and hashes it in one of two encodings: the _unicode built-ins pass true for
// utf16 and the _utf8 ones false. Text hashed in two encodings gives different digests, so both
// sides of a comparison must use the same variant.
void Zuvo_SetDigestOfText(RValue& result, RValue* args, TZuvoDigest kind, bool utf16)
{
    Zuvo_SetString(result, Zuvo_DigestOfText(kind, Arg_GetString(args, 0), utf16));
}

// The "udid" entry: the machine's identifier, at most 2047 characters.
void Zuvo_AddUdid(int32_t map)
{
    std::string udid = Platform_GetUDID();
    // This text stands for "no identifier", so the map gets no "udid" entry at all; a script has
    // to check for the key.
    if (udid == "NOT YET SUPPORTED") return;
    // The cut counts bytes: an identifier of 3000 bytes keeps its first 2047, and one of 2047 or
    // fewer is unchanged.
    if (udid.size() > 2047) udid.resize(2047);
    // Held to the end of the function, so the lookup and the Add fall under one lock and the map
    // pointer is not used outside it.
    DS_Lock lock;
    CDS_Map* m = DS_GetMap(map);
    // An id that finds no map adds nothing. The test comes before the two strings are made, so
    // this early return has nothing to free.
    if (!m) return;
    RValue key{}, value{};
    RValue_CreateString(&key, "udid");
    RValue_CreateString(&value, udid.c_str());
    m->Add(&key, &value);
    // Both values belong to this function and are released once Add has returned.
    RValue_Free(&key);
    RValue_Free(&value);
}

// A device's window point in GUI coordinates, for devices 0..9.
bool Zuvo_DeviceToGUI(RValue* args, float& x, float& y)
{
    // False means x and y were not written, so a caller may read them only after true. Both
    // coordinates are converted together, even though each caller keeps just one.
    const int32_t device = Arg_GetInt32(args, 0);
    if (device < 0 || device >= 10) return false;
    Zuvo_WindowToGUI(float(Zuvo_GetDeviceMouseRawX(device)), float(Zuvo_GetDeviceMouseRawY(device)), x, y);
    return true;
}

// Shared body of delete, show and hide, which differ only in the change they pass. Argument 0
// picks the key, and no result is written.
void Zuvo_ChangeKey(RValue* args, TZuvoKeyChange change)
{
    Zuvo_ChangeVirtualKey(Arg_GetInt32(args, 0), change);
}
}  // namespace

// ---- virtual keys ----

void F_virtual_key_add(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The five integers are passed on in script order, matching the count of 5 in the table rows,
    // and the value that comes back is the script's result.
    RValue_SetReal(&result,
                   Zuvo_AddVirtualKey(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                      Arg_GetInt32(args, 3), Arg_GetInt32(args, 4)));
}

void F_virtual_key_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_ChangeKey(args, TZuvoKeyChange::Delete);
}

void F_virtual_key_show(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_ChangeKey(args, TZuvoKeyChange::Show);
}

void F_virtual_key_hide(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_ChangeKey(args, TZuvoKeyChange::Hide);
}

// ---- addresses ----

void F_url_open(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Zuvo_OpenURLBuiltin(result, argc, args);
}

// The further arguments are not used on this platform.
void F_url_open_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Brings two or three arguments down to the one that the shared check demands. A count of 0
    // stays 0, so a call without an address still raises the argument count error.
    Zuvo_OpenURLBuiltin(result, argc > 0 ? 1 : argc, args);
}

void F_url_get_domain(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // A fixed answer; the arguments are not read.
    Zuvo_SetString(result, "localhost");
}

// ---- timer, platform, device and configuration queries ----

void F_get_timer(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // A double holds whole microseconds exactly up to 2^53, about 285 years, so the conversion
    // loses nothing in practice.
    RValue_SetReal(&result, double(Timing_NowMicroseconds()));
}

void F_Zuvo_GetDevice(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, -1);
}

void F_os_get_config(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The name may be null, and building a std::string from a null pointer is undefined, so it is
    // replaced by empty text first.
    const char* name = g_loader.header.configName;
    Zuvo_SetString(result, name ? name : "");
}

void F_os_get_info(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The adapter query supplies the map and the identifier is added to that same map. The script
    // receives the map's id, even when no identifier was added, and nothing here destroys the map.
    const int32_t map = Platform_GetVideoAdapterInfo();
    Zuvo_AddUdid(map);
    RValue_SetReal(&result, map);
}

void F_os_get_language(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Zuvo_SetString(result, Platform_GetLanguage());
}

void F_os_get_region(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Zuvo_SetString(result, Platform_GetRegion());
}

// Whether the running code is compiled into the program (the game's) or interpreted.
void F_code_is_compiled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, g_codeIsCompiled ? 1 : 0);
}

void F_display_get_dpi_x(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Platform_GetDPIX());
}

void F_display_get_dpi_y(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Platform_GetDPIY());
}

void F_display_get_gui_width(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Zuvo_GetGUIWidth());
}

void F_display_get_gui_height(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Zuvo_GetGUIHeight());
}

void F_display_set_gui_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_SetGUISize(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
    RValue_SetReal(&result, 0);
}

// Up to four values are read, as many as were passed.
void F_display_set_gui_maximise(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Values that were not passed stay 0, and count travels with the array so that a missing value
    // can be told from a passed 0. Two arguments give {a, b, 0, 0} with count 2.
    float values[4] = {};
    // The cap keeps the loop inside the four-element array: a call with six arguments reads the
    // first four.
    const int count = argc < 4 ? argc : 4;
    for (int i = 0; i < count; ++i) values[i] = Arg_GetFloat(args, i);
    Zuvo_SetGUIMaximise(values, count);
}

// ---- device mouse, tilt and keypad ----

void F_device_mouse_check_button(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The script gives the device first and the button second, while the input call takes them the
    // other way round, hence argument 1 before argument 0. The pressed and released forms swap
    // them in the same way.
    RValue_SetReal(&result, IO_CheckMouseButton(Arg_GetInt32(args, 1), Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_device_mouse_check_button_pressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, IO_CheckMouseButtonPressed(Arg_GetInt32(args, 1), Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_device_mouse_check_button_released(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result,
                   IO_CheckMouseButtonReleased(Arg_GetInt32(args, 1), Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_device_mouse_x(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, Window_GetMouseX(Arg_GetInt32(args, 0)));
}

void F_device_mouse_y(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, Window_GetMouseY(Arg_GetInt32(args, 0)));
}

void F_device_mouse_raw_x(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The raw position is returned as it stands, without the GUI conversion that the _to_gui forms
    // apply to this same value.
    RValue_SetReal(&result, Zuvo_GetDeviceMouseRawX(Arg_GetInt32(args, 0)));
}

void F_device_mouse_raw_y(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, Zuvo_GetDeviceMouseRawY(Arg_GetInt32(args, 0)));
}

void F_device_mouse_x_to_gui(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float x, y;
    // For a device outside 0..9 the result stays as the caller prepared it. Rounding goes down,
    // not towards zero: 12.7 becomes 12 and -0.5 becomes -1, so a point just left of the GUI is
    // not reported as column 0.
    if (Zuvo_DeviceToGUI(args, x, y)) RValue_SetReal(&result, std::floor(x));
}

void F_device_mouse_y_to_gui(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float x, y;
    // Works as the x form does, keeping the other coordinate.
    if (Zuvo_DeviceToGUI(args, x, y)) RValue_SetReal(&result, std::floor(y));
}

// ---- pause and focus ----

void F_os_is_paused(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Zuvo_IsPaused() ? 1 : 0);
}

void F_window_has_focus(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Window_HasFocus() ? 1 : 0);
}

// ---- Base64 and digests ----

void F_base64_encode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string text = Arg_GetString(args, 0);
    // Every three bytes become four characters, so "Man" is encoded as "TWFu"; a shorter last
    // group is padded under the Base64 standard.
    Zuvo_SetString(result, Base64_EncodeToString(text.data(), int32_t(text.size())));
}

void F_base64_decode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // The extra zeroed byte is there to end the text, since the buffer is read as a C string
    // below: a decoded length of 3 gives a buffer of 4. It also keeps the buffer from being empty
    // when the length is 0.
    std::vector<char> bytes(size_t(Base64_DecodedLength(text)) + 1, 0);
    Base64_Decode(text, int32_t(bytes.size()), bytes.data(), true);
    // The result is text, so decoded data is kept up to its first zero byte.
    Zuvo_SetString(result, bytes.data());
}

void F_md5_string_unicode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_SetDigestOfText(result, args, TZuvoDigest::MD5, true);
}

void F_md5_string_utf8(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_SetDigestOfText(result, args, TZuvoDigest::MD5, false);
}

void F_md5_file(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Argument 0 is a file name here, unlike the string forms, where it is the data to hash.
    Zuvo_SetString(result, Zuvo_DigestOfFile(TZuvoDigest::MD5, Arg_GetString(args, 0)));
}

void F_sha1_string_unicode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_SetDigestOfText(result, args, TZuvoDigest::SHA1, true);
}

void F_sha1_string_utf8(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_SetDigestOfText(result, args, TZuvoDigest::SHA1, false);
}

void F_sha1_file(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Zuvo_SetString(result, Zuvo_DigestOfFile(TZuvoDigest::SHA1, Arg_GetString(args, 0)));
}

void F_os_is_network_connected(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Platform_IsNetworkConnected() ? 1 : 0);
}

// ---- argument checks, the application surface and other games ----

void F_qbs_release_mode(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The sense is inverted: switching release mode on switches argument checks off. A value of 1
    // passes false, 0 passes true, and exactly 0.5 counts as on.
    Code_Function_SetArgumentChecks(Arg_GetReal(args, 0) < 0.5);
}

void F_application_surface_enable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Reals serve as booleans with the limit at 0.5, so 1 enables, while 0 and exactly 0.5
    // disable.
    GR_AppSurface_Enable(Arg_GetReal(args, 0) > 0.5);
}

void F_application_surface_is_enabled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, GR_AppSurface().enabled ? 1 : 0);
}

void F_application_surface_draw_enable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A switch of its own, apart from the one that enables the surface, with the same 0.5 limit.
    GR_AppSurface_DrawEnable(Arg_GetReal(args, 0) > 0.5);
}

void F_application_get_position(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    int left, top, right, bottom;
    Window_GetAppSurfaceRect(left, top, right, bottom);
    // The window gives four edges, but the script gets a corner and a size. Edges of left 160, top
    // 0, right 1120 and bottom 720 become [160, 0, 960, 720].
    const double values[4] = {double(left), double(top), double(right - left), double(bottom - top)};
    Function_ReturnRealArray(result, 4, values);
}

void F_zvg_player_run(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The result is 0 whatever becomes of the request, because nothing reads an outcome back. Of
    // the four arguments in the table row, the first two are used.
    RValue_SetReal(&result, 0);
    Zuvo_RequestGame(Arg_GetString(args, 0), Arg_GetString(args, 1));
}

void F_zvg_player_restarted(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, g_runnerSettings.hasRestarted ? 0 : 1);
}

void F_zvg_player_launch_args(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Zuvo_SetString(result, g_runnerSettings.launchArgs);
}

// Leaves the result as the caller prepared it, where F_Zuvo_Zero overwrites it with 0.
void F_Zuvo_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// It reads no arguments, so it can serve rows of different argument counts, as the tables below do
// with 0 and 1.
void F_Zuvo_Zero(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 0);
}

void F_extension_stubfunc_string(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Empty text rather than 0, so that the string stub answers with a string and its real
    // counterpart with a number.
    Zuvo_SetString(result, "");
}

namespace {
// Each row gives a script name, the function behind it and its argument count. The Zuvo_ names and
// the plain names share functions, so a change to one function alters both spellings.
const TBuiltinReg kZuvoVirtualKeyBuiltins[] = {
    {"Zuvo_AddVirtualKey", F_virtual_key_add, 5},   {"Zuvo_DeleteVirtualKey", F_virtual_key_delete, 1},
    {"Zuvo_ShowVirtualKey", F_virtual_key_show, 1}, {"Zuvo_HideVirtualKey", F_virtual_key_hide, 1},
    {"virtual_key_add", F_virtual_key_add, 5},      {"virtual_key_delete", F_virtual_key_delete, 1},
    {"virtual_key_show", F_virtual_key_show, 1},    {"virtual_key_hide", F_virtual_key_hide, 1},
};

// The ext and full names run the same function and differ only in their argument count, 2 or 3.
const TBuiltinReg kZuvoUrlBuiltins[] = {
    {"Zuvo_OpenURL", F_url_open, 1},          {"Zuvo_OpenURL_ext", F_url_open_ext, 2},
    {"Zuvo_OpenURL_full", F_url_open_ext, 3}, {"url_open", F_url_open, 1},
    {"url_open_ext", F_url_open_ext, 2},      {"url_open_full", F_url_open_ext, 3},
    {"url_get_domain", F_url_get_domain, 1},
};

// Queries with no real answer here, such as the CPU details and the permission calls, point at
// F_Zuvo_Zero and give 0. Both spellings of maximise lead to one function.
const TBuiltinReg kZuvoQueryBuiltins[] = {
    {"Zuvo_GetTimer", F_get_timer, 0},
    {"Zuvo_GetPlatform", F_Zuvo_Zero, 0},
    {"Zuvo_GetDevice", F_Zuvo_GetDevice, 0},
    {"Zuvo_GetCPUDetails", F_Zuvo_Zero, 0},
    {"Zuvo_GetConfig", F_os_get_config, 0},
    {"get_timer", F_get_timer, 0},
    {"os_get_config", F_os_get_config, 0},
    {"os_get_info", F_os_get_info, 0},
    {"os_get_language", F_os_get_language, 0},
    {"os_get_region", F_os_get_region, 0},
    {"os_check_permission", F_Zuvo_Zero, 1},
    {"os_request_permission", F_Zuvo_Zero, 1},
    {"code_is_compiled", F_code_is_compiled, 0},
    {"display_get_dpi_x", F_display_get_dpi_x, 0},
    {"display_get_dpi_y", F_display_get_dpi_y, 0},
    {"display_get_gui_width", F_display_get_gui_width, 0},
    {"display_get_gui_height", F_display_get_gui_height, 0},
    {"display_set_gui_size", F_display_set_gui_size, 2},
    {"display_set_gui_maximise", F_display_set_gui_maximise, 2},
    {"display_set_gui_maximize", F_display_set_gui_maximise, 2},
};

// Besides the mouse, this group carries the pause, focus, Base64, digest and network names, so
// they are all registered at this group's place in the order.
const TBuiltinReg kZuvoDeviceBuiltins[] = {
    {"Zuvo_MouseCheckButton", F_device_mouse_check_button, 2},
    {"Zuvo_MouseCheckButtonPressed", F_device_mouse_check_button_pressed, 2},
    {"Zuvo_MouseCheckButtonReleased", F_device_mouse_check_button_released, 2},
    {"Zuvo_MouseX", F_device_mouse_x, 1},
    {"Zuvo_MouseY", F_device_mouse_y, 1},
    {"Zuvo_MouseXRaw", F_device_mouse_raw_x, 1},
    {"Zuvo_MouseYRaw", F_device_mouse_raw_y, 1},
    {"Zuvo_GetTiltX", F_Zuvo_Zero, 0},
    {"Zuvo_GetTiltY", F_Zuvo_Zero, 0},
    {"Zuvo_GetTiltZ", F_Zuvo_Zero, 0},
    {"Zuvo_IsKeypadOpen", F_Zuvo_Zero, 0},
    {"device_mouse_check_button", F_device_mouse_check_button, 2},
    {"device_mouse_check_button_pressed", F_device_mouse_check_button_pressed, 2},
    {"device_mouse_check_button_released", F_device_mouse_check_button_released, 2},
    {"device_mouse_x", F_device_mouse_x, 1},
    {"device_mouse_y", F_device_mouse_y, 1},
    {"device_mouse_raw_x", F_device_mouse_raw_x, 1},
    {"device_mouse_raw_y", F_device_mouse_raw_y, 1},
    {"device_mouse_x_to_gui", F_device_mouse_x_to_gui, 1},
    {"device_mouse_y_to_gui", F_device_mouse_y_to_gui, 1},
    // No sensor or keypad on this platform.
    {"device_get_tilt_x", F_Zuvo_Zero, 0},
    {"device_get_tilt_y", F_Zuvo_Zero, 0},
    {"device_get_tilt_z", F_Zuvo_Zero, 0},
    {"device_is_keypad_open", F_Zuvo_Zero, 0},
    {"Zuvo_OSPauseEvent", F_os_is_paused, 0},
    {"os_is_paused", F_os_is_paused, 0},
    {"window_has_focus", F_window_has_focus, 0},
    {"base64_encode", F_base64_encode, 1},
    {"base64_decode", F_base64_decode, 1},
    {"md5_string_unicode", F_md5_string_unicode, 1},
    {"md5_string_utf8", F_md5_string_utf8, 1},
    {"md5_file", F_md5_file, 1},
    {"sha1_string_unicode", F_sha1_string_unicode, 1},
    {"sha1_string_utf8", F_sha1_string_utf8, 1},
    {"sha1_file", F_sha1_file, 1},
    {"os_is_network_connected", F_os_is_network_connected, 0},
};

// Kept out of the registrar's list of groups because the tile names must be registered between
// that list and these rows.
const TBuiltinReg kZuvoApplicationBuiltins[] = {
    {"qbs_release_mode", F_qbs_release_mode, 1},
    {"application_surface_enable", F_application_surface_enable, 1},
    {"application_surface_is_enabled", F_application_surface_is_enabled, 0},
    {"application_surface_draw_enable", F_application_surface_draw_enable, 1},
    {"application_get_position", F_application_get_position, 0},
    {"zvg_player_run", F_zvg_player_run, 4},
    {"zvg_player_restarted", F_zvg_player_restarted, 0},
    {"zvg_player_launch_args", F_zvg_player_launch_args, 0},
    {"extension_stubfunc_real", F_Zuvo_Zero, 0},
    {"extension_stubfunc_string", F_extension_stubfunc_string, 0},
};

// A view of a table as pointer and length. It owns nothing, so the rows must outlive it, which the
// tables with static storage do.
struct TZuvoGroup
{
    const TBuiltinReg* rows;
    // Stored separately because the tables from other files are declared without a size, so their
    // length cannot be worked out here and comes from a constant beside each one.
    size_t count;
};
// Takes the length from the array's type, so rows can be added without updating a number: the
// virtual key table with its 8 rows gives {rows, 8}. An array declared without a size does not
// compile here.
template <size_t N>
constexpr TZuvoGroup Zuvo_Group(const TBuiltinReg (&rows)[N])
{
    return {rows, N};
}
}  // namespace

void Zuvo_RegisterFunctions()
{
    // A game without a save area has no cache to read.
    if (!Runner_GetSavePrePend().empty()) AchievementCache_Load();
    // Runs whether or not a cache was loaded, and after the load, so start-up ends with the
    // service marked unavailable in both cases.
    Achievements_SetAvailable(false);
    // The order of this list is the order of registration, with this file's groups interleaved
    // with those of other files; moving an entry changes when its names are registered.
    const TZuvoGroup groups[] = {
        Zuvo_Group(kZuvoVirtualKeyBuiltins),
        {kZuvoAchievementBuiltins, kZuvoAchievementBuiltinCount},
        {kZuvoCloudBuiltins, kZuvoCloudBuiltinCount},
        Zuvo_Group(kZuvoUrlBuiltins),
        {kZuvoAdsBuiltins, kZuvoAdsBuiltinCount},
        Zuvo_Group(kZuvoQueryBuiltins),
        {kZuvoSocialBuiltins, kZuvoSocialBuiltinCount},
        Zuvo_Group(kZuvoDeviceBuiltins),
        {kZuvoAnalyticsBuiltins, kZuvoAnalyticsBuiltinCount},
    };
    for (const TZuvoGroup& g : groups) Code_Function_RegisterTable(g.rows, g.count);
    Zuvo_RegisterWinphoneTiles();
    // Dividing the table's size by that of one row gives the row count, 10 at present, and follows
    // the table as it grows.
    Code_Function_RegisterTable(kZuvoApplicationBuiltins,
                                sizeof kZuvoApplicationBuiltins / sizeof kZuvoApplicationBuiltins[0]);
    // Stays last, after every other name of the family has been registered.
    Zuvo_RegisterCommonStubs();
}

void Zuvo_FinishRequests()
{
    // Queued script calls run here, on the caller's thread, so this must be called from the main
    // thread.
    ScriptCallbackQueue_Process();
}
