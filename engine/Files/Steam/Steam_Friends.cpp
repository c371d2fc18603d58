/*
 * Connects the game to the Steam client's overlay, screenshots and persona names. Two callback
 * objects, created by the init functions and destroyed by the shutdown ones, turn client callbacks
 * into flags that the game polls. Calls in the other direction fetch their interface from
 * Steam_Context() each time and check it for null, so they can be made without a client. Persona
 * names come back as an asynchronous event matched by request id.
 */
#include "Files/Steam/Steam_Friends.h"

#include "Files/Base/Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_DS_Map.h"

#include <memory>
#include <string>

namespace {
// The position is the index that Steam_ActivateOverlay takes, so reordering changes what callers
// open.
const char* const kSteamFriends_OverlayDialogs[] = {"Friends",  "Community",         "Players",
                                                    "Settings", "OfficialGameGroup", "Achievements"};

class ScreenshotCallbacks
{
public:
    ScreenshotCallbacks() : m_requestedCallback(this, &ScreenshotCallbacks::OnRequested) {}
    bool m_requested = false;

private:
    void OnRequested(ScreenshotRequested_t*) { m_requested = true; }
    CCallback<ScreenshotCallbacks, ScreenshotRequested_t> m_requestedCallback;
};

class CSteamFriendsCallbacks
{
public:
    CSteamFriendsCallbacks() : m_overlayCallback(this, &CSteamFriendsCallbacks::OnOverlay) {}
    bool m_overlayActive = false;

private:
    void OnOverlay(GameOverlayActivated_t* p)
    {
        m_overlayActive = p->m_active != 0;
        g_debugConsole->Output(m_overlayActive ? "Steam overlay now active\n"
                                               : "Steam overlay now inactive\n");
    }
    CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> m_overlayCallback;
};

std::unique_ptr<ScreenshotCallbacks> g_screenshotCallbacks;
std::unique_ptr<CSteamFriendsCallbacks> g_friendsCallbacks;
}  // namespace

void Steam_Screenshots_Init()
{
    g_screenshotCallbacks = std::make_unique<ScreenshotCallbacks>();
    // The receiver is created before hooking, because from then on the client leaves the
    // screenshot key to the game.
    if (ISteamScreenshots* screenshots = Steam_Context().m_screenshots) screenshots->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown()
{
    g_screenshotCallbacks.reset();
}

void Steam_Friends_Init()
{
    g_friendsCallbacks = std::make_unique<CSteamFriendsCallbacks>();
}

void Steam_Friends_Shutdown()
{
    g_friendsCallbacks.reset();
}

bool Steam_ActivateOverlay(int32_t index)
{
    ISteamFriends* friends = Steam_Context().m_friends;
    constexpr uint32_t kDialogs =
        sizeof kSteamFriends_OverlayDialogs / sizeof kSteamFriends_OverlayDialogs[0];
    // The cast folds both range checks into one: -1 becomes 4294967295, which is not below 6.
    if (!friends || uint32_t(index) >= kDialogs) return false;
    friends->ActivateGameOverlay(kSteamFriends_OverlayDialogs[index]);
    return true;
}

bool Steam_IsOverlayActivated()
{
    return g_friendsCallbacks && g_friendsCallbacks->m_overlayActive;
}

bool Steam_TakeScreenshotRequest()
{
    if (!g_screenshotCallbacks || !g_screenshotCallbacks->m_requested) return false;
    // Clearing the flag here makes the request readable once; only a further callback sets it
    // again.
    g_screenshotCallbacks->m_requested = false;
    return true;
}

double Steam_SendScreenshot(const char* name, int32_t width, int32_t height)
{
    ISteamScreenshots* screenshots = Steam_Context().m_screenshots;
    const std::string file = name ? name : "";
    std::string path;
    // A file in the save area hides one of the same name in the bundle.
    if (LoadSave_SaveFileExists(file))
        path = LoadSave_MakeSavePath(file);
    else if (LoadSave_BundleFileExists(file))
        path = LoadSave_MakeBundlePath(file);
    if (path.empty()) {
        g_debugConsole->Output("steam_send_screenshot: failed to find file %s\n", file.c_str());
        return -1;
    }
    // Tested after the path, so a missing file is logged even without the interface.
    if (!screenshots) return -1;
    return double(screenshots->AddScreenshotToLibrary(path.c_str(), nullptr, width, height));
}

int32_t Steam_RequestUserPersonaName(uint64_t steamId)
{
    // Taken before any check, so the caller gets an id even when no event will follow.
    const int32_t id = Async_TakeRequestId();
    ISteamFriends* friends = Steam_Context().m_friends;
    if (!friends || friends->RequestUserInformation(steamId, true)) return id;
    const char* name = friends->GetFriendPersonaName(steamId);
    const int32_t map = DS_CreateMapWithEntries(3, "id", double(id), nullptr, "event_type", 0.0,
                                                "user_persona_name", "persona_name", 0.0, name ? name : "");
    // Added as a 64-bit integer because a double is exact only up to 2^53, and Steam ids are
    // usually larger.
    DS_BuiltinMapAddInt64(map, "steamid", int64_t(steamId));
    LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
    return id;
}
