#pragma once

#include <cstdint>

// The game's Steam statistics and achievements. Nothing is read or changed before the current
// values have arrived once; accepted changes are stored by the frame's Steam phase. Main thread.

// Start-up of the sub-system: its callbacks, the leaderboard table, and the request for the
// current values. Shutdown releases all of it, queued leaderboard requests included.
void Steam_UserStats_Init();
void Steam_UserStats_Shutdown();
// Stores pending changes once the values have arrived; a refused store is tried again the
// next frame.
void Steam_StoreStatsIfDirty();

// Whether the current values have arrived, and whether accepted changes wait to be stored.
// Read by the frame's Steam phase every frame, hence inline.
extern bool g_bStatsReceived;
extern bool g_bStatsDirty;
inline bool Steam_StatsReceived()
{
    return g_bStatsReceived;
}
inline bool Steam_StatsDirty()
{
    return g_bStatsDirty;
}

// The built-ins' engine: false (or 0) while the values have not arrived or the client refuses.
bool Steam_SetAchievement(const char* name);
bool Steam_GetAchievement(const char* name);
bool Steam_ClearAchievement(const char* name);
bool Steam_SetStatInt(const char* name, int32_t value);
bool Steam_SetStatFloat(const char* name, double value);
bool Steam_SetStatAvgRate(const char* name, double count, double sessionLength);
int32_t Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
void Steam_ResetAllStats(bool achievementsToo);
