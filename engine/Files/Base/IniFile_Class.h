#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An INI document: "[section]" headers and "key=value" lines read into memory, changed there
// and written back whole. Names and values are byte strings compared exactly (case counts).
// Sections and keys count newest first, and lookups take the first match, so a document
// read and written back lists its sections and keys in the reverse of the file's order.
// Comments start at '#' or ';' and run to the end of their line. Reading is linear in the
// text, and a quit request (SIGINT, SIGTERM) cuts a long read short. Main thread only.
class IniFile
{
public:
    // Whether the section holds at least one key.
    bool HasSection(const char* section) const;
    struct TEntry
    {
        std::string key, value;
    };
    struct TSection
    {
        std::string name;
        std::vector<TEntry> keys;  // oldest first: the newest is at the back
    };

    // An empty document with no name (never written).
    IniFile() = default;
    // A document parsed from text, with no name (the options file beside the game).
    IniFile(const char* text, size_t size);
    // The document of a file: read from the save area when it is there, else from the program
    // folder; a missing file gives an empty document. Serialize writes it back to the save
    // area under this name. The load flag only says when the file is read: at once either way.
    IniFile(const char* fileName, bool load);

    void InitEmpty();
    // Replaces the contents with those parsed from text.
    void OpenFromString(const char* text, size_t size);

    TSection* FindSection(const char* section);
    const TSection* FindSection(const char* section) const;
    // The value of the first matching key, or null.
    const char* FindKey(const char* section, const char* key) const;
    // The stored text, or def when absent (not copied).
    const char* ReadString(const char* section, const char* key, const char* def) const;
    // strtol of the stored text (0 without digits), or def when absent.
    long ReadInt(const char* section, const char* key, long def) const;
    // Stores value (empty when null). The section "SYSTEM_COMMAND" stores nothing: its key
    // "INI_FILE_FLUSH" with "NOW" writes the file at once. False for a missing section or key.
    // Line ends in the section, key or value are dropped, so a value cannot add lines.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole document as text; when it changed and has a file name it is also written to
    // that file in the save area (whole, or not at all) and counts as unchanged afterwards.
    std::string Serialize();
    size_t TextSize() const;
    bool Dirty() const { return m_dirty; }
    const std::string& FileName() const { return m_fileName; }
    size_t SectionCount() const { return m_sections.size(); }
    // Whether the last read stopped early for a quit request: such a document is never
    // written back, since it may lack most of its file.
    bool CutShort() const { return m_cutShort; }

private:
    void Parse(const std::string& text);
    std::string Text() const;

    std::string m_fileName;
    // Oldest first, so reading and adding append; every walk that counts newest first goes
    // from the back.
    std::vector<TSection> m_sections;
    bool m_dirty = false;
    bool m_cutShort = false;
};

// Tests only: called at each point where a read looks for a quit request (every few thousand
// lines), before it looks; null (the start value) for none.
void IniFile_SetParseCheckpointForTest(void (*hook)());

// An ini file is read up to this size; the rest is refused with a console line.
constexpr size_t kIniFileMaxBytes = 4 * 1024 * 1024;
// Reads an ini file at path as given (at most kIniFileMaxBytes, ending at a whole line); null
// when it is not a regular file or cannot be read.
IniFile* IniFile_Load(const std::string& path);
