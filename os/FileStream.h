#pragma once

#include <cstdio>
#include <string>

// C streams on files the runner names itself (the input record, console files). Any thread;
// the call blocks on the file system.

// Opens path with a C mode ("rb", "w+b", "a+", ...; 'b' is accepted and means nothing here).
// A symbolic link at the path's last part is never followed, and anything but a regular file
// (a folder, a FIFO, a device) is refused without blocking. The caller owns the stream and
// closes it with std::fclose. Null on any failure, with the reason in why.
std::FILE* FileStream_Open(const std::string& path, const char* mode, std::string& why);
