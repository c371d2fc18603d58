#include "Files/Support/Support_Udid.h"

#include "os/FileStream.h"

#include <cstdio>

namespace {
std::string SupportUdid_FirstLine(const char* path)
{
    // Only a regular file is opened: nothing here may block on a FIFO or a device. The system
    // may keep one id as a link to the other.
    std::string why;
    std::FILE* f = FileStream_Open(path, "rb", why, EFileStreamLink::Follow);
    if (!f) return std::string();
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return std::string();
    std::string id(line);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ' || id.back() == '\t'))
        id.pop_back();
    size_t start = 0;
    while (start < id.size() && (id[start] == ' ' || id[start] == '\t')) ++start;
    return id.substr(start);
}
}  // namespace

std::string Platform_GetUDID()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const std::string id = SupportUdid_FirstLine(path);
        if (!id.empty()) return id;
    }
    return "NOT SUPPORTED";
}
