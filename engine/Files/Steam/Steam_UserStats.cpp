/*
 * Asks Steam for the player's statistics and achievements at start-up, gates reads and changes
 * until they have arrived, and stores changes in batches. Two flags carry the state: the arrival
 * callback raises g_bStatsReceived, and a change the client accepts raises g_bStatsDirty.
 * Steam_StoreStatsIfDirty sends only when both are set. A change asked for before the arrival is
 * refused and not remembered, so the caller has to ask again.
 */
#include "Files/Steam/Steam_UserStats.h"

#include "Files/Base/Console.h"
#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Leaderboard.h"
#include "Files/Steam/Steam_Main.h"

#include <memory>

bool g_bStatsReceived = false;
bool g_bStatsDirty = false;

namespace {

// Callbacks of another game (the client serves several at once) are ignored.
bool SteamUserStats_IsOurGame(uint64_t gameId)
{
    ISteamUtils* utils = Steam_Context().m_utils;
    // The whole 64-bit id is compared, so one with bits set above the 32-bit app id does not
    // match. Without the utils interface no callback counts as ours, and the arrival is ignored as
    // well.
    return utils && gameId == uint64_t(utils->GetAppID());
}

class UserStatCallbacks
{
public:
    UserStatCallbacks()
        : m_stored(this, &UserStatCallbacks::OnStored),
          m_achievementStored(this, &UserStatCallbacks::OnAchievementStored),
          m_received(this, &UserStatCallbacks::OnReceived)
    {
    }

private:
    void OnStored(UserStatsStored_t* p)
    {
        if (!SteamUserStats_IsOurGame(p->m_gameId)) return;
        // Only logs the outcome; the dirty flag is settled in Steam_StoreStatsIfDirty, when the
        // client takes the call.
        if (p->m_result == kSteamResultOK)
            g_debugConsole->Output("StoreStats - success\n");
        else if (p->m_result == kSteamResultInvalidParam)
            g_debugConsole->Output("StoreStats - some failed to validate\n");
        else
            g_debugConsole->Output("Error storing stats\n");
    }
    void OnAchievementStored(UserAchievementStored_t* p)
    {
        if (!SteamUserStats_IsOurGame(p->m_gameId)) return;
        g_debugConsole->Output("achievement store SUCCESS\n");
    }
    void OnReceived(UserStatsReceived_t* p)
    {
        if (!SteamUserStats_IsOurGame(p->m_gameId)) return;
        if (p->m_result == kSteamResultOK) {
            g_debugConsole->Output("Received stats and achievements from Steam\n");
            // This opens the accessors below. A failed answer leaves the flag as it was.
            g_bStatsReceived = true;
        } else {
            g_debugConsole->Output("RequestStats - failed: %d\n", p->m_result);
        }
    }

    // Registered in this order.
    CCallback<UserStatCallbacks, UserStatsStored_t> m_stored;
    CCallback<UserStatCallbacks, UserAchievementStored_t> m_achievementStored;
    CCallback<UserStatCallbacks, UserStatsReceived_t> m_received;
};
std::unique_ptr<UserStatCallbacks> g_userStatCallbacks;

// The interface, once the values have arrived; null before (nothing may be read or changed).
ISteamUserStats* SteamUserStats_Ready()
{
    return g_bStatsReceived ? Steam_Context().m_userStats : nullptr;
}

bool SteamUserStats_Accepted(bool accepted)
{
    // Only raised here: a refused change must not wipe the mark of an accepted one that still
    // waits to be stored.
    if (accepted) g_bStatsDirty = true;
    return accepted;
}
}  // namespace

void Steam_UserStats_Init()
{
    g_userStatCallbacks = std::make_unique<UserStatCallbacks>();
    Leaderboard_Init();
    // Both flags are cleared, and the callbacks registered, before the request, so that its answer
    // finds a listener and is not overwritten.
    g_bStatsReceived = false;
    g_bStatsDirty = false;
    if (ISteamUserStats* stats = Steam_Context().m_userStats) stats->RequestCurrentStats();
}

void Steam_UserStats_Shutdown()
{
    g_userStatCallbacks.reset();
    Leaderboard_Shutdown();
    // Closes the accessors again. Nothing here stores pending changes; they have to be stored
    // before shutdown.
    g_bStatsReceived = false;
    g_bStatsDirty = false;
}

void Steam_StoreStatsIfDirty()
{
    if (!g_bStatsReceived || !g_bStatsDirty) return;
    ISteamUserStats* stats = Steam_Context().m_userStats;
    if (!stats) return;
    g_debugConsole->Output("StoreStats called\n");
    // Changes made between two calls share one store: three accepted SetStat calls lead to a
    // single StoreStats.
    if (stats->StoreStats()) g_bStatsDirty = false;
}

bool Steam_SetAchievement(const char* name)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    return stats && SteamUserStats_Accepted(stats->SetAchievement(name));
}

bool Steam_GetAchievement(const char* name)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    bool achieved = false;
    // False also stands for values not yet arrived and for a name the client refuses; the caller
    // cannot tell these from a locked achievement.
    return stats && stats->GetAchievement(name, &achieved) && achieved;
}

bool Steam_ClearAchievement(const char* name)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    return stats && SteamUserStats_Accepted(stats->ClearAchievement(name));
}

bool Steam_SetStatInt(const char* name, int32_t value)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    return stats && SteamUserStats_Accepted(stats->SetStat(name, value));
}

bool Steam_SetStatFloat(const char* name, double value)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    // The cast picks the float form of SetStat and rounds: 16777217 is stored as 16777216.
    return stats && SteamUserStats_Accepted(stats->SetStat(name, float(value)));
}

bool Steam_SetStatAvgRate(const char* name, double count, double sessionLength)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    return stats && SteamUserStats_Accepted(stats->UpdateAvgRateStat(name, float(count), sessionLength));
}

int32_t Steam_GetStatInt(const char* name)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    int32_t value = 0;
    return stats && stats->GetStat(name, &value) ? value : 0;
}

double Steam_GetStatFloat(const char* name)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    float value = 0;
    return stats && stats->GetStat(name, &value) ? double(value) : 0.0;
}

void Steam_ResetAllStats(bool achievementsToo)
{
    ISteamUserStats* stats = SteamUserStats_Ready();
    if (!stats) return;
    stats->ResetAllStats(achievementsToo);
    // Marked without looking at the client's answer, unlike the other changes, so a store follows
    // in any case.
    g_bStatsDirty = true;
}
