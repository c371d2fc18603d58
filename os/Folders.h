#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Where files live on this system, and the folder operations the engine's file routines need.
// Any thread; every call that touches the file system blocks on it.

// The per-user data folder, ending in '/': $XDG_DATA_HOME, else ~/.local/share/; with
// roaming, $XDG_CONFIG_HOME, else ~/.config/. A relative XDG value is ignored, as the XDG
// rules say. Empty when no home folder can be found.
std::string Folders_UserData(bool roaming);
// The folder for temporary files, ending in '/': the first absolute one of $TMPDIR, $TEMP and
// $TMP, else /tmp/.
std::string Folders_Temp();
// The process's current folder without a trailing '/' (except the root itself); empty when
// the system cannot say (the folder was deleted, or its path is too long).
std::string Folders_Current();
// The user's home folder without a trailing '/'; empty when unknown.
std::string Folders_Home();
// Largest path, in bytes, that Folders_FullPath takes or gives.
constexpr size_t kFoldersMaxPath = 4096;
// The absolute form of path, worked out on the text alone: every '\' becomes '/', a relative
// path is joined to the current folder, repeated '/' and "." go, ".." removes the part before
// it (".." at the root stays at the root). Symbolic links are never followed, so the answer
// names where the text points, not where a link would lead. A trailing '/' is kept. Empty,
// never cut short, when path is empty, holds a NUL, or path or answer exceed kFoldersMaxPath.
std::string Folders_FullPath(const std::string& path);
// Whether path names a regular file, symbolic links followed: false for a folder, a FIFO, a
// device or a missing file. Opening one of those to test it could block or read forever.
// Any thread; never opens the file.
bool Folders_IsRegularFile(const std::string& path);
// Whether path names a folder, symbolic links followed. Never opens it.
bool Folders_IsFolder(const std::string& path);
// Whether anything has the name path: a file, a folder, a FIFO, a device or a symbolic link
// (not followed, so a dangling link counts). Never opens it.
bool Folders_Exists(const std::string& path);
// Whether path itself is a symbolic link. Never follows or opens it.
bool Folders_IsLink(const std::string& path);
// Whether root/relative is reached from the folder root without passing through a symbolic
// link: no folder part of relative may be one, nor its last part unless lastMayBeLink (for a
// write that replaces a link rather than following it) ('/' separates; empty and
// "." parts are skipped, and ".." is refused as a way out of root). root itself is followed as
// given. A part that does not exist ends the walk, since nothing below it can be a link, as
// does a folder that cannot be searched (the operation after fails there too). Uses openat2
// with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS where the kernel has it, else walks part by
// part with O_NOFOLLOW. True when no link is on the way; false, with the reason, when one is.
bool Folders_IsLinkFreeBelow(const std::string& root, const std::string& relative, bool lastMayBeLink,
                             std::string& why);
// Tests only: walks part by part even where openat2 is there (true), or uses it again (false).
void Folders_SetPartWalkForTest(bool on);
// Makes one folder (mode 0755 before the umask); false with the reason when it cannot, also
// when something already has the name.
bool Folders_CreateFolder(const std::string& path, std::string& why);
// Makes path and every missing folder above it; an existing folder is success and a trailing
// '/' is accepted. False with the reason when a part cannot be made or a non-folder is in the
// way; the folders made before the failure stay.
bool Folders_CreateTree(const std::string& path, std::string& why);
// Deletes the folder path with everything in it. Symbolic links inside are removed
// themselves, never followed, so nothing outside path is touched; entries without write or
// search permission for the owner are given it so they can go. path itself must be a folder,
// not a link to one. False with the reason when anything could not be removed; what could be
// removed before that is gone.
bool Folders_DeleteTree(const std::string& path, std::string& why);
// The names in the folder path, without "." and "..", sorted byte-wise; empty when it cannot
// be read.
std::vector<std::string> Folders_ListNames(const std::string& path);
