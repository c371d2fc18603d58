#pragma once

#include <cstddef>
#include <cstdint>

class IBuffer;
struct RValue;

// The table scripts index buffers by. A slot is empty, reserved (taken by Buffer_AllocSlot
// while its creator builds the buffer) or holds a buffer; capacity starts at 32 and doubles.
// "Buffer_Alloc" guards slot allocation only, so engine code on any thread may create
// buffers; every other call is main-thread only.

// The first empty slot, else the old capacity after growing; the slot is marked reserved.
int32_t Buffer_AllocSlot();
// A new buffer: kind 3 is a fast buffer, kinds 0, 1, 2 and 4 standard ones; any other kind
// reports "Unknown buffer type, ..." and, like a size that cannot be held, takes no slot: -1.
int32_t Buffer_Create(int32_t size, int kind, int32_t alignment);
// A fixed buffer over data (alignment 1, all of it used); owns: the table frees the block,
// which must come from the engine allocator. The index, or -1.
int32_t Buffer_CreateFromData(void* data, int32_t size, bool owns);
// The buffer, or null for an index out of range or a slot without one.
IBuffer* Buffer_Get(int32_t index);
// Deletes the buffer and empties its slot (the reference count is not looked at).
void Buffer_Free(int32_t index);
void Buffer_FreeAll();
int32_t Buffer_Count();
// Write's result, or -1 after "Illegal Buffer Index %d" for a bad index.
int Buffer_WriteValue(int32_t index, int type, const RValue* value);
int Buffer_WriteBytes(int32_t index, const void* data, int32_t count);
