/*
 * Joins script-level requests to the platform: opening addresses, digests, GUI size, touch
 * buttons, the next game to run, the pause state and analytics events. Most functions check their
 * input, then write a shared record (the GUI settings, a button slot, the next-game request) that
 * other parts of the program read. The pause state needs two calls in order: a request is
 * registered first, and the frame step then turns it into a paused frame. Both text and file
 * digests are fed piece by piece through one small class.
 */
#include "Files/Support/Support_Zuvo.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/IO/IO_VirtualButtons.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_Desktop.h"
#include "Files/Support/Support_MD5.h"
#include "Files/Support/Support_SHA1.h"
#include "Files/Support/Support_UTF8.h"
#include "Main/Quillborn.h"
#include "Main/QuillbornM.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {
TAnalyticsService Zuvo_analytics;
// Set by Zuvo_RegisterPauseEvent and taken by the next Zuvo_PauseEventStep, so several requests
// between two steps count as one.
bool Zuvo_pauseRequested = false;
bool Zuvo_paused = false;

// One digest being fed: MD5 or SHA-1 behind one interface.
class CZuvoDigest
{
public:
    // Only the context of the chosen kind is set up, so Feed and Finish must branch on the same
    // m_kind. Feed may run many times; Finish ends the digest and comes last.
    explicit CZuvoDigest(TZuvoDigest kind) : m_kind(kind)
    {
        if (kind == TZuvoDigest::MD5)
            MD5_Init(&m_md5);
        else
            SHA1_Reset(&m_sha1);
    }
    void Feed(const void* data, size_t count)
    {
        if (m_kind == TZuvoDigest::MD5)
            MD5_Update(&m_md5, data, count);
        else
            SHA1_Input(&m_sha1, data, count);
    }
    std::string Finish()
    {
        if (m_kind == TZuvoDigest::MD5) {
            MD5_Final(&m_md5);
            return MD5_DigestText(m_md5);
        }
        SHA1_Result(&m_sha1);
        return SHA1_DigestText(m_sha1);
    }

private:
    TZuvoDigest m_kind;
    MD5Context m_md5{};
    SHA1Context m_sha1{};
};

// A text shorter than head fails at its own terminator, so nothing past it is read. The casts
// matter because tolower is undefined for negative char values.
bool Zuvo_StartsWithNoCase(const char* text, const char* head)
{
    for (; *head; ++text, ++head)
        if (std::tolower(static_cast<unsigned char>(*text)) !=
            std::tolower(static_cast<unsigned char>(*head)))
            return false;
    return true;
}

// a + b without overflow: a button's far edge on hostile sizes.
int32_t Zuvo_AddClamped(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + int64_t(b);
    return int32_t(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

int32_t Zuvo_GetOSType()
{
    return kZuvoOSType;
}

int32_t Zuvo_OpenURL(const char* url)
{
    const char* colon = std::strchr(url, ':');
    const bool names = !colon || (colon == url + 1 && !std::strchr(colon + 1, ':'));
    if (names) {
        // Files of the save area are never handed to the desktop: OpenURL opens only the
        // program folder's documents, and refuses the rest with its own report.
        if (!LoadSave_SaveFileExists(url) && !LoadSave_BundleFileExists(url)) {
            Error_ReportFatal(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                "saved or included file.",
                false);
            return 0;
        }
        return OpenURL(url);
    }
    if (Zuvo_StartsWithNoCase(url, "file:/")) {
        Error_ReportFatal("file URI protocol not support.", false);
        return 0;
    }
    return OpenURL(url);
}

size_t Zuvo_Utf8ToUtf16Units(const char** text, uint16_t* out, size_t capacity)
{
    size_t n = 0;
    while (**text && n < capacity) {
        // Remembered so that a pair which no longer fits can be given back whole to the next call.
        // With a capacity of 1 a pair never fits and *text stays put, so callers need room for at
        // least 2.
        const char* at = *text;
        uint32_t c = UTF8_DecodeChar(text);
        // A lone surrogate encoded in UTF-8 is not a character.
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        if (c < 0x10000) {
            out[n++] = uint16_t(c);
            continue;
        }
        if (n + 2 > capacity) {
            *text = at;
            break;
        }
        // The 20 bits left are split in two halves of 10: U+1F600 leaves 0xF600, which gives
        // 0xD83D and 0xDE00.
        c -= 0x10000;
        out[n++] = uint16_t(0xD800 + (c >> 10));
        out[n++] = uint16_t(0xDC00 + (c & 0x3FF));
    }
    return n;
}

std::string Zuvo_DigestOfText(TZuvoDigest kind, const char* text, bool utf16)
{
    CZuvoDigest digest(kind);
    if (!text) text = "";
    if (!utf16) {
        digest.Feed(text, std::strlen(text));
        return digest.Finish();
    }
    uint16_t units[2048];
    uint8_t bytes[sizeof units];
    while (*text) {
        const size_t n = Zuvo_Utf8ToUtf16Units(&text, units, sizeof units / sizeof units[0]);
        // Written byte by byte, low byte first, so the digest does not depend on the machine's
        // byte order: U+0041 feeds 41 00.
        for (size_t i = 0; i < n; ++i) {
            bytes[2 * i] = uint8_t(units[i] & 0xFF);
            bytes[2 * i + 1] = uint8_t(units[i] >> 8);
        }
        digest.Feed(bytes, 2 * n);
    }
    return digest.Finish();
}

std::string Zuvo_DigestOfFile(TZuvoDigest kind, const char* name)
{
    if (!name || !*name) return std::string();
    std::FILE* file = LoadSave_OpenFile(name, "rb");
    if (!file) return std::string();
    CZuvoDigest digest(kind);
    uint8_t piece[16384];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) digest.Feed(piece, n);
    // fread returns 0 both at the end and on an error, and the error flag must be read before the
    // file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // A file that cannot be read whole gives what a missing one gives.
    return failed ? std::string() : digest.Finish();
}

void Zuvo_SetGUISize(int32_t width, int32_t height)
{
    TGUISettings& gui = Display_GUISettings();
    // Back to the defaults first, so no scale, offset or maximise from an earlier call survives.
    gui = TGUISettings();
    gui.width = width;
    gui.height = height;
    if (GR_IsGUIPass()) GR_ApplyGUIView();
}

void Zuvo_SetGUIMaximise(const float* values, int count)
{
    TGUISettings& gui = Display_GUISettings();
    gui = TGUISettings();
    gui.maximise = true;
    float* const fields[] = {&gui.xscale, &gui.yscale, &gui.xoffset, &gui.yoffset};
    for (int i = 0; i < count && i < 4; ++i) *fields[i] = values[i];
    if (GR_IsGUIPass()) GR_ApplyGUIView();
}

int32_t Zuvo_GetGUIWidth()
{
    // A negative width means no fixed size; 0 counts as set.
    const int32_t width = Display_GUISettings().width;
    return width >= 0 ? width : GR_D3D_GetBackBufferWidth();
}

int32_t Zuvo_GetGUIHeight()
{
    const int32_t height = Display_GUISettings().height;
    return height >= 0 ? height : GR_D3D_GetBackBufferHeight();
}

int32_t Zuvo_AddVirtualKey(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key)
{
    TVirtualButton* b = IO_FindFreeVirtualButton();
    if (!b) return -1;
    // The reset below would wipe the slot's own index, so it is saved and put back.
    const int16_t index = b->index;
    *b = TVirtualButton();
    b->index = index;
    b->left = x;
    b->top = y;
    b->width = width;
    b->height = height;
    b->right = Zuvo_AddClamped(x, width);
    b->bottom = Zuvo_AddClamped(y, height);
    b->key = key;
    b->flags = 1;
    return index + 1;
}

void Zuvo_ChangeVirtualKey(int64_t handle, TZuvoKeyChange change)
{
    // The range is tested in 64 bits before narrowing: handle 4294967297 would otherwise become
    // slot 0. Handle 0 gives slot -1 and is refused.
    const int64_t slot = handle - 1;
    if (slot < 0 || slot >= kVirtualButtonSlots) {
        Error_ReportFatal("Illegal virtual key handle", false);
        return;
    }
    TVirtualButton* b = IO_GetVirtualButton(int(slot));
    if (!b) return;
    switch (change) {
        case TZuvoKeyChange::Delete:
            // Clears the in-use bit and the shown bit together.
            b->flags = 0;
            break;
        case TZuvoKeyChange::Show:
            b->flags = int16_t(b->flags | 2);
            break;
        case TZuvoKeyChange::Hide:
            b->flags = int16_t(b->flags & ~2);
            break;
    }
}

void Zuvo_RequestGame(const char* game, const char* exitGame)
{
    const std::string name = game ? game : "";
    const bool programOnly = !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name);
    const std::string path = programOnly ? LoadSave_MakeBundlePath(name) : LoadSave_MakeSavePath(name);
    // Leaves before the shared request is touched, so an earlier request stays as it was.
    if (name.empty() || path.empty()) return;
    g_nextGameRequest.requested = true;
    g_nextGameRequest.game = path;
    g_nextGameRequest.returnGame = exitGame && *exitGame ? LoadSave_MakeSavePath(exitGame) : std::string();
    g_nextGameRequest.saveFolder = Runner_GetSavePrePend();
    g_debugConsole->Output("Launching game from zvg_player_run..\n");
}

void Zuvo_RegisterPauseEvent()
{
    Zuvo_pauseRequested = true;
}

void Zuvo_PauseEventStep()
{
    // A request makes this frame paused; the next step without a new one ends the pause. With
    // requests before two steps in a row, the pause simply goes on.
    if (Zuvo_pauseRequested) {
        g_debugConsole->Output("Pause event has been registered for this frame\n");
        Zuvo_paused = true;
        Zuvo_pauseRequested = false;
    } else if (Zuvo_paused) {
        g_debugConsole->Output("Pause event has been unregistered\n");
        Zuvo_paused = false;
    }
}

bool Zuvo_IsPaused()
{
    return Zuvo_paused;
}

bool Zuvo_IsNumber(const RValue& value)
{
    const uint32_t kind = value.Kind();
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

TAnalyticsService& Analytics_Service()
{
    return Zuvo_analytics;
}

void Zuvo_AnalyticsEventExt(int argc, const RValue* args)
{
    if (argc < 1) return;
    const std::string name = Arg_GetString(args, 0);
    // The name is left out of the count: 5 arguments give 2 pairs, and 4 give 1 with the last
    // ignored.
    const int pairs = (argc - 1) / 2;
    std::vector<const char*> keys;
    std::vector<double> values;
    for (int i = 0; i < pairs; ++i) {
        const RValue& key = args[1 + 2 * i];
        const RValue& value = args[2 + 2 * i];
        if (key.Kind() != VALUE_STRING || !Zuvo_IsNumber(value)) {
            Error_ReportFatal("malformed analytics parameter must be string, number pair", false);
            return;
        }
        // The key text is borrowed from the argument, not copied here. Nothing is sent until the
        // whole list has passed the check.
        keys.push_back(RValue_GetStringPtr(&key));
        values.push_back(Arg_GetReal(args, 2 + 2 * i));
    }
    const TAnalyticsService& s = Zuvo_analytics;
    if (pairs == 0) {
        if (s.event) s.event(name.c_str());
    } else if (s.eventExt) {
        s.eventExt(name.c_str(), pairs, keys.data(), values.data());
    }
}
