#pragma once

#include "os/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CFileReplacer;

// Every file name that game code or the runner hands to the file layer is resolved first, on
// the text alone ('\\' counts as '/', "." and ".." are applied, links are never followed):
// - for writing, a name under the current folder or the data file's folder is re-rooted into
//   the save area, a name inside the save area stays itself, and any other absolute path is
//   refused ("Error! not allowing file operation with filename '%s'.\n") unless the data file
//   allows access outside the save area or the write whitelist allows it;
// - for reading, a name under the current folder or the data file's folder is re-rooted into
//   the program folder (a name already inside it stays itself), and any other absolute path
//   is refused silently unless access is unrestricted or the read whitelist allows it.
// Below the save area and the program folder no symbolic link is followed: a name whose way
// passes through one, or that names one, is refused (on the save-area side with "Error! not
// allowing file operation through a symbolic link: '%s'.\n"), so a link planted there cannot
// lead any file built-in outside. With no save area (no game name) nothing resolves for
// writing. Main thread only.

// While this game runs as a child started by another game, that game's save area (the parent
// save area): names inside it resolve for writing to themselves. Empty otherwise.
void LoadSave_SetParentSaveArea(const std::string& folder);
const std::string& LoadSave_GetParentSaveArea();

// The resolved save-area path of name, or the empty text when it is refused.
std::string LoadSave_MakeSavePath(const std::string& name);
// The resolved program-folder path of name, or the empty text when it is refused.
std::string LoadSave_MakeBundlePath(const std::string& name);
// The same into a caller's buffer of size bytes: -1 for a null name, else 0; dest holds the
// path, or is empty when the name is refused or its path does not fit.
int LoadSave_MakeSavePath(char* dest, size_t size, const char* name);
int LoadSave_MakeBundlePath(char* dest, size_t size, const char* name);

// Whether the name resolves to a regular file in the save area / the program folder. The
// program-folder lookups (here and LoadSave_ReadBundleFile) try the exact name first, then a
// file whose path below the program folder differs only in ASCII letter case, for games made
// on systems that ignore case. The save area is always exact.
bool LoadSave_SaveFileExists(const std::string& name);
bool LoadSave_BundleFileExists(const std::string& name);

// Whole-file reads through the resolvers: a new engine block holding the file and a
// terminating zero byte (size without it in *size when given), or null when the name does
// not resolve to a readable regular file.
char* LoadSave_ReadSaveFile(const char* name, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
// Reads the whole file at path (as given) into a new engine block with a terminating zero
// byte; *size (when given) is the file's size. Null, with size 0, when it cannot be read
// whole, and for a folder, FIFO or device (never opened), or a symbolic link at the path's
// last part unless link says to follow it.
char* LoadSave_ReadWholeFile(const std::string& path, size_t* size,
                             EFileStreamLink link = EFileStreamLink::Refuse);
// Deletes the save-area file that name resolves to; false when refused or not deleted.
bool LoadSave_DeleteSaveFile(const char* name);

// Paths the user or the game allowed outside the roots. A plain entry allows exactly its
// path in any ASCII letter case (a file the user picked in a dialog); a prefix entry allows
// every path below its folder with the letter case as given.
struct TWhitelistEntry
{
    std::string path;
    bool prefix = false;
};
using TWhitelist = std::vector<TWhitelistEntry>;
extern TWhitelist LoadSave_ReadWhitelist;
extern TWhitelist LoadSave_WriteWhitelist;
// Adds path to list. A plain entry is stored as its full path. A prefix entry must name an
// existing folder by an absolute path other than "/"; it is stored with a trailing '/' so it
// never covers a sibling whose name merely starts the same. False with the reason when refused.
bool LoadSave_WhitelistAdd(TWhitelist& list, const std::string& path, bool prefix, std::string& why);
// Whether any entry allows the full path.
bool LoadSave_WhitelistAllows(const TWhitelist& list, const std::string& path);
// Whether a prefix entry allows the full path (plain entries are skipped).
bool LoadSave_WhitelistHasPrefixOf(const TWhitelist& list, const std::string& path);

// The file layer's start for the data file: nothing to set up on this platform.
void LoadSave_InitStub();
// Removes the temporary files that writes cut short by a kill left in the save area (and the
// folders below it), once the game's save area is known at start-up; a line on the debug
// console says how many went. Temporaries of a copy of the game still running stay.
void LoadSave_RemoveStaleTemporaries();
// Completes the asynchronous save and load jobs that finished since the last step, firing
// their events (the asynchronous phase calls it).
void LoadSave_FinishAsyncJobs();

// Writes a whole file that game code names, resolved with LoadSave_MakeSavePath, making its
// missing parent folders. The bytes go to a temporary file beside the target that is then
// renamed over it, so a failed write leaves the old file whole. True only when the whole file
// was written; false, with the reason, when the name is refused (nothing is written) or the
// file cannot be written whole.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size, std::string& why);
// The start of such a write made in steps (a download): the name is resolved and checked, its
// folders made and the temporary file begun in file, and path is the file's full path; the
// caller writes, then commits or discards (any thread may do that). False, with the reason,
// when refused or not begun.
bool LoadSave_BeginSaveFile(const char* name, CFileReplacer& file, std::string& path, std::string& why);
// LoadSave_WriteSaveFile that says why on the debug console when it fails:
// "<what> <name> was not written: <reason>\n" (what such as "File" or "INI file").
bool LoadSave_WriteSaveFileOrSay(const char* what, const char* name, const void* data, size_t size);
// Whether a whole-file write of name could be made now: as LoadSave_BeginSaveFile, whose
// temporary file is made and deleted again, and the name must not be a folder. A file opened
// for writing in memory asks this first, so that a refused name, a read-only area or a link in
// the way fails the open instead of its close. False with the reason.
bool LoadSave_CanWriteSaveFile(const char* name, std::string& why);

// Opens a C stream on a file that the runner or game code names, with a C mode ("rb", "w+b",
// "a+"). A mode that writes resolves the name into the save area (LoadSave_MakeSavePath) and
// makes its missing folders; a read-only mode takes the save-area file when one exists, else
// the program folder's. A link at the file itself is never followed and only regular files
// open. Null when the name is refused or the file cannot be opened; the caller closes it.
std::FILE* LoadSave_OpenFile(const std::string& name, const char* mode);

// Whether an archive entry or other relative name stays inside the folder it is put in: not
// absolute, and no ".." that climbs above its start ('/' and '\\' both separate).
bool LoadSave_IsContainedName(const char* name);
