/*
 * Calls the buffer builtins by name, and some engine entry points directly, then checks the
 * returned values, the buffer objects, the recorded error texts and the files written. Buffers,
 * pending requests and the open async group are global state, so the fixture frees the buffers
 * after each test and the group error test resets the group state between its rows. Asynchronous
 * work takes two stages: a call, or a group from begin to end, only queues a request, and
 * Event_Async then carries it out. A pending load counts as a holder of its buffer until that
 * second stage is over.
 */
#include "Files/Function/Function_Buffer.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_AsyncFiles.h"
#include "Files/Run/Run_Events.h"
#include "support/Test_SaveArea.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {
// gtest builds a new fixture for each test, so m_errors starts anew every time. TearDown runs
// before the members are destroyed, so the recorder still exists while the buffers are being
// freed.
class BufferBuiltins : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // Some tests leave buffers behind on purpose. Freeing them here keeps a test that counts
    // buffers independent of the ones before it.
    void TearDown() override { Buffer_FreeAll(); }
    CErrorRecorder m_errors;
};

// One expected table entry: the registered name and the argument count that goes with it.
struct BufferFnTest_Row
{
    const char* name;
    int args;
};
// The family in registration order with the argument counts.
const BufferFnTest_Row kBufferFnTest_Family[] = {
    {"buffer_create", 3},
    {"buffer_delete", 1},
    {"buffer_write", 3},
    {"buffer_read", 2},
    {"buffer_poke", 4},
    {"buffer_peek", 3},
    {"buffer_seek", 3},
    {"buffer_tell", 1},
    {"buffer_get_size", 1},
    {"buffer_get_type", 1},
    {"buffer_get_alignment", 1},
    {"buffer_exists", 1},
    {"buffer_get_address", 1},
    {"buffer_sizeof", 1},
    {"buffer_resize", 2},
    {"buffer_fill", 5},
    {"buffer_copy", 5},
    {"buffer_save", 2},
    {"buffer_save_ext", 4},
    {"buffer_load", 1},
    {"buffer_load_ext", 3},
    {"buffer_load_partial", 5},
    {"buffer_md5", 3},
    {"buffer_sha1", 3},
    {"buffer_base64_encode", 3},
    {"buffer_base64_decode", 1},
    {"buffer_base64_decode_ext", 3},
    {"buffer_compress", 3},
    {"buffer_decompress", 1},
    {"buffer_get_surface", 5},
    {"buffer_set_surface", 5},
    {"buffer_create_from_vertex_buffer", 3},
    {"buffer_create_from_vertex_buffer_ext", 5},
    {"buffer_copy_from_vertex_buffer", 5},
    {"buffer_save_async", 4},
    {"buffer_load_async", 4},
    {"buffer_async_group_begin", 1},
    {"buffer_async_group_end", 0},
    {"buffer_async_group_option", 2},
};
}  // namespace

// Finds the first name and walks the builtin table from there, one entry per row. An entry added,
// removed or moved in the middle shifts the rest, so every later row would be compared with the
// wrong neighbour.
TEST_F(BufferBuiltins, RegisteredInFamilyOrder)
{
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("buffer_create", &first));
    const size_t n = sizeof kBufferFnTest_Family / sizeof kBufferFnTest_Family[0];
    // Stops before the loop could read past the table's end: with 39 rows and a first id of 1000,
    // the table must hold at least 1039 entries.
    ASSERT_LE(size_t(first) + n, size_t(g_builtinCount));
    for (size_t i = 0; i < n; ++i) {
        const BuiltinFunctionEntry& e = g_builtinTable[size_t(first) + i];
        EXPECT_STREQ(e.m_name, kBufferFnTest_Family[i].name);
        EXPECT_EQ(e.m_argCount, kBufferFnTest_Family[i].args) << e.m_name;
    }
}

TEST_F(BufferBuiltins, PendingLoadsKeepABufferAlive)
{
    const int32_t b = Buffer_Create(4, BUFFER_GROW, 1);
    // The count is set by hand to play the part of two holders, without starting any load.
    Buffer_Get(b)->m_refCount = 2;
    Test_CallBuiltin("buffer_delete", {Test_Real(b)});
    EXPECT_EQ(m_errors.Text(), "Cannot delete buffer, it's in use by 2 others");
    ASSERT_NE(Buffer_Get(b), nullptr);
    // With no holder left the same call goes through, and the buffer is gone from the table.
    Buffer_Get(b)->m_refCount = 0;
    Test_CallBuiltin("buffer_delete", {Test_Real(b)});
    EXPECT_EQ(Buffer_Get(b), nullptr);
    EXPECT_EQ(Buffer_Count(), 0);
}

TEST_F(BufferBuiltins, AddressAndEngineEntries)
{
    const int32_t b = Buffer_Create(8, BUFFER_FIXED, 8);
    CValueHolder address = Test_CallBuiltin("buffer_get_address", {Test_Real(b)});
    ASSERT_EQ(address.Get()->Kind(), uint32_t(VALUE_PTR));
    // The address is that of the buffer's own storage, not of a copy.
    EXPECT_EQ(address.Get()->m_ptr, Buffer_Get(b)->Data());
    // The 16-bit value fills bytes 0 and 1. The two raw bytes follow directly at 2 and 3, with no
    // padding to the buffer's alignment of 8, which is why byte 3 holds 4.
    EXPECT_EQ(Buffer_WriteValue(b, BUFFER_U16, Test_Real(0x0201).Get()), 0);
    const uint8_t bytes[] = {3, 4};
    EXPECT_EQ(Buffer_WriteBytes(b, bytes, 2), 0);
    EXPECT_EQ(Buffer_Get(b)->Data()[3], 4);
    // An id without a buffer gives -1 and an error instead of a write.
    EXPECT_EQ(Buffer_WriteBytes(77, bytes, 2), -1);
    EXPECT_EQ(m_errors.Text(), "Illegal Buffer Index 77");
    // A block handed over becomes a fixed buffer that is all used.
    auto* block = static_cast<uint8_t*>(Code_Alloc(3));
    // The block comes from Code_Alloc and the test does not free it, because the new buffer takes
    // it over.
    const int32_t adopted = Buffer_CreateFromData(block, 3, true);
    EXPECT_EQ(Buffer_Get(adopted)->Kind(), BUFFER_FIXED);
    EXPECT_EQ(Buffer_Get(adopted)->UsedSize(), 3);
}

// No vertex buffer is made here, so index 0 is refused: the caller gets -1 rather than a buffer
// id, and the message names the function that was called.
TEST_F(BufferBuiltins, VertexBufferCopiesNeedAVertexBuffer)
{
    CValueHolder r =
        Test_CallBuiltin("buffer_create_from_vertex_buffer", {Test_Real(0), Test_Real(1), Test_Real(1)});
    EXPECT_EQ(r.Get()->m_real, -1);
    EXPECT_EQ(m_errors.Text(), "buffer_create_from_vertex_buffer: Illegal Vertex Buffer Index");
}

namespace {
// Reads the number straight from the result without checking its kind, so it suits only builtins
// that return a real.
double BufferAsyncTest_Call(const char* name, std::initializer_list<CValueHolder> args)
{
    const CValueHolder r = Test_CallBuiltin(name, args);
    return r.Get()->m_real;
}
}  // namespace

// Saves in a group land in the group's folder at the next dispatch, from the bytes the
// buffer held when they were asked for; a save without a group goes to "default".
TEST_F(BufferBuiltins, AsyncSavesWriteTheirGroupsFilesAtTheNextDispatch)
{
    CTestSaveArea area("asyncsaves");
    const int32_t b = Buffer_Create(4, BUFFER_GROW, 1);
    std::memcpy(Buffer_Get(b)->Data(), "abcd", 4);
    // Until the group ends its saves have no request of their own, so each returns -1. The group
    // end gives the one id for them all.
    Test_CallBuiltin("buffer_async_group_begin", {Test_Str("slot1")});
    EXPECT_EQ(BufferAsyncTest_Call("buffer_save_async",
                                   {Test_Real(b), Test_Str("a.sav"), Test_Real(0), Test_Real(4)}),
              -1);
    // Offset 1 with size -1 means the rest of the buffer: "bcd" out of "abcd".
    EXPECT_EQ(BufferAsyncTest_Call("buffer_save_async",
                                   {Test_Real(b), Test_Str("b.sav"), Test_Real(1), Test_Real(-1)}),
              -1);
    std::memcpy(Buffer_Get(b)->Data(), "wxyz", 4);  // later changes do not reach the files
    // Read before the group ends, because the end is expected to hand out exactly this id.
    const int32_t id = Async_NextRequestId();
    EXPECT_EQ(BufferAsyncTest_Call("buffer_async_group_end", {}), id);
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "slot1/a.sav"), "<none>");
    // A single save outside a group starts at once, with the next id.
    EXPECT_EQ(BufferAsyncTest_Call("buffer_save_async",
                                   {Test_Real(b), Test_Str("c.sav"), Test_Real(2), Test_Real(9)}),
              id + 1);
    // Both requests, the group's and the single one, are carried out by this one dispatch.
    Event_Async();
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "slot1/a.sav"), "abcd");
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "slot1/b.sav"), "bcd");
    // Offset 2 leaves 2 of the 4 bytes, so the size of 9 is cut to 2. This save was asked for
    // after the buffer changed, so it holds the new text.
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "default/c.sav"), "yz");  // clipped to the buffer
    EXPECT_EQ(g_asyncRequests, nullptr);
    EXPECT_EQ(m_errors.Text(), "");
}

// A pending load holds its buffer: it cannot be deleted until the load's event has run.
TEST_F(BufferBuiltins, AsyncLoadsFillTheBufferAndHoldItUntilTheirEvent)
{
    CTestSaveArea area("asyncloads");
    // Not in the "default" folder: the bare name is tried next.
    CTestSaveArea::Put(area.Area() + "in.sav", "hello");
    // One byte is too small for the file, so the load has to grow the buffer to 5 bytes.
    const int32_t b = Buffer_Create(1, BUFFER_GROW, 1);
    EXPECT_GE(BufferAsyncTest_Call("buffer_load_async",
                                   {Test_Real(b), Test_Str("in.sav"), Test_Real(0), Test_Real(-1)}),
              0);
    // The load has not run yet and counts as one holder, so the delete is refused.
    Test_CallBuiltin("buffer_delete", {Test_Real(b)});
    EXPECT_EQ(m_errors.Text(), "Cannot delete buffer, it's in use by 1 others");
    // Cleared so that the empty text checked at the end speaks only for the later calls.
    m_errors.Clear();
    Event_Async();
    ASSERT_NE(Buffer_Get(b), nullptr);
    // A fatal check, since the next line reads five bytes from the buffer.
    ASSERT_GE(Buffer_Get(b)->Size(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer_Get(b)->Data()), 5), "hello");
    Test_CallBuiltin("buffer_delete", {Test_Real(b)});
    EXPECT_EQ(m_errors.Text(), "");
    EXPECT_EQ(Buffer_Get(b), nullptr);
}

// Each row runs its calls from a clean async state and looks for its message in the recorded
// errors. Afterwards the refused groups must have left no hold on the shared buffer.
TEST_F(BufferBuiltins, AsyncGroupErrors)
{
    CTestSaveArea area("asyncgroups");
    // The two files lie in different roots, x.sav with the program and y.sav in the save area,
    // which is what the last row needs to mix them in one group.
    CTestSaveArea::Put(area.Program() + "x.sav", "x");
    CTestSaveArea::Put(area.Area() + "y.sav", "y");
    const int32_t b = Buffer_Create(1, BUFFER_GROW, 1);
    struct Row
    {
        const char* what;
        // std::function is used because some rows capture the buffer id, which a plain function
        // pointer could not hold.
        std::function<void()> calls;
        const char* error;
    };
    const Row rows[] = {
        {"a name with a slash", [] { Test_CallBuiltin("buffer_async_group_begin", {Test_Str("a/b")}); },
         "Group name should not contain whitespace or slash characters."},
        {"an end without a begin", [] { Test_CallBuiltin("buffer_async_group_end", {}); },
         "no matching buffer_group_begin"},
        {"an empty group",
         [] {
             Test_CallBuiltin("buffer_async_group_begin", {Test_Str("g")});
             Test_CallBuiltin("buffer_async_group_end", {});
         },
         "no content in group to save"},
        {"a bad buffer",
         [] {
             Test_CallBuiltin("buffer_save_async",
                              {Test_Real(99), Test_Str("a"), Test_Real(0), Test_Real(1)});
         },
         "Illegal Buffer Index 99"},
        {"saves and loads mixed",
         [b] {
             Test_CallBuiltin("buffer_async_group_begin", {Test_Str("g")});
             Test_CallBuiltin("buffer_load_async",
                              {Test_Real(b), Test_Str("y.sav"), Test_Real(0), Test_Real(-1)});
             Test_CallBuiltin("buffer_save_async",
                              {Test_Real(b), Test_Str("z.sav"), Test_Real(0), Test_Real(1)});
             Test_CallBuiltin("buffer_async_group_end", {});
         },
         "mixing async save and loads in the same group"},
        {"a load group from both roots",
         [b] {
             Test_CallBuiltin("buffer_async_group_begin", {Test_Str("g")});
             Test_CallBuiltin("buffer_load_async",
                              {Test_Real(b), Test_Str("x.sav"), Test_Real(0), Test_Real(-1)});
             Test_CallBuiltin("buffer_load_async",
                              {Test_Real(b), Test_Str("y.sav"), Test_Real(0), Test_Real(-1)});
             Test_CallBuiltin("buffer_async_group_end", {});
         },
         "Do not mix buffer loads from bundle and savedata in one group."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_errors.Clear();
        // A row can leave a group open or half filled. Without the reset, the row that ends a
        // group without a begin could find one from an earlier row.
        BufferAsync_Reset();
        row.calls();
        // Searches for the message inside the text, so other words around it do not matter.
        EXPECT_NE(m_errors.Text().find(row.error), std::string::npos) << m_errors.Text();
    }
    // Lets any request that did get queued finish before the holders are counted.
    Event_Async();
    // Nothing of the refused groups holds the buffer.
    EXPECT_EQ(Buffer_Get(b)->m_refCount, 0);
    EXPECT_EQ(BufferAsyncTest_Call("buffer_async_group_option", {Test_Str("subtitle"), Test_Str("x")}), 1);
    EXPECT_EQ(BufferAsyncTest_Call("buffer_async_group_option", {Test_Str("savepadindex"), Test_Real(2)}), 0);
    // Options set here would otherwise stay behind for a later test.
    BufferAsync_Reset();
}
