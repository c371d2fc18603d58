/*
 * Opens a regular file by path and hands it back as a stdio stream. The descriptor is opened from
 * flags worked out of the C mode, examined with fstat, and only then wrapped by fdopen. On failure
 * the result is null and why holds the reason.
 */
#include "os/FileStream.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The open flags of a C mode; false for a mode that is not one.
bool PosixFileStream_Flags(const char* mode, int& flags)
{
    if (!mode) return false;
    // The plus counts wherever it stands, so "r+b" and "rb+" both give O_RDWR.
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            flags = plus ? O_RDWR : O_RDONLY;
            return true;
        case 'w':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            return true;
        case 'a':
            flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            return true;
        default:
            return false;
    }
}
}  // namespace

std::FILE* FileStream_Open(const std::string& path, const char* mode, std::string& why, EFileStreamLink link)
{
    int flags = 0;
    if (!PosixFileStream_Flags(mode, flags)) {
        why = "not a file mode";
        return nullptr;
    }
    // Non-blocking only for the open itself: a FIFO must not hold the caller up.
    const int noFollow = link == EFileStreamLink::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.c_str(), flags | noFollow | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        // The reason is taken before close, which may change errno; without a stream nothing else
        // would close fd.
        why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}
