#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A small reader of ini text: "[Section]" lines and "key=value" lines; ';' and '#' start
// comment lines. Section and key names compare without regard to ASCII case; values are
// trimmed of blanks and of one pair of surrounding double quotes.
class IniFile
{
public:
    IniFile(const char* text, size_t size);
    // The value of a key, or null when the section or key is absent.
    const char* FindKey(const char* section, const char* key) const;
    // Whether the section holds at least one key.
    bool HasSection(const char* section) const;

private:
    struct TEntry
    {
        std::string section, key, value;
    };
    std::vector<TEntry> m_entries;
};

// An ini file is read up to this size; the rest is refused with a console line.
constexpr size_t kIniFileMaxBytes = 4 * 1024 * 1024;
// Reads an ini file (at most kIniFileMaxBytes, ending at a whole line); null when it is not a
// regular file or cannot be read.
IniFile* IniFile_Load(const std::string& path);
