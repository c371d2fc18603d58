#include "Files/Function/Function_Buffer.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
class BufferBuiltins : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void TearDown() override { Buffer_FreeAll(); }
    CErrorRecorder m_errors;
};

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

TEST_F(BufferBuiltins, RegisteredInFamilyOrder)
{
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("buffer_create", &first));
    const size_t n = sizeof kBufferFnTest_Family / sizeof kBufferFnTest_Family[0];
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
    Buffer_Get(b)->m_refCount = 2;
    Test_CallBuiltin("buffer_delete", {Test_Real(b)});
    EXPECT_EQ(m_errors.Text(), "Cannot delete buffer, it's in use by 2 others");
    ASSERT_NE(Buffer_Get(b), nullptr);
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
    EXPECT_EQ(address.Get()->m_ptr, Buffer_Get(b)->Data());
    EXPECT_EQ(Buffer_WriteValue(b, BUFFER_U16, Test_Real(0x0201).Get()), 0);
    const uint8_t bytes[] = {3, 4};
    EXPECT_EQ(Buffer_WriteBytes(b, bytes, 2), 0);
    EXPECT_EQ(Buffer_Get(b)->Data()[3], 4);
    EXPECT_EQ(Buffer_WriteBytes(77, bytes, 2), -1);
    EXPECT_EQ(m_errors.Text(), "Illegal Buffer Index 77");
    // A block handed over becomes a fixed buffer that is all used.
    auto* block = static_cast<uint8_t*>(Code_Alloc(3));
    const int32_t adopted = Buffer_CreateFromData(block, 3, true);
    EXPECT_EQ(Buffer_Get(adopted)->Kind(), BUFFER_FIXED);
    EXPECT_EQ(Buffer_Get(adopted)->UsedSize(), 3);
}

TEST_F(BufferBuiltins, VertexBufferCopiesNeedAVertexBuffer)
{
    CValueHolder r = Test_CallBuiltin("buffer_create_from_vertex_buffer", {Test_Real(0), Test_Real(1), Test_Real(1)});
    EXPECT_EQ(r.Get()->m_real, -1);
    EXPECT_EQ(m_errors.Text(), "buffer_create_from_vertex_buffer: Illegal Vertex Buffer Index");
}
