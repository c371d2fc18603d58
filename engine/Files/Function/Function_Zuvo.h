#pragma once

#include <cstddef>

struct RValue;
struct TBuiltinReg;
class CInstance;

// The platform-service family and its parts of the start-up tables.

// Loads the achievement cache, marks the achievement service unavailable and registers the
// platform-service built-ins in start-up order (the common stub's names last).
void Zuvo_RegisterFunctions();
// The push-notification names, registered just before the platform services.
void Push_RegisterFunctions();
// The Windows 8 names, then the UWP names, registered just after the platform services.
void Win8_RegisterFunctions();

// Registers the read-only platform variables os_type, os_device, os_version, os_browser,
// browser_width and browser_height; called last by the game-wide variable registration.
void Zuvo_RegisterVariables();
// Appends the further os_* constants and the device_*, browser_*, asset_*, ds_type_*,
// achievement_*, leaderboard_* and of_challenge_* families; called last by the built-in
// constant set-up.
void Platform_AddConstants();
// The constants that depend on whether the game uses room layers (os_psp without them, the
// kbv_* with them); added once the header says which.
void Platform_AddLayerConstants(bool roomLayers);
// The asynchronous phase's first call: script calls that native code queued for the main
// thread run, then the push notifications' hook (nothing on this platform).
void Zuvo_FinishRequests();

// The groups the registrar walks, from the family's other files.
extern const TBuiltinReg kZuvoAchievementBuiltins[];
extern const size_t kZuvoAchievementBuiltinCount;
extern const TBuiltinReg kZuvoCloudBuiltins[];
extern const size_t kZuvoCloudBuiltinCount;
extern const TBuiltinReg kZuvoAdsBuiltins[];
extern const size_t kZuvoAdsBuiltinCount;
extern const TBuiltinReg kZuvoSocialBuiltins[];
extern const size_t kZuvoSocialBuiltinCount;
extern const TBuiltinReg kZuvoAnalyticsBuiltins[];
extern const size_t kZuvoAnalyticsBuiltinCount;
void Zuvo_RegisterWinphoneTiles();
void Zuvo_RegisterCommonStubs();

// The names with nothing to do on this platform: no result, and the result 0.
void F_Zuvo_Nothing(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Zuvo_Zero(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
