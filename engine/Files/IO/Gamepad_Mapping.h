#pragma once

#include <cstdint>
#include <string>

// Controller mappings in the public game-controller database text form:
// "guid,name,control:value,...". Main thread only.

constexpr int kGamepadControlCount = 21;
enum : int32_t {
    kGamepadControlNone = 0,
    kGamepadControlAxis = 1,
    kGamepadControlButton = 2,
    kGamepadControlHat = 3
};

struct GamepadControl
{
    int32_t kind = kGamepadControlNone;
    int32_t number = -1;
    int32_t hatMask = -1;
    int32_t modifiers = 0;  // 1 leading "+", 2 leading "-", 4 trailing "~"
};

struct GamepadMapping
{
    GamepadMapping* next = nullptr;
    std::string guid;
    std::string name;
    int32_t platform = 0;
    bool database = false;  // owned by the database, never by a pad
    GamepadControl controls[kGamepadControlCount];
};

// The control names in table order: a, b, x, y, leftshoulder, rightshoulder, lefttrigger,
// righttrigger, guide, start, leftstick, rightstick, dpup, dpdown, dpleft, dpright, leftx,
// lefty, rightx, righty, back.
extern const char* const kGamepadControlNames[kGamepadControlCount];

// The platform code mappings are matched against: this system's os_type.
int32_t GamepadMapping_SystemPlatform();

// Parses one value into the control; a value it cannot read is reported and leaves the
// control as it was.
void GamepadMapping_ParseValue(GamepadControl& control, const char* value);
// A new mapping (the caller's) or null when the text lacks its GUID and name fields.
GamepadMapping* GamepadMapping_ParseString(const char* text);
// Adds every mapping line of a database text at the head of the database; answers how many.
int GamepadMapping_ParseDatabase(const char* text, size_t length);
// Reads a database file from the save area, else the program folder; answers how many.
int GamepadMapping_LoadFile(const char* fileName);
// The newest database mapping for this system whose GUID is these bytes, or null.
GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]);
std::string GamepadMapping_GuidText(const uint8_t guid[16]);
std::string GamepadMapping_ToString(const GamepadMapping& mapping);
// Adds a mapping at the head of the database (the database owns it from now on).
void GamepadMapping_AddToDatabase(GamepadMapping* mapping);
GamepadMapping* GamepadMapping_DatabaseHead();
// Start-up: the built-in rows, "gamecontrollerdb.txt", then SDL_GAMECONTROLLERCONFIG.
void GamepadMapping_InitDatabase();
// Frees every database mapping (shutdown and tests).
void GamepadMapping_FreeDatabase();
// The built-in database text.
extern const char* const kGamepadBuiltinDatabase;
