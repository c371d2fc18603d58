/*
 * Parses INI text into sections of key and value pairs held in memory, answers lookups from them
 * and turns them back into text. Sections and keys are stored in reading order and searched from
 * the back, so the last of several equal names wins. Writes and deletions change only the memory
 * and mark it dirty; Serialize puts the result into the save area, provided the object has a file
 * name. A parse stopped by a quit request is remembered, and Serialize then refuses to overwrite
 * the file with the partial content.
 */
#include "Files/Base/IniFile_Class.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "os/FileStream.h"
#include "os/Folders.h"
#include "os/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {
// The comment signs count as blank so that SkipBlanks stops at neither spaces nor comments; it
// tells the two apart itself.
bool IniFile_IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#' || c == ';';
}

// The reading state of one parse.
struct TIniFileReader
{
    const std::string& text;
    size_t pos = 0;
    // Entry compares this before and after a skip to learn whether a line end was crossed.
    size_t lines = 0;

    bool AtEnd() const { return pos >= text.size(); }
    char At() const { return text[pos]; }

    // Steps over blanks and comments, counting line ends. A comment and exactly the line
    // end that closes it (CR LF, CR or LF) are stepped over, so a file with LF line ends
    // keeps the first character of the next line.
    void SkipBlanks()
    {
        while (!AtEnd() && IniFile_IsBlank(At())) {
            if (At() == '#' || At() == ';') {
                while (!AtEnd() && At() != '\r' && At() != '\n') ++pos;
                if (!AtEnd() && At() == '\r') ++pos;
                if (!AtEnd() && At() == '\n') ++pos;
                // A comment counts as a line even when the text ends inside it, so in "key=;note"
                // the key has no value on its line and is not stored.
                ++lines;
            } else {
                if (At() == '\n') ++lines;
                ++pos;
            }
        }
    }

    bool Section(std::string& name)
    {
        SkipBlanks();
        if (AtEnd()) return false;
        if (At() != '[') {
            // Anything before the next bracket is passed over, so keys ahead of the first section
            // are lost. With no bracket left, or none that closes, the position goes to the end,
            // which also ends the loop in Parse.
            const size_t open = text.find('[', pos);
            if (open == std::string::npos) {
                pos = text.size();
                return false;
            }
            pos = open;
        }
        const size_t close = text.find(']', pos + 1);
        if (close == std::string::npos) {
            pos = text.size();
            return false;
        }
        name = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        return true;
    }

    bool Entry(IniFile::TEntry& out)
    {
        SkipBlanks();
        // At a bracket the position stays put, so that Parse can read the section from the same
        // place.
        if (AtEnd() || At() == '[') return false;
        const size_t eq = text.find('=', pos);
        if (eq == std::string::npos) {
            pos = text.size();
            return false;
        }
        // Trims the blanks between key and equals sign: "speed  = 5" gives the key "speed".
        size_t keyEnd = eq;
        while (keyEnd > pos && IniFile_IsBlank(text[keyEnd - 1])) --keyEnd;
        out.key = text.substr(pos, keyEnd - pos);
        pos = eq + 1;
        // For "a=\nb=1" the skip crosses one line end, the count goes from 0 to 1 and a is
        // dropped; the position is then at b, which the next call reads. "a=" at the very end of
        // the text crosses none and is stored with an empty value.
        const size_t line = lines;
        SkipBlanks();
        // A value on a later line, or none before the line end, leaves the key unstored.
        if (lines != line) return false;
        char quote = 0;
        if (!AtEnd() && (At() == '"' || At() == '\'')) quote = At(), ++pos;
        const size_t start = pos;
        while (!AtEnd() && At() != '\r' && At() != '\n') {
            // A quoted value ends at its own quote, so "x;y" in quotes keeps the semicolon, while
            // unquoted x;y gives x. A quote that is never closed ends with the line.
            if (quote ? At() == quote : (At() == '#' || At() == ';')) break;
            ++pos;
        }
        size_t end = pos;
        // Only unquoted values lose trailing spaces: "k = 5 ; five" stops at the semicolon with "5
        // " and stores "5". Quotes are the way to keep them.
        if (!quote)
            while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
        out.value = text.substr(start, end - start);
        // What follows the closing quote on the line is skipped; otherwise it would be read as the
        // start of the next key.
        if (quote && !AtEnd() && At() == quote)
            while (!AtEnd() && At() != '\r' && At() != '\n') ++pos;
        return true;
    }
};

// Entries and sections read between two looks for a quit request.
constexpr unsigned kIniFileCheckEvery = 4096;
void (*IniFile_checkpointHook)() = nullptr;

bool IniFile_QuitRequested()
{
    // Called ahead of the query, so a test can raise a quit at a known point of the parse.
    if (IniFile_checkpointHook) IniFile_checkpointHook();
    return Window_QuitPending();
}

std::string IniFile_NoLineEnds(const char* text)
{
    std::string out;
    // A null text gives an empty string, so writing a null value stores an empty one.
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '\r' && *p != '\n') out += *p;
    return out;
}
}  // namespace

IniFile::IniFile(const char* text, size_t size)
{
    OpenFromString(text, size);
}

IniFile::IniFile(const char* fileName, bool /*load*/) : m_fileName(fileName ? fileName : "")
{
    if (m_fileName.empty()) return;
    size_t size = 0;
    // The save area's copy hides the one shipped with the program. When neither is there the
    // object is empty but keeps its name, so later writes can still create the file.
    char* block = LoadSave_SaveFileExists(m_fileName) ? LoadSave_ReadSaveFile(m_fileName.c_str(), &size)
                                                      : LoadSave_ReadBundleFile(m_fileName.c_str(), &size);
    if (!block) return;
    Parse(std::string(block, size));
    // The text was copied into a string for the parse; the block itself belongs to MemoryManager
    // and must go back there.
    MemoryManager::Free(block);
}

void IniFile::InitEmpty()
{
    // Without the name, a later Serialize no longer writes to the file this object was opened on.
    m_fileName.clear();
    m_sections.clear();
    m_dirty = false;
    m_cutShort = false;
}

void IniFile_SetParseCheckpointForTest(void (*hook)())
{
    IniFile_checkpointHook = hook;
}

void IniFile::OpenFromString(const char* text, size_t size)
{
    // Parse only appends, so the old sections must be dropped first. The file name and the dirty
    // mark stay as they are.
    m_sections.clear();
    Parse(text ? std::string(text, size) : std::string());
}

void IniFile::Parse(const std::string& text)
{
    m_cutShort = false;
    TIniFileReader reader{text};
    // Steps over a UTF-8 byte order mark.
    if (text.size() > 2 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) reader.pos = 3;
    std::string name;
    if (!reader.Section(name)) return;
    m_sections.push_back(TSection{name, {}});
    unsigned sinceCheck = 0;
    while (!reader.AtEnd()) {
        // The quit is left pending for the caller's pump: only this read stops here.
        if (++sinceCheck == kIniFileCheckEvery) {
            sinceCheck = 0;
            if (IniFile_QuitRequested()) {
                m_cutShort = true;
                break;
            }
        }
        TEntry entry;
        // Each round moves the position on: Entry passes at least an equals sign or stops at a
        // bracket, which Section then consumes. A failed Entry is thus no reason to stop the loop.
        if (reader.Entry(entry)) {
            m_sections.back().keys.push_back(std::move(entry));
        } else if (!reader.AtEnd() && reader.At() == '[' && reader.Section(name)) {
            m_sections.push_back(TSection{name, {}});
        }
    }
}

IniFile::TSection* IniFile::FindSection(const char* section)
{
    if (!section) return nullptr;
    // Backwards, so of two sections with the same name the later one is found, and the keys of the
    // earlier one are not seen.
    for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it)
        if (it->name == section) return &*it;
    return nullptr;
}

const IniFile::TSection* IniFile::FindSection(const char* section) const
{
    return const_cast<IniFile*>(this)->FindSection(section);
}

const char* IniFile::FindKey(const char* section, const char* key) const
{
    const TSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it)
        if (it->key == key) return it->value.c_str();
    return nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* def) const
{
    const char* value = FindKey(section, key);
    return value ? value : def;
}

long IniFile::ReadInt(const char* section, const char* key, long def) const
{
    const char* value = FindKey(section, key);
    // The default serves only a missing key. A value that is no number gives 0, and "12abc" gives
    // 12.
    return value ? std::strtol(value, nullptr, 10) : def;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    // Set before the command test, so a flush command writes the file even when no value has
    // changed since the last write.
    m_dirty = true;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            Serialize();
        return true;
    }
    if (!section || !key) return false;
    // Line ends are removed before the lookup as well as before storing, so the name searched for
    // is the name stored. Left in, they would split an entry over two lines of the written text.
    const std::string sectionName = IniFile_NoLineEnds(section), keyName = IniFile_NoLineEnds(key);
    TSection* s = FindSection(sectionName.c_str());
    if (!s) {
        m_sections.push_back(TSection{sectionName, {}});
        s = &m_sections.back();
    }
    for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it)
        if (it->key == keyName) {
            it->value = IniFile_NoLineEnds(value);
            return true;
        }
    s->keys.push_back(TEntry{keyName, IniFile_NoLineEnds(value)});
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    TSection* s = FindSection(section);
    if (!s || !key) return false;
    for (auto it = s->keys.rbegin(); it != s->keys.rend(); ++it)
        if (it->key == key) {
            // A reverse iterator's base lies one past its element: for index 2, it.base() is index
            // 3 and next(it).base() is index 2, the one to erase. Only the last of several equal
            // keys goes, which brings an earlier one back into view.
            s->keys.erase(std::next(it).base());
            m_dirty = true;
            return true;
        }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    if (!section) return false;
    for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it)
        if (it->name == section) {
            m_sections.erase(std::next(it).base());
            m_dirty = true;
            return true;
        }
    return false;
}

std::string IniFile::Text() const
{
    std::string out;
    out.reserve(TextSize());
    // Written from back to front, so sections A, B come out as B, A, and the keys within each are
    // reversed too.
    for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
        out += "[" + section->name + "]\r\n";
        for (auto e = section->keys.rbegin(); e != section->keys.rend(); ++e) {
            // The quote the value does not hold, so that it reads back whole.
            const char quote =
                (e->value.find('"') != std::string::npos && e->value.find('\'') == std::string::npos) ? '\''
                                                                                                      : '"';
            out.append(e->key).append(1, '=').append(1, quote).append(e->value).append(1, quote).append(
                "\r\n");
        }
    }
    return out;
}

size_t IniFile::TextSize() const
{
    size_t n = 0;
    for (const TSection& s : m_sections) {
        // The 4 are the two brackets and CR LF; the 5 below are the equals sign, two quotes and CR
        // LF. Section a with k="v" takes 5 + 7 = 12 bytes. A change of the layout in Text needs
        // the same change here.
        n += s.name.size() + 4;
        for (const TEntry& e : s.keys) n += e.key.size() + e.value.size() + 5;
    }
    return n;
}

std::string IniFile::Serialize()
{
    std::string text = Text();
    // Writing now would replace the whole file with the part that was read and lose the rest.
    // Clearing the mark keeps the message from coming again until the next change; the text is
    // still returned.
    if (m_dirty && !m_fileName.empty() && m_cutShort) {
        g_debugConsole->Output("INI file %s was not written: its reading was cut short by a quit\n",
                               m_fileName.c_str());
        m_dirty = false;
    } else if (m_dirty && !m_fileName.empty()) {
        LoadSave_WriteSaveFileOrSay("INI file", m_fileName.c_str(), text.data(), text.size());
        m_dirty = false;
    }
    return text;
}

bool IniFile::HasSection(const char* section) const
{
    const TSection* s = FindSection(section);
    // A section with no keys counts as absent.
    return s && !s->keys.empty();
}

IniFile* IniFile_Load(const std::string& path)
{
    // Not opened unless it is a regular file: a FIFO blocks the open, a device never ends.
    std::string why;
    std::FILE* f = FileStream_Open(path, "rb", why);
    if (!f) return nullptr;
    std::string text;
    char buffer[4096];
    size_t n;
    // Stops with the first block that passes the bound, so at most one buffer more than the bound
    // is held, and an oversized file is told from one that just fits.
    while (text.size() <= kIniFileMaxBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    if (text.size() > kIniFileMaxBytes) {
        // The last whole line within the bound ends what is read: a cut line could give a wrong value.
        const size_t end = text.rfind('\n', kIniFileMaxBytes - 1);
        text.resize(end == std::string::npos ? 0 : end + 1);
        g_debugConsole->Output("INI file %s is larger than %zu bytes: only its first %zu bytes are read\n",
                               path.c_str(), kIniFileMaxBytes, text.size());
    }
    // The caller owns the object. It is built from text and has no file name, so Serialize returns
    // its text but writes no file.
    return new IniFile(text.data(), text.size());
}
