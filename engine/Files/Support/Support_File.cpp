#include "Files/Support/Support_File.h"

#include "Main/QuillbornM.h"
#include "Platform/Timing.h"
#include "os/Folders.h"
#include "os/Shell.h"

#include <algorithm>
#include <cstring>

namespace {

std::string SupportFile_temp;
bool SupportFile_tempRead = false;
std::vector<std::string> SupportFile_found;

size_t SupportFile_LastSeparator(const std::string& name)
{
    return name.find_last_of("\\/");
}

}  // namespace

std::string Support_FilenameDrive(const std::string& name)
{
    return name.size() >= 2 && name[1] == ':' ? name.substr(0, 2) : std::string();
}

std::string Support_FilenameExt(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string Support_FilenameName(const std::string& name)
{
    const size_t cut = SupportFile_LastSeparator(name);
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string Support_FilenameDir(const std::string& name)
{
    const size_t cut = SupportFile_LastSeparator(name);
    return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

void Support_StripTrailingBackslash(std::string& name)
{
    if (name.size() >= 2 && name.back() == '\\') name.pop_back();
}

bool Support_FileExists(const std::string& path)
{
    // Tested without opening it: opening a FIFO to test it blocks until a writer comes.
    return Folders_IsRegularFile(path);
}

bool Support_DirectoryExists(const std::string& path)
{
    return Folders_IsFolder(path);
}

bool Support_CreateDirectory(const std::string& path)
{
    std::string why;
    return Folders_CreateFolder(path, why);
}

bool Support_CreateDirectoryTree(std::string& path)
{
    // The limit also bounds the recursion below, one level per separator.
    if (path.empty() || path.size() > kFoldersMaxPath) return false;
    // Either separator may end the name: with a final '/', the last step would find the
    // folder it had just made and fail.
    if (path.size() >= 2 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (path.size() <= 2 || Support_DirectoryExists(path)) return true;
    const size_t cut = SupportFile_LastSeparator(path);
    // The root is the parent of "/x"; a name without a separator has the empty parent, which
    // fails.
    std::string parent = cut == std::string::npos ? std::string()
                         : cut == 0               ? std::string("/")
                                                  : path.substr(0, cut);
    if (parent == path) return true;
    if (!Support_CreateDirectoryTree(parent)) return false;
    std::string why;
    // Another caller may have made it in the meantime: a folder there is what was asked.
    return Folders_CreateFolder(path, why) || Support_DirectoryExists(path);
}

namespace {
// The folder as a full path ending in '/', or empty.
std::string SupportFile_FolderKey(const std::string& path)
{
    std::string full = path.empty() ? std::string() : Folders_FullPath(path);
    if (!full.empty() && full.back() != '/') full += '/';
    return full;
}

// Whether deleting folder would take root with it: folder is root or holds it.
bool SupportFile_Holds(const std::string& folder, const std::string& root)
{
    return !root.empty() && root.compare(0, folder.size(), folder) == 0;
}
}  // namespace

bool Support_DeleteDirectory(const std::string& path)
{
    // "." and every other name of a root resolve to the root itself: the save area (every saved
    // game) and the program folder are never deleted, nor any folder holding one of them.
    const std::string folder = SupportFile_FolderKey(path);
    if (folder.empty() || SupportFile_Holds(folder, SupportFile_FolderKey(Runner_GetSavePrePend())) ||
        SupportFile_Holds(folder, SupportFile_FolderKey(Runner_GetGameDirectory())))
        return false;
    std::string why;
    return Folders_DeleteTree(path, why);
}

bool Support_ExecuteProgram(const std::string& program, const std::string& arguments,
                            const std::string& folder, int wait, Support_PumpFn pump)
{
    if (program.empty()) return false;
    // One command line, then an argument vector: a blank or quote inside a name can only
    // change how the line splits, never run anything.
    const std::vector<std::string> argv = Shell_SplitCommandLine(program + " " + arguments);
    if (argv.empty()) return false;
    if (!pump) pump = Timing_GetMessagePump();
    std::string why;
    return Shell_Start(argv, folder, wait == 1, pump, nullptr, why);
}

bool Support_ShellOpen(const std::string& file, const std::string& /*parameters*/, const std::string& folder)
{
    std::string why;
    return Shell_Open(file, folder, why);
}

std::string Support_GetWorkingDirectory()
{
    return Folders_Current();
}

void Support_InitTempDirectory()
{
    SupportFile_temp = Folders_Temp();
    SupportFile_tempRead = true;
}

std::string Support_GetTempDirectory()
{
    return SupportFile_tempRead ? SupportFile_temp : Folders_Temp();
}

bool Support_IsDotOrDotDot(const char* name)
{
    return name && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0);
}

void FileFind_AddName(const char* name)
{
    if (!name || Support_IsDotOrDotDot(name)) return;
    if (std::find(SupportFile_found.begin(), SupportFile_found.end(), name) != SupportFile_found.end())
        return;
    SupportFile_found.emplace_back(name);
}

const std::vector<std::string>& FileFind_Names()
{
    return SupportFile_found;
}

void FileFind_ClearNames()
{
    SupportFile_found.clear();
}
