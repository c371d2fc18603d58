// Built-in calls as the game's compiled functions make them: the values a built-in is given,
// the id kept for a name while the table stays as it was, and the vertex writers written in
// line filling a buffer exactly as their built-ins do.
#include "game/common/Game_Code.h"

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "harness/Harness_Call.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// What the probe built-in was last given: its count and each value's kind and real or text.
struct TGameCodeSeen
{
    int argc = -1;
    std::vector<std::string> values;
};
TGameCodeSeen g_gameCodeSeen;

void GameCodeTest_Probe(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    g_gameCodeSeen = {};
    g_gameCodeSeen.argc = argc;
    for (int i = 0; i < argc; ++i) {
        const RValue& v = args[i];
        g_gameCodeSeen.values.push_back(v.Kind() == VALUE_STRING ? std::string("s:") + RValue_GetStringPtr(&v)
                                        : v.Kind() == VALUE_REAL ? "r:" + std::to_string(v.m_real)
                                                                 : "k:" + std::to_string(v.Kind()));
    }
    RValue_SetReal(&result, argc * 10);
}

class GameCode : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Harness_Start();
        int32_t id = -1;
        if (!Code_Function_Find("game_code_probe", &id))
            Code_Function_Register("game_code_probe", GameCodeTest_Probe, -1, 0);
    }
    void TearDown() override
    {
        Code_Function_SetArgumentChecks(true);
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
    }
};

std::vector<uint8_t> GameCodeTest_Bytes(int id)
{
    const VertexBuffer* b = Vertex_GetBuffer(id);
    return b && b->m_data ? std::vector<uint8_t>(b->m_data, b->m_data + b->m_length) : std::vector<uint8_t>();
}
}  // namespace

TEST_F(GameCode, ABuiltInGetsExactlyTheValuesOfTheCallAndGivesItsResult)
{
    CValueHolder text = Test_Str("held");
    struct Row
    {
        const char* name;
        std::function<CValueHolder()> call;
        std::vector<std::string> want;
    };
    const Row rows[] = {
        {"none", [] { return Game_Builtin<"game_code_probe">(nullptr, nullptr); }, {}},
        {"reals",
         [] {
             return Game_Builtin<"game_code_probe">(nullptr, nullptr, {1.5, 2});
         },
         {"r:1.500000", "r:2.000000"}},
        {"a text and a held value",
         [&] {
             return Game_Builtin<"game_code_probe">(nullptr, nullptr, {1.5, "made", text});
         },
         {"r:1.500000", "s:made", "s:held"}},
        {"more reals than are made in place",
         [] {
             return Game_Builtin<"game_code_probe">(nullptr, nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9});
         },
         {"r:1.000000", "r:2.000000", "r:3.000000", "r:4.000000", "r:5.000000", "r:6.000000", "r:7.000000",
          "r:8.000000", "r:9.000000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CErrorRecorder errors;
        CValueHolder result = row.call();
        EXPECT_EQ(g_gameCodeSeen.argc, int(row.want.size()));
        EXPECT_EQ(g_gameCodeSeen.values, row.want);
        EXPECT_EQ(result.Get()->Kind(), uint32_t(VALUE_REAL));
        EXPECT_EQ(result.Get()->m_real, 10.0 * double(row.want.size()));
        EXPECT_EQ(errors.Text(), "");
    }
}

// A name the table lacks is reported; registered later, the same call finds it.
TEST_F(GameCode, ANameIsLookedUpAgainOnceTheTableHasChanged)
{
    const auto call = [] { return Game_Builtin<"game_code_late">(nullptr, nullptr, {4}); };
    int32_t id = -1;
    if (!Code_Function_Find("game_code_late", &id)) {
        CErrorRecorder errors;
        call();
        EXPECT_EQ(errors.Text(), "unable to call built-in function with id -1");
        Code_Function_Register("game_code_late", GameCodeTest_Probe, 1, 0);
    }
    CErrorRecorder errors;
    EXPECT_EQ(call().Get()->m_real, 10);
    EXPECT_EQ(g_gameCodeSeen.values, std::vector<std::string>{"r:4.000000"});
    EXPECT_EQ(errors.Text(), "");
}

// The same vertices into two buffers, one through compiled calls (the writers' common case
// in line) and one through the built-ins themselves: the bytes, counts and reports agree,
// the calls the line form leaves to the built-in included, and with argument checks off.
TEST_F(GameCode, TheVertexWritersWrittenInLineFillAsTheirBuiltInsDo)
{
    Test_CallBuiltin("vertex_format_begin", {});
    Test_CallBuiltin("vertex_format_add_position", {});
    Test_CallBuiltin("vertex_format_add_colour", {});
    Test_CallBuiltin("vertex_format_add_texcoord", {});
    const double format = Test_CallBuiltin("vertex_format_end", {}).Get()->m_real;
    for (const bool checks : {true, false}) {
        SCOPED_TRACE(checks ? "checked" : "unchecked");
        Code_Function_SetArgumentChecks(checks);
        const double compiled = Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real;
        const double builtins = Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real;
        std::vector<std::string> reports[2];
        for (const double buffer : {compiled, builtins}) {
            const bool inLine = buffer == compiled;
            CErrorRecorder errors;
            CConsoleRecorder console;
            Test_CallBuiltin("vertex_begin", {Test_Real(buffer), Test_Real(format)});
            for (int i = 0; i < 3; ++i) {
                const double x = i * 1.25, y = -i;
                if (inLine) {
                    Game_Builtin<"vertex_position">(nullptr, nullptr, {buffer, x, y});
                    Game_Builtin<"vertex_colour">(nullptr, nullptr, {buffer, 0x123456, 0.5});
                    Game_Builtin<"vertex_texcoord">(nullptr, nullptr, {buffer, "0.5", 0.25});
                } else {
                    Test_CallBuiltin("vertex_position", {Test_Real(buffer), Test_Real(x), Test_Real(y)});
                    Test_CallBuiltin("vertex_colour",
                                     {Test_Real(buffer), Test_Real(0x123456), Test_Real(0.5)});
                    Test_CallBuiltin("vertex_texcoord",
                                     {Test_Real(buffer), Test_Str("0.5"), Test_Real(0.25)});
                }
            }
            // Out of the format's order, then a colour word outside 32 bits, then an unknown buffer.
            if (inLine) {
                Game_Builtin<"vertex_texcoord">(nullptr, nullptr, {buffer, 1, 1});
                Game_Builtin<"vertex_argb">(nullptr, nullptr, {buffer, 4294967296.0});
                Game_Builtin<"vertex_position">(nullptr, nullptr, {buffer, 2, 2});
                Game_Builtin<"vertex_position">(nullptr, nullptr, {99, 2, 2});
            } else {
                Test_CallBuiltin("vertex_texcoord", {Test_Real(buffer), Test_Real(1), Test_Real(1)});
                Test_CallBuiltin("vertex_argb", {Test_Real(buffer), Test_Real(4294967296.0)});
                Test_CallBuiltin("vertex_position", {Test_Real(buffer), Test_Real(2), Test_Real(2)});
                Test_CallBuiltin("vertex_position", {Test_Real(99), Test_Real(2), Test_Real(2)});
            }
            Test_CallBuiltin("vertex_end", {Test_Real(buffer)});
            reports[inLine ? 0 : 1] = errors.Texts();
            reports[inLine ? 0 : 1].push_back(console.Text());
        }
        EXPECT_EQ(GameCodeTest_Bytes(int(compiled)), GameCodeTest_Bytes(int(builtins)));
        EXPECT_EQ(Vertex_GetBuffer(int(compiled))->m_vertexCount,
                  Vertex_GetBuffer(int(builtins))->m_vertexCount);
        EXPECT_GE(Vertex_GetBuffer(int(compiled))->m_vertexCount, 3);
        EXPECT_EQ(reports[0], reports[1]);
        if (checks) EXPECT_NE(reports[0].back().find("filled out of order"), std::string::npos);
    }
}
