#include "Files/IO/LoadSave.h"

#include "Main/QuillbornM.h"
#include "Platform/MemoryManager.h"
#include "os/Folders.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// TODO(files issue): names resolve as given; the save-area policy decides where they go.
bool File_WriteBlock(const char* path, const void* data, size_t size)
{
    if (!path || !*path) return false;
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

bool LoadSave_IsContainedName(const char* name)
{
    if (!name || !*name || *name == '/' || *name == '\\') return false;
    int depth = 0;
    const char* segment = name;
    for (const char* at = name;; ++at) {
        if (*at != '/' && *at != '\\' && *at != 0) continue;
        const size_t length = size_t(at - segment);
        if (length == 2 && segment[0] == '.' && segment[1] == '.') {
            if (--depth < 0) return false;
        } else if (length > 0 && !(length == 1 && segment[0] == '.')) {
            ++depth;
        }
        if (*at == 0) break;
        segment = at + 1;
    }
    // A name that comes back to the folder itself names no file in it.
    return depth > 0;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size, std::string& why)
{
    if (!name || !*name) {
        why = "no file name";
        return false;
    }
    const std::string& area = Runner_GetSavePrePend();
    std::string path;
    if (*name == '/') {
        // Inside the save area after "." and ".." are resolved, or not at all.
        const std::filesystem::path full = std::filesystem::path(name).lexically_normal();
        const std::filesystem::path root = std::filesystem::path(area).lexically_normal();
        const std::filesystem::path rel = area.empty() ? std::filesystem::path() : full.lexically_relative(root);
        if (rel.empty() || rel == "." || *rel.begin() == "..") {
            why = std::string("\"") + name + "\" lies outside the save area";
            return false;
        }
        path = full.string();
    } else {
        if (!LoadSave_IsContainedName(name)) {
            why = std::string("\"") + name + "\" climbs out of the save area";
            return false;
        }
        path = area + name;
    }
    if (!File_WriteBlock(path.c_str(), data, size)) {
        why = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

uint8_t* LoadSave_ReadFile(const std::string& path, size_t& size)
{
    size = 0;
    // A FIFO would block the open, a device never end, a folder report a size it does not have.
    if (!Folders_IsRegularFile(path)) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    uint8_t* data = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), __FILE__, __LINE__, false));
            if (data && std::fread(data, 1, size_t(length), f) == size_t(length)) {
                size = size_t(length);
            } else {
                MemoryManager::Free(data);
                data = nullptr;
            }
        }
    }
    std::fclose(f);
    return data;
}

void LoadSave_InitStub() {}
