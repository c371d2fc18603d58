// The desktop queries: language and region from the locale, the system version, the process
// priority levels, and which addresses and documents may be opened.
#include "Files/Support/Support_Desktop.h"

#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Support/Support_DS_Map.h"
#include "harness/Harness_Call.h"
#include "os/Gpu.h"
#include "os/Process.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_Env.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

TEST(DesktopLocale, LanguageAndRegionComeFromTheLocale)
{
    struct Case
    {
        const char* lcAll;
        const char* lang;
        const char* language;
        const char* region;
    };
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", "de", "DE"},
        {nullptr, "da_DK", "da", "DK"},
        {"en_US.UTF-8", "de_DE.UTF-8", "en", "US"},  // LC_ALL comes first
        {nullptr, "hsb_DE.UTF-8", "dsb", "DE"},      // a shared language answers with the first code
        {nullptr, "nb_NO.UTF-8", "no", "NO"},
        {nullptr, "eo.UTF-8", "--", ""},  // not a language of the table, and no country
        {nullptr, "C", "--", ""},
        {nullptr, nullptr, "--", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "(none)");
        CTestEnv all("LC_ALL", c.lcAll), messages("LC_MESSAGES", nullptr), lang("LANG", c.lang);
        EXPECT_EQ(Platform_GetLanguage(), c.language);
        EXPECT_EQ(Platform_GetRegion(), c.region);
    }
}

TEST(DesktopSystem, TheVersionIsTheKernelRelease)
{
    int major = 0, minor = 0;
    ASSERT_TRUE(Process_KernelVersion(major, minor));
    EXPECT_GE(major, 2);
    EXPECT_EQ(Platform_GetOSVersion(), major * 65536 + minor);
}

TEST(DesktopPriority, LevelsBecomeNicenessAndNeverRealTime)
{
    const int table[][2] = {{-3, 19}, {-2, 10}, {-1, 5}, {0, 0}, {1, -5},
                            {2, -10}, {3, -10}, {7, 0},  {-4, 0}};
    for (const auto& row : table) EXPECT_EQ(Platform_PriorityNiceness(row[0]), row[1]) << row[0];
    Harness_Start();
    const int before = Process_GetNiceness();
    // The most favoured level is clamped to what the process may have; it never ends less
    // favoured than it was.
    Test_CallBuiltin("set_program_priority", {Test_Real(3)});
    EXPECT_LE(Process_GetNiceness(), before);
    EXPECT_GE(Process_GetNiceness(), -10);
}

TEST(DesktopUrl, SlashesAreTidiedButTheSchemeKeepsItsTwo)
{
    EXPECT_EQ(OpenURL_Normalise("http:\\\\example.com\\\\a\\b//c"), "http://example.com/a/b/c");
    EXPECT_EQ(OpenURL_Normalise("https:///x"), "https://x");
    EXPECT_EQ(OpenURL_Normalise("mailto:me@example.com"), "mailto:me@example.com");
}

TEST(DesktopUrl, OnlyWebAddressesReachTheOpenerAsOneArgument)
{
    Harness_Start();
    const std::string dir = Test_TempDir("openurl");
    const std::string fifo = dir + "/args";
    ASSERT_TRUE(Test_MakeFifo(fifo));
    // The stub opener reports its argument count and arguments through the pipe.
    ASSERT_TRUE(
        Test_WriteText(dir + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + fifo + "'\n"));
    fs::permissions(dir + "/xdg-open", fs::perms::owner_all);
    const std::string oldPath = Process_GetEnv("PATH");
    Process_SetEnv("PATH", (dir + ":" + oldPath).c_str());
    const auto opened = [&fifo] {
        std::ifstream in(fifo);  // opens once the stub writes
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    CTestSaveArea area("OpenUrlGame");
    CTestSaveArea::Put(area.Program() + "guide.txt", "read me");
    CTestSaveArea::Put(area.Area() + "notes.txt", "downloaded");
    CConsoleRecorder console;
    CErrorRecorder errors;
    ASSERT_EQ(OpenURL("https:\\\\example.com\\a page?q=1&r=\"2\""), 0);
    EXPECT_EQ(opened(), "1\nhttps://example.com/a page?q=1&r=\"2\"\n");
    // A document of the program folder opens by its full path.
    ASSERT_EQ(OpenURL("guide.txt"), 0);
    EXPECT_EQ(opened(), "1\n" + fs::path(area.Program() + "guide.txt").lexically_normal().string() + "\n");
    EXPECT_EQ(errors.Text(), "");
    // Refused before anything starts: other schemes, files outside the program folder, and
    // the save area's own files.
    for (const char* refused :
         {"ftp://example.com/file", "file:///etc/passwd", "/tmp/notes.txt", "notes.exe", "notes.txt"}) {
        SCOPED_TRACE(refused);
        console.Clear();
        errors.Clear();
        EXPECT_EQ(OpenURL(refused), 1);
        EXPECT_NE(console.Text().find("OpenURL: "), std::string::npos);
        EXPECT_NE(errors.Text().find("Could not launch openUrl"), std::string::npos);
    }
    Process_SetEnv("PATH", oldPath.c_str());
}

TEST(DesktopDisplay, TheDensityIs96WhenTheDisplayDoesNotSay)
{
    ASSERT_EQ(Window_Get(), nullptr);
    EXPECT_EQ(Platform_GetDPIX(), 96.0f);
    EXPECT_EQ(Platform_GetDPIY(), 96.0f);
    // The null window knows no display.
    Window_SetBackendName("null");
    ASSERT_TRUE(Window_Create(64, 64));
    EXPECT_EQ(Platform_GetDPIX(), 96.0f);
    Window_Destroy();
    Window_SetBackendName("");
}

namespace {
// The adapter map's entries, printed as the runtime prints them, with their kinds.
std::map<std::string, std::string> DesktopTest_AdapterMap()
{
    std::map<std::string, std::string> out;
    const int32_t id = Platform_GetVideoAdapterInfo();
    CDS_Map* map = DS_GetMap(id);
    EXPECT_NE(map, nullptr);
    if (!map) return out;
    for (CDS_Map::Node* n = map->FindFirst(); n; n = map->FindNext(&n->key))
        out[Test_Print(&n->key)] = std::to_string(n->value.Kind()) + ":" + Test_Print(&n->value);
    DS_DestroyMapById(id);
    return out;
}
class DesktopAdapterGl : public GpuGlEngineTest
{
};
}  // namespace

TEST_F(DesktopAdapterGl, TheAdapterIsDescribedByTheDevicesOwnName)
{
    const std::string name = GR_D3D_Device()->RendererName();
    ASSERT_FALSE(name.empty());
    const std::string text = std::to_string(VALUE_STRING) + ":", real = std::to_string(VALUE_REAL) + ":0",
                      pointer = std::to_string(VALUE_PTR) + ":";
    const std::map<std::string, std::string> got = DesktopTest_AdapterMap();
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got.at("video_adapter_description"), text + name);
    for (const char* key : {"video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid",
                            "video_adapter_revision", "video_adapter_dedicatedvideomemory",
                            "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory"})
        EXPECT_EQ(got.at(key), real) << key;
    // No device object is handed out: both pointers are null.
    EXPECT_EQ(got.at("video_d3d11_device").substr(0, pointer.size()), pointer);
    EXPECT_EQ(got.at("video_d3d11_device"), got.at("video_d3d11_context"));
}
