/*
 * Answers the engine's questions about the machine it runs on, from locale and kernel version to
 * display density and video adapter, and opens addresses through the desktop shell. The queries
 * ask their source at each call and cache nothing here. Opening an address runs in stages: slashes
 * are normalised, the result is admitted by its scheme or as a document of the program folder, and
 * then it is launched. A failure at any stage ends in the same error report.
 */
#include "Files/Support/Support_Desktop.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Matrix_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Main/QuillbornM.h"
#include "os/Folders.h"
#include "os/Gpu.h"
#include "os/Process.h"
#include "os/Shell.h"
#include "os/Window.h"

#include <cctype>
#include <cstring>

namespace {

// The language codes in the order the games know them; entries that share a language (the
// two "ca", "dsb" and "hsb") answer with the first.
struct TDesktopLanguage
{
    uint16_t language;
    const char* code;
};
const TDesktopLanguage kDesktop_Languages[] = {
    {0x36, "af"},  {0x1c, "sq"},  {0x84, "gsw"}, {0x5e, "am"},  {0x01, "ar"},  {0x2b, "hy"},  {0x4d, "as"},
    {0x2c, "az"},  {0x6d, "ba"},  {0x2d, "eu"},  {0x23, "be"},  {0x45, "bn"},  {0x7e, "br"},  {0x02, "bg"},
    {0x92, "ku"},  {0x5c, "chr"}, {0x03, "ca"},  {0x04, "zh"},  {0x83, "co"},  {0x1a, "hr"},  {0x05, "cs"},
    {0x06, "da"},  {0x8c, "prs"}, {0x65, "dv"},  {0x13, "nl"},  {0x09, "en"},  {0x25, "et"},  {0x38, "fo"},
    {0x64, "fil"}, {0x0b, "fi"},  {0x0c, "fr"},  {0x62, "fy"},  {0x56, "gl"},  {0x37, "ka"},  {0x07, "de"},
    {0x08, "el"},  {0x6f, "kl"},  {0x47, "gu"},  {0x68, "ha"},  {0x75, "haw"}, {0x0d, "he"},  {0x39, "hi"},
    {0x0e, "hu"},  {0x0f, "is"},  {0x70, "ig"},  {0x21, "id"},  {0x5d, "iu"},  {0x3c, "ga"},  {0x34, "xh"},
    {0x35, "zu"},  {0x10, "it"},  {0x11, "ja"},  {0x4b, "kn"},  {0x3f, "kk"},  {0x53, "kh"},  {0x86, "qut"},
    {0x87, "rw"},  {0x57, "kok"}, {0x12, "ko"},  {0x40, "ky"},  {0x54, "lo"},  {0x26, "lv"},  {0x27, "lt"},
    {0x2e, "dsb"}, {0x6e, "lb"},  {0x2f, "mk"},  {0x3e, "ms"},  {0x4c, "ml"},  {0x3a, "mt"},  {0x81, "mi"},
    {0x7a, "arn"}, {0x4e, "mr"},  {0x7c, "moh"}, {0x50, "mn"},  {0x61, "ne"},  {0x14, "no"},  {0x82, "oc"},
    {0x48, "or"},  {0x63, "ps"},  {0x15, "pl"},  {0x16, "pt"},  {0x67, "ff"},  {0x46, "pa"},  {0x6b, "quz"},
    {0x18, "ro"},  {0x17, "rm"},  {0x19, "ru"},  {0x85, "sah"}, {0x3b, "smn"}, {0x4f, "sa"},  {0x6c, "nso"},
    {0x32, "tn"},  {0x5b, "si"},  {0x1b, "sk"},  {0x24, "sl"},  {0x0a, "es"},  {0x41, "sw"},  {0x1d, "sv"},
    {0x5a, "syr"}, {0x28, "tg"},  {0x5f, "tzm"}, {0x49, "ta"},  {0x44, "tt"},  {0x4a, "te"},  {0x1e, "th"},
    {0x51, "bo"},  {0x73, "ti"},  {0x1f, "tr"},  {0x42, "tk"},  {0x22, "uk"},  {0x2e, "hsb"}, {0x20, "ur"},
    {0x80, "ug"},  {0x43, "uz"},  {0x03, "ca"},  {0x2a, "vi"},  {0x52, "cy"},  {0x88, "wo"},  {0x78, "ii"},
    {0x6a, "yo"},
};
// Adding or removing a row needs this number changed too, which exposes a row dropped by accident.
static_assert(sizeof kDesktop_Languages / sizeof kDesktop_Languages[0] == 120);

// Locale codes that name a language of the table differently.
struct TDesktopAlias
{
    const char* locale;
    const char* code;
};
const TDesktopAlias kDesktop_Aliases[] = {{"nb", "no"}, {"nn", "no"},  {"km", "kh"}, {"sr", "hr"},
                                          {"bs", "hr"}, {"tl", "fil"}, {"iw", "he"}, {"in", "id"}};

// The locale the messages are shown in: "de_DE.UTF-8", or empty.
std::string Desktop_Locale()
{
    // The POSIX order of precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A
    // variable set to nothing counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = Process_GetEnv(name);
        if (!value.empty()) return value;
    }
    return std::string();
}

std::string Desktop_Lower(std::string text)
{
    // The cast matters for bytes above 127, such as those of UTF-8 text: tolower is undefined for
    // negative values other than EOF.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Desktop_EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length test comes first because the subtraction would wrap for a text shorter than the
    // tail. The tail itself must be given in lower case, as just the text is lowered.
    return text.size() >= n && Desktop_Lower(text.substr(text.size() - n)) == tail;
}

// A document of the program folder that may be opened: its full path, or empty.
std::string Desktop_ProgramDocument(const std::string& name, const char*& why)
{
    if (!(Desktop_EndsWith(name, ".txt") || Desktop_EndsWith(name, ".html") ||
          Desktop_EndsWith(name, ".pdf"))) {
        why = "OpenURL: Only web addresses and program-folder documents can be opened.\n";
        return std::string();
    }
    const std::string path = LoadSave_MakeBundlePath(name);
    const std::string program = Folders_FullPath(Runner_GetGameDirectory() + "/");
    const std::string save =
        Runner_GetSavePrePend().empty() ? std::string() : Folders_FullPath(Runner_GetSavePrePend());
    // A plain prefix comparison of full paths. An empty root matches nothing, so without a save
    // folder the exclusion below has no effect.
    const auto under = [](const std::string& p, const std::string& root) {
        return !root.empty() && p.compare(0, root.size(), root) == 0;
    };
    // The save folder is refused even where it lies inside the program folder, so a document there
    // cannot be opened although its path passes the first prefix test.
    if (path.empty() || !under(path, program) || under(path, save) || !LoadSave_BundleFileExists(name)) {
        why = "OpenURL: The document is not a file of the program folder.\n";
        return std::string();
    }
    return path;
}

}  // namespace

std::string Platform_GetLanguage()
{
    std::string code = Desktop_Lower(Desktop_Locale());
    // "de_DE.UTF-8" has become "de_de.utf-8" and is cut to "de". Without a separator the whole
    // text is kept, so the locale "C" becomes "c", matches no row and ends as "--".
    code = code.substr(0, code.find_first_of("_.@"));
    // No alias leads to another alias, so letting the loop run on after a match changes nothing.
    for (const TDesktopAlias& a : kDesktop_Aliases)
        if (code == a.locale) code = a.code;
    for (const TDesktopLanguage& entry : kDesktop_Languages) {
        if (code != entry.code) continue;
        // Searches again from the top for the first row with the same number: "hsb" has 0x2e,
        // which "dsb" holds earlier, so the answer is "dsb".
        for (const TDesktopLanguage& first : kDesktop_Languages)
            if (first.language == entry.language) return first.code;
    }
    return "--";
}

std::string Platform_GetRegion()
{
    const std::string locale = Desktop_Locale();
    const size_t bar = locale.find('_');
    // A locale without a region, such as "C" or "de", gives an empty string.
    if (bar == std::string::npos) return std::string();
    std::string region = locale.substr(bar + 1);
    // Drops the encoding and modifier: "de_DE.UTF-8" leaves "DE.UTF-8" after the underscore and
    // then "DE".
    region = region.substr(0, region.find_first_of(".@"));
    for (char& c : region) c = char(std::toupper(static_cast<unsigned char>(c)));
    return region;
}

int32_t Platform_GetOSVersion()
{
    int major = 0, minor = 0;
    // The limits make the packed number fit: 32767 * 65536 + 65535 is the largest int32. Kernel
    // 6.8 gives 393224.
    if (!Process_KernelVersion(major, minor) || major < 0 || minor < 0 || major > 32767 || minor > 65535)
        return -1;
    return int32_t(major) * 65536 + minor;
}

bool Platform_IsNetworkConnected()
{
    return Process_NetworkInterfaceUp();
}

std::string OpenURL_Normalise(const std::string& url)
{
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        // Backslashes are turned before the slash test, so mixed runs collapse as well.
        const char c = url[i] == '\\' ? '/' : url[i];
        if (c == '/' && !out.empty() && out.back() == '/') {
            // Two slashes stay only right after the scheme's colon.
            const bool afterColon = out.size() >= 2 && out[out.size() - 2] == ':';
            const bool third = out.size() >= 3 && out[out.size() - 2] == '/';
            if (!afterColon || third) continue;
        }
        out += c;
    }
    return out;
}

int32_t OpenURL(const char* url)
{
    // A null address is treated as an empty one, which fails the document's extension test and is
    // reported like any other refusal.
    const std::string address = OpenURL_Normalise(url ? url : "");
    // The lowered copy serves the scheme tests; the target keeps its case, because paths and
    // queries can depend on it.
    const std::string lower = Desktop_Lower(address);
    const char* why = nullptr;
    std::string target;
    if (lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0 ||
        lower.compare(0, 7, "mailto:") == 0) {
        target = address;
    } else if (lower.find(':') != std::string::npos && lower.find(':') < lower.find('/')) {
        // A colon ahead of the first slash is taken as a scheme. With no slash at all find gives
        // npos, which is larger than any position, so "foo:bar" lands here too, while
        // "docs/a:b.txt" goes on as a document name.
        why = "OpenURL: Only http, https and mailto addresses can be opened.\n";
    } else {
        target = Desktop_ProgramDocument(address, why);
    }
    std::string reason;
    // A refused address has an empty target, so it skips the launch and keeps the message set
    // earlier.
    if (!target.empty() && !Shell_Open(target, Runner_GetGameDirectory(), reason))
        why = "OpenURL: ShellExecute failed.\n";
    // why doubles as the status: null means the launch went through and gives 0, while any message
    // gives 1.
    if (!why) return 0;
    g_debugConsole->Output("%s", why);
    Error_ReportFatal("Could not launch openUrl", false);
    return 1;
}

namespace {
// Both axes at once: the display answers them together.
void Desktop_Dpi(float& x, float& y)
{
    // The defaults go in first, as the callers pass uninitialised floats and there may be no
    // window to ask.
    x = y = kPlatformDefaultDpi;
    if (const IWindow* window = Window_Get()) window->GetDisplayDpi(x, y);
}

void Desktop_AddNullPointer(CDS_Map* map, const char* key)
{
    RValue k{}, v{};
    RValue_CreateString(&k, key);
    v.m_ptr = nullptr;
    v.m_flags = 0;
    v.m_kind = VALUE_PTR;
    map->Add(&k, &v);
    // The value is a null pointer and owns nothing, so the key string is the one thing to release.
    RValue_Free(&k);
}
}  // namespace

float Platform_GetDPIX()
{
    float x, y;
    Desktop_Dpi(x, y);
    return x;
}

float Platform_GetDPIY()
{
    float x, y;
    Desktop_Dpi(x, y);
    return y;
}

int32_t Platform_GetVideoAdapterInfo()
{
    // Held until both pointer entries are in, so another thread that takes the lock cannot find or
    // destroy a half-filled map.
    DS_Lock lock;
    const IGpu* gpu = GR_D3D_Device();
    // Tests name the adapter (ZV_TEST_VIDEO_ADAPTER), read at each call.
    std::string name = gpu ? gpu->RendererName() : std::string();
    // Tests that the variable exists, not that it has content: set to an empty text, it gives an
    // empty name instead of the renderer's.
    if (Process_HasEnv("ZV_TEST_VIDEO_ADAPTER")) name = Process_GetEnv("ZV_TEST_VIDEO_ADAPTER");
    // The device keeps no vendor, device or memory figures to give; they read as 0.
    const int32_t id = DS_CreateMapWithEntries(
        8, "video_adapter_description", 0.0, name.c_str(), "video_adapter_vendorid", 0.0, nullptr,
        "video_adapter_deviceid", 0.0, nullptr, "video_adapter_subsysid", 0.0, nullptr,
        "video_adapter_revision", 0.0, nullptr, "video_adapter_dedicatedvideomemory", 0.0, nullptr,
        "video_adapter_dedicatedsystemmemory", 0.0, nullptr, "video_adapter_sharedsystemmemory", 0.0,
        nullptr);
    // The pointer entries are added separately because the triples above carry just a number or a
    // text.
    if (CDS_Map* map = DS_GetMap(id)) {
        // No device object is handed to scripts on this platform.
        Desktop_AddNullPointer(map, "video_d3d11_device");
        Desktop_AddNullPointer(map, "video_d3d11_context");
    }
    return id;
}

int32_t Zuvo_GetDeviceMouseRawX(int device)
{
    // An index outside the device range gives 0, which a caller cannot tell from a pointer at the
    // left edge.
    return device >= 0 && device < kInputDevices ? IO_State().mouseX[device] : 0;
}

int32_t Zuvo_GetDeviceMouseRawY(int device)
{
    return device >= 0 && device < kInputDevices ? IO_State().mouseY[device] : 0;
}

void Zuvo_WindowToGUI(float x, float y, float& guiX, float& guiY)
{
    // Treats the point as (x, y, 0, 1): elements 12 and 13 hold the translation, and there is no
    // perspective divide. With a scale of 0.5 and a translation of (0, -20), (200, 100) maps to
    // (100, 30).
    const Matrix& m = GR_GetWindowToGUIMatrix();
    guiX = m.m[0] * x + m.m[4] * y + m.m[12];
    guiY = m.m[1] * x + m.m[5] * y + m.m[13];
}

// Niceness runs against the level: a higher level gets a lower niceness and so more processor
// time. Level 0 and levels outside -3 to 3 give the neutral 0.
int Platform_PriorityNiceness(int level)
{
    switch (level) {
        case -3:
            return 19;
        case -2:
            return 10;
        case -1:
            return 5;
        case 1:
            return -5;
        // The top level is the second one: real-time scheduling could starve the machine.
        case 2:
        case 3:
            return -10;
        default:
            return 0;
    }
}
