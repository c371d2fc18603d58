/*
 * Queues buffer saves and loads as file items, turns them into asynchronous requests and later
 * does their file work. A call puts its item in RunAsyncFiles_group; with no group open,
 * RunAsyncFiles_Start makes a request of it at once, otherwise BufferAsync_GroupEnd does so for
 * the whole group. LoadSave_FinishAsyncJobs then reads or writes the files and marks the requests
 * finished. A queued load holds one reference on its buffer, which has to be given back exactly
 * once.
 */
#include "Files/Run/Run_AsyncFiles.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <algorithm>
#include <cstring>

namespace {
// Calls made outside a group pass through the same two vectors for a moment. At most one of saves
// and loads holds items, since each call refuses to queue while the other kind is waiting.
struct TAsyncGroupState
{
    bool open = false;
    std::string name;
    std::vector<TAsyncFileItem> saves, loads;
    std::string subtitle, slotTitle;
    bool showDialog = false;
    int32_t padIndex = 0, slotSize = 0, outOfSpace = 0, accountIndex = -1;
};
TAsyncGroupState RunAsyncFiles_group;

// Undoes one increment made by BufferAsync_Load. The pointer is used only after both the index and
// the null check, and a count that would go negative is put back to 0.
void RunAsyncFiles_ReleaseBuffer(int32_t index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (index < 0 || index >= Buffer_Count()) {
        g_debugConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
    } else if (!buffer) {
        g_debugConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                               index);
    } else if (--buffer->m_refCount < 0) {
        g_debugConsole->Output("Decrementing buffer ref count to less than zero\n");
        buffer->m_refCount = 0;
    }
}

int32_t RunAsyncFiles_Event(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncMap)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    *asyncMap = DS_CreateMapWithEntries(3, "id", double(r->m_id), nullptr, "status", double(r->status),
                                        nullptr, "error", double(r->error), nullptr);
    return kAsyncSaveLoad;
}

void RunAsyncFiles_Cleanup(HTTP_REQ_CONTEXT* record)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    // Saves carry a copy of the bytes and hold no buffer reference.
    if (r->save) return;
    for (const TAsyncFileItem& item : r->items) RunAsyncFiles_ReleaseBuffer(item.buffer);
}

// Read from the save area when the file is there, else from the program folder.
char* RunAsyncFiles_Read(const std::string& name, size_t* size)
{
    // A save file that exists but gives no bytes also falls through to the program folder. The
    // caller frees the result with MemoryManager::Free.
    if (LoadSave_SaveFileExists(name))
        if (char* bytes = LoadSave_ReadSaveFile(name.c_str(), size)) return bytes;
    return LoadSave_ReadBundleFile(name.c_str(), size);
}

// One failed item sets the status of the whole request to 0, but the loop goes on with the
// remaining items.
void RunAsyncFiles_Work(ASYNC_SAVE_LOAD_REQ_CONTEXT& r)
{
    for (TAsyncFileItem& item : r.items) {
        const std::string path = r.group + "/" + item.name;
        if (r.save) {
            std::string why;
            if (!LoadSave_WriteSaveFile(path.c_str(), item.data.data(), item.data.size(), why)) r.status = 0;
            continue;
        }
        size_t size = 0;
        char* bytes = RunAsyncFiles_Read(path, &size);
        // The bare name is the second try: a lone load of a.txt looks for default/a.txt, then
        // a.txt, each in the save area before the program folder.
        if (!bytes) bytes = RunAsyncFiles_Read(item.name, &size);
        // The copy below takes its size as int32_t, so a larger file counts as failed. Its bytes
        // are freed here because continue skips the later Free.
        if (!bytes || size > size_t(INT32_MAX)) {
            if (bytes) MemoryManager::Free(bytes);
            r.status = 0;
            continue;
        }
        if (IBuffer* buffer = Buffer_Get(item.buffer))
            Buffer_CopyFromMemory(buffer, bytes, int32_t(size), 0, item.size, item.offset, true, false,
                                  false);
        MemoryManager::Free(bytes);
    }
    // Set after failures too, so that LoadSave_FinishAsyncJobs does not run the request a second
    // time.
    r.m_state = kAsyncStateFinished;
}

int32_t RunAsyncFiles_Start(bool save, std::vector<TAsyncFileItem> items, const std::string& name,
                            bool isGroup)
{
    RunAsyncFiles_group.saves.clear();
    RunAsyncFiles_group.loads.clear();
    // Of 3 files, a count of 0 or 3 in the program folder is accepted, while 1 or 2 refuses the
    // group. A single load cannot be mixed and skips the check.
    if (!save && items.size() > 1) {
        int32_t inBundle = 0;
        for (const TAsyncFileItem& item : items) {
            g_debugConsole->Output("LOAD: checking file %s\n", item.name.c_str());
            inBundle += LoadSave_BundleFileExists(item.name) ? 1 : 0;
        }
        g_debugConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", int(items.size()), int(inBundle));
        if (inBundle != 0 && size_t(inBundle) != items.size()) {
            // The refused group's buffers are given back, so that they can still be deleted.
            for (const TAsyncFileItem& item : items) RunAsyncFiles_ReleaseBuffer(item.buffer);
            Runtime_Error("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    auto* r = new ASYNC_SAVE_LOAD_REQ_CONTEXT();
    r->items = std::move(items);
    r->group = name;
    r->save = save;
    r->isGroup = isGroup;
    r->m_state = 1;
    r->m_handler = RunAsyncFiles_Event;
    r->m_cleanup = RunAsyncFiles_Cleanup;
    r->m_ready = true;
    // Taken before the record is handed over to the request list.
    const int32_t id = r->m_id;
    Async_AddRequest(r);
    return id;
}
}  // namespace

// The file work of every waiting save and load request, run by the asynchronous phase just
// before it fires the finished requests' events.
void LoadSave_FinishAsyncJobs()
{
    MutexLock lock(Async_RequestLock());
    for (HTTP_REQ_CONTEXT* record = g_asyncRequests; record; record = record->m_next) {
        auto* r = dynamic_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
        if (r && r->m_state != kAsyncStateFinished) RunAsyncFiles_Work(*r);
    }
}

// The bytes are copied right away, so later changes to the buffer do not reach the file. Inside a
// group the answer is -1 even though the item was queued.
int32_t BufferAsync_Save(int32_t index, const char* name, int32_t offset, int32_t size)
{
    TAsyncGroupState& g = RunAsyncFiles_group;
    if (!g.loads.empty()) {
        Runtime_Error("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", index);
        return -1;
    }
    // The region is clipped to the buffer: a snapshot never reads past it.
    const int32_t total = buffer->Size();
    const int32_t from = std::clamp(offset, 0, total);
    // In a buffer of 100 bytes, offset 90 with size 20 gives from 90 and count 10, and so does
    // size -1. Offset 150 gives from 100 and count 0, which leaves the item's data empty.
    const int32_t count = size < 0 ? total - from : std::min(size, total - from);
    TAsyncFileItem item;
    item.name = name ? name : "";
    item.size = size;
    item.offset = offset;
    if (count > 0) item.data.assign(buffer->Data() + from, buffer->Data() + from + count);
    // Inserted at the front, so a group's items are worked through in the reverse of the order
    // they were queued in.
    g.saves.insert(g.saves.begin(), std::move(item));
    if (g.open) return -1;
    return RunAsyncFiles_Start(true, std::move(g.saves), "default", false);
}

int32_t BufferAsync_Load(int32_t index, const char* name, int32_t offset, int32_t size)
{
    TAsyncGroupState& g = RunAsyncFiles_group;
    if (!g.saves.empty()) {
        Runtime_Error("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        Runtime_Error("Illegal Buffer Index %d", index);
        return -1;
    }
    // Taken only after the checks above, so the error returns leave the count alone. The cleanup,
    // a refused group or BufferAsync_Reset gives it back.
    ++buffer->m_refCount;
    TAsyncFileItem item;
    item.buffer = index;
    item.name = name ? name : "";
    item.size = size;
    item.offset = offset;
    g.loads.insert(g.loads.begin(), std::move(item));
    if (g.open) return -1;
    return RunAsyncFiles_Start(false, std::move(g.loads), "default", false);
}

void BufferAsync_GroupBegin(const char* name)
{
    TAsyncGroupState& g = RunAsyncFiles_group;
    if (g.open) {
        Runtime_Error("only one buffer group at a time");
        return;
    }
    const std::string text = name ? name : "";
    // The name becomes the folder part of each item's path, so a slash in it would change that
    // path. A refused name leaves no group open.
    if (text.find_first_of(" \t\r\n\\/") != std::string::npos) {
        Runtime_Error("Group name should not contain whitespace or slash characters.");
        return;
    }
    g.open = true;
    g.name = text;
}

int32_t BufferAsync_GroupEnd()
{
    TAsyncGroupState& g = RunAsyncFiles_group;
    if (!g.open) {
        Runtime_Error("no matching buffer_group_begin");
        return -1;
    }
    int32_t id = -1;
    // Loads and saves are never both waiting, so the order of these tests does not matter. An
    // empty group reports an error and is still closed below.
    if (!g.loads.empty())
        id = RunAsyncFiles_Start(false, std::move(g.loads), g.name, true);
    else if (!g.saves.empty())
        id = RunAsyncFiles_Start(true, std::move(g.saves), g.name, true);
    else
        Runtime_Error("no content in group to save");
    // RunAsyncFiles_Start has copied the name by now, so it can be cleared. Apart from the account
    // index, the options keep their values for later groups.
    g.accountIndex = -1;
    g.open = false;
    g.name.clear();
    return id;
}

int32_t BufferAsync_GroupOption(const char* option, const char* text, double value)
{
    TAsyncGroupState& g = RunAsyncFiles_group;
    const std::string o = option ? option : "";
    const std::string t = text ? text : "";
    if (o == "subtitle") return g.subtitle = t, 1;
    if (o == "slottitle") return g.slotTitle = t, 1;
    if (o == "showdialog") return g.showDialog = value != 0, 1;
    if (o == "temprloc") {
        std::string why;
        if (!LoadSave_WhitelistAdd(LoadSave_WriteWhitelist, t, true, why))
            g_debugConsole->Output("temprloc: %s\n", why.c_str());
        return 0;
    }
    // Converting a NaN or an out-of-range double to int32_t is undefined, so NaN becomes 0 and the
    // rest is clamped first: 3000000000 is kept as 2147483647.
    const int32_t n = value != value ? 0 : int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
    if (o == "savepadindex") return g.padIndex = n, 0;
    if (o == "saveslotsize") return g.slotSize = n, 0;
    if (o == "vita_outofspace_msg") return g.outOfSpace = n, 0;
    if (o == "accountindex") return g.accountIndex = n, 0;
    g_debugConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", o.c_str());
    return 0;
}

void BufferAsync_Reset()
{
    // Loads queued in the open group give their buffers back, so those can be deleted again.
    for (const TAsyncFileItem& item : RunAsyncFiles_group.loads) RunAsyncFiles_ReleaseBuffer(item.buffer);
    // The options return to their defaults as well. Requests already started are in the request
    // list and are not touched.
    RunAsyncFiles_group = TAsyncGroupState();
}
