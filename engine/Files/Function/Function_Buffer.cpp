/*
 * Gives game scripts their functions for byte buffers: creating, reading, writing, hashing,
 * compressing, saving, and exchanging data with surfaces and vertex buffers. A script holds a
 * numeric id, which a handler turns into an IBuffer through Buffer_Get, often by way of
 * FunctionBuffer_Arg and its error message. Handlers with a result mostly store a fallback such as
 * -1 or undefined first and overwrite it on success, so an early return still leaves a defined
 * value. Those that make a buffer return its id only once it is filled. Buffer_RegisterBuiltins
 * adds the whole table to the global one.
 */
#include "Files/Function/Function_Buffer.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "Files/Run/Run_AsyncFiles.h"
#include "Platform/MemoryManager.h"

#include <string>

namespace {
// The buffer an argument names, or null after "Illegal Buffer Index %d".
IBuffer* FunctionBuffer_Arg(const RValue* args, int index)
{
    // The id is kept in a local so the message can name it. Callers still have to test the
    // returned pointer before using it.
    const int32_t id = Arg_GetInt32(args, index);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) Runtime_Error("Illegal Buffer Index %d", id);
    return buffer;
}

// Script numbers are doubles, which hold whole numbers exactly up to 2^53, so any 32-bit id or
// size passes through unchanged.
void FunctionBuffer_SetInt(RValue& result, int64_t n)
{
    RValue_SetReal(&result, double(n));
}

// A new block from Compress or Decompress becomes a buffer of its own.
void FunctionBuffer_Adopt(RValue& result, uint8_t* block, int32_t size)
{
    // A null block means the operation failed, and the script then gets -1 instead of an id.
    FunctionBuffer_SetInt(result, block ? Buffer_CreateFromData(block, size, true) : -1);
}

// Puts the built-in's name in front of the text, so helpers shared by several built-ins can still
// report which one was called.
void FunctionBuffer_VertexError(const char* name, const char* text)
{
    Error_ReportFatal((std::string(name) + ": " + text).c_str(), false);
}

// The vertex range a vertex-buffer built-in copies: null after its error.
struct TFunctionBuffer_Vertices
{
    // Points into the vertex buffer's own storage and must not be freed here. It is good only
    // while that vertex buffer keeps its data.
    const uint8_t* data = nullptr;
    // Kept in 64 bits because a vertex count times a vertex size can exceed a 32-bit number;
    // callers check it before narrowing.
    int64_t bytes = 0;
};
// Runs its checks in an order where later ones rely on earlier ones, and writes out only when all
// have passed. The creating flag changes nothing but the wording of the errors. A count larger
// than what is left is trimmed and not refused.
bool FunctionBuffer_VertexRange(const char* name, bool creating, const RValue* args, int32_t start,
                                int32_t count, TFunctionBuffer_Vertices& out)
{
    const VertexBuffer* vb = Vertex_GetBuffer(Arg_GetInt32(args, 0));
    if (!vb) return FunctionBuffer_VertexError(name, "Illegal Vertex Buffer Index"), false;
    if (vb->m_frozen) {
        FunctionBuffer_VertexError(name, creating ? "Can't create buffer from frozen vertex buffer."
                                                  : "Can't copy from frozen vertex buffer.");
        return false;
    }
    if (vb->m_vertexCount <= 0 || vb->m_contentFormat < 0 || !vb->m_data) {
        FunctionBuffer_VertexError(name, creating ? "Can't create buffer from empty vertex buffer."
                                                  : "Can't copy from empty vertex buffer.");
        return false;
    }
    if (count <= 0) return FunctionBuffer_VertexError(name, "Specified number of verts invalid."), false;
    if (start < 0 || start >= vb->m_vertexCount)
        return FunctionBuffer_VertexError(name, "Specified start vertex out of range."), false;
    const VertexFormat* format = VertexFormat_Find(vb->m_contentFormat);
    // A size of zero or less is refused before it is used to count the stored vertices and to
    // compute offsets.
    if (!format || format->m_size <= 0)
        return FunctionBuffer_VertexError(name, "vertex format is invalid."), false;
    // Only vertices that lie wholly inside the data are copied.
    const int32_t stored = vb->StoredVertices(format->m_size);
    // The vertex count checked earlier may be higher than the number the data really holds, so
    // start is tested again. This also guarantees that stored - start is at least 1 below.
    if (start >= stored)
        return FunctionBuffer_VertexError(name, "Specified start vertex out of range."), false;
    // Comparing with the difference avoids adding start to count, which would overflow when count
    // is INT32_MAX. With 10 stored and start 4, such a count becomes 6.
    if (count > stored - start) count = stored - start;
    // Widening start to 64 bits first keeps the product from overflowing. With 24-byte vertices,
    // start 4 and count 6 give an offset of 96 and a length of 144 bytes.
    out.data = vb->m_data + int64_t(start) * format->m_size;
    out.bytes = int64_t(count) * format->m_size;
    return true;
}

// Shared by both create-from-vertex built-ins, which differ only in where start and count come
// from. The vertex range is checked before the alignment, so a call with both wrong reports the
// vertex problem.
void FunctionBuffer_CreateFromVertices(RValue& result, const char* name, const RValue* args, int32_t start,
                                       int32_t count)
{
    FunctionBuffer_SetInt(result, -1);
    const int type = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    TFunctionBuffer_Vertices v;
    if (!FunctionBuffer_VertexRange(name, true, args, start, count, v)) return;
    if (alignment < 1 || alignment > 1024) return FunctionBuffer_VertexError(name, "Illegal alignment size");
    // A length above INT32_MAX is never narrowed. It yields index -1, and the lookup on the next
    // line then handles it together with a failed creation.
    const int32_t index = v.bytes <= INT32_MAX ? Buffer_Create(int32_t(v.bytes), type, alignment) : -1;
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) {
        Error_ReportFatal("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
        return;
    }
    // The buffer was created with exactly this many bytes, so the copy starts at 0 and needs
    // neither growth nor wrapping.
    Buffer_CopyFromMemory(buffer, v.data, int32_t(v.bytes), 0, int32_t(v.bytes), 0, false, false, false);
    FunctionBuffer_SetInt(result, index);
}
}  // namespace

void F_buffer_create(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    const int32_t size = Arg_GetInt32(args, 0);
    const int kind = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    if (size < 0) return Runtime_Error("buffer_create: Illegal size %d", size);
    // The range is tested before the buffer is made, so an illegal alignment leaves no buffer
    // behind and the script keeps the -1 set above.
    if (alignment < 1 || alignment > 1024)
        return Runtime_Error("buffer_create: Illegal alignment size %d", alignment);
    const int32_t index = Buffer_Create(size, kind, alignment);
    // A size that cannot be held is as illegal as a negative one.
    if (index < 0 && kind >= BUFFER_FIXED && kind <= BUFFER_VBUFFER)
        return Runtime_Error("buffer_create: Illegal size %d", size);
    // If creation fails for a kind outside BUFFER_FIXED to BUFFER_VBUFFER, no size error is raised
    // and the negative index itself is the result.
    FunctionBuffer_SetInt(result, index);
}

void F_buffer_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    IBuffer* buffer = Buffer_Get(id);
    // An id without a buffer is ignored silently, so deleting the same id twice raises no error.
    if (!buffer) return;
    // A buffer still counted as used elsewhere is left alone: with a count of 2 the script gets an
    // error and the buffer stays. Freeing it would leave those users with a dangling pointer.
    if (buffer->m_refCount > 0)
        return Runtime_Error("Cannot delete buffer, it's in use by %d others", buffer->m_refCount);
    Buffer_Free(id);
}

void F_buffer_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    // The value is passed as a whole RValue, so WriteValue sees its original kind. Its return
    // value goes straight to the script.
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        FunctionBuffer_SetInt(result, b->WriteValue(Arg_GetInt32(args, 1), &args[2]));
}

void F_buffer_read(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    IBuffer* b = FunctionBuffer_Arg(args, 0);
    if (!b) return;
    // Reading past the end is recognised by two signs together, a nonzero return value and a real
    // -3 in the result. A -3 that comes with a return value of 0 is therefore passed on as
    // ordinary data. The result is put back to 0 before the error is raised.
    if (b->ReadValue(Arg_GetInt32(args, 1), &result) != 0 && result.Kind() == VALUE_REAL &&
        result.m_real == -3) {
        RValue_SetReal(&result, 0);
        Runtime_Error("Attempting to read from outside the buffer, returning 0");
    }
}

void F_buffer_poke(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->Poke(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

void F_buffer_peek(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A bad id leaves undefined here, where F_buffer_read leaves 0, so a script can tell the
    // failure from a stored zero.
    RValue_SetUndefined(&result);
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->Peek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &result);
}

void F_buffer_seek(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        FunctionBuffer_SetInt(result, b->Seek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_buffer_tell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    if (IBuffer* b = FunctionBuffer_Arg(args, 0)) FunctionBuffer_SetInt(result, b->Tell());
}

void F_buffer_get_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    if (IBuffer* b = FunctionBuffer_Arg(args, 0)) FunctionBuffer_SetInt(result, b->Size());
}

// Unlike the size and position queries, this one and the alignment query raise no error for a bad
// id and simply answer -1.
void F_buffer_get_type(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = Buffer_Get(Arg_GetInt32(args, 0));
    FunctionBuffer_SetInt(result, b ? b->Kind() : -1);
}

void F_buffer_get_alignment(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = Buffer_Get(Arg_GetInt32(args, 0));
    FunctionBuffer_SetInt(result, b ? b->Alignment() : -1);
}

void F_buffer_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Only numbers, booleans and strings are converted to an id. Any other kind, such as
    // undefined, answers 0 without reaching Arg_GetInt32, so asking about it cannot raise a
    // conversion error.
    const uint32_t kind = args[0].Kind();
    const bool named = kind == VALUE_REAL || kind == VALUE_STRING || kind == VALUE_INT32 ||
                       kind == VALUE_INT64 || kind == VALUE_BOOL;
    RValue_SetReal(&result, named && Buffer_Get(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_buffer_get_address(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetUndefined(&result);
    IBuffer* b = FunctionBuffer_Arg(args, 0);
    if (!b) return;
    // The fields are about to be overwritten by hand, so whatever the result holds is freed first.
    // The script receives the buffer's own data pointer, not a copy, and nothing here keeps the
    // buffer alive for it.
    RValue_Free(&result);
    result.m_ptr = b->Data();
    result.m_flags = 0;
    result.m_kind = VALUE_PTR;
}

void F_buffer_sizeof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The argument is a data type and not a buffer id, so no buffer is looked up.
    FunctionBuffer_SetInt(result, IBuffer_SizeOf(Arg_GetInt32(args, 0)));
}

void F_buffer_resize(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = FunctionBuffer_Arg(args, 0)) b->Resize(Arg_GetInt32(args, 1));
}

void F_buffer_fill(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = FunctionBuffer_Arg(args, 0);
    if (!b) return;
    const int32_t offset = Arg_GetInt32(args, 1);
    const int type = Arg_GetInt32(args, 2);
    // The order differs from the script's: the last script argument moves to second place, ahead
    // of the type and the value.
    b->Fill(offset, Arg_GetInt32(args, 4), type, &args[3], -1, true);
}

void F_buffer_copy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The result stays 0 whether or not the copy takes place; failures show up only through the
    // errors below.
    FunctionBuffer_SetInt(result, 0);
    const int32_t from = Arg_GetInt32(args, 0);
    const int32_t to = Arg_GetInt32(args, 3);
    IBuffer* source = Buffer_Get(from);
    if (!source) return Runtime_Error("Illegal Source Buffer Index %d", from);
    IBuffer* destination = Buffer_Get(to);
    if (!destination) return Runtime_Error("Illegal Destination Buffer Index %d", to);
    // The buffers are compared after both lookups, so an illegal id is reported as such before
    // this test. Copying within one buffer is refused outright.
    if (source == destination) return Runtime_Error("Source and Destination buffers can't be the same");
    source->CopyTo(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), destination, Arg_GetInt32(args, 4));
}

void F_buffer_save(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, 0);
    // Uses 0 and -1 where buffer_save_ext passes the script's own two numbers. What SaveToFile
    // returns is not looked at, so the result is 0 in either case.
    if (IBuffer* b = FunctionBuffer_Arg(args, 0)) b->SaveToFile(Arg_GetString(args, 1), 0, -1);
}

void F_buffer_save_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, 0);
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->SaveToFile(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_buffer_load(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    const char* name = Arg_GetString(args, 0);
    // Starts as an empty growable buffer because the length of the file is not known yet; loading
    // makes it as large as needed.
    const int32_t index = Buffer_Create(0, BUFFER_GROW, 1);
    IBuffer* b = Buffer_Get(index);
    if (!b) return;
    // A return of 0 counts as failure. The new buffer is then freed so that a missing file does
    // not use up an id, and the script gets -1 with a console line instead of an error.
    if (b->LoadFromFile(name, 0, -1, 0) == 0) {
        Buffer_Free(index);
        g_outputConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
        return;
    }
    FunctionBuffer_SetInt(result, index);
}

// Loads into a buffer the script already has, so nothing is created or freed here. The fixed 0 and
// -1 take the places that buffer_load_partial fills from the script.
void F_buffer_load_ext(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->LoadFromFile(Arg_GetString(args, 1), 0, -1, Arg_GetInt32(args, 2));
}

void F_buffer_load_partial(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->LoadFromFile(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                        Arg_GetInt32(args, 4));
}

void F_buffer_md5(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Undefined is what the script sees if the id is bad; otherwise the buffer's method writes the
    // text into the result itself. The SHA-1 and Base64 encoders work the same way.
    RValue_SetUndefined(&result);
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->Md5(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_buffer_sha1(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetUndefined(&result);
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->Sha1(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_buffer_base64_encode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetUndefined(&result);
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->Base64Encode(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_buffer_base64_decode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    const char* text = Arg_GetString(args, 0);
    const int32_t index = Buffer_Create(0, BUFFER_GROW, 1);
    IBuffer* b = Buffer_Get(index);
    if (!b) return;
    // Follows the same pattern as F_buffer_load: when nothing could be decoded the new buffer is
    // freed and the result stays -1.
    if (b->Base64Decode(text, 0, -1) == 0) return Buffer_Free(index);
    FunctionBuffer_SetInt(result, index);
}

void F_buffer_base64_decode_ext(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IBuffer* b = FunctionBuffer_Arg(args, 0))
        b->Base64Decode(Arg_GetString(args, 1), Arg_GetInt32(args, 2), -1);
}

void F_buffer_compress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    // Looks the buffer up directly because the error here names the built-in, which
    // FunctionBuffer_Arg would not do.
    IBuffer* b = Buffer_Get(Arg_GetInt32(args, 0));
    if (!b) return Error_ReportFatal("Error in buffer_compress(): Illegal Buffer Index", false);
    int32_t size = 0;
    // Compress returns a new block and writes its length to size. FunctionBuffer_Adopt turns the
    // two into a separate buffer, so the source keeps its id.
    uint8_t* block = b->Compress(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &size);
    FunctionBuffer_Adopt(result, block, size);
}

void F_buffer_decompress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, -1);
    IBuffer* b = Buffer_Get(Arg_GetInt32(args, 0));
    if (!b) return Error_ReportFatal("Error in buffer_compress(): Illegal Buffer Index", false);
    int32_t size = 0;
    uint8_t* block = b->Decompress(&size);
    FunctionBuffer_Adopt(result, block, size);
}

void F_buffer_get_surface(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = FunctionBuffer_Arg(args, 0);
    if (!b) return;
    const int surface = Arg_GetInt32(args, 1);
    // The surface is checked before any pixels are requested. A bad buffer id has already returned
    // above, so a call with both wrong reports only the buffer.
    if (!GR_Surface_Exists(surface)) return Runtime_Error("surface does not exist %d", surface);
    b->GetSurface(surface, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

void F_buffer_set_surface(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IBuffer* b = FunctionBuffer_Arg(args, 0);
    if (!b) return;
    const int surface = Arg_GetInt32(args, 1);
    if (!GR_Surface_Exists(surface)) return Runtime_Error("surface does not exist %d", surface);
    b->SetSurface(surface, Arg_GetInt32(args, 3), 0);
}

void F_buffer_create_from_vertex_buffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // INT32_MAX stands for "up to the end", since the range check trims it to what is stored: 36
    // vertices give a count of 36.
    FunctionBuffer_CreateFromVertices(result, "buffer_create_from_vertex_buffer", args, 0, INT32_MAX);
}

void F_buffer_create_from_vertex_buffer_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Arguments 1 and 2 are the kind and alignment read by the helper, so start and count come
    // from 3 and 4.
    FunctionBuffer_CreateFromVertices(result, "buffer_create_from_vertex_buffer_ext", args,
                                      Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

void F_buffer_copy_from_vertex_buffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = "buffer_copy_from_vertex_buffer";
    TFunctionBuffer_Vertices v;
    if (!FunctionBuffer_VertexRange(name, false, args, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), v))
        return;
    IBuffer* destination = Buffer_Get(Arg_GetInt32(args, 3));
    if (!destination) return FunctionBuffer_VertexError(name, "Illegal Destination Buffer Index");
    // A range too long for the 32-bit copy ends the call without an error and leaves the
    // destination untouched.
    if (v.bytes > INT32_MAX) return;
    // Besides growable buffers, one of size 0 of any kind may grow, as it could not take a single
    // byte otherwise.
    const bool growth = destination->Kind() == BUFFER_GROW || destination->Size() == 0;
    Buffer_CopyFromMemory(destination, v.data, int32_t(v.bytes), 0, int32_t(v.bytes), Arg_GetInt32(args, 4),
                          growth, destination->Kind() == BUFFER_WRAP, false);
}

void F_buffer_save_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The id is handed on without a lookup, so this handler raises no illegal index error; the
    // script gets whatever BufferAsync_Save returns. Loading works the same way.
    FunctionBuffer_SetInt(result, BufferAsync_Save(Arg_GetInt32(args, 0), Arg_GetString(args, 1),
                                                   Arg_GetInt32(args, 2), Arg_GetInt32(args, 3)));
}
void F_buffer_load_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FunctionBuffer_SetInt(result, BufferAsync_Load(Arg_GetInt32(args, 0), Arg_GetString(args, 1),
                                                   Arg_GetInt32(args, 2), Arg_GetInt32(args, 3)));
}
void F_buffer_async_group_begin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    BufferAsync_GroupBegin(Arg_GetString(args, 0));
}
void F_buffer_async_group_end(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    FunctionBuffer_SetInt(result, BufferAsync_GroupEnd());
}
void F_buffer_async_group_option(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // An option may be text or a number, while the call takes one of each. A number 1 is sent as
    // an empty text with 1.0, and a string is sent with 0.0.
    const bool isText = args[1].Kind() == VALUE_STRING;
    FunctionBuffer_SetInt(
        result, BufferAsync_GroupOption(Arg_GetString(args, 0), isText ? Arg_GetString(args, 1) : "",
                                        isText ? 0.0 : Arg_GetReal(args, 1)));
}

// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kBufferBuiltins[] = {
    {"buffer_create", F_buffer_create, 3},
    {"buffer_delete", F_buffer_delete, 1},
    {"buffer_write", F_buffer_write, 3},
    {"buffer_read", F_buffer_read, 2},
    {"buffer_poke", F_buffer_poke, 4},
    {"buffer_peek", F_buffer_peek, 3},
    {"buffer_seek", F_buffer_seek, 3},
    {"buffer_tell", F_buffer_tell, 1},
    {"buffer_get_size", F_buffer_get_size, 1},
    {"buffer_get_type", F_buffer_get_type, 1},
    {"buffer_get_alignment", F_buffer_get_alignment, 1},
    {"buffer_exists", F_buffer_exists, 1},
    {"buffer_get_address", F_buffer_get_address, 1},
    {"buffer_sizeof", F_buffer_sizeof, 1},
    {"buffer_resize", F_buffer_resize, 2},
    {"buffer_fill", F_buffer_fill, 5},
    {"buffer_copy", F_buffer_copy, 5},
    {"buffer_save", F_buffer_save, 2},
    {"buffer_save_ext", F_buffer_save_ext, 4},
    {"buffer_load", F_buffer_load, 1},
    {"buffer_load_ext", F_buffer_load_ext, 3},
    {"buffer_load_partial", F_buffer_load_partial, 5},
    {"buffer_md5", F_buffer_md5, 3},
    {"buffer_sha1", F_buffer_sha1, 3},
    {"buffer_base64_encode", F_buffer_base64_encode, 3},
    {"buffer_base64_decode", F_buffer_base64_decode, 1},
    {"buffer_base64_decode_ext", F_buffer_base64_decode_ext, 3},
    {"buffer_compress", F_buffer_compress, 3},
    {"buffer_decompress", F_buffer_decompress, 1},
    {"buffer_get_surface", F_buffer_get_surface, 5},
    {"buffer_set_surface", F_buffer_set_surface, 5},
    {"buffer_create_from_vertex_buffer", F_buffer_create_from_vertex_buffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_buffer_create_from_vertex_buffer_ext, 5},
    {"buffer_copy_from_vertex_buffer", F_buffer_copy_from_vertex_buffer, 5},
    {"buffer_save_async", F_buffer_save_async, 4},
    {"buffer_load_async", F_buffer_load_async, 4},
    {"buffer_async_group_begin", F_buffer_async_group_begin, 1},
    {"buffer_async_group_end", F_buffer_async_group_end, 0},
    {"buffer_async_group_option", F_buffer_async_group_option, 2},
};
// Counted from the array itself, so a new row needs no change here. A row put in the middle shifts
// the ids of the rows after it, and even one at the end shifts tables registered later.
const size_t kBufferBuiltinCount = sizeof kBufferBuiltins / sizeof kBufferBuiltins[0];

// Since ids follow the order of registration, the point at which this is called among the other
// tables also decides the ids of these built-ins.
void Buffer_RegisterBuiltins()
{
    Code_Function_RegisterTable(kBufferBuiltins, kBufferBuiltinCount);
}
