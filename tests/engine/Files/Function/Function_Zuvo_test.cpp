// The platform-service family: its registration order, digests of large and malformed
// texts, the system map, the addresses that reach the desktop's opener, and the pause event
// of a deactivated window through the frame step.
#include "Files/Function/Function_Zuvo.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_MD5.h"
#include "Files/Support/Support_SHA1.h"
#include "Files/Support/Support_Zuvo.h"
#include "harness/Harness_Call.h"
#include "os/Gpu.h"
#include "os/Process.h"
#include "os/Window.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
// A names file of tests/: "NAME COUNT" a line (the name may hold a blank), '#' lines skipped.
std::vector<std::pair<std::string, int>> ZuvoTest_Names(const char* file)
{
    std::vector<std::pair<std::string, int>> out;
    std::ifstream in(Test_SourceDir() + "/tests/engine/Files/Function/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t cut = line.rfind(' ');
        out.emplace_back(line.substr(0, cut), std::stoi(line.substr(cut + 1)));
    }
    return out;
}

std::string ZuvoTest_Text(const CValueHolder& v)
{
    return Test_Print(v.Get());
}

// The stub opener reports its argument count and arguments through a pipe, one opening at a
// time; PATH finds it first while the test runs.
class ZuvoOpener
{
public:
    ZuvoOpener() : m_dir(Test_TempDir("zuvo-opener")), m_oldPath(Process_GetEnv("PATH"))
    {
        m_fifo = m_dir + "/args";
        EXPECT_TRUE(Test_MakeFifo(m_fifo));
        EXPECT_TRUE(Test_WriteText(m_dir + "/xdg-open",
                                   "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + m_fifo + "'\n"));
        fs::permissions(m_dir + "/xdg-open", fs::perms::owner_all);
        Process_SetEnv("PATH", (m_dir + ":" + m_oldPath).c_str());
    }
    ~ZuvoOpener() { Process_SetEnv("PATH", m_oldPath.c_str()); }
    // What the next opening received (blocks until it writes).
    std::string Next() const
    {
        std::ifstream in(m_fifo);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string m_dir, m_fifo, m_oldPath;
};
}  // namespace

TEST(ZuvoFamily, RegistersItsNamesInOrder)
{
    Harness_Start();
    // The push names, the family's own names, the common stub's, the Steam family's (registered
    // under the same label), then the Windows 8 and UWP names, one run of the table. A name over
    // 63 characters is kept cut.
    std::vector<std::pair<std::string, int>> names = {
        {"push_local_notification", 4},           {"push_get_first_local_notification", 1},
        {"push_get_next_local_notification", 1},  {"push_cancel_local_notification", 1},
        {"push_get_application_badge_number", 0}, {"push_set_application_badge_number", 1},
    };
    for (const char* file : {"Function_Zuvo.names", "Function_Zuvo_Stubs.names", "Function_Steam.names",
                             "Function_Zuvo_Win8.names"}) {
        const auto more = ZuvoTest_Names(file);
        names.insert(names.end(), more.begin(), more.end());
    }
    EXPECT_EQ(names.size(), 6u + 174u + 323u + 82u + 54u);
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find(names.at(0).first.c_str(), &first));
    ASSERT_LE(first + int32_t(names.size()), g_builtinCount);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].first);
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        EXPECT_EQ(e.m_name, names[i].first.substr(0, kBuiltinNameSize - 1));
        EXPECT_EQ(e.m_argCount, names[i].second);
    }
    // The compiler helpers follow.
    EXPECT_STREQ(g_builtinTable[first + int32_t(names.size())].m_name, "$PRINT");
}

TEST(ZuvoFamily, CycleImagesTakesOneToNineNames)
{
    Harness_Start();
    CConsoleRecorder console;
    CErrorRecorder errors;
    const char* const unsupported = "Windows Phone functionality not supported on this platform\n";
    const char* const incorrect =
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n";
    struct Case
    {
        const char* name;
        std::vector<CValueHolder> args;
        const char* line;
        const char* error;
    };
    std::vector<CValueHolder> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(Test_Str("a.png"));
    std::vector<CValueHolder> nine(ten.begin(), ten.begin() + 9);
    const Case cases[] = {
        {"nine names", nine, unsupported, ""},
        {"ten names", ten, incorrect, "Illegal argument count"},
        {"a number first", {Test_Real(1)}, incorrect, "Illegal argument count"},
        {"nothing", {}, incorrect, "Illegal argument count"},
    };
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("winphone_tile_cycle_images", &id));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.Clear();
        errors.Clear();
        std::vector<RValue> args(c.args.size());
        for (size_t i = 0; i < args.size(); ++i) RValue::InitCopy(&args[i], c.args[i].Get());
        CValueHolder result;
        g_builtinTable[id].m_function(*result.Get(), nullptr, nullptr, int(args.size()), args.data());
        for (RValue& a : args) RValue_Free(&a);
        EXPECT_EQ(Test_Print(result.Get()), "0");
        EXPECT_EQ(console.Text(), c.line);
        EXPECT_EQ(errors.Text(), c.error);
    }
}

TEST(ZuvoDigests, LargeAndMalformedTextsHashAsTheirBytesOrUnits)
{
    Harness_Start();
    // A 1 MiB text: the built-ins answer what the digests give for the same bytes.
    std::string big(1 << 20, 'x');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    EXPECT_EQ(ZuvoTest_Text(Test_CallBuiltin("md5_string_utf8", {Test_Str(big.c_str())})),
              MD5_HexDigest(big.data(), big.size()));
    EXPECT_EQ(ZuvoTest_Text(Test_CallBuiltin("sha1_string_utf8", {Test_Str(big.c_str())})),
              SHA1_HexDigest(big.data(), big.size()));
    std::string units;
    for (char c : big) units += std::string{c, '\0'};
    EXPECT_EQ(ZuvoTest_Text(Test_CallBuiltin("md5_string_unicode", {Test_Str(big.c_str())})),
              MD5_HexDigest(units.data(), units.size()));

    struct Case
    {
        const char* name;
        std::string text;
        std::string units;  // the UTF-16 bytes the unicode digests must see (one U+FFFD a bad sequence)
    };
    const std::string fffd = "\xFD\xFF";
    // A surrogate pair right where the converter's block of 2048 units ends.
    std::string edge(2047, 'a'), edgeUnits;
    for (char c : edge) edgeUnits += std::string{c, '\0'};
    const Case cases[] = {
        {"stray continuation byte", "a\x80z", std::string("a\0", 2) + fffd + std::string("z\0", 2)},
        {"lead byte cut short", "\xE2\x82", fffd},
        {"encoded surrogate", "\xED\xA0\x80", fffd},
        {"past U+10FFFF", "\xF4\x90\x80\x80", fffd},
        {"pair at a block's end", edge + "\xF0\x9F\x98\x80", edgeUnits + std::string("\x3D\xD8\x00\xDE", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CValueHolder text = Test_Str(c.text.c_str());
        EXPECT_EQ(ZuvoTest_Text(Test_CallBuiltin("md5_string_unicode", {text})),
                  MD5_HexDigest(c.units.data(), c.units.size()));
        EXPECT_EQ(ZuvoTest_Text(Test_CallBuiltin("sha1_string_unicode", {text})),
                  SHA1_HexDigest(c.units.data(), c.units.size()));
        // The UTF-8 digests take the bytes as they are.
        EXPECT_EQ(ZuvoTest_Text(Test_CallBuiltin("md5_string_utf8", {text})),
                  MD5_HexDigest(c.text.data(), c.text.size()));
    }
}

TEST(ZuvoUrl, OnlyProgramDocumentsAndWebAddressesReachTheOpener)
{
    Harness_Start();
    ZuvoOpener opener;
    CTestSaveArea area("ZuvoUrlGame");
    CTestSaveArea::Put(area.Program() + "instructions.txt", "how to play");
    CTestSaveArea::Put(area.Area() + "notes.txt", "downloaded");
    CTestSaveArea::Put(area.Area() + "run.sh", "#!/bin/sh\n");
    CConsoleRecorder console;
    CErrorRecorder errors;
    const auto open = [](const std::string& url) {
        return Test_Print(Test_CallBuiltin("url_open", {Test_Str(url.c_str())}).Get());
    };
    // The game's own document opens by its full path, as the opener's only argument.
    EXPECT_EQ(open("instructions.txt"), "0");
    EXPECT_EQ(opener.Next(),
              "1\n" + fs::path(area.Program() + "instructions.txt").lexically_normal().string() + "\n");
    EXPECT_EQ(open("https://example.com/help?a=1&b=2"), "0");
    EXPECT_EQ(opener.Next(), "1\nhttps://example.com/help?a=1&b=2\n");
    const std::string longUrl = "https://example.com/" + std::string(10000 - 20, 'q');
    EXPECT_EQ(open(longUrl), "0");
    EXPECT_EQ(opener.Next(), "1\n" + longUrl + "\n");
    EXPECT_EQ(errors.Text(), "");

    // Never handed on: files of the save area, file URIs, other schemes and drive paths.
    struct Refusal
    {
        const char* url;
        const char* result;
        const char* error;
    };
    const std::string missing =
        "Protocol missing from URL. Should start with http, https, mailto etc or reference a "
        "saved or included file.";
    const Refusal refusals[] = {
        {"notes.txt", "1", "Could not launch openUrl"},
        {"run.sh", "1", "Could not launch openUrl"},
        {"FILE:///x", "0", "file URI protocol not support."},
        {"file:/etc/passwd", "0", "file URI protocol not support."},
        {"javascript:alert(1)", "1", "Could not launch openUrl"},
        {"C:\\x", "0", missing.c_str()},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.url);
        errors.Clear();
        EXPECT_EQ(open(r.url), r.result);
        EXPECT_EQ(errors.Text(), r.error);
    }
    errors.Clear();
    EXPECT_EQ(open(std::string(10000, 'n')), "0");
    EXPECT_EQ(errors.Text(), missing);
    // Had any of them been handed on, its arguments would come through the pipe before these.
    EXPECT_EQ(open("mailto:me@example.com"), "0");
    EXPECT_EQ(opener.Next(), "1\nmailto:me@example.com\n");
}

TEST(ZuvoPause, APausedFrameFollowsEachDeactivation)
{
    Harness_Start();
    ASSERT_EQ(Room_Current(), nullptr);
    // A deactivation an earlier test left waiting for its frame is taken and let go first.
    Zuvo_PauseEventStep();
    Zuvo_PauseEventStep();
    CConsoleRecorder console;
    const auto paused = [] { return Test_Print(Test_CallBuiltin("os_is_paused", {}).Get()); };
    Main_Step();
    EXPECT_EQ(paused(), "0");
    TWindowEvent lost;
    lost.kind = TWindowEvent::FocusLost;
    Window_HandleEvent(lost);
    EXPECT_EQ(paused(), "0");  // not before the next frame
    Main_Step();
    EXPECT_EQ(paused(), "1");
    EXPECT_EQ(console.Text(), "Pause event has been registered for this frame\n");
    Main_Step();
    EXPECT_EQ(paused(), "0");
    EXPECT_EQ(console.Text(),
              "Pause event has been registered for this frame\nPause event has been unregistered\n");
    TWindowEvent gained;
    gained.kind = TWindowEvent::FocusGained;
    Window_HandleEvent(gained);
    Main_Step();
    EXPECT_EQ(paused(), "0");
}

namespace {
class ZuvoInfoGl : public GpuGlEngineTest
{
};
}  // namespace

TEST_F(ZuvoInfoGl, TheSystemMapDescribesTheDeviceAndTheMachine)
{
    Harness_Start();
    const CValueHolder id = Test_CallBuiltin("os_get_info", {});
    CDS_Map* map = DS_GetMap(int32_t(id.Get()->m_real));
    ASSERT_NE(map, nullptr);
    const auto text = [map](const char* key) {
        const CValueHolder k = Test_Str(key);
        CDS_Map::Node* n = map->Find(k.Get());
        return n ? Test_Print(&n->value) : std::string("<none>");
    };
    EXPECT_EQ(text("video_adapter_description"), GR_D3D_Device()->RendererName());
    EXPECT_NE(text("udid"), "<none>");
    EXPECT_LE(text("udid").size(), 2047u);
    DS_DestroyMapById(int32_t(id.Get()->m_real));
}
