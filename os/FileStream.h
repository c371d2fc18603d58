#pragma once

#include <cstdio>
#include <string>

// C streams on files: every file the engine opens goes through here (the data file and the
// files beside it, the save area's files, the input record, console files). Any thread; the
// call blocks on the file system.

// What a symbolic link at the path's last part does: refused (the files the game names, and
// the runner's own), or followed (a file named outside the game: the data file the user gives,
// system files such as the machine id).
enum class EFileStreamLink { Refuse, Follow };

// Opens path with a C mode ("rb", "w+b", "a+", ...; 'b' is accepted and means nothing here).
// Anything but a regular file (a folder, a FIFO, a device) is refused without blocking. The
// caller owns the stream and closes it with std::fclose. Null on any failure, with the reason
// in why.
std::FILE* FileStream_Open(const std::string& path, const char* mode, std::string& why,
                           EFileStreamLink link = EFileStreamLink::Refuse);
