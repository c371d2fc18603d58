// Built-in calls as the game's compiled functions make them: the values a built-in is given,
// the id kept for a name while the table stays as it was, and the vertex writers and
// draw_sprite written in line filling a buffer and drawing exactly as their built-ins do.
#include "game/common/Game_Code.h"

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
// What the probe built-in was last given: its count and each value's kind and real or text.
struct TGameCodeSeen
{
    // Starts at -1 so that a built-in that was never reached cannot pass for one called with no
    // arguments, which leaves 0.
    int argc = -1;
    // One entry for each argument: reals as "r:" with the six decimals of std::to_string (1.5
    // gives "r:1.500000"), texts as "s:" and the text, other kinds as "k:" and the kind's number.
    std::vector<std::string> values;
};
// Holds the last call only, and outlives a test; read it straight after the call it is meant to
// describe.
TGameCodeSeen g_gameCodeSeen;

// Stands in the function table like any built-in, so what it records is what arrived after the
// compiled call made its values.
void GameCodeTest_Probe(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Without the reset the values of earlier calls would stay in front of this call's.
    g_gameCodeSeen = {};
    g_gameCodeSeen.argc = argc;
    for (int i = 0; i < argc; ++i) {
        const RValue& v = args[i];
        g_gameCodeSeen.values.push_back(v.Kind() == VALUE_STRING ? std::string("s:") + RValue_GetStringPtr(&v)
                                        : v.Kind() == VALUE_REAL ? "r:" + std::to_string(v.m_real)
                                                                 : "k:" + std::to_string(v.Kind()));
    }
    // Ten times the count ties the result to this call: three arguments must come back to the
    // caller as 30.
    RValue_SetReal(&result, argc * 10);
}

// Fixture for the calls that need no graphics device; its tests share the function table, the
// argument-check setting and the buffer and format tables.
class GameCode : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Harness_Start();
        int32_t id = -1;
        // The function table outlasts the suite, so a second set-up in one process finds the name
        // and does not register it twice. The rows call this probe with 0, 2, 3 and 9 arguments,
        // hence -1 where game_code_late gives a count of 1.
        if (!Code_Function_Find("game_code_probe", &id))
            Code_Function_Register("game_code_probe", GameCodeTest_Probe, -1, 0);
    }
    // Puts back what the tests change globally. A test that ends while argument checks are off, or
    // with buffers still alive, would otherwise alter the next one.
    void TearDown() override
    {
        Code_Function_SetArgumentChecks(true);
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
    }
};

// Copies the m_length bytes written so far. An id with no buffer and a buffer with no data both
// give an empty vector, so callers compare the vertex counts as well.
std::vector<uint8_t> GameCodeTest_Bytes(int id)
{
    const VertexBuffer* b = Vertex_GetBuffer(id);
    return b && b->m_data ? std::vector<uint8_t>(b->m_data, b->m_data + b->m_length) : std::vector<uint8_t>();
}
}  // namespace

TEST_F(GameCode, ABuiltInGetsExactlyTheValuesOfTheCallAndGivesItsResult)
{
    // A value that exists before the call, to set beside the literal "made", whose value has to be
    // created for the call itself.
    CValueHolder text = Test_Str("held");
    struct Row
    {
        const char* name;
        // The built-in's name is a template argument and the argument lists differ in length, so
        // each row has to carry its own call.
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
        // The count is checked apart from the values because it is the argc the probe was handed,
        // not the length of a list built from it.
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
    // Both calls go through this one lambda, so an id of -1 kept from the failed lookup would
    // still be in use at the second call and show there.
    const auto call = [] { return Game_Builtin<"game_code_late">(nullptr, nullptr, {4}); };
    int32_t id = -1;
    // When the tests are repeated in one process the name is already registered; the report of an
    // unknown name can then no longer be provoked, and only the second half runs.
    if (!Code_Function_Find("game_code_late", &id)) {
        CErrorRecorder errors;
        call();
        EXPECT_EQ(errors.Text(), "unable to call built-in function with id -1");
        Code_Function_Register("game_code_late", GameCodeTest_Probe, 1, 0);
    }
    CErrorRecorder errors;
    // One argument, so the probe answers 1 * 10.
    EXPECT_EQ(call().Get()->m_real, 10);
    EXPECT_EQ(g_gameCodeSeen.values, std::vector<std::string>{"r:4.000000"});
    EXPECT_EQ(errors.Text(), "");
}

// The same vertices into two buffers, one through compiled calls (the writers' common case
// in line) and one through the built-ins themselves: the bytes, counts and reports agree,
// the calls the line form leaves to the built-in included, and with argument checks off.
TEST_F(GameCode, TheVertexWritersWrittenInLineFillAsTheirBuiltInsDo)
{
    // The order of the adds is the order the writers must follow below: position, colour,
    // texcoord.
    Test_CallBuiltin("vertex_format_begin", {});
    Test_CallBuiltin("vertex_format_add_position", {});
    Test_CallBuiltin("vertex_format_add_colour", {});
    Test_CallBuiltin("vertex_format_add_texcoord", {});
    const double format = Test_CallBuiltin("vertex_format_end", {}).Get()->m_real;
    for (const bool checks : {true, false}) {
        SCOPED_TRACE(checks ? "checked" : "unchecked");
        Code_Function_SetArgumentChecks(checks);
        // Both buffers exist before either is filled, so their ids differ and the loop can tell by
        // the id which way to write.
        const double compiled = Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real;
        const double builtins = Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real;
        std::vector<std::string> reports[2];
        for (const double buffer : {compiled, builtins}) {
            const bool inLine = buffer == compiled;
            // Made anew for each buffer, so that the reports of one way do not run into those of
            // the other.
            CErrorRecorder errors;
            CConsoleRecorder console;
            Test_CallBuiltin("vertex_begin", {Test_Real(buffer), Test_Real(format)});
            // Three whole vertices, at (0, 0), (1.25, -1) and (2.5, -2). The first texture
            // coordinate is the text "0.5", so that one call in each vertex is not made of reals
            // alone.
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
                // 4294967296 is 2 to the power 32, one more than the largest value a 32-bit word
                // holds.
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
            // The console text goes in last, after any error texts; the check for the out-of-order
            // message below relies on finding it with back().
            reports[inLine ? 0 : 1].push_back(console.Text());
        }
        EXPECT_EQ(GameCodeTest_Bytes(int(compiled)), GameCodeTest_Bytes(int(builtins)));
        EXPECT_EQ(Vertex_GetBuffer(int(compiled))->m_vertexCount,
                  Vertex_GetBuffer(int(builtins))->m_vertexCount);
        // The comparisons above would also hold for two buffers left empty; this makes sure the
        // three whole vertices were counted.
        EXPECT_GE(Vertex_GetBuffer(int(compiled))->m_vertexCount, 3);
        EXPECT_EQ(reports[0], reports[1]);
        if (checks) EXPECT_NE(reports[0].back().find("filled out of order"), std::string::npos);
    }
}

namespace {
// One run of a fill, through compiled calls or through the built-ins: the writers go one way
// or the other, every other built-in the same way in both.
struct TGameCodeFill
{
    // Chooses the way for Write alone; Call goes through the built-ins in both runs.
    bool inLine = false;
    // Kept as reals because that is how they are passed to the calls. A step may put another id
    // into buffer, and the result is then taken from that one.
    double format = -1, buffer = -1;

    // The name is a template parameter because Game_Builtin needs it at compile time; N.text gives
    // the same name to the run-time lookup. Each argument is turned into a double, so texts cannot
    // be written this way.
    template <TGameName N, class... Reals>
    void Write(Reals... reals)
    {
        if (inLine)
            Game_Builtin<N>(nullptr, nullptr, {double(reals)...});
        else
            Test_CallBuiltin(N.text, {Test_Real(double(reals))...});
    }
    // Reads the result as a real, which matters only for calls that return an id; the steps ignore
    // it for the others.
    template <class... Reals>
    double Call(const char* name, Reals... reals)
    {
        return Test_CallBuiltin(name, {Test_Real(double(reals))...}).Get()->m_real;
    }
    // One whole vertex in the order of the format GameCodeTest_Fill makes. Vertex(4) writes
    // position (4, -4) and texcoord (0.5, 1), so different x values leave different bytes.
    void Vertex(double x)
    {
        Write<"vertex_position">(buffer, x, -x);
        Write<"vertex_colour">(buffer, 0x102030, 0.25);
        Write<"vertex_texcoord">(buffer, x / 8, 1);
    }
};

// What a fill left: every buffer's bytes and vertex count, the reports and the console.
struct TGameCodeFillResult
{
    std::vector<std::vector<uint8_t>> bytes;
    // By slot, like bytes; -1 marks a slot without a buffer, which the bytes alone would not tell
    // from an empty one.
    std::vector<int32_t> counts;
    int32_t vertices = -1;  // of the buffer the fill wrote last
    std::vector<std::string> reports;
    std::string console;
};

// Makes a format and a begun buffer, runs the steps, and gathers the outcome before freeing
// everything. Results are compared slot by slot, so a run must not find buffers left by the one
// before it.
TGameCodeFillResult GameCodeTest_Fill(bool inLine, const std::function<void(TGameCodeFill&)>& steps)
{
    TGameCodeFillResult out;
    {
        CErrorRecorder errors;
        CConsoleRecorder console;
        TGameCodeFill fill;
        fill.inLine = inLine;
        Test_CallBuiltin("vertex_format_begin", {});
        Test_CallBuiltin("vertex_format_add_position", {});
        Test_CallBuiltin("vertex_format_add_colour", {});
        Test_CallBuiltin("vertex_format_add_texcoord", {});
        fill.format = Test_CallBuiltin("vertex_format_end", {}).Get()->m_real;
        fill.buffer = fill.Call("vertex_create_buffer");
        // The steps therefore start inside an open buffer and can write at once.
        fill.Call("vertex_begin", fill.buffer, fill.format);
        steps(fill);
        // Looked up only after the steps, since they may have deleted the buffer or put another id
        // in its place.
        const VertexBuffer* last = Vertex_GetBuffer(int(fill.buffer));
        out.vertices = last ? last->m_vertexCount : -1;
        out.reports = errors.Texts();
        out.console = console.Text();
    }
    // Goes over all slots rather than the last buffer alone, so a write that landed in the wrong
    // buffer shows too.
    for (int id = 0; id < g_vertexBuffers.count; ++id) {
        out.bytes.push_back(GameCodeTest_Bytes(id));
        const VertexBuffer* b = Vertex_GetBuffer(id);
        out.counts.push_back(b ? b->m_vertexCount : -1);
    }
    // A step may have left the checks off; the next run has to start with them on.
    Code_Function_SetArgumentChecks(true);
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    return out;
}
}  // namespace

// Whatever happens to the buffer, its format or the writers between two writes, compiled
// calls fill exactly as the built-ins do: the same bytes, counts, reports and console lines.
TEST_F(GameCode, CompiledVertexWritesFollowWhatChangesBetweenThem)
{
    struct Row
    {
        const char* name;
        std::function<void(TGameCodeFill&)> steps;
        // The expected count and reports are checked against the built-ins' run; the compiled run
        // is held to them by being equal to it.
        int32_t vertices;  // of the buffer written last
        std::vector<std::string> reports;
    };
    const std::string begin = "VERTEX BUILDER: Must use vertex_begin() before writing to buffer";
    const Row rows[] = {
        {"a buffer deleted within a vertex and another made in its slot",
         [](TGameCodeFill& f) {
             f.Vertex(1);
             f.Write<"vertex_position">(f.buffer, 2, 2);
             f.Call("vertex_delete_buffer", f.buffer);
             f.Write<"vertex_colour">(f.buffer, 0xFF, 1);
             // The new buffer has the old id but has not been begun, so the texcoord that follows
             // must be reported. A buffer remembered from the earlier writes would be the deleted
             // one. Of the vertices written, only Vertex(3) is in the new buffer, hence the count
             // of 1.
             EXPECT_EQ(f.Call("vertex_create_buffer"), f.buffer);
             f.Write<"vertex_texcoord">(f.buffer, 0, 0);
             f.Call("vertex_begin", f.buffer, f.format);
             f.Vertex(3);
             f.Call("vertex_end", f.buffer);
         },
         1,
         {"VERTEX BUILDER: Illegal vertex buffer specified.", begin}},
        {"the format deleted within a vertex",
         [](TGameCodeFill& f) {
             f.Vertex(1);
             f.Write<"vertex_position">(f.buffer, 2, 2);
             // The buffer outlives its format: the colour and the texcoord are each reported, the
             // second vertex stays unfinished, and the count remains 1.
             f.Call("vertex_format_delete", f.format);
             f.Write<"vertex_colour">(f.buffer, 0xFF, 1);
             f.Write<"vertex_texcoord">(f.buffer, 0, 0);
         },
         1,
         {"VERTEX BUILDER: vertex format invalid\n\n", "VERTEX BUILDER: vertex format invalid\n\n"}},
        {"writes after an unfinished vertex_end and after vertex_end",
         [](TGameCodeFill& f) {
             f.Write<"vertex_position">(f.buffer, 2, 2);
             // Reported, as only the position is written, but the buffer stays open: the next two
             // writes finish the vertex without a report. The second vertex_end closes it, and the
             // three writes of Vertex(4) give the three begin reports.
             f.Call("vertex_end", f.buffer);
             f.Write<"vertex_colour">(f.buffer, 0xFF, 1);
             f.Write<"vertex_texcoord">(f.buffer, 0, 0);
             f.Call("vertex_end", f.buffer);
             f.Vertex(4);
         },
         1,
         {"Must finish writing vertex before end.", begin, begin, begin}},
        {"vertex_begin again within a vertex",
         [](TGameCodeFill& f) {
             f.Vertex(1);
             f.Write<"vertex_position">(f.buffer, 2, 2);
             f.Write<"vertex_colour">(f.buffer, 0xFF, 1);
             // Starts the buffer over: the whole vertex and the two elements written before it are
             // dropped without a report, leaving Vertex(5) as the only one counted.
             f.Call("vertex_begin", f.buffer, f.format);
             f.Vertex(5);
             f.Call("vertex_end", f.buffer);
         },
         1,
         {}},
        {"argument checks switched off and on within a vertex",
         [](TGameCodeFill& f) {
             f.Write<"vertex_position">(f.buffer, 2, 2);
             // The setting changes between the elements of one vertex, so a writer that kept it
             // from the vertex's first write would part from the built-in here.
             Code_Function_SetArgumentChecks(false);
             f.Write<"vertex_colour">(f.buffer, 0xFF, 1);
             Code_Function_SetArgumentChecks(true);
             f.Write<"vertex_texcoord">(f.buffer, 0, 0);
             f.Vertex(6);
             f.Call("vertex_end", f.buffer);
         },
         1,
         {"VERTEX BUILDER: element already written, must write the whole vertex first\n\n",
          "Must finish writing vertex before end."}},
        {"a small buffer filled past its capacity, then frozen and written",
         [](TGameCodeFill& f) {
             // The result now follows this buffer; the one made by GameCodeTest_Fill stays alive,
             // empty, and is still compared by its slot.
             f.buffer = f.Call("vertex_create_buffer_ext", 64);
             f.Call("vertex_begin", f.buffer, f.format);
             // At 20 bytes a vertex (two floats, a colour word, two floats) the fourth already
             // needs 80 bytes, more than the 64 asked for, and all forty take 800. The buffer has
             // to grow between compiled writes without losing any.
             for (int i = 0; i < 40; ++i) f.Vertex(i);
             f.Call("vertex_end", f.buffer);
             f.Call("vertex_freeze", f.buffer);
             // A frozen buffer takes no more writes: the position is reported and the count stays
             // at 40.
             f.Write<"vertex_position">(f.buffer, 2, 2);
         },
         40,
         {"VERTEX BUILDER: Illegal vertex buffer specified."}},
        {"a format of two elements of one type, written by the writers without a usage",
         [](TGameCodeFill& f) {
             Test_CallBuiltin("vertex_format_begin", {});
             Test_CallBuiltin("vertex_format_add_custom",
                              {Test_Real(kVFTypeFloat2), Test_Real(kVFUsagePosition)});
             Test_CallBuiltin("vertex_format_add_custom",
                              {Test_Real(kVFTypeFloat2), Test_Real(kVFUsageTexcoord)});
             Test_CallBuiltin("vertex_format_add_custom",
                              {Test_Real(kVFTypeFloat1), Test_Real(kVFUsageTexcoord)});
             const double two = Test_CallBuiltin("vertex_format_end", {}).Get()->m_real;
             f.Call("vertex_begin", f.buffer, two);
             for (int i = 0; i < 3; ++i) {
                 // The type alone does not say which element is meant: the first vertex_float2 of
                 // a vertex fills the position, the second the texcoord.
                 f.Write<"vertex_float2">(f.buffer, i, 1);
                 f.Write<"vertex_float2">(f.buffer, 2, i);
                 f.Write<"vertex_float1">(f.buffer, 0.5);
             }
             // A texcoord where the format takes the position next.
             f.Write<"vertex_texcoord">(f.buffer, 7, 7);
             // Together with the texcoord before it and the float1 after it this makes one more
             // whole vertex, so the count is 4 and no error is reported.
             f.Write<"vertex_float2">(f.buffer, 8, 8);
             f.Write<"vertex_float1">(f.buffer, 9);
             f.Call("vertex_end", f.buffer);
         },
         4,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same steps run twice, each time from a fresh buffer and format, and only the way of
        // the writers differs.
        const TGameCodeFillResult compiled = GameCodeTest_Fill(true, row.steps);
        const TGameCodeFillResult builtins = GameCodeTest_Fill(false, row.steps);
        EXPECT_EQ(compiled.bytes, builtins.bytes);
        EXPECT_EQ(compiled.counts, builtins.counts);
        EXPECT_EQ(compiled.reports, builtins.reports);
        EXPECT_EQ(compiled.console, builtins.console);
        EXPECT_EQ(compiled.vertices, builtins.vertices);
        EXPECT_EQ(builtins.vertices, row.vertices);
        EXPECT_EQ(builtins.reports, row.reports);
    }
}

namespace {
// A game with one registered sprite of four 8 x 6 frames on the null GPU, its view 200 x 100.
class GameCodeDraw : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        // The view decides which places are culled, so the cases that lie near or far outside 200
        // x 100 depend on it.
        GR_SetViewArea(0, 0, 200, 100, 0);
        m_index = Sprite_AddEmpty();
        // One strip of 32 x 6 pixels that holds the four frames side by side.
        std::vector<uint32_t> px(32 * 6);
        // Each frame has a colour of its own, 1 to 4 in the lowest byte: column 17 lies in frame
        // 17 / 8 = 2 and gets 3.
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t((i % 32) / 8 + 1);
        CSprite* sprite = Sprite_Data(m_index);
        ASSERT_TRUE(sprite->LoadFromPixels(px.data(), 32, 6, 4, false, false, false, 0, 0, true));
        // An origin off the corner makes the offset part of the comparison: drawn at (50, 50), the
        // 8 x 6 frame starts at (47, 48).
        sprite->m_xorigin = 3;
        sprite->m_yorigin = 2;
        // Whatever the set-up itself sent to the device must not count as a draw of the test.
        ClearRecord();
    }
    void TearDown() override
    {
        Sprite_Free();
        GpuNullEngineTest::TearDown();
    }
    // The vertex bytes of every draw since the last look.
    std::vector<std::vector<uint8_t>> Drawn()
    {
        // Draws wait in a batch; without the flush the last ones would be missed here and turn up
        // in the next look.
        GR_D3D_FlushBatch();
        std::vector<std::vector<uint8_t>> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) out.push_back(d.vertices);
        ClearRecord();
        return out;
    }
    int32_t m_index = -1;
};
}  // namespace

// A compiled draw_sprite draws, reports and answers exactly as the built-in: the frames it
// takes itself (fractions, wrapping, just above -1) and those it leaves to the built-in (the
// instance's own frame, frames and sprites outside the int32 range or NaN, a fractional or
// missing sprite index, a culled place); and once the slot holds another function, that one.
TEST_F(GameCodeDraw, ACompiledDrawSpriteIsTheBuiltInsDraw)
{
    CInstance self(50, 50, 100001, 0, false);
    // The frame a call with -1 asks for; its fraction puts it between frames 2 and 3.
    self.m_imageIndex = 2.5f;
    // The sprite's index as a real, ready for the fractional index s + 0.7 among the cases.
    const double s = m_index, nan = std::nan("");
    const std::vector<std::array<double, 4>> cases = {
        {s, 0, 50, 50},        {s, 5.7, 12.3, 7.9},     {s, -0.5, 100.25, 0.1}, {s, -1, 60, 40},
        {s, -3, 60, 40},       {s, 3e9, 60, 40},        {s, nan, 60, 40},       {s + 0.7, 1, 60, 40},
        {99, 0, 10, 10},       {nan, 0, 10, 10},        {-1, 0, 10, 10},        {s, 1, 1e6, -3.3},
        {s, 2, 199.99, 99.99}, {4294967296.0, 0, 1, 1},
    };
    size_t draws = 0, reported = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2] << " " << c[3]);
        std::vector<std::vector<uint8_t>> drawn[2];
        std::vector<std::string> reports[2];
        int kinds[2];
        // Way 0 is the compiled call, way 1 the built-in. Both get the same instance and values,
        // and each ends by collecting its own draws, so the second starts from an empty record.
        for (int way = 0; way < 2; ++way) {
            CErrorRecorder errors;
            // The console is shared by all cases and both ways; clearing it leaves only this
            // call's text to compare.
            m_console.m_text.clear();
            const CValueHolder r = way == 0
                                       ? Game_Builtin<"draw_sprite">(&self, &self, {c[0], c[1], c[2], c[3]})
                                       : Test_CallBuiltin("draw_sprite", {Test_Real(c[0]), Test_Real(c[1]),
                                                                          Test_Real(c[2]), Test_Real(c[3])});
            kinds[way] = r.Get()->Kind();
            reports[way] = errors.Texts();
            reports[way].push_back(m_console.m_text);
            drawn[way] = Drawn();
        }
        EXPECT_EQ(drawn[0], drawn[1]);
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_EQ(kinds[0], kinds[1]);
        draws += drawn[0].size();
        // The console text is always in the list, so a length above 1 means that at least one
        // error was raised.
        reported += reports[0].size() > 1;
    }
    // Of the 14 cases, sprites 99 and -1 and the place at x = 1e6 draw nothing, which leaves 11;
    // the NaN and 4294967296 sprite indices are among those that draw.
    EXPECT_EQ(draws, 11u);  // all but the missing sprites and the culled place
    EXPECT_EQ(reported, 2u);
    // Another function in the slot gets the call.
    Code_Function_Replace("draw_sprite", GameCodeTest_Probe);
    const CValueHolder r = Game_Builtin<"draw_sprite">(&self, &self, {s, 0, 50, 50});
    // Put back before the checks, as the function table is shared with every later test in the
    // process.
    Code_Function_Replace("draw_sprite", F_draw_sprite);
    EXPECT_EQ(g_gameCodeSeen.argc, 4);
    // The probe's ten times four arguments: the answer came from the function now in the slot.
    EXPECT_EQ(r.Get()->m_real, 40);
    // Shows that the in-line form did not draw the sprite besides passing the call on.
    EXPECT_TRUE(Drawn().empty());
}
