#pragma once

#include <string>

// Where files live on this system. Any thread; nothing here creates a folder.

// The per-user data folder, ending in '/': $XDG_DATA_HOME, else ~/.local/share/; with
// roaming, $XDG_CONFIG_HOME, else ~/.config/. A relative XDG value is ignored, as the XDG
// rules say. Empty when no home folder can be found.
std::string Folders_UserData(bool roaming);
// The folder for temporary files, ending in '/': $TMPDIR when it is absolute, else /tmp/.
std::string Folders_Temp();
// The user's home folder without a trailing '/'; empty when unknown.
std::string Folders_Home();
// The absolute, normalised form of path (symbolic links resolved when the file exists);
// a relative path is taken from the current folder. Empty for an empty path.
std::string Folders_FullPath(const std::string& path);
// Whether path names a regular file, symbolic links followed: false for a folder, a FIFO, a
// device or a missing file. Opening one of those to test it could block or read forever.
// Any thread; never opens the file.
bool Folders_IsRegularFile(const std::string& path);
