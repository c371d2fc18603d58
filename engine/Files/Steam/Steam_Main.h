#pragma once

#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Interfaces.h"
#include "Files/Steam/Steam_UserStats.h"

#include <cstdint>

// The Steam client at run time: loaded at start-up when the data file carries an app id,
// pumped once a frame, taken down at shutdown. Main thread only.

// The interfaces the client gave at start-up; all null while Steam is not running.
class SteamContext
{
public:
    void Clear();
    // Asks the client for every interface in turn, stopping at the first it does not give;
    // true when all twenty were obtained.
    bool Init();

    ISteamUser* m_user = nullptr;
    ISteamFriends* m_friends = nullptr;
    ISteamUtils* m_utils = nullptr;
    ISteamMatchmaking* m_matchmaking = nullptr;
    ISteamUserStats* m_userStats = nullptr;
    ISteamApps* m_apps = nullptr;
    ISteamMatchmakingServers* m_matchmakingServers = nullptr;
    ISteamNetworking* m_networking = nullptr;
    ISteamRemoteStorage* m_remoteStorage = nullptr;
    ISteamScreenshots* m_screenshots = nullptr;
    ISteamHTTP* m_http = nullptr;
    ISteamUnifiedMessages* m_unifiedMessages = nullptr;
    ISteamController* m_controller = nullptr;
    ISteamUGC* m_ugc = nullptr;
    ISteamAppList* m_appList = nullptr;
    ISteamMusic* m_music = nullptr;
    ISteamMusicRemote* m_musicRemote = nullptr;
    ISteamHTMLSurface* m_htmlSurface = nullptr;
    ISteamInventory* m_inventory = nullptr;
    ISteamVideo* m_video = nullptr;
};

// The one context of the program; its pointers are null unless the client is running.
SteamContext& Steam_Context();

// Set at the very end of a successful start-up, cleared by the shutdown.
extern bool g_bSteamInitialised;
inline bool Steam_IsInitialised()
{
    return g_bSteamInitialised;
}
// The app id the last start-up read from the data file's header (0: the game has no Steam).
uint32_t Steam_AppId();
// The reason of the last failed start-up, or null.
const char* Steam_LastError();

// Start-up, from the built-in registration: with an app id, puts it into SteamAppId, loads
// the client library from the program's own folder and starts the client and the Steam
// sub-systems. A failure is logged and final for the process: the game runs without Steam.
void Steam_Init();
// The frame step's Steam phase: the library's callbacks, then pending statistics are stored.
// Inline: it runs every frame, mostly with nothing to do.
inline void Steam_RunFrame()
{
    if (!g_bSteamInitialised) return;
    g_steamApi.runCallbacks();
    if (Steam_StatsReceived() && Steam_StatsDirty()) Steam_StoreStatsIfDirty();
}
// Takes the sub-systems and the client down and unloads the library; after a running client
// it then waits a second, so the client can finish what it was sending.
void Steam_Shutdown();

// Forgets a failed start-up, so that the next Steam_Init tries again (for tests).
void Steam_ForgetFailedStart();
