/*
 * Lets scripts query and tune gamepads, drive their vibration and colour, and manage mapping
 * strings. Most functions take a slot number first, fetch its pad through Gamepad_Get and fall
 * back to 0, an empty string or a short message text when there is none. Button and axis queries
 * translate the script's reference for that slot before asking the pad. Results that have an early
 * way out are set first, so the script still gets a defined value. Registration fills the function
 * table and builds the mapping database that the hardware mapping functions add to and list.
 */
#include "Files/Function/Function_Gamepad.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/IO/Gamepad_Slots.h"

#include <string>

// The functions here never look inside an instance, so a forward declaration is enough for their
// signatures.
class CInstance;

namespace {
void GamepadF_Real(RValue& result, double v)
{
    RValue_SetReal(&result, v);
}

// Returns null when the slot has no pad, so each caller has to test the pointer before using it.
Gamepad* GamepadF_Pad(RValue* args)
{
    return Gamepad_Get(Arg_GetInt32(args, 0));
}

// The button and axis queries: the slot's pad and the translated reference.
Gamepad* GamepadF_Button(RValue* args, int32_t& ref)
{
    // The reference is translated from the slot number, not from the pad, so ref is written even
    // when the returned pad is null. Callers test the pad before they use ref.
    Gamepad_WarnMissing();
    const int slot = Arg_GetInt32(args, 0);
    ref = Gamepad_MapButtonRef(slot, Arg_GetInt32(args, 1));
    return Gamepad_Get(slot);
}

// The member pointer lets the button threshold and the axis dead zone share one range check. Both
// ends are allowed: 0, 0.25 and 1 are stored, while 1.5 reports the caller's error text and leaves
// the old value in place. A slot without a pad returns before the check, so it reports nothing.
void GamepadF_SetRange(RValue* args, float Gamepad::*field, const char* error)
{
    Gamepad* pad = GamepadF_Pad(args);
    const float v = Arg_GetFloat(args, 1);
    if (!pad) return;
    if (v < 0 || v > 1) {
        Error_ReportFatal(error, false);
        return;
    }
    pad->*field = v;
}
}  // namespace

void F_gamepad_is_supported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    GamepadF_Real(result, Gamepad_IsSupported() ? 1 : 0);
}
void F_gamepad_get_device_count(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    GamepadF_Real(result, Gamepad_Count());
}
void F_gamepad_is_connected(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    // A slot can hold a pad object that is not connected at the moment, so both tests are needed
    // for a 1.
    GamepadF_Real(result, pad && pad->Connected() ? 1 : 0);
}
void F_gamepad_get_description(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    // The text pointer is used within the same statement. Keep it so: if Description returns a
    // temporary string, that string is gone once the statement ends.
    RValue_CreateString(&result, pad ? pad->Description().c_str() : "");
}
void F_gamepad_get_button_threshold(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    GamepadF_Real(result, pad ? pad->m_buttonThreshold : 0);
}
void F_gamepad_set_button_threshold(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set before the range helper runs, because the helper has early returns and never touches the
    // result.
    GamepadF_Real(result, 0);
    GamepadF_SetRange(args, &Gamepad::m_buttonThreshold, "Button threshold is outside the accepted range");
}
void F_gamepad_get_axis_deadzone(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    GamepadF_Real(result, pad ? pad->m_axisDeadZone : 0);
}
void F_gamepad_set_axis_deadzone(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GamepadF_Real(result, 0);
    GamepadF_SetRange(args, &Gamepad::m_axisDeadZone, "Axis dead zone is outside the accepted range");
}
void F_gamepad_button_count(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    GamepadF_Real(result, pad ? pad->ButtonCount() : 0);
}
void F_gamepad_button_check(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t ref = 0;
    Gamepad* pad = GamepadF_Button(args, ref);
    // The pad test short-circuits, so an empty slot answers 0 without a call through null. The
    // pressed and released checks below work the same way.
    GamepadF_Real(result, pad && pad->ButtonDown(ref) ? 1 : 0);
}
void F_gamepad_button_check_pressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t ref = 0;
    Gamepad* pad = GamepadF_Button(args, ref);
    GamepadF_Real(result, pad && pad->ButtonPressed(ref) ? 1 : 0);
}
void F_gamepad_button_check_released(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t ref = 0;
    Gamepad* pad = GamepadF_Button(args, ref);
    GamepadF_Real(result, pad && pad->ButtonReleased(ref) ? 1 : 0);
}
void F_gamepad_button_value(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t ref = 0;
    Gamepad* pad = GamepadF_Button(args, ref);
    // The pad's reading is returned as it is; the button threshold is not applied at this point.
    GamepadF_Real(result, pad ? pad->ButtonValue(ref) : 0);
}
void F_gamepad_axis_count(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    GamepadF_Real(result, pad ? pad->AxisCount() : 0);
}
void F_gamepad_axis_value(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad_WarnMissing();
    const int slot = Arg_GetInt32(args, 0);
    // Axis references have their own translation, so this repeats the steps of GamepadF_Button
    // with the axis mapper instead of calling it.
    const int32_t ref = Gamepad_MapAxisRef(slot, Arg_GetInt32(args, 1));
    Gamepad* pad = Gamepad_Get(slot);
    GamepadF_Real(result, pad ? pad->AxisValue(ref) : 0);
}
void F_gamepad_hat_value(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad_WarnMissing();
    Gamepad* pad = GamepadF_Pad(args);
    // The hat index goes to the pad untranslated, unlike button and axis references, and is read
    // only when there is a pad.
    GamepadF_Real(result, pad ? pad->HatValue(Arg_GetInt32(args, 1)) : 0);
}
void F_gamepad_hat_count(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    GamepadF_Real(result, pad ? pad->HatCount() : 0);
}
void F_gamepad_remove_mapping(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (Gamepad* pad = GamepadF_Pad(args)) pad->RemoveMapping();
}
void F_gamepad_test_mapping(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    const char* text = Arg_GetString(args, 1);
    if (pad) pad->SetMappingString(text);
}
void F_gamepad_get_mapping(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    if (!pad) {
        RValue_CreateString(&result, "device index out of range");
        return;
    }
    // The local string keeps the text alive until the result has been created from it. Whether a
    // mapping exists is decided by Mapping(), not by the text being empty.
    const std::string text = pad->GetMappingString();
    RValue_CreateString(&result, pad->Mapping() ? text.c_str() : "no mapping");
}
void F_gamepad_get_guid(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad* pad = GamepadF_Pad(args);
    const char* guid = pad ? pad->GetGUID() : nullptr;
    // Three outcomes: no pad gives the index message, a pad without a GUID gives "none", and
    // otherwise the GUID itself is returned.
    RValue_CreateString(&result, !pad ? "device index out of range" : guid ? guid : "none");
}
void F_gamepad_set_vibration(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad_WarnMissing();
    GamepadF_Real(result, 0);
    Gamepad* pad = GamepadF_Pad(args);
    const float left = Arg_GetFloat(args, 1), right = Arg_GetFloat(args, 2);
    if (pad) pad->SetVibration(left, right);
}
void F_gamepad_add_hardware_mapping_from_string(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // A null from the parser means the text was not usable, and only then is a message printed. A
    // parsed mapping is handed to the database and must not be freed here.
    if (GamepadMapping* m = GamepadMapping_ParseString(text))
        GamepadMapping_AddToDatabase(m);
    else
        g_debugConsole->Output("Unable to parse mapping string - %s\n", text ? text : "");
}
void F_gamepad_add_hardware_mapping_from_file(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GamepadF_Real(result, GamepadMapping_LoadFile(Arg_GetString(args, 0)));
}
void F_gamepad_get_hardware_mappings(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    std::string all;
    // Walks the linked list from its head and ends each mapping with a newline, the last one
    // included. An empty database gives an empty string.
    for (const GamepadMapping* m = GamepadMapping_DatabaseHead(); m; m = m->next)
        all += GamepadMapping_ToString(*m) + "\n";
    RValue_CreateString(&result, all.c_str());
}
void F_gamepad_set_color(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad_WarnMissing();
    GamepadF_Real(result, 0);
    Gamepad* pad = GamepadF_Pad(args);
    const uint32_t colour = uint32_t(Arg_GetInt32(args, 1));
    if (!pad) return;
    // The mask and the added bit shape only the logged number, which always has seven hex digits:
    // 0xff is printed as 0x10000ff. The pad receives the colour argument unmasked.
    g_debugConsole->Output("setting pad color to 0x%x\n", (colour & 0xFFFFFFu) | 0x1000000u);
    pad->SetColour(colour);
}
void F_gamepad_set_option(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad_WarnMissing();
    RValue_SetReal(&result, 0);
    // The result starts as a real 0 and is relabelled as a boolean, so it reads as false on each
    // early way out. Success then only has to change the number to 1.
    result.m_kind = VALUE_BOOL;
    const int slot = Arg_GetInt32(args, 0);
    Gamepad* pad = Gamepad_Get(slot);
    if (!pad) return;
    // A name that is not a string becomes null and goes to SetOption like that; the failure
    // message prints it as empty text.
    const char* name = args[1].Kind() == VALUE_STRING ? RValue_GetStringPtr(&args[1]) : nullptr;
    if (pad->SetOption(name, args[2]))
        result.m_real = 1;
    else
        g_debugConsole->Output("Failed to set option '%s' for gamepad %d.\n", name ? name : "", slot);
}
void F_gamepad_get_option(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Gamepad_WarnMissing();
    RValue_SetUndefined(&result);
    const int slot = Arg_GetInt32(args, 0);
    Gamepad* pad = Gamepad_Get(slot);
    if (!pad) return;
    const char* name = args[1].Kind() == VALUE_STRING ? RValue_GetStringPtr(&args[1]) : "";
    if (!pad->FindOption(name))
        g_debugConsole->Output("Could not get option '%s' for gamepad %d.\n", name ? name : "", slot);
}

namespace {
// The last column is the argument count. The functions index args without checking argc, so a
// count must cover the highest index read: gamepad_set_vibration reads args 0 to 2 and has 3. Both
// spellings of the colour setter share one function.
const TBuiltinReg kGamepad_Builtins[] = {
    {"gamepad_is_supported", F_gamepad_is_supported, 0},
    {"gamepad_get_device_count", F_gamepad_get_device_count, 0},
    {"gamepad_is_connected", F_gamepad_is_connected, 1},
    {"gamepad_get_description", F_gamepad_get_description, 1},
    {"gamepad_get_button_threshold", F_gamepad_get_button_threshold, 1},
    {"gamepad_set_button_threshold", F_gamepad_set_button_threshold, 2},
    {"gamepad_get_axis_deadzone", F_gamepad_get_axis_deadzone, 1},
    {"gamepad_set_axis_deadzone", F_gamepad_set_axis_deadzone, 2},
    {"gamepad_button_count", F_gamepad_button_count, 1},
    {"gamepad_button_check", F_gamepad_button_check, 2},
    {"gamepad_button_check_pressed", F_gamepad_button_check_pressed, 2},
    {"gamepad_button_check_released", F_gamepad_button_check_released, 2},
    {"gamepad_button_value", F_gamepad_button_value, 2},
    {"gamepad_axis_count", F_gamepad_axis_count, 1},
    {"gamepad_axis_value", F_gamepad_axis_value, 2},
    {"gamepad_hat_value", F_gamepad_hat_value, 2},
    {"gamepad_hat_count", F_gamepad_hat_count, 1},
    {"gamepad_remove_mapping", F_gamepad_remove_mapping, 1},
    {"gamepad_test_mapping", F_gamepad_test_mapping, 2},
    {"gamepad_get_mapping", F_gamepad_get_mapping, 1},
    {"gamepad_get_guid", F_gamepad_get_guid, 1},
    {"gamepad_set_vibration", F_gamepad_set_vibration, 3},
    {"gamepad_add_hardware_mapping_from_string", F_gamepad_add_hardware_mapping_from_string, 1},
    {"gamepad_add_hardware_mapping_from_file", F_gamepad_add_hardware_mapping_from_file, 1},
    {"gamepad_get_hardware_mappings", F_gamepad_get_hardware_mappings, 0},
    {"gamepad_set_color", F_gamepad_set_color, 2},
    {"gamepad_set_colour", F_gamepad_set_color, 2},
    {"gamepad_set_option", F_gamepad_set_option, 3},
    {"gamepad_get_option", F_gamepad_get_option, 2},
};
}  // namespace

void Gamepad_RegisterFunctions()
{
    Code_Function_RegisterTable(kGamepad_Builtins, sizeof kGamepad_Builtins / sizeof kGamepad_Builtins[0]);
    // A restart registers again; the database is built once.
    if (!GamepadMapping_DatabaseHead()) GamepadMapping_InitDatabase();
}
