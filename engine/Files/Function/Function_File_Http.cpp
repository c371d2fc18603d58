/*
 * Starts HTTP requests for scripts and turns finished ones into the maps that scripts receive. A
 * request built-in refuses a bad URL with -1, or else starts a transfer and returns its id without
 * waiting for the response. It passes along a completion function and a user-data pointer, which
 * is null, a path or a buffer index depending on where the body should go. When the transfer ends,
 * the completion gets that pointer back, builds the map and returns kAsyncHttp. The "id" entry
 * lets a script match the map to its request.
 */
#include "Files/Function/Function_File.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
// The text from Math_ValueToString is allocated, so it is copied and then freed here; a null text
// becomes an empty string.
std::string FileHttp_Text(const RValue* value)
{
    char* text = Math_ValueToString(value);
    std::string out = text ? text : "";
    MemoryManager::Free(text);
    return out;
}

// Adds "result": the received bytes as text, cut at the first zero byte (made straight from the
// block: a large body is copied once).
void FileHttp_AddBody(int32_t map, const HTTP_REQ_CONTEXT* r)
{
    // The count is read once, and that one value bounds the search for a zero byte, since the
    // block need not end in one. Five received bytes "ab", zero, "cd" give a length of 2.
    const int32_t received = r->m_bytesDownloaded.load();
    const auto* bytes = reinterpret_cast<const char*>(r->m_block);
    const size_t length = bytes && received > 0 ? String_LengthWithin(bytes, size_t(received)) : 0;
    CValueHolder key, value;
    RValue_CreateString(key.Get(), "result");
    RValue_CreateStringBytes(value.Get(), length ? bytes : "", int32_t(length));
    // The strings are built before the lock is taken; the lock then covers both the lookup and the
    // Add, so the map cannot change in between.
    DS_Lock lock;
    if (CDS_Map* m = DS_GetMap(map)) m->Add(key.Get(), value.Get());
}

// A request that failed stores nothing: only a whole response counts as received.
bool FileHttp_Received(const HTTP_REQ_CONTEXT* r)
{
    // A completed response with no body does not count either: a 204 answer gives "status" -1
    // while "http_status" still says 204.
    return LoadSave_HttpCompleted(r) && r->m_bytesDownloaded.load() > 0;
}

// Cleanup for the path that F_http_get_file duplicated. Clearing m_data keeps the record from
// pointing at freed memory.
void FileHttp_FreePath(HTTP_REQ_CONTEXT* r)
{
    VM_Free(static_cast<char*>(r->m_data));
    r->m_data = nullptr;
}

// The buffer a number names, or null (for any other kind too).
IBuffer* FileHttp_BufferOf(const RValue& value, int32_t& index)
{
    const uint32_t kind = value.Kind();
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
        return nullptr;
    // The index is set even when no buffer has that number; for a value of another kind it keeps
    // what the caller put in it.
    index = RValue_ToInt32(&value);
    return Buffer_Get(index);
}
}  // namespace

// ---- completions (main thread, from the asynchronous phase) ----

int32_t File_HttpResultAsString(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncMap)
{
    *asyncMap = DS_CreateMapWithEntries(5, "id", double(r->m_id), nullptr, "url", 0.0,
                                        r->m_url ? r->m_url : "", "http_status", double(r->m_httpStatus),
                                        nullptr, "response_headers", double(r->m_headerMap), nullptr,
                                        "status", FileHttp_Received(r) ? 0.0 : -1.0, nullptr);
    // The body is added separately because it carries its own length, while the entries above are
    // triples of key, number and text, where a null text means the number is used.
    FileHttp_AddBody(*asyncMap, r);
    return kAsyncHttp;
}

int32_t File_HttpResultToFile(HTTP_REQ_CONTEXT* r, void* data, int32_t* asyncMap)
{
    // The path is the engine's copy made when the request started. It becomes the "result" entry,
    // so the script gets the file's path and not the body.
    const char* path = static_cast<const char*>(data);
    // The body streamed to a file beside the target, which it replaces only once whole: a
    // transfer cut short leaves a good file from before as it was.
    const bool written = LoadSave_HttpFileWritten(r);
    *asyncMap = DS_CreateMapWithEntries(
        6, "id", double(r->m_id), nullptr, "url", 0.0, r->m_url ? r->m_url : "", "result", 0.0,
        path ? path : "", "http_status", double(r->m_httpStatus), nullptr, "response_headers",
        double(r->m_headerMap), nullptr, "status", written ? 0.0 : -1.0, nullptr);
    return kAsyncHttp;
}

int32_t File_HttpResultToBuffer(HTTP_REQ_CONTEXT* r, void* data, int32_t* asyncMap)
{
    // The pointer is the buffer index itself, cast by F_http_request, so it must not be
    // dereferenced or freed.
    const auto index = int32_t(reinterpret_cast<intptr_t>(data));
    const int32_t received = r->m_bytesDownloaded.load();
    // The buffer is looked up again by index because a script may have deleted it during the
    // transfer. In that case nothing is stored, and both "result" and "status" are -1.
    IBuffer* buffer = Buffer_Get(index);
    const bool stored = buffer && FileHttp_Received(r);
    if (stored) {
        const int32_t end = Buffer_CopyFromMemory(buffer, r->m_block, received, 0, received, buffer->Tell(),
                                                  true, false, false);
        // The copy does not move the buffer's position, so it is moved to the returned end; a
        // negative end leaves it where it was.
        if (end >= 0) buffer->Seek(0, end);
    }
    // Read after the seek, so "result" tells the script where the stored data ends.
    const double position = buffer ? double(buffer->Tell()) : -1.0;
    *asyncMap = DS_CreateMapWithEntries(
        8, "id", double(r->m_id), nullptr, "url", 0.0, r->m_url ? r->m_url : "", "result", position, nullptr,
        "http_status", double(r->m_httpStatus), nullptr, "response_headers", double(r->m_headerMap), nullptr,
        "contentLength", double(received), nullptr, "sizeDownloaded", double(received), nullptr, "status",
        stored ? 0.0 : -1.0, nullptr);
    return kAsyncHttp;
}

std::string File_HeadersFromMap(int32_t map, int32_t& length)
{
    // Held across both passes, so the map that settles the length is the same one that is printed.
    DS_Lock lock;
    const CDS_Map* m = DS_GetMap(map);
    if (!m) return std::string();
    const auto isLengthKey = [](const RValue& key) {
        return key.Kind() == VALUE_STRING && std::strcmp(RValue_GetStringPtr(&key), "Content-Length") == 0;
    };
    // The first pass only settles the length. It has to finish before any text is made, since the
    // Content-Length line prints the final value.
    for (int32_t b = 0; b < m->m_bucketCount; ++b)
        for (const CDS_Map::Node* n = m->m_buckets[b].head; n; n = n->next) {
            if (!isLengthKey(n->key)) continue;
            // With a body of 10 bytes, a value of 4 lowers the length to 4, 50 leaves it at 10,
            // and -3 makes it 0.
            int64_t value = 0;
            if (n->value.Kind() == VALUE_STRING)
                String_ToInt64(RValue_GetStringPtr(&n->value), &value);
            else if (n->value.Kind() == VALUE_REAL)
                value = Value_TruncToInt64(n->value.m_real);
            // Never more than the body really holds, never below nothing: the header must
            // frame exactly the bytes that are sent.
            if (value < length) length = int32_t(std::max<int64_t>(value, 0));
        }
    std::string text;
    for (int32_t b = 0; b < m->m_bucketCount; ++b)
        for (const CDS_Map::Node* n = m->m_buckets[b].head; n; n = n->next) {
            text += FileHttp_Text(&n->key) + ": ";
            text += isLengthKey(n->key) ? std::to_string(length) : FileHttp_Text(&n->value);
            text += "\r\n";
        }
    return text;
}

// ---- built-ins ----

void F_http_post_string(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set before the URL is checked, so even a refused call marks HTTP as used.
    LoadSave_SetHttpUsed(true);
    RValue_SetReal(&result, -1);
    const char* url = Arg_GetString(args, 0);
    if (!LoadSave_HttpIsUrl(url)) return;
    RValue_SetReal(&result,
                   LoadSave_HttpPost(url, Arg_GetString(args, 1), File_HttpResultAsString, nullptr, nullptr));
}

void F_http_get(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSave_SetHttpUsed(true);
    RValue_SetReal(&result, -1);
    const char* url = Arg_GetString(args, 0);
    if (!LoadSave_HttpIsUrl(url)) return;
    RValue_SetReal(&result, LoadSave_HttpGet(url, File_HttpResultAsString, nullptr, nullptr));
}

void F_http_get_file(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSave_SetHttpUsed(true);
    RValue_SetReal(&result, -1);
    const char* url = Arg_GetString(args, 0);
    if (!LoadSave_HttpIsUrl(url)) return;
    const char* name = Arg_GetString(args, 1);
    // The completion needs the path long after this call returns, so it gets a duplicate of its
    // own.
    char* path = VM_StrDup(LoadSave_MakeSavePath(std::string(name)).c_str());
    const int32_t id = LoadSave_HttpGetFile(url, name, File_HttpResultToFile, FileHttp_FreePath, path);
    // A negative id means no request took over the path, so it is freed here; otherwise
    // FileHttp_FreePath does it.
    if (id < 0) VM_Free(path);
    RValue_SetReal(&result, id);
}

// A string body goes out as text; a buffer with bytes sends them; an empty buffer receives
// the response; anything else sends no body and the response comes back as text.
void F_http_request(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    LoadSave_SetHttpUsed(true);
    RValue_SetReal(&result, -1);
    const char* url = Arg_GetString(args, 0);
    if (!LoadSave_HttpIsUrl(url)) return;
    const std::string method = Arg_GetString(args, 1);
    const RValue& body = args[3];
    const char* text = body.Kind() == VALUE_STRING ? RValue_GetStringPtr(&body) : nullptr;
    int32_t index = -1;
    // The index is looked at only when the body is not text, and any kind but a number or bool
    // gives no buffer.
    IBuffer* buffer = text ? nullptr : FileHttp_BufferOf(body, index);
    int32_t length = text ? int32_t(std::strlen(text)) : buffer ? buffer->UsedSize() : 0;
    // The length goes in by reference and may come back smaller, so this must run before the
    // request is started with it.
    const std::string headers = File_HeadersFromMap(Arg_GetInt32(args, 2), length);
    // An empty buffer has nothing to send, so the request goes out without a body and the index
    // travels as user data for the completion.
    if (buffer && buffer->UsedSize() <= 0) {
        RValue_SetReal(&result, LoadSave_HttpRequest(url, method.c_str(), headers.c_str(), nullptr, 0,
                                                     File_HttpResultToBuffer, nullptr,
                                                     reinterpret_cast<void*>(intptr_t(index))));
        return;
    }
    const void* bytes = text ? static_cast<const void*>(text) : buffer ? buffer->Data() : nullptr;
    RValue_SetReal(&result, LoadSave_HttpRequest(url, method.c_str(), headers.c_str(), bytes, length,
                                                 File_HttpResultAsString, nullptr, nullptr));
}

void F_http_get_request_crossorigin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_CreateString(&result, "");
}

// The argument is ignored and no state is kept, so the getter answers the same before and after
// this call.
void F_http_set_request_crossorigin(RValue&, CInstance*, CInstance*, int, RValue*) {}

const TBuiltinReg kFileHttpBuiltins[] = {
    {"http_post_string", F_http_post_string, 2},
    {"http_get", F_http_get, 1},
    {"http_get_file", F_http_get_file, 2},
    {"http_request", F_http_request, 4},
    {"http_get_request_crossorigin", F_http_get_request_crossorigin, 0},
    {"http_set_request_crossorigin", F_http_set_request_crossorigin, 1},
};
const size_t kFileHttpBuiltinCount = sizeof kFileHttpBuiltins / sizeof kFileHttpBuiltins[0];
