#include "Files/Run/Run_Score.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "os/Folders.h"

#include <cstring>

namespace {
struct THighScoreEntry
{
    bool hasName = false;
    std::string name;
    int32_t score = 0;
};

THighScoreEntry RunScore_table[kHighScoreEntries];
bool RunScore_changed = false;
// The save-area path of "hiscore.dat" that this run read (or found missing); empty until then.
// Only that file is ever written: a run that never read its table must not wipe the player's.
std::string RunScore_readFrom;
THighScoreDisplay RunScore_display;

constexpr uint32_t kRunScoreMagic = 0x43534948;  // "HISC"
constexpr const char* kRunScoreFile = "hiscore.dat";

void RunScore_PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

bool RunScore_GetU32(const uint8_t* data, size_t size, size_t& at, uint32_t& v)
{
    if (size < 4 || at > size - 4) return false;
    v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
        uint32_t(data[at + 3]) << 24;
    at += 4;
    return true;
}

// The longest start of name within the bound that does not end inside a UTF-8 sequence.
std::string RunScore_Cut(const char* name)
{
    std::string s(name);
    if (s.size() <= kHighScoreMaxName) return s;
    size_t n = kHighScoreMaxName;
    while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}
}  // namespace

void HighScore_Clear()
{
    for (THighScoreEntry& e : RunScore_table) {
        e.hasName = true;
        e.name = RunScore_display.emptyName;
        e.score = 0;
    }
    // Kept as a change on purpose: a cleared table must not come back at the next start.
    RunScore_changed = true;
}

void HighScore_Add(const char* name, int32_t score)
{
    int place = 0;
    while (place < kHighScoreEntries && RunScore_table[place].score >= score) ++place;
    if (place >= kHighScoreEntries) return;
    for (int i = kHighScoreEntries - 1; i > place; --i) RunScore_table[i] = RunScore_table[i - 1];
    THighScoreEntry& e = RunScore_table[place];
    e.hasName = name != nullptr;
    e.name = name ? RunScore_Cut(name) : std::string();
    e.score = score;
    RunScore_changed = true;
}

const char* HighScore_GetName(int place)
{
    if (place < 1 || place > kHighScoreEntries) return "";
    return RunScore_table[place - 1].name.c_str();
}

int32_t HighScore_GetValue(int place)
{
    if (place < 1 || place > kHighScoreEntries) return 0;
    return RunScore_table[place - 1].score;
}

bool HighScore_Changed()
{
    return RunScore_changed;
}

std::vector<uint8_t> HighScore_Encode()
{
    std::vector<uint8_t> out;
    RunScore_PutU32(out, kRunScoreMagic);
    RunScore_PutU32(out, 0);
    for (const THighScoreEntry& e : RunScore_table) {
        if (!e.hasName) {
            RunScore_PutU32(out, 0);
            RunScore_PutU32(out, 0);
            continue;
        }
        RunScore_PutU32(out, uint32_t(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        while (out.size() % 4) out.push_back(0xF0);
        RunScore_PutU32(out, uint32_t(e.score));
    }
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(total >> (8 * i));
    return out;
}

bool HighScore_Decode(const uint8_t* data, size_t size)
{
    size_t at = 0;
    uint32_t magic = 0, total = 0;
    if (!RunScore_GetU32(data, size, at, magic) || magic != kRunScoreMagic) return false;
    if (!RunScore_GetU32(data, size, at, total) || total > size) return false;
    for (THighScoreEntry& e : RunScore_table) {
        uint32_t length = 0, score = 0;
        if (!RunScore_GetU32(data, size, at, length)) return false;
        if (length > kHighScoreMaxName) {
            e.hasName = false;
            e.name.clear();
            return false;
        }
        // Every field is checked against the bytes read: a cut file ends the reading there.
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        if (padded > size - at) return false;
        std::string name(reinterpret_cast<const char*>(data + at), length);
        at += padded;
        if (!RunScore_GetU32(data, size, at, score)) return false;
        e.hasName = length > 0;
        e.name = std::move(name);
        e.score = int32_t(score);
    }
    return true;
}

void HighScore_Reset()
{
    HighScore_Clear();
    RunScore_changed = false;
    RunScore_readFrom.clear();
}

void HighScore_Load()
{
    RunScore_changed = false;
    RunScore_readFrom.clear();
    const std::string path = LoadSave_MakeSavePath(kRunScoreFile);
    if (path.empty()) return;
    size_t size = 0;
    char* block = LoadSave_ReadWholeFile(path, &size);
    if (block) {
        HighScore_Decode(reinterpret_cast<const uint8_t*>(block), size);
        MemoryManager::Free(block);
    } else if (Folders_Exists(path)) {
        // There but unreadable: the file may hold scores this run cannot see, so it is kept.
        g_debugConsole->Output("The high-score table %s cannot be read: it will not be rewritten\n",
                               path.c_str());
        return;
    }
    RunScore_readFrom = path;
}

void HighScore_SaveIfChanged()
{
    if (!RunScore_changed) return;
    RunScore_changed = false;
    // Written only over the file this run read: a run that failed before reading it (a data
    // file refused after its header) or whose save area has changed since leaves it alone.
    if (RunScore_readFrom.empty() || RunScore_readFrom != LoadSave_MakeSavePath(kRunScoreFile)) return;
    const std::vector<uint8_t> bytes = HighScore_Encode();
    std::string why;
    if (!LoadSave_WriteSaveFile(kRunScoreFile, bytes.data(), bytes.size(), why))
        g_debugConsole->Output("The high-score table was not saved: %s\n", why.c_str());
}

THighScoreDisplay& HighScore_Display()
{
    return RunScore_display;
}

void HighScore_RegisterFunctions()
{
    RunScore_display = THighScoreDisplay();
}
