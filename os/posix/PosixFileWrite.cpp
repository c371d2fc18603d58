/*
 * Writes files below a root folder, refusing symbolic links among the folders under it. A relative
 * path is split into parts, the folders are opened one from the other, and the file is then
 * reached through the last folder's descriptor and its bare name. One writer fills a temporary
 * beside the target and renames it over the target on Commit; the other truncates the target and
 * writes it in place. Both keep a folder and a file descriptor from opening to closing and share
 * one write loop. Temporary names carry the process id, so a sweep can delete those whose process
 * has ended.
 */
#include "os/FileWrite.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The parts of relative with "." and empty parts dropped and ".." applied; false when ".."
// climbs above the start or nothing names a file.
bool PosixFileWrite_Split(const std::string& relative, std::vector<std::string>& parts)
{
    // "a/./b/../c.txt" gives "a" and "c.txt", while "a/../../b" fails because the second ".."
    // finds nothing left to drop. A leading or trailing '/' only yields an empty part, so "/a"
    // means "a" below the root.
    parts.clear();
    size_t at = 0;
    while (at <= relative.size()) {
        size_t end = relative.find('/', at);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(at, end - at);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    return !parts.empty();
}

// Used after a failed open to choose the message. When the entry cannot be examined the answer is
// false, and the caller reports its own error instead.
bool PosixFileWrite_IsLink(int folder, const std::string& name)
{
    struct stat info;
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

std::string PosixFileWrite_Error(const char* what, const std::string& name, int error)
{
    return std::string(what) + " \"" + name + "\": " + std::strerror(error);
}

constexpr char kPosixFileWriteTempPrefix[] = ".zvtmp-";
constexpr int kPosixFileWriteMaxDepth = 256;

// The process id of a temporary name, or 0 when name is not one.
pid_t PosixFileWrite_TempOwner(const std::string& name)
{
    // sizeof also counts the closing zero, hence the minus one.
    const size_t prefix = sizeof kPosixFileWriteTempPrefix - 1;
    if (name.compare(0, prefix, kPosixFileWriteTempPrefix) != 0) return 0;
    const size_t dash = name.find('-', prefix);
    // In ".zvtmp-1234-7" the process id is the text between the prefix and the next dash, and the
    // number after that dash must not be empty. At most nine digits keep the id within a 32-bit
    // pid_t and std::stol from throwing.
    if (dash == std::string::npos || dash == prefix || dash + 1 == name.size() || dash - prefix > 9) return 0;
    for (size_t i = prefix; i < name.size(); ++i)
        if (i != dash && (name[i] < '0' || name[i] > '9')) return 0;
    return pid_t(std::stol(name.substr(prefix, dash - prefix)));
}

// Empties folder dir of stale temporaries, then each folder in it; dir stays open.
int PosixFileWrite_RemoveStaleIn(int dir, int depth)
{
    if (depth > kPosixFileWriteMaxDepth) return 0;
    std::vector<std::string> names;
    {
        // fdopendir takes its descriptor over and closedir closes it, so the listing gets a
        // duplicate and dir stays usable. The names are collected first, so deleting does not
        // disturb the reading and the duplicate is closed before the recursion goes deeper.
        const int listFd = fcntl(dir, F_DUPFD_CLOEXEC, 0);
        DIR* list = listFd < 0 ? nullptr : fdopendir(listFd);
        if (!list) {
            if (listFd >= 0) close(listFd);
            return 0;
        }
        while (const dirent* entry = readdir(list))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        closedir(list);
    }
    int removed = 0;
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // A folder swapped for a link since fstatat is refused here and skipped, so the sweep
            // does not leave the tree.
            const int child = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            removed += PosixFileWrite_RemoveStaleIn(child, depth + 1);
            close(child);
            continue;
        }
        // Temporaries of this very process are kept, as a replacer may still be filling them.
        // Others go only when kill reports ESRCH; if the id now belongs to a new process, the file
        // stays until a later sweep.
        const pid_t owner = S_ISREG(info.st_mode) ? PosixFileWrite_TempOwner(name) : 0;
        // kill with signal 0 only asks whether the process is there; EPERM means it is.
        if (owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
        if (unlinkat(dir, name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}

// The number of bytes one PosixFileWrite_WriteAll call may write before it fails as if the disk
// were full; a negative value means no limit.
std::atomic<long long> g_posixFileWriteFailAfter{-1};
// Shared by the threads of the process, so that two replacers at work together get different
// temporary names.
std::atomic<unsigned> g_posixFileWriteTempCount{0};

// Opens (making when missing) each folder of parts but the last below root, folder by folder,
// each without following a link: a link swapped in after a check cannot redirect the walk.
// The open folder, or -1 with the reason (linkRefused tells when a link was in the way).
int PosixFileWrite_OpenFolders(const std::string& root, const std::vector<std::string>& parts,
                               bool& linkRefused, std::string& why)
{
    linkRefused = false;
    const std::string top = root.empty() ? "/" : root;
    // The root itself may be a link, since O_NOFOLLOW is left out here; only the parts below it
    // must not be.
    int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        why = PosixFileWrite_Error("cannot open the folder", top, errno);
        return -1;
    }
    // Stops before the last part, which is the file's name. For "a", "b", "c.txt" it opens a, then
    // b within a, and returns b; with a single part it returns the root.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        int next = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && mkdirat(folder, name, 0777) == 0)
            next = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (next < 0) {
            // Kept at once, because the link check below makes a system call that may change
            // errno.
            const int error = errno;
            linkRefused = PosixFileWrite_IsLink(folder, parts[i]);
            why = linkRefused ? "\"" + parts[i] + "\" is a symbolic link"
                              : PosixFileWrite_Error("cannot open the folder", parts[i], error);
            close(folder);
            return -1;
        }
        // The parent is no longer needed once the child is open, so the walk does not pile up
        // descriptors. The last one belongs to the caller.
        close(folder);
        folder = next;
    }
    return folder;
}

bool PosixFileWrite_WriteAll(int file, const void* data, size_t size, const std::string& name,
                             std::string& why)
{
    const auto* at = static_cast<const char*>(data);
    // Read once, so a change of the limit does not touch a call under way. With a limit of 10 and
    // 25 bytes to write, at most 10 reach the file before the call fails with ENOSPC.
    long long allowed = g_posixFileWriteFailAfter.load();
    while (size > 0) {
        size_t chunk = size;
        if (allowed >= 0 && chunk > size_t(allowed)) chunk = size_t(allowed);
        if (chunk == 0) {
            why = PosixFileWrite_Error("cannot write", name, ENOSPC);
            return false;
        }
        // write may take fewer bytes than asked, so the loop moves on by what was really taken.
        const ssize_t done = write(file, at, chunk);
        if (done < 0 && errno == EINTR) continue;
        // Zero bytes taken counts as a full disk; trying again could loop forever.
        if (done <= 0) {
            why = PosixFileWrite_Error("cannot write", name, done < 0 ? errno : ENOSPC);
            return false;
        }
        at += done;
        size -= size_t(done);
        if (allowed >= 0) allowed -= done;
    }
    return true;
}
}  // namespace

void FileWrite_SetFailAfterBytesForTest(long long bytes)
{
    g_posixFileWriteFailAfter.store(bytes);
}

bool FileWrite_IsTemporaryName(const std::string& name)
{
    return PosixFileWrite_TempOwner(name) > 0;
}

int FileWrite_RemoveStaleTemporaries(const std::string& folder)
{
    if (folder.empty()) return 0;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    const int removed = PosixFileWrite_RemoveStaleIn(dir, 0);
    close(dir);
    return removed;
}

CFileReplacer::~CFileReplacer()
{
    Discard();
}

// Drops what an earlier Begin left unfinished, then sets up the temporary. The members are set
// only once both descriptors are open, so a failed Begin leaves the object empty. Folders made on
// the way stay.
bool CFileReplacer::Begin(const std::string& root, const std::string& relative, std::string& why)
{
    Discard();
    std::vector<std::string> parts;
    if (!PosixFileWrite_Split(relative, parts)) {
        why = "\"" + relative + "\" names no file inside the folder";
        return false;
    }
    bool linkFound = false;
    const int folder = PosixFileWrite_OpenFolders(root, parts, linkFound, why);
    if (folder < 0) return false;
    const std::string& name = parts.back();
    // A fresh name each try: O_EXCL never opens what someone else put there, and O_NOFOLLOW
    // never writes through a link planted under the name.
    std::string temp;
    int file = -1;
    for (int attempt = 0; attempt < 100 && file < 0; ++attempt) {
        // Process 1234 with count 7 gives ".zvtmp-1234-7", the form PosixFileWrite_TempOwner reads
        // back. It lies in the target's own folder because a rename cannot cross file systems.
        temp = kPosixFileWriteTempPrefix + std::to_string(getpid()) + "-" +
               std::to_string(g_posixFileWriteTempCount.fetch_add(1));
        file = openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; other errors would come back each time.
        if (file < 0 && errno != EEXIST) break;
    }
    if (file < 0) {
        why = PosixFileWrite_Error("cannot create a temporary file for", name, errno);
        close(folder);
        return false;
    }
    m_folder = folder;
    m_file = file;
    m_name = name;
    m_temp = temp;
    return true;
}

bool CFileReplacer::Write(const void* data, size_t size, std::string& why)
{
    if (m_file < 0) {
        why = "no file is open";
        return false;
    }
    return PosixFileWrite_WriteAll(m_file, data, size, m_name, why);
}

// Ends the replacement whether it succeeds or not: the object is empty afterwards and needs a new
// Begin. On failure the target keeps its old content and the temporary is deleted.
bool CFileReplacer::Commit(std::string& why)
{
    if (m_file < 0) {
        why = "no file is open";
        return false;
    }
    bool ok = true;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // a file whose content was not yet stored.
    if (fsync(m_file) != 0) {
        why = PosixFileWrite_Error("cannot flush", m_name, errno);
        ok = false;
    }
    if (close(m_file) != 0 && ok) {
        why = PosixFileWrite_Error("cannot finish", m_name, errno);
        ok = false;
    }
    // Cleared even when close failed, so that Discard does not close a number that may by then
    // belong to another file.
    m_file = -1;
    // Replaces the entry in one step: a reader opening the name gets the old file or the new one,
    // not a mixture. A link under that name is itself replaced, not followed.
    if (ok && renameat(m_folder, m_temp.c_str(), m_folder, m_name.c_str()) != 0) {
        why = PosixFileWrite_Error("cannot replace", m_name, errno);
        ok = false;
    }
    // After the rename the temporary name is gone; the empty string tells Discard there is nothing
    // to unlink.
    if (ok) m_temp.clear();
    Discard();
    return ok;
}

void CFileReplacer::Discard()
{
    if (m_file >= 0) close(m_file);
    if (m_folder >= 0) {
        if (!m_temp.empty()) unlinkat(m_folder, m_temp.c_str(), 0);
        close(m_folder);
    }
    m_file = m_folder = -1;
    m_name.clear();
    m_temp.clear();
}

bool FileWrite_ReplaceWhole(const std::string& root, const std::string& relative, const void* data,
                            size_t size, std::string& why)
{
    CFileReplacer file;
    // On an early return the destructor of file deletes the temporary.
    if (!file.Begin(root, relative, why)) return false;
    if (!file.Write(data, size, why)) return false;
    return file.Commit(why);
}

// Keeps what was written, unlike CFileReplacer, whose destructor throws unfinished work away. A
// failing close goes unreported here, so call Close to learn of it.
CFolderFileWriter::~CFolderFileWriter()
{
    std::string ignored;
    Close(ignored);
}

bool CFolderFileWriter::Open(const std::string& root, const std::string& relative, bool& linkRefused,
                             std::string& why)
{
    linkRefused = false;
    std::string closing;
    Close(closing);
    std::vector<std::string> parts;
    if (!PosixFileWrite_Split(relative, parts)) {
        why = "\"" + relative + "\" names no file inside the folder";
        return false;
    }
    std::error_code ec;
    // The error is ignored because a root that could not be made shows up as a failed open in the
    // next step.
    std::filesystem::create_directories(root.empty() ? "/" : root, ec);
    const int folder = PosixFileWrite_OpenFolders(root, parts, linkRefused, why);
    if (folder < 0) return false;
    const std::string& name = parts.back();
    // Not truncated before the checks: a planted FIFO would block the open (hence
    // O_NONBLOCK) and a planted hard link would cut a file that lives elsewhere.
    const int file =
        openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (file < 0) {
        const int error = errno;
        linkRefused = PosixFileWrite_IsLink(folder, name);
        why = linkRefused ? "\"" + name + "\" is a symbolic link"
                          : PosixFileWrite_Error("cannot create", name, error);
        close(folder);
        return false;
    }
    struct stat info;
    const bool regular = fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    // A link count other than one means the same file has a further name somewhere. linkRefused
    // thus covers hard links as well as symbolic ones.
    linkRefused = regular && info.st_nlink != 1;
    // The order matters: ftruncate is reached only for a regular file with a single name, and
    // errno in the message below is then its own.
    if (!regular || linkRefused || ftruncate(file, 0) != 0) {
        why = linkRefused ? "\"" + name + "\" has another hard link"
              : regular   ? PosixFileWrite_Error("cannot truncate", name, errno)
                          : "\"" + name + "\" is not a plain file";
        close(file);
        close(folder);
        return false;
    }
    m_folder = folder;
    m_file = file;
    m_name = name;
    return true;
}

bool CFolderFileWriter::Write(const void* data, size_t size, std::string& why)
{
    if (m_file < 0) {
        why = "no file is open";
        return false;
    }
    return PosixFileWrite_WriteAll(m_file, data, size, m_name, why);
}

// Succeeds when nothing is open. Only the file's close decides the result, as that is where a late
// write error can appear.
bool CFolderFileWriter::Close(std::string& why)
{
    bool ok = true;
    if (m_file >= 0 && close(m_file) != 0) {
        why = PosixFileWrite_Error("cannot finish", m_name, errno);
        ok = false;
    }
    if (m_folder >= 0) close(m_folder);
    m_file = m_folder = -1;
    m_name.clear();
    return ok;
}

// Deletes the file under its real name. Its earlier content is not brought back, since Open
// already truncated it.
void CFolderFileWriter::Discard()
{
    if (m_file >= 0) close(m_file);
    if (m_folder >= 0) {
        unlinkat(m_folder, m_name.c_str(), 0);
        close(m_folder);
    }
    m_file = m_folder = -1;
    m_name.clear();
}
