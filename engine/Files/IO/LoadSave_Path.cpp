#include "Files/IO/LoadSave.h"

#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_Global.h"
#include "Main/QuillbornM.h"
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"
#include "os/FileStream.h"
#include "os/FileWrite.h"
#include "os/Folders.h"

#include <cstdio>
#include <cstring>

TWhitelist LoadSave_ReadWhitelist;
TWhitelist LoadSave_WriteWhitelist;

namespace {
// A root as a folder path ending in '/', made absolute; empty when there is none.
std::string LoadSavePath_Folder(const std::string& path)
{
    if (path.empty()) return std::string();
    std::string full = Folders_FullPath(path);
    if (!full.empty() && full.back() != '/') full += '/';
    return full;
}

// Whether full lies under the folder root (ending in '/'), or is the folder itself; rest is
// what follows the root.
bool LoadSavePath_Under(const std::string& full, const std::string& root, std::string& rest)
{
    if (root.empty()) return false;
    if (full.compare(0, root.size(), root) == 0) {
        rest = full.substr(root.size());
        return true;
    }
    if (full.size() + 1 == root.size() && root.compare(0, full.size(), full) == 0) {
        rest.clear();
        return true;
    }
    return false;
}

// Set only while this game runs as a child of another game: that game's save area.
std::string LoadSavePath_parentArea;

std::string LoadSavePath_SaveArea()
{
    return LoadSavePath_Folder(Runner_GetSavePrePend());
}
std::string LoadSavePath_ProgramFolder()
{
    return LoadSavePath_Folder(Runner_GetGameDirectory());
}
std::string LoadSavePath_Working()
{
    return LoadSavePath_Folder(g_variableGlobals.workingDirectory);
}
std::string LoadSavePath_Current()
{
    return LoadSavePath_Folder(Folders_Current());
}

bool LoadSavePath_SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z') x = (unsigned char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (unsigned char)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Whether root + rest is reached without a symbolic link below root (a link planted in the
// save area or the program folder must not lead a name outside them); lastMayBeLink for a
// write that replaces the last part whatever it is. Paths allowed outside the roots (root
// empty) are taken as the user gave them.
bool LoadSavePath_LinkFree(const std::string& root, const std::string& rest, bool lastMayBeLink,
                           std::string& why)
{
    return root.empty() || Folders_IsLinkFreeBelow(root, rest, lastMayBeLink, why);
}

bool LoadSavePath_LinkFree(const std::string& root, const std::string& rest)
{
    std::string why;
    return LoadSavePath_LinkFree(root, rest, false, why);
}

// Refuses root + rest on the save-area side when a link is on its way, saying so.
bool LoadSavePath_SaveLinkFree(const std::string& root, const std::string& rest, bool lastMayBeLink,
                               std::string& why)
{
    if (LoadSavePath_LinkFree(root, rest, lastMayBeLink, why)) return true;
    g_debugConsole->Output("Error! not allowing file operation through a symbolic link: '%s'.\n",
                           (root + rest).c_str());
    return false;
}

// The save-area resolution, split into the root the file lies under and the rest below it
// (for writes that must not leave the root); root is empty for an allowed path elsewhere,
// rest then the full path. False when refused; why is then set when a link was the reason.
// lastMayBeLink: the caller replaces the last part (a link there is replaced, not followed).
bool LoadSavePath_ResolveSave(const std::string& name, std::string& root, std::string& rest,
                              bool lastMayBeLink, std::string& why)
{
    const std::string full = Folders_FullPath(name);
    if (full.empty()) return false;
    const std::string area = LoadSavePath_SaveArea();
    const bool whitelisted = LoadSave_WhitelistAllows(LoadSave_WriteWhitelist, full);
    // A path already in the save area is itself, even when the save area lies below the
    // current folder (a game started from the home folder).
    if (!area.empty() &&
        (LoadSavePath_Under(full, area, rest) || LoadSavePath_Under(full, LoadSavePath_Current(), rest) ||
         LoadSavePath_Under(full, LoadSavePath_Working(), rest))) {
        root = area;
        if (!LoadSavePath_SaveLinkFree(root, rest, lastMayBeLink, why)) return false;
        if (whitelisted)
            g_debugConsole->Output("Warning! Save location - redirected to: '%s'\n", (area + rest).c_str());
        return true;
    }
    // A child game may still write into the save area of the game that started it.
    const std::string parent = LoadSavePath_Folder(LoadSavePath_parentArea);
    if (!parent.empty() && LoadSavePath_Under(full, parent, rest)) {
        root = parent;
        if (!LoadSavePath_SaveLinkFree(root, rest, lastMayBeLink, why)) return false;
        if (whitelisted)
            g_debugConsole->Output("Warning! Save location - redirected to  parent app working dir: '%s'\n",
                                   area.c_str());
        return true;
    }
    if (g_options.fileAccessOutsideSandbox || whitelisted) {
        root.clear();
        rest = full;
        return true;
    }
    g_debugConsole->Output("Error! not allowing file operation with filename '%s'.\n", full.c_str());
    return false;
}

// path (below folder, ending in '/') when it exists; otherwise the first existing path whose
// parts below folder differ from it only in ASCII letter case; otherwise path.
std::string LoadSavePath_FindNoCase(const std::string& folder, const std::string& rest)
{
    const std::string exact = folder + rest;
    if (rest.empty() || Folders_IsRegularFile(exact) || Folders_IsFolder(exact)) return exact;
    std::string at = folder;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        std::string found;
        if (Folders_IsRegularFile(at + part) || Folders_IsFolder(at + part)) {
            found = part;
        } else {
            for (const std::string& entry : Folders_ListNames(at))
                if (LoadSavePath_SameNoCase(entry, part)) {
                    found = entry;
                    break;
                }
        }
        if (found.empty()) return exact;
        at += found;
        if (end < rest.size()) at += '/';
        start = end + 1;
    }
    return at;
}

// The program-folder resolution of name with the letter-case fallback for reading.
std::string LoadSavePath_BundleForReading(const std::string& name)
{
    const std::string path = LoadSave_MakeBundlePath(name);
    const std::string program = LoadSavePath_ProgramFolder();
    std::string rest;
    if (path.empty() || !LoadSavePath_Under(path, program, rest)) return path;
    const std::string found = LoadSavePath_FindNoCase(program, rest);
    // The letter-case match is another path: it gets the same test for links.
    if (found != path && (!LoadSavePath_Under(found, program, rest) || !LoadSavePath_LinkFree(program, rest)))
        return std::string();
    return found;
}

int LoadSavePath_Copy(char* dest, size_t size, const char* name, bool save)
{
    if (dest && size > 0) dest[0] = 0;
    if (!name) return -1;
    const std::string path = save ? LoadSave_MakeSavePath(name) : LoadSave_MakeBundlePath(name);
    // A path that does not fit is refused whole, never cut to another name.
    if (dest && path.size() < size) std::memcpy(dest, path.c_str(), path.size() + 1);
    return 0;
}
}  // namespace

std::string LoadSave_MakeSavePath(const std::string& name)
{
    std::string root, rest, why;
    if (!LoadSavePath_ResolveSave(name, root, rest, false, why)) return std::string();
    return root + rest;
}

std::string LoadSave_MakeBundlePath(const std::string& name)
{
    const std::string full = Folders_FullPath(name);
    if (full.empty()) return std::string();
    const std::string program = LoadSavePath_ProgramFolder();
    std::string rest;
    if (LoadSavePath_Under(full, program, rest) || LoadSavePath_Under(full, LoadSavePath_Current(), rest) ||
        LoadSavePath_Under(full, LoadSavePath_Working(), rest))
        return program.empty() || !LoadSavePath_LinkFree(program, rest) ? std::string() : program + rest;
    if (g_options.fileAccessOutsideSandbox || LoadSave_WhitelistAllows(LoadSave_ReadWhitelist, full))
        return full;
    return std::string();
}

int LoadSave_MakeSavePath(char* dest, size_t size, const char* name)
{
    return LoadSavePath_Copy(dest, size, name, true);
}

int LoadSave_MakeBundlePath(char* dest, size_t size, const char* name)
{
    return LoadSavePath_Copy(dest, size, name, false);
}

bool LoadSave_SaveFileExists(const std::string& name)
{
    return Folders_IsRegularFile(LoadSave_MakeSavePath(name));
}

bool LoadSave_BundleFileExists(const std::string& name)
{
    return Folders_IsRegularFile(LoadSavePath_BundleForReading(name));
}

char* LoadSave_ReadWholeFile(const std::string& path, size_t* size, EFileStreamLink link)
{
    if (size) *size = 0;
    // A FIFO would block the open, a device never end, a folder report a size it does not have.
    std::string why;
    std::FILE* f = FileStream_Open(path, "rb", why, link);
    if (!f) return nullptr;
    char* data = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            data = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
            if (data && std::fread(data, 1, size_t(length), f) == size_t(length)) {
                data[length] = 0;
                if (size) *size = size_t(length);
            } else {
                MemoryManager::Free(data);
                data = nullptr;
            }
        }
    }
    std::fclose(f);
    return data;
}

char* LoadSave_ReadSaveFile(const char* name, size_t* size)
{
    if (size) *size = 0;
    return name ? LoadSave_ReadWholeFile(LoadSave_MakeSavePath(name), size) : nullptr;
}

char* LoadSave_ReadBundleFile(const char* name, size_t* size)
{
    if (size) *size = 0;
    return name ? LoadSave_ReadWholeFile(LoadSavePath_BundleForReading(name), size) : nullptr;
}

bool LoadSave_DeleteSaveFile(const char* name)
{
    const std::string path = name ? LoadSave_MakeSavePath(name) : std::string();
    return !path.empty() && Folders_IsRegularFile(path) && std::remove(path.c_str()) == 0;
}

bool LoadSave_BeginSaveFile(const char* name, CFileReplacer& file, std::string& path, std::string& why)
{
    path.clear();
    if (!name || !*name) {
        why = "no file name";
        return false;
    }
    std::string root, rest, linkWhy;
    if (!LoadSavePath_ResolveSave(name, root, rest, true, linkWhy)) {
        why = !linkWhy.empty()                  ? linkWhy
              : Runner_GetSavePrePend().empty() ? std::string("there is no save area (the game has no name)")
                                                : std::string("\"") + name + "\" lies outside the save area";
        return false;
    }
    if (root.empty()) {
        // An allowed path elsewhere: its own folder is the root of the write.
        const size_t cut = rest.find_last_of('/');
        root = rest.substr(0, cut + 1);
        rest = rest.substr(cut + 1);
    }
    if (rest.empty() || rest.back() == '/') {
        why = "\"" + root + rest + "\" names a folder, not a file";
        return false;
    }
    if (!Folders_CreateTree(root, why)) return false;
    path = root + rest;
    std::string reason;
    if (!file.Begin(root, rest, reason)) {
        why = "cannot write \"" + path + "\": " + reason;
        return false;
    }
    return true;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size, std::string& why)
{
    CFileReplacer file;
    std::string path, reason;
    if (!LoadSave_BeginSaveFile(name, file, path, why)) return false;
    if (!file.Write(data, size, reason) || !file.Commit(reason)) {
        why = "cannot write \"" + path + "\": " + reason;
        return false;
    }
    return true;
}

bool LoadSave_WriteSaveFileOrSay(const char* what, const char* name, const void* data, size_t size)
{
    std::string why;
    if (LoadSave_WriteSaveFile(name, data, size, why)) return true;
    g_debugConsole->Output("%s %s was not written: %s\n", what, name ? name : "", why.c_str());
    return false;
}

bool LoadSave_CanWriteSaveFile(const char* name, std::string& why)
{
    CFileReplacer probe;
    std::string path;
    if (!LoadSave_BeginSaveFile(name, probe, path, why)) return false;
    probe.Discard();
    if (Folders_IsFolder(path)) {
        why = "\"" + path + "\" names a folder, not a file";
        return false;
    }
    return true;
}

std::FILE* LoadSave_OpenFile(const std::string& name, const char* mode)
{
    if (name.empty() || !mode) return nullptr;
    const bool writes = std::strpbrk(mode, "wa+") != nullptr;
    std::string path;
    if (writes) {
        path = LoadSave_MakeSavePath(name);
        if (path.empty() || path.back() == '/') return nullptr;
        std::string why;
        const size_t cut = path.find_last_of('/');
        if (cut != std::string::npos && cut > 0 && !Folders_CreateTree(path.substr(0, cut), why))
            return nullptr;
    } else {
        path =
            LoadSave_SaveFileExists(name) ? LoadSave_MakeSavePath(name) : LoadSavePath_BundleForReading(name);
        if (path.empty()) return nullptr;
    }
    std::string why;
    return FileStream_Open(path, mode, why);
}

bool LoadSave_WhitelistAdd(TWhitelist& list, const std::string& path, bool prefix, std::string& why)
{
    std::string full = Folders_FullPath(path);
    if (prefix) {
        if (path.empty() || (path[0] != '/' && path[0] != '\\') || full.empty() || full == "/" ||
            !Folders_IsFolder(full)) {
            why = "\"" + path + "\" is not an absolute path of an existing folder below the root";
            return false;
        }
        if (full.back() != '/') full += '/';
    } else if (full.empty()) {
        why = "\"" + path + "\" is not a file path";
        return false;
    }
    list.push_back({full, prefix});
    return true;
}

bool LoadSave_WhitelistAllows(const TWhitelist& list, const std::string& path)
{
    for (const TWhitelistEntry& entry : list) {
        if (entry.prefix ? path.compare(0, entry.path.size(), entry.path) == 0
                         : LoadSavePath_SameNoCase(entry.path, path))
            return true;
    }
    return false;
}

bool LoadSave_WhitelistHasPrefixOf(const TWhitelist& list, const std::string& path)
{
    for (const TWhitelistEntry& entry : list)
        if (entry.prefix && path.compare(0, entry.path.size(), entry.path) == 0) return true;
    return false;
}

void LoadSave_RemoveStaleTemporaries()
{
    const std::string area = LoadSavePath_SaveArea();
    const int removed = area.empty() ? 0 : FileWrite_RemoveStaleTemporaries(area);
    if (removed > 0)
        g_debugConsole->Output("Removed %d temporary file%s left in %s by writes that were cut short\n",
                               removed, removed == 1 ? "" : "s", area.c_str());
}

void LoadSave_SetParentSaveArea(const std::string& folder)
{
    LoadSavePath_parentArea = folder;
}

const std::string& LoadSave_GetParentSaveArea()
{
    return LoadSavePath_parentArea;
}
