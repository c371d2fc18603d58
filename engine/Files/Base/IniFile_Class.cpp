#include "Files/Base/IniFile_Class.h"

#include "Files/Base/Console.h"
#include "os/Folders.h"

#include <cstdio>

namespace {
std::string IniFile_Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (unsigned char)s[b] <= 32) ++b;
    while (e > b && (unsigned char)s[e - 1] <= 32) --e;
    return s.substr(b, e - b);
}

bool IniFile_SameName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && b[i] == 0;
}
}  // namespace

IniFile::IniFile(const char* text, size_t size)
{
    std::string section;
    size_t pos = 0;
    while (text && pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n') ++end;
        const std::string line = IniFile_Trim(std::string(text + pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            section = IniFile_Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = IniFile_Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        m_entries.push_back({section, IniFile_Trim(line.substr(0, eq)), value});
    }
}

const char* IniFile::FindKey(const char* section, const char* key) const
{
    if (!section || !key) return nullptr;
    for (const auto& e : m_entries)
        if (IniFile_SameName(e.section, section) && IniFile_SameName(e.key, key))
            return e.value.c_str();
    return nullptr;
}

bool IniFile::HasSection(const char* section) const
{
    if (!section) return false;
    for (const auto& e : m_entries)
        if (IniFile_SameName(e.section, section)) return true;
    return false;
}

IniFile* IniFile_Load(const std::string& path)
{
    // Not opened unless it is a regular file: a FIFO blocks the open, a device never ends.
    if (!Folders_IsRegularFile(path)) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::string text;
    char buffer[4096];
    size_t n;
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
    return new IniFile(text.data(), text.size());
}
