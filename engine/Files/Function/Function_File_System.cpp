/*
 * Implements the built-ins for files, folders, file names, starting programs, program parameters
 * and unzipping. A name from a script is resolved to a path in the save area or in the program
 * folder: lookups try the save area first, while renaming, creating and destroying folders and
 * unzipping take their target from the save area only. A file search is the one thing that keeps
 * state between calls: file_find_first collects all matching names at once, file_find_next walks
 * through them, and file_find_close clears them.
 */
#include "Files/Function/Function_File.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Command/Command_Unzip.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_File.h"
#include "Main/QuillbornM.h"
#include "Platform/MemoryManager.h"
#include "os/FileWrite.h"
#include "os/Folders.h"
#include "os/Process.h"

#include <cstdio>
#include <string>

namespace {
constexpr int kFileSystemFolder = 16;
// Covers the bits 1, 2, 4, 16 and 32, of which FileSystem_Attributes sets only 2, 16 and 32.
constexpr int kFileSystemAttributeMask = 0x37;

// The place in the running search. The names themselves are kept behind FileFind_Names, and next
// is the index of the one to hand out next, so the two must be reset together.
struct TFileSystemSearch
{
    bool active = false;
    size_t next = 0;
} FileSystem_search;

void FileSystem_SetReal(RValue& result, double d)
{
    RValue_SetReal(&result, d);
}

void FileSystem_SetString(RValue& result, const std::string& text)
{
    RValue_CreateStringBytes(&result, text.data(), int32_t(text.size()));
}

// The path a name is found at: the save area's file first, then the program folder's; empty
// when neither has it.
std::string FileSystem_FoundPath(const std::string& name)
{
    if (LoadSave_SaveFileExists(name)) return LoadSave_MakeSavePath(name);
    if (LoadSave_BundleFileExists(name)) return LoadSave_MakeBundlePath(name);
    return std::string();
}

// Only A to Z are changed, whatever the locale, so the bytes of multi-byte characters are compared
// as they are.
char FileSystem_Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Wildcards as file masks have them: '*' any run, '?' any one byte, letters in any case.
// "*.*" also takes names without a dot.
bool FileSystem_Match(const char* mask, const char* name)
{
    if (std::string(mask) == "*.*") return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    // Each '*' first takes nothing, and its place is remembered. On a later mismatch the newest
    // '*' takes one more byte and matching resumes after it. With mask "a*c" and name "abcc", the
    // '*' first takes "b", then the mask runs out with a "c" left, so it takes "bc" and the last
    // "c" matches. Only the newest '*' needs to be retried, so there is no recursion.
    while (*name) {
        if (*mask == '*') {
            star = mask++;
            resume = name;
        } else if (*mask == '?' || (*mask && FileSystem_Lower(*mask) == FileSystem_Lower(*name))) {
            ++mask;
            ++name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    // Stars left at the end match nothing, so "save*" takes "save"; any other mask character left
    // over means the name was too short.
    return *mask == 0;
}

// The attribute bits a folder entry shows: folder 16, hidden 2 (a name starting with '.'),
// archive 32 for files. Nothing is system; read-only is not reported.
int FileSystem_Attributes(const std::string& folder, const std::string& name)
{
    const std::string path = folder + name;
    // So a file named ".cfg" shows 34 and a folder named ".git" shows 18.
    int bits = Folders_IsFolder(path) ? kFileSystemFolder : 32;
    if (!name.empty() && name[0] == '.') bits |= 2;
    return bits;
}

// Adds the entries of the folder of path (a resolved mask) that match its last part, leaving
// out symbolic links and the file layer's temporary files. Names come in byte order, since the order a folder
// is read in means nothing.
void FileSystem_ListMatches(const std::string& path, int attributes)
{
    if (path.empty()) return;
    const size_t cut = path.find_last_of('/');
    // Without a '/' cut is npos, and npos + 1 wraps to 0: the folder is then empty and the whole
    // path is the mask.
    const std::string folder = path.substr(0, cut + 1);
    const std::string mask = path.substr(cut + 1);
    for (const std::string& name : Folders_ListNames(folder)) {
        if (!FileSystem_Match(mask.c_str(), name.c_str())) continue;
        // A link is never followed by the file built-ins, so it is not shown as a file either;
        // nor is a temporary file of a write under way (or cut short), which is no file of the game's.
        if (FileWrite_IsTemporaryName(name) || Folders_IsLink(folder + name)) continue;
        const int bits = FileSystem_Attributes(folder, name);
        if (bits & kFileSystemFolder) {
            // Folders are listed only when bit 16 is asked for. Files are listed whenever no bit
            // besides 16 is asked for, and otherwise only when they share one: 0 lists all files,
            // hidden ones too, 16 lists files and folders, and 2 lists only hidden files.
            if (!(attributes & kFileSystemFolder)) continue;
        } else if ((attributes & ~kFileSystemFolder) != 0 &&
                   !(attributes & bits & kFileSystemAttributeMask)) {
            continue;
        }
        FileFind_AddName(name.c_str());
    }
}
}  // namespace

// Clears the names and the position together, so that file_find_next gives an empty string until a
// new search finds something.
void FileSystem_EndSearch()
{
    FileFind_ClearNames();
    FileSystem_search = TFileSystemSearch();
}

void F_file_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = Arg_GetString(args, 0);
    FileSystem_SetReal(result, LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name) ? 1 : 0);
}

void F_file_delete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FileSystem_SetReal(result, LoadSave_DeleteSaveFile(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_file_rename(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The answer is 0 until the rename succeeds, so every early return reports failure.
    FileSystem_SetReal(result, 0);
    const std::string from = Arg_GetString(args, 0);
    const std::string to = Arg_GetString(args, 1);
    // Only a file in the save area can be renamed; one that exists just in the program folder
    // gives 0.
    if (!LoadSave_SaveFileExists(from)) return;
    const std::string a = LoadSave_MakeSavePath(from), b = LoadSave_MakeSavePath(to);
    // An empty path is one that could not be resolved, and a target ending in '/' names a folder,
    // not a file.
    if (a.empty() || b.empty() || b.back() == '/') return;
    FileSystem_SetReal(result, std::rename(a.c_str(), b.c_str()) == 0 ? 1 : 0);
}

void F_file_copy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Unlike file_rename, success is 0 and failure -1.
    FileSystem_SetReal(result, -1);
    const std::string from = Arg_GetString(args, 0);
    const std::string to = Arg_GetString(args, 1);
    size_t size = 0;
    const std::string source = FileSystem_FoundPath(from);
    char* bytes = source.empty() ? nullptr : LoadSave_ReadWholeFile(source, &size);
    // Reached when no path was found or the file there could not be read; the program folder's
    // reader then gets the plain name.
    if (!bytes) bytes = LoadSave_ReadBundleFile(from.c_str(), &size);
    if (!bytes) return g_debugConsole->Output("Unable to open source file %s\n", from.c_str());
    // The copy is written whole beside its target and then renamed over it.
    std::string why;
    const bool ok = LoadSave_WriteSaveFile(to.c_str(), bytes, size, why);
    // The buffer is ours to free, and this comes before the test so that a failed write frees it
    // too.
    MemoryManager::Free(bytes);
    if (!ok) return g_debugConsole->Output("Unable to open destination file %s\n", to.c_str());
    FileSystem_SetReal(result, 0);
}

void F_directory_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = Arg_GetString(args, 0);
    const std::string save = LoadSave_MakeSavePath(name);
    const std::string bundle = LoadSave_MakeBundlePath(name);
    // A folder in either place is enough. An empty path is ruled out before it reaches the test.
    const bool found = (!save.empty() && Support_DirectoryExists(save)) ||
                       (!bundle.empty() && Support_DirectoryExists(bundle));
    FileSystem_SetReal(result, found ? 1 : 0);
}

void F_directory_create(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string path = LoadSave_MakeSavePath(Arg_GetString(args, 0));
    FileSystem_SetReal(result, !path.empty() && Support_CreateDirectoryTree(path) ? 1 : 0);
}

void F_directory_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The deletion itself refuses the save area and the program folder, so "." or the
    // working folder never wipe every saved file.
    const std::string path = LoadSave_MakeSavePath(Arg_GetString(args, 0));
    if (!path.empty()) Support_DeleteDirectory(path);
}

void F_file_find_first(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string mask = Arg_GetString(args, 0);
    const int attributes = Arg_GetInt32(args, 1);
    // A new search drops the old one even if it finds nothing itself.
    FileSystem_EndSearch();
    // Save area matches come before those of the program folder. Both folders are read now, so
    // files made or deleted later do not change the names handed out.
    FileSystem_ListMatches(LoadSave_MakeSavePath(mask), attributes);
    FileSystem_ListMatches(LoadSave_MakeBundlePath(mask), attributes);
    const std::vector<std::string>& names = FileFind_Names();
    if (names.empty()) return FileSystem_SetString(result, "");
    FileSystem_search.active = true;
    // The first name is returned by this call, so the next call starts at index 1.
    FileSystem_search.next = 1;
    FileSystem_SetString(result, names[0]);
}

void F_file_find_next(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const std::vector<std::string>& names = FileFind_Names();
    // Past the last name the answer stays an empty string, however often it is asked for.
    if (!FileSystem_search.active || FileSystem_search.next >= names.size())
        return FileSystem_SetString(result, "");
    FileSystem_SetString(result, names[FileSystem_search.next++]);
}

void F_file_find_close(RValue&, CInstance*, CInstance*, int, RValue*)
{
    FileSystem_EndSearch();
}

void F_file_attributes(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = Arg_GetString(args, 0);
    std::string path = LoadSave_MakeSavePath(name);
    // The save area's entry counts if it is a file or a folder; otherwise the program folder is
    // tried, and a name found in neither gives 0.
    if (path.empty() || (!Folders_IsRegularFile(path) && !Folders_IsFolder(path)))
        path = LoadSave_MakeBundlePath(name);
    if (path.empty() || (!Folders_IsRegularFile(path) && !Folders_IsFolder(path)))
        return FileSystem_SetReal(result, 0);
    // Without this, "saves/" would split into a folder and an empty name. A lone "/" is kept.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t cut = path.find_last_of('/');
    FileSystem_SetReal(result, FileSystem_Attributes(path.substr(0, cut + 1), path.substr(cut + 1)) &
                                   kFileSystemAttributeMask);
}

void F_filename_name(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FileSystem_SetString(result, Support_FilenameName(Arg_GetString(args, 0)));
}

void F_filename_path(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Tested on the value itself, before it is made into a std::string.
    if (args[0].Kind() == VALUE_STRING && !RValue_GetStringPtr(&args[0]))
        return Error_ReportFatal("null string passed to filename_path", true);
    const std::string name = Arg_GetString(args, 0);
    std::string from = name;
    // A bare name has no folder part, so the folder it is found in is used instead. If it is found
    // nowhere, from is empty and so is the answer.
    if (from.find_last_of("\\/") == std::string::npos) from = FileSystem_FoundPath(name);
    const size_t cut = from.find_last_of("\\/");
    // A separator at the very start leaves nothing before it, so "/a.txt" gives an empty string.
    if (cut == std::string::npos || cut == 0) return FileSystem_SetString(result, "");
    // The last separator always comes out as a backslash: "data/a.txt" gives "data\".
    FileSystem_SetString(result, from.substr(0, cut) + "\\");
}

void F_filename_dir(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (args[0].Kind() == VALUE_STRING && !RValue_GetStringPtr(&args[0]))
        return Error_ReportFatal("null string passed to filename_dir", true);
    const std::string name = Arg_GetString(args, 0);
    std::string dir = Support_FilenameDir(name);
    // As in filename_path, a name without a folder part answers with the folder it is found in, or
    // with an empty string.
    if (dir.empty()) {
        const std::string found = FileSystem_FoundPath(name);
        dir = found.empty() ? std::string() : Support_FilenameDir(found);
    }
    // The folder is given without its closing separator, unless that is all there is.
    if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    FileSystem_SetString(result, dir);
}

void F_filename_drive(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FileSystem_SetString(result, Support_FilenameDrive(Arg_GetString(args, 0)));
}

void F_filename_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FileSystem_SetString(result, Support_FilenameExt(Arg_GetString(args, 0)));
}

void F_filename_change_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (args[0].Kind() == VALUE_STRING && !RValue_GetStringPtr(&args[0]))
        return FileSystem_SetString(result, "");
    const std::string name = Arg_GetString(args, 0);
    const std::string ext = Arg_GetString(args, 1);
    const size_t dot = name.find_last_of('.');
    // Everything from the last dot on gives way to ext: "a.b.txt" with ".png" gives "a.b.png", and
    // an empty ext just removes the ending.
    if (dot != std::string::npos) return FileSystem_SetString(result, name.substr(0, dot) + ext);
    // A name without a dot gets one when ext does not bring its own: "a" with "png" gives "a.png".
    // An empty ext leaves the name as it is.
    FileSystem_SetString(result, ext.empty() || ext[0] == '.' ? name + ext : name + "." + ext);
}

void F_execute_program(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string program = Arg_GetString(args, 0);
    const bool ok = Support_ExecuteProgram(program, Arg_GetString(args, 1), Support_GetWorkingDirectory(),
                                           Arg_GetInt32(args, 2));
    if (!ok) g_debugConsole->Output("Cannot execute %s\n", program.c_str());
    // The script gets 0 when the program was started and -1 when it was not; the program's own
    // exit code is not reported here.
    FileSystem_SetReal(result, ok ? 0 : -1);
}

void F_execute_shell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string program = Arg_GetString(args, 0);
    const bool ok = Support_ShellOpen(program, Arg_GetString(args, 1), Support_GetWorkingDirectory());
    if (!ok) g_debugConsole->Output("Cannot execute %s\n", program.c_str());
    FileSystem_SetReal(result, ok ? 0 : -1);
}

void F_parameter_count(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    FileSystem_SetReal(result, Runner_ParameterCount());
}

void F_parameter_string(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FileSystem_SetString(result, Runner_ParameterString(Arg_GetInt32(args, 0)));
}

void F_environment_get_variable(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FileSystem_SetString(result, Process_GetEnv(Arg_GetString(args, 0)));
}

// The handlers index args without checking a count, so the number in a row must cover the highest
// index its handler reads: execute_program reads args[0] to args[2] and has 3.
const TBuiltinReg kFileSystemBuiltins[] = {
    {"file_exists", F_file_exists, 1},
    {"file_delete", F_file_delete, 1},
    {"file_rename", F_file_rename, 2},
    {"file_copy", F_file_copy, 2},
    {"directory_exists", F_directory_exists, 1},
    {"directory_create", F_directory_create, 1},
    {"directory_destroy", F_directory_destroy, 1},
    {"file_find_first", F_file_find_first, 2},
    {"file_find_next", F_file_find_next, 0},
    {"file_find_close", F_file_find_close, 0},
    {"file_attributes", F_file_attributes, 2},
    {"filename_name", F_filename_name, 1},
    {"filename_path", F_filename_path, 1},
    {"filename_dir", F_filename_dir, 1},
    {"filename_drive", F_filename_drive, 1},
    {"filename_ext", F_filename_ext, 1},
    {"filename_change_ext", F_filename_change_ext, 2},
    {"execute_program", F_execute_program, 3},
    {"execute_shell", F_execute_shell, 2},
    {"parameter_count", F_parameter_count, 0},
    {"parameter_string", F_parameter_string, 1},
    {"environment_get_variable", F_environment_get_variable, 1},
};
const size_t kFileSystemBuiltinCount = sizeof kFileSystemBuiltins / sizeof kFileSystemBuiltins[0];

void F_zip_unzip(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string archive = Arg_GetString(args, 0);
    std::string path = FileSystem_FoundPath(archive);
    // An archive found in neither place still gets its save area path, so the unzip call is made
    // and decides the count.
    if (path.empty()) path = LoadSave_MakeSavePath(archive);
    // Files are unpacked into the save area only. If no path can be made for the folder, nothing
    // is unpacked and the count stays 0.
    const std::string folder = LoadSave_MakeSavePath(Arg_GetString(args, 1));
    int count = 0;
    if (!path.empty() && !folder.empty())
        count = Command_UnzipFile(path.c_str(), folder.c_str(), nullptr, 0, 0);
    else
        g_debugConsole->Output("Unable to open %s for decompression\n", archive.c_str());
    FileSystem_SetReal(result, count);
}

const TBuiltinReg kFileZipBuiltins[] = {
    {"zip_unzip", F_zip_unzip, 2},
};
const size_t kFileZipBuiltinCount = sizeof kFileZipBuiltins / sizeof kFileZipBuiltins[0];
