/*
 * Starts and stops the Steam client library for the engine. Steam_Init takes the app id from the
 * loaded header, opens the library, fills the table of entry points, starts the client, fetches
 * its interfaces into one shared context and then starts the sub-systems that read it.
 * Steam_Shutdown undoes this: sub-systems first, then the client, then the library. Two flags
 * steer the order of calls: a running client blocks a second start, and a failed start blocks
 * further tries until Steam_ForgetFailedStart.
 */
#include "Files/Steam/Steam_Main.h"

#include "Files/Base/Console.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Friends.h"
#include "Files/Steam/Steam_RemoteStorage.h"
#include "Files/Steam/Steam_UGC.h"
#include "Files/Steam/Steam_UserStats.h"
#include "Platform/Timing.h"
#include "os/Library.h"
#include "os/Process.h"

#include <string>

// Set as the last step of a successful _steamInit, after the sub-systems have started, and cleared
// in Steam_Shutdown once the client is down.
bool g_bSteamInitialised = false;
// The library's functions, called through pointers because it is opened at run time. The pointers
// are valid only between LoadSteamLib and UnloadSteamLib.
TSteamEntryPoints g_steamApi;

namespace {
constexpr const char* kSteamMain_LibraryName = "libsteam_api.so";

// Zero means the game has no Steam app id, and Steam_Init then leaves without touching the
// library.
uint32_t g_steamAppId = 0;
bool g_bSteamEnabled = false;
bool g_bSteamInitFailed = false;
// Points at string literals only, so nothing has to be freed.
const char* g_steamLastError = nullptr;
TLibrary* g_steamLibrary = nullptr;
bool g_steamBindFailed = false;
SteamContext g_steamContext;

// The client's warnings go to the debug console as they come.
void Steam_WarningHook(int32_t, const char* text)
{
    // The text goes through "%s" so that a percent sign in a warning is not read as a format.
    g_debugConsole->Output("%s", text ? text : "");
}

// Fn is deduced from the slot, so each symbol is cast to the type its table field declares. A
// missing symbol leaves the slot null and raises the shared g_steamBindFailed, which
// Steam_BindEntryPoints reads after the last lookup.
template <typename Fn>
void SteamMain_Bind(Fn& slot, const char* name)
{
    slot = reinterpret_cast<Fn>(Library_Symbol(g_steamLibrary, name));
    if (slot) return;
    // The loader keeps no error number for a missing symbol.
    g_debugConsole->Output("ERROR: Failed to find function %s error %d\n", name, 0);
    g_steamBindFailed = true;
}

// Every name is looked up, also after one is missing, so the log lists them all.
bool Steam_BindEntryPoints()
{
    // Reset first, or a missing symbol in an earlier attempt would make this one fail too.
    g_steamBindFailed = false;
    SteamMain_Bind(g_steamApi.init, "SteamAPI_Init");
    SteamMain_Bind(g_steamApi.initSafe, "SteamAPI_InitSafe");
    SteamMain_Bind(g_steamApi.client, "SteamClient");
    SteamMain_Bind(g_steamApi.runCallbacks, "SteamAPI_RunCallbacks");
    SteamMain_Bind(g_steamApi.shutdown, "SteamAPI_Shutdown");
    SteamMain_Bind(g_steamApi.getHSteamUser, "SteamAPI_GetHSteamUser");
    SteamMain_Bind(g_steamApi.getHSteamPipe, "SteamAPI_GetHSteamPipe");
    SteamMain_Bind(g_steamApi.registerCallback, "SteamAPI_RegisterCallback");
    SteamMain_Bind(g_steamApi.unregisterCallback, "SteamAPI_UnregisterCallback");
    SteamMain_Bind(g_steamApi.registerCallResult, "SteamAPI_RegisterCallResult");
    SteamMain_Bind(g_steamApi.unregisterCallResult, "SteamAPI_UnregisterCallResult");
    return !g_steamBindFailed;
}

// The library is taken from the program's own folder by its absolute path only: never through
// the system's search path or the current folder, where another program could have put one.
bool LoadSteamLib()
{
    // The two parts are joined as they are, so the folder must already end in a separator.
    const std::string path = Process_ExecutableFolder() + kSteamMain_LibraryName;
    int errorCode = 0;
    std::string why;
    g_steamLibrary = Library_Open(path, errorCode, why);
    if (!g_steamLibrary) {
        g_debugConsole->Output("ERROR: Failed to load libsteam_api.so error %d\n", errorCode);
        g_steamLastError = "Error loading libsteam_api.so";
        return false;
    }
    if (Steam_BindEntryPoints()) return true;
    // The library is still open here with a partly filled table; Steam_Init cleans up both through
    // UnloadSteamLib.
    g_steamLastError = "Failed to find steam api functions";
    return false;
}

void UnloadSteamLib()
{
    // The table is emptied before the library is closed, so no pointer into unmapped code remains.
    // SteamContext::Init relies on this when it tests the client entry for null.
    g_steamApi = TSteamEntryPoints();
    Library_Close(g_steamLibrary);
    g_steamLibrary = nullptr;
}

bool _steamInit()
{
    g_debugConsole->Output("Steam - SteamAPI_InitSafe\n");
    if (!g_steamApi.initSafe()) {
        g_debugConsole->Output("SteamAPI_InitSafe() failed\n");
        g_steamLastError = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    // A client that withholds an interface still starts; whatever needs it does without.
    g_steamContext.Clear();
    // The context has to be filled before the sub-systems below start, since code such as the
    // leaderboards reaches its interfaces through Steam_Context().
    g_steamContext.Init();
    g_debugConsole->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (ISteamClient* client = g_steamApi.client()) client->SetWarningMessageHook(Steam_WarningHook);
    g_debugConsole->Output("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    g_debugConsole->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    g_debugConsole->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    g_debugConsole->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    g_debugConsole->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    g_bSteamInitialised = true;
    g_debugConsole->Output("g_bSteamInitialised being set to true");
    return true;
}
}  // namespace

void SteamContext::Clear()
{
    *this = SteamContext();
}

// Fills the fields through one && chain, which stops at the first interface that comes back null.
// If m_apps is null, for example, m_networking and all fields asked for after it keep the values
// Clear gave them, and the result is false.
bool SteamContext::Init()
{
    ISteamClient* client = g_steamApi.client ? g_steamApi.client() : nullptr;
    if (!client) return false;
    const HSteamUser user = g_steamApi.getHSteamUser();
    const HSteamPipe pipe = g_steamApi.getHSteamPipe();
    // Asked in the client's order of versions; stored in the order of the fields.
    return (m_user = client->GetISteamUser(user, pipe, kSteamVersionUser)) &&
           (m_friends = client->GetISteamFriends(user, pipe, kSteamVersionFriends)) &&
           (m_utils = client->GetISteamUtils(user, pipe, kSteamVersionUtils)) &&
           (m_matchmaking = client->GetISteamMatchmaking(user, pipe, kSteamVersionMatchmaking)) &&
           (m_matchmakingServers =
                client->GetISteamMatchmakingServers(user, pipe, kSteamVersionMatchmakingServers)) &&
           (m_userStats = client->GetISteamUserStats(user, pipe, kSteamVersionUserStats)) &&
           (m_apps = client->GetISteamApps(user, pipe, kSteamVersionApps)) &&
           (m_networking = client->GetISteamNetworking(user, pipe, kSteamVersionNetworking)) &&
           (m_remoteStorage = client->GetISteamRemoteStorage(user, pipe, kSteamVersionRemoteStorage)) &&
           (m_screenshots = client->GetISteamScreenshots(user, pipe, kSteamVersionScreenshots)) &&
           (m_http = client->GetISteamHTTP(user, pipe, kSteamVersionHTTP)) &&
           (m_unifiedMessages = client->GetISteamUnifiedMessages(user, pipe, kSteamVersionUnifiedMessages)) &&
           (m_controller = client->GetISteamController(user, pipe, kSteamVersionController)) &&
           (m_ugc = client->GetISteamUGC(user, pipe, kSteamVersionUGC)) &&
           (m_appList = client->GetISteamAppList(user, pipe, kSteamVersionAppList)) &&
           (m_music = client->GetISteamMusic(user, pipe, kSteamVersionMusic)) &&
           (m_musicRemote = client->GetISteamMusicRemote(user, pipe, kSteamVersionMusicRemote)) &&
           (m_htmlSurface = client->GetISteamHTMLSurface(user, pipe, kSteamVersionHTMLSurface)) &&
           (m_inventory = client->GetISteamInventory(user, pipe, kSteamVersionInventory)) &&
           (m_video = client->GetISteamVideo(user, pipe, kSteamVersionVideo));
}

// Returns the one shared object, which Clear resets in place: the reference stays valid across a
// shutdown, but interface pointers copied from it do not. Callers check a pointer for null before
// use.
SteamContext& Steam_Context()
{
    return g_steamContext;
}

uint32_t Steam_AppId()
{
    return g_steamAppId;
}

// Null until a start has failed, and null again after Steam_ForgetFailedStart.
const char* Steam_LastError()
{
    return g_steamLastError;
}

void Steam_Init()
{
    // A failed start also ends here, with the same message, so the library is not tried again on
    // each call. A start skipped for a zero app id sets neither flag, so a later call reads the
    // header afresh.
    if (g_bSteamInitialised || g_bSteamInitFailed) {
        g_debugConsole->Output("Steam already initialised\n");
        return;
    }
    g_steamAppId = g_loader.header.steamAppId;
    g_bSteamEnabled = g_steamAppId != 0;
    if (!g_bSteamEnabled) return;
    // The client learns the app id from the environment: nothing is written beside the program.
    if (!Process_SetEnv("SteamAppId", std::to_string(g_steamAppId).c_str()))
        g_debugConsole->Output("Failed to set SteamAppId\n");
    g_debugConsole->Output("Steam_Init\n");
    if (LoadSteamLib()) {
        const bool started = _steamInit();
        g_debugConsole->Output("Steam_Init\n");
        if (started) {
            g_debugConsole->Output("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    } else {
        // The message is never null here, as both failing paths of LoadSteamLib set it.
        g_debugConsole->Output("Failed LoadSteamLib() call: %s\n", g_steamLastError);
    }
    g_bSteamInitFailed = true;
    if (g_steamLastError)
        g_debugConsole->Output("SteamInit failed: %s\n", g_steamLastError);
    else
        g_debugConsole->Output("SteamInit failed with no msg\n");
    // A failed start leaves g_bSteamInitialised false, so Steam_Shutdown would return early; the
    // library has to be let go here.
    UnloadSteamLib();
}

void Steam_Shutdown()
{
    if (!g_bSteamInitialised) {
        g_debugConsole->Output("Not shutting down steam as it is not initialised\n");
        return;
    }
    g_debugConsole->Output("Steam_Shutdown1\n");
    // The sub-systems stop while the client still runs, because their pending calls are released
    // through the library.
    Steam_UserStats_Shutdown();
    g_debugConsole->Output("Steam_Shutdown2\n");
    Steam_RemoteStorage_Shutdown();
    g_debugConsole->Output("Steam_Shutdown3\n");
    Steam_Screenshots_Shutdown();
    g_debugConsole->Output("Steam_Shutdown4\n");
    Steam_Friends_Shutdown();
    g_debugConsole->Output("Steam_Shutdown5\n");
    Steam_UGC_Shutdown();
    g_debugConsole->Output("Steam_Shutdown6\n");
    g_steamApi.shutdown();
    g_debugConsole->Output("Steam_Shutdown7\n");
    g_bSteamInitialised = false;
    g_steamContext.Clear();
    g_debugConsole->Output("Steam_Shutdown8\n");
    // Comes after the client's own shutdown, which is called through the table this empties.
    UnloadSteamLib();
    g_debugConsole->Output("Steam_Shutdown9\n");
    // Blocks the calling thread for one second.
    Timing_SleepMicroseconds(1000000);
}

// Lifts the block a failed start leaves, so that the next Steam_Init tries again. It does not
// affect a client that is running.
void Steam_ForgetFailedStart()
{
    g_bSteamInitFailed = false;
    g_steamLastError = nullptr;
}
