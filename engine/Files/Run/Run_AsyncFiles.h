#pragma once

#include "Files/Run/Run_Async.h"

#include <cstdint>
#include <string>
#include <vector>

// Buffers saved to and loaded from files without blocking game code: the calls queue file
// items (alone, or gathered in a named group), the file work runs on the main thread at the
// next asynchronous dispatch, and one event 72 {"id", "status" 1 or 0, "error" 0} reports each
// request. Main thread only.

struct TAsyncFileItem
{
    int32_t buffer = -1;        // loads: the buffer filled (its reference count held)
    std::string name;           // the file name within the group's folder
    std::vector<uint8_t> data;  // saves: the bytes as they were when the save was asked for
    int32_t size = -1, offset = 0;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT
{
    std::vector<TAsyncFileItem> items;
    std::string group;
    bool save = false;
    int32_t status = 1;  // 0 once a file fails
    int32_t error = 0;
    bool isGroup = false;
};

// The request id, or -1 (after a runtime error, or inside a group, where the group's end
// answers the id).
int32_t BufferAsync_Save(int32_t buffer, const char* name, int32_t offset, int32_t size);
int32_t BufferAsync_Load(int32_t buffer, const char* name, int32_t offset, int32_t size);
void BufferAsync_GroupBegin(const char* name);
int32_t BufferAsync_GroupEnd();
// 1 for the options kept as text or flag, else 0; "temprloc" makes its folder writable.
int32_t BufferAsync_GroupOption(const char* option, const char* text, double value);
// Forgets the open group and the pending items, giving back the buffers of pending loads (game
// end and tests).
void BufferAsync_Reset();
