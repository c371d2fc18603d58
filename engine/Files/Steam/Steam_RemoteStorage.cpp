/*
 * Keeps files in the user's Steam cloud storage and publishes one of them as a workshop item.
 * Reads and writes are done at once through the storage interface, while shares and the publish
 * answer later through handlers. A publish is a small state machine in one shared record: the
 * entry point checks its input, fills the record and asks for the shares, each share's answer
 * counts down, and the last one either starts the publish call or ends the attempt. The callback
 * object must have been made by the init routine first, because the publish call is not made
 * without it.
 */
#include "Files/Steam/Steam_RemoteStorage.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// The one publish of the program: idle, sharing (one or two shares pending), publishing.
struct TWorkshopPublishState
{
    // Set when a publish is accepted and cleared on each path that ends it, since a second publish
    // is refused while it is true.
    bool inProgress = false;
    // Starts at 2 with a preview and 1 without, and drops by one for each share that answers or
    // could not be asked for.
    int32_t pendingShares = 0;
    // Stays true once set, so a share that succeeds after the other has failed cannot let the
    // publish go ahead.
    bool shareFailed = false;
    std::string file, preview, title, description;
};

// Receives the result of the publish call. The binding is a member, so destroying this object also
// drops a result that is still awaited.
class RemoteStorageCallbacks
{
public:
    CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> m_publish;
    void OnPublish(RemoteStoragePublishFileResult_t* result, bool ioFailure);
};

TWorkshopPublishState g_workshopPublish;
std::unique_ptr<RemoteStorageCallbacks> g_remoteStorageCallbacks;
// The shares waiting for their results, of steam_file_share and of the publish.
CSteamCallOwners g_remoteStorageShares;

ISteamRemoteStorage* RemoteStorage_Interface()
{
    return Steam_Context().m_remoteStorage;
}

// False as well when there is no user interface, so callers need no separate test for a client
// that is not running.
bool RemoteStorage_LoggedOn()
{
    ISteamUser* user = Steam_Context().m_user;
    return user && user->BLoggedOn();
}

// The common end of both write routines. Only the write itself decides the answer; what the
// platform setting returns is not looked at.
bool RemoteStorage_Write(const char* name, const void* data, int32_t size)
{
    ISteamRemoteStorage* storage = RemoteStorage_Interface();
    if (!storage) return false;
    storage->FileForget(name);
    if (!storage->FileWrite(name, data, size)) return false;
    storage->SetSyncPlatforms(name, kRemoteStoragePlatformAll);
    return true;
}

void RemoteStorage_Publish();

// One share of the publish has answered (or failed at once); the last one decides.
void RemoteStorage_PublishShareDone(bool failed)
{
    if (failed) g_workshopPublish.shareFailed = true;
    // With a preview the count goes from 2 to 1 on the first answer, which returns here, and from
    // 1 to 0 on the second, which goes on to decide. The order in which the two shares answer does
    // not matter.
    if (--g_workshopPublish.pendingShares > 0) return;
    if (g_workshopPublish.shareFailed) {
        g_workshopPublish.inProgress = false;
        return;
    }
    RemoteStorage_Publish();
}

// Turns the client's answer into a plain failed or not. Every outcome must reach the countdown
// below, otherwise the publish would stay in progress and block the next one.
void RemoteStorage_OnPublishShare(const RemoteStorageFileShareResult_t& result, bool ioFailure)
{
    bool failed = true;
    if (ioFailure)
        g_debugConsole->Output("File share failed: IO Failure\n");
    else if (result.m_result != kSteamResultOK)
        g_debugConsole->Output("File share failed with error: %d\n", result.m_result);
    else {
        g_debugConsole->Output("File share success\n");
        failed = false;
    }
    RemoteStorage_PublishShareDone(failed);
}

// A share for the publish; one that fails at once counts as a failed share straight away.
void RemoteStorage_SharePublishFile(const std::string& name)
{
    // The interface is used without a null test because the publish has already found the file
    // through it.
    const SteamAPICall_t call = RemoteStorage_Interface()->FileShare(name.c_str());
    if (Steam_BindResult<RemoteStorageFileShareResult_t>(g_remoteStorageShares, call,
                                                         RemoteStorage_OnPublishShare))
        return;
    g_debugConsole->Output("File share failed: the request could not be made\n");
    RemoteStorage_PublishShareDone(true);
}

// Runs only after the last share has succeeded, usually inside the callback pump, so it takes the
// names and texts from the shared record and not from the caller's pointers.
void RemoteStorage_Publish()
{
    ISteamRemoteStorage* storage = RemoteStorage_Interface();
    ISteamUtils* utils = Steam_Context().m_utils;
    const TWorkshopPublishState& p = g_workshopPublish;
    const SteamParamStringArray_t noTags{nullptr, 0};
    // Without the interface or the callback object no request is made, and the 0 takes the same
    // path as a request the client refused.
    const SteamAPICall_t call =
        storage && g_remoteStorageCallbacks
            ? storage->PublishWorkshopFile(p.file.c_str(), p.preview.c_str(), utils ? utils->GetAppID() : 0,
                                           p.title.c_str(), p.description.c_str(), 0, &noTags, 0)
            : 0;
    if (call == 0) {
        // No result follows: the publish ends here instead of waiting for ever.
        g_debugConsole->Output("Error publishing to workshop - the request could not be made\n");
        g_workshopPublish.inProgress = false;
        return;
    }
    g_remoteStorageCallbacks->m_publish.Set(call, g_remoteStorageCallbacks.get(),
                                            &RemoteStorageCallbacks::OnPublish);
}

void RemoteStorageCallbacks::OnPublish(RemoteStoragePublishFileResult_t* result, bool ioFailure)
{
    if (ioFailure || result->m_result != kSteamResultOK)
        g_debugConsole->Output("Error publishing to workshop - error code %d\n", result->m_result);
    else
        g_debugConsole->Output("workshop publish success\n");
    // Success and failure both end the publish here, which allows the next one to start.
    g_workshopPublish.inProgress = false;
}

bool RemoteStorage_Exists(const char* name)
{
    ISteamRemoteStorage* storage = RemoteStorage_Interface();
    return storage && storage->FileExists(name);
}
}  // namespace

// A fresh record means that nothing left by an earlier client run can make a new publish look
// busy.
void Steam_RemoteStorage_Init()
{
    g_remoteStorageCallbacks = std::make_unique<RemoteStorageCallbacks>();
    g_workshopPublish = TWorkshopPublishState();
}

void Steam_RemoteStorage_Shutdown()
{
    // The publish result's binding goes with its object; the shares go with their owners.
    g_remoteStorageCallbacks.reset();
    g_remoteStorageShares.Clear();
    g_workshopPublish = TWorkshopPublishState();
}

bool Steam_FileWrite(const char* name, const char* data, size_t dataBytes, int32_t length)
{
    if (length < 0) {
        g_debugConsole->Output("steam_file_write: the length %d is negative, nothing was written\n", length);
        return false;
    }
    // A length beyond the data's bytes is cut to them: nothing past the text is ever read.
    const size_t bytes = std::min(size_t(length), dataBytes);
    // The cast cannot overflow: the byte count is at most length, which is itself a non-negative
    // 32-bit value. With 5 bytes of data, a length of 10 writes 5 and a length of 3 writes 3.
    return RemoteStorage_Write(name, data, int32_t(bytes));
}

bool Steam_FileWriteFile(const char* name, const char* localName)
{
    const std::string local = localName ? localName : "";
    // The save area wins when both places hold a file of this name, and the same choice decides
    // below which reader and which path are used.
    const bool inSaveArea = LoadSave_SaveFileExists(local);
    if (!inSaveArea && !LoadSave_BundleFileExists(local)) {
        g_debugConsole->Output("Failed to find local file %s\n", local.c_str());
        return false;
    }
    size_t size = 0;
    char* data = inSaveArea ? LoadSave_ReadSaveFile(local.c_str(), &size)
                            : LoadSave_ReadBundleFile(local.c_str(), &size);
    // The cloud write takes a 32-bit signed size, so a larger file is refused here instead of
    // having its size cut by the cast.
    if (!data || size > size_t(INT32_MAX)) {
        const std::string path = inSaveArea ? LoadSave_MakeSavePath(local) : LoadSave_MakeBundlePath(local);
        g_debugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        MemoryManager::Free(data);
        return false;
    }
    const bool written = RemoteStorage_Write(name, data, int32_t(size));
    // The buffer belongs to this routine and is released whether or not the write succeeded.
    MemoryManager::Free(data);
    return written;
}

std::string Steam_FileRead(const char* name)
{
    ISteamRemoteStorage* storage = RemoteStorage_Interface();
    if (!storage || !storage->FileExists(name)) {
        g_debugConsole->Output("File read failed: file does not exist\n");
        return std::string();
    }
    const int32_t size = storage->GetFileSize(name);
    // An empty file gives the empty text without a log line, unlike a missing or oversized one.
    if (size <= 0) return std::string();
    if (size > kSteamCloudFileMaxBytes) {
        g_debugConsole->Output(
            "File read failed: the file's size of %d bytes is more than a cloud file holds\n", size);
        return std::string();
    }
    // The size limit was checked first, so a wrong size from the client cannot cause a huge
    // allocation.
    std::vector<char> data(size_t(size) + 1, 0);
    // A short read is dropped as a whole; part of a file is never returned. For a whole read of
    // the 5 bytes a, b, zero, c, d the result is "ab".
    if (storage->FileRead(name, data.data(), size) != size) return std::string();
    // The text ends at the first zero byte.
    return std::string(data.data(), strnlen(data.data(), size_t(size)));
}

// True means only that the request was made. Whether the upload worked is known later and appears
// only in the log.
bool Steam_FileShare(const char* name)
{
    if (!RemoteStorage_LoggedOn()) {
        g_debugConsole->Output("File share failed: must be logged on\n");
        return false;
    }
    if (!RemoteStorage_Exists(name)) {
        g_debugConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return false;
    }
    g_debugConsole->Output("Uploading %s to cloud...\n", name);
    // The existence check above fails without the interface, so it is not null here.
    const SteamAPICall_t call = RemoteStorage_Interface()->FileShare(name);
    const bool asked = Steam_BindResult<RemoteStorageFileShareResult_t>(
        g_remoteStorageShares, call, [](const RemoteStorageFileShareResult_t& result, bool ioFailure) {
            if (ioFailure)
                g_debugConsole->Output("File share failed : IO Failure\n");
            else if (result.m_result != kSteamResultOK)
                g_debugConsole->Output("File share failed with error: %d\n", result.m_result);
            else
                g_debugConsole->Output("File share success\n");
        });
    if (!asked) g_debugConsole->Output("File share failed: the request could not be made\n");
    return asked;
}

bool Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                               const char* description)
{
    if (g_workshopPublish.inProgress) {
        g_debugConsole->Output("Workshop publish already in progress...\n");
        return false;
    }
    // A null and an empty preview are treated alike: one share is made and the item gets an empty
    // preview name.
    const bool withPreview = preview && *preview;
    if (!RemoteStorage_Exists(file)) {
        g_debugConsole->Output("Write file \"%s\" to remote storage first\n", file);
        return false;
    }
    if (withPreview && !RemoteStorage_Exists(preview)) {
        g_debugConsole->Output("Write file \"%s\" to remote storage first\n", preview);
        return false;
    }
    if (!RemoteStorage_LoggedOn()) {
        g_debugConsole->Output("Workshop publish error - user must be logged on\n");
        return false;
    }
    g_debugConsole->Output("workshop publish - uploading to cloud...\n");
    TWorkshopPublishState& p = g_workshopPublish;
    p.inProgress = true;
    p.shareFailed = false;
    // The full count must stand before the first share is asked for. A share can fail inside that
    // call, and with a count of 1 it would end the publish before the preview had been tried.
    p.pendingShares = withPreview ? 2 : 1;
    p.file = file;
    p.preview = withPreview ? preview : "";
    p.title = title ? title : "";
    p.description = description ? description : "";
    // Copies: the shares may end the publish at once, and the next publish replaces the texts.
    const std::string shareFile = p.file, sharePreview = p.preview;
    RemoteStorage_SharePublishFile(shareFile);
    if (withPreview) RemoteStorage_SharePublishFile(sharePreview);
    // When every share failed at once the publish has already ended: it was never started.
    return g_workshopPublish.inProgress;
}

// Both values are set on every path, and -1 cannot be mistaken for a real amount of zero bytes.
void Steam_GetQuota(double& total, double& available)
{
    ISteamRemoteStorage* storage = RemoteStorage_Interface();
    int32_t t = 0, a = 0;
    if (!storage || !storage->GetQuota(&t, &a)) {
        total = available = -1;
        return;
    }
    total = t;
    available = a;
}
