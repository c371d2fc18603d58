/*
 * Finds, checks, creates, lists and deletes folders. Deleting a tree and looking for links go from
 * folder to folder through open descriptors, so below the starting folder they do not depend on
 * resolving a whole path again. The link check asks the kernel with openat2 first and walks part
 * by part where that call is not offered. The user data and temporary folders come from
 * environment variables with fallbacks, and are returned with a closing '/'. Failures are told
 * through why or, where there is no such argument, by false or an empty result.
 */
#include "os/Folders.h"

#include "os/Process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// An empty name becomes "/", which fits the callers that take an empty root for the root of the
// file system.
std::string PosixFolders_WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string PosixFolders_Error(const char* what, const std::string& path, int error)
{
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

// Deeper trees are refused rather than risking the stack and the descriptor limit.
constexpr int kPosixFoldersMaxDepth = 256;

// Deletes every entry of the open folder dir (whose path, for messages, is path). The folder
// was opened with O_NOFOLLOW and each entry is examined with lstat semantics, so a link is
// unlinked and never entered. dir stays open; the caller closes it.
bool PosixFolders_EmptyFolder(int dir, const std::string& path, int depth, std::string& why)
{
    if (depth > kPosixFoldersMaxDepth) {
        why = "folders nested too deep under " + path;
        return false;
    }
    // The names are read first: removing entries while reading the folder may skip some.
    std::vector<std::string> names;
    {
        // closedir closes the descriptor the listing was made from, so it works on a duplicate and
        // dir remains open for the deletions.
        const int listFd = dup(dir);
        DIR* list = listFd < 0 ? nullptr : fdopendir(listFd);
        if (!list) {
            // The message is built before close, which may change errno.
            why = PosixFolders_Error("cannot read", path, errno);
            if (listFd >= 0) close(listFd);
            return false;
        }
        while (const dirent* entry = readdir(list)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            names.emplace_back(name);
        }
        closedir(list);
    }
    for (const std::string& name : names) {
        const std::string full = path + "/" + name;
        struct stat info
        {
        };
        if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone already
            why = PosixFolders_Error("cannot examine", full, errno);
            return false;
        }
        // The result of the chmod is not looked at: where the permission really was needed, a
        // later step on the folder fails and gives the reason.
        if (S_ISDIR(info.st_mode)) {
            // The owner needs read, write and search permission to empty a folder.
            if ((info.st_mode & S_IRWXU) != S_IRWXU)
                fchmodat(dir, name.c_str(), (info.st_mode & 07777) | S_IRWXU, 0);
            // O_NOFOLLOW also covers a folder that was swapped for a link after fstatat: the open
            // fails and nothing behind the link is touched.
            const int child = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                why = PosixFolders_Error("cannot open", full, errno);
                return false;
            }
            // Depth first, because a folder can be removed only when it is empty. The first
            // failure stops the whole deletion, and entries already removed stay removed.
            const bool emptied = PosixFolders_EmptyFolder(child, full, depth + 1, why);
            close(child);
            if (!emptied) return false;
            if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0) {
                why = PosixFolders_Error("cannot remove", full, errno);
                return false;
            }
        } else if (unlinkat(dir, name.c_str(), 0) != 0) {
            why = PosixFolders_Error("cannot remove", full, errno);
            return false;
        }
    }
    return true;
}

// When set, Folders_IsLinkFreeBelow passes over openat2 and uses PosixFolders_WalkParts, so the
// fallback can be exercised on a kernel that has the call.
std::atomic<bool> PosixFolders_partWalk{false};

// Closes a descriptor when it goes.
struct TPosixFoldersFd
{
    int fd = -1;
    explicit TPosixFoldersFd(int f) : fd(f) {}
    ~TPosixFoldersFd()
    {
        if (fd >= 0) close(fd);
    }
    // Two copies would close the same number twice, the second time perhaps after it was given to
    // another file.
    TPosixFoldersFd(const TPosixFoldersFd&) = delete;
    TPosixFoldersFd& operator=(const TPosixFoldersFd&) = delete;
    void Reset(int f)
    {
        if (fd >= 0) close(fd);
        fd = f;
    }
};

// Clear says only that no link was met. The folder may still be missing, which a descriptor of -1
// tells.
enum class TPosixFoldersWalk { Clear, Link, Unsupported };

// Opens the folder parts[0..count) below root in one call that refuses every link on the way.
// Clear with folder set (or -1 when a part is missing or not a folder), Link, or Unsupported
// when the kernel (or a filter in front of it) does not offer openat2.
TPosixFoldersWalk PosixFolders_OpenBeneath(int root, const std::string& inner, int& folder)
{
    folder = -1;
    // Zeroed first, since openat2 refuses a call whose mode is not zero when no file is to be
    // created.
    open_how how{};
    // O_PATH needs no read permission on the folder, and such a descriptor is enough as a starting
    // point for fstatat and openat.
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, root, inner.c_str(), &how, sizeof how);
    if (fd >= 0) {
        folder = int(fd);
        return TPosixFoldersWalk::Clear;
    }
    // ELOOP is how the kernel reports a symbolic link under RESOLVE_NO_SYMLINKS.
    if (errno == ELOOP) return TPosixFoldersWalk::Link;
    if (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG)
        return TPosixFoldersWalk::Unsupported;
    return TPosixFoldersWalk::Clear;  // missing, not a folder, not searchable: no link below
}

// The same, part by part: each part is examined without following it, then opened with
// O_NOFOLLOW, so a link swapped in between is refused by the open.
TPosixFoldersWalk PosixFolders_WalkParts(int root, const std::vector<std::string>& parts, size_t count,
                                         int& folder)
{
    folder = -1;
    // A duplicate of root, so that Reset can close each folder left behind without closing the
    // caller's descriptor.
    TPosixFoldersFd at(fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (at.fd < 0) return TPosixFoldersWalk::Clear;
    for (size_t i = 0; i < count; ++i) {
        struct stat info
        {
        };
        if (fstatat(at.fd, parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return TPosixFoldersWalk::Clear;
        if (S_ISLNK(info.st_mode)) return TPosixFoldersWalk::Link;
        if (!S_ISDIR(info.st_mode)) return TPosixFoldersWalk::Clear;
        // The part was a folder a moment ago, so ELOOP or ENOTDIR from this open means it was
        // replaced in between, and that is treated as a link.
        const int next = openat(at.fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return errno == ELOOP || errno == ENOTDIR ? TPosixFoldersWalk::Link : TPosixFoldersWalk::Clear;
        at.Reset(next);
    }
    folder = at.fd;
    // Ownership passes to the caller; otherwise the destructor would close the folder just
    // returned.
    at.fd = -1;
    return TPosixFoldersWalk::Clear;
}
}  // namespace

void Folders_SetPartWalkForTest(bool on)
{
    PosixFolders_partWalk.store(on);
}

// True means that no link was found, not that the path exists: a missing root or part also gives
// true. Any ".." is refused, even in "a/../b", which would stay inside.
bool Folders_IsLinkFreeBelow(const std::string& root, const std::string& relative, bool lastMayBeLink,
                             std::string& why)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at <= relative.size();) {
        size_t end = relative.find('/', at);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(at, end - at);
        if (part == "..") {
            why = "\"" + relative + "\" climbs out of " + root;
            return false;
        }
        if (!part.empty() && part != ".") parts.push_back(part);
        at = end + 1;
    }
    // Nothing but "." and empty parts names the root itself, and there is nothing below it to
    // check.
    if (parts.empty()) return true;
    // Links in root are followed here, since only the parts below it are judged.
    TPosixFoldersFd top(open(root.empty() ? "/" : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (top.fd < 0) return true;  // no root: nothing below it exists
    std::string inner;
    // For "a/b/c" inner is "a/b"; the last part is examined on its own below, because it may be
    // allowed to be a link.
    for (size_t i = 0; i + 1 < parts.size(); ++i) inner += (i ? "/" : "") + parts[i];
    int folder = -1;
    // Starting from Unsupported sends the path to PosixFolders_WalkParts when the test switch has
    // kept openat2 from being tried.
    TPosixFoldersWalk walk = TPosixFoldersWalk::Unsupported;
    // With a single part the folder to look in is the root, and openat2 would reject an empty
    // path.
    if (inner.empty())
        folder = fcntl(top.fd, F_DUPFD_CLOEXEC, 0), walk = TPosixFoldersWalk::Clear;
    else if (!PosixFolders_partWalk.load())
        walk = PosixFolders_OpenBeneath(top.fd, inner, folder);
    if (walk == TPosixFoldersWalk::Unsupported)
        walk = PosixFolders_WalkParts(top.fd, parts, parts.size() - 1, folder);
    // Takes the descriptor over from whichever branch made it, and copes with -1.
    TPosixFoldersFd last(folder);
    struct stat info
    {
    };
    if (walk == TPosixFoldersWalk::Clear && !lastMayBeLink && last.fd >= 0 &&
        fstatat(last.fd, parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        walk = TPosixFoldersWalk::Link;
    if (walk != TPosixFoldersWalk::Link) return true;
    why = "a symbolic link is on the way to " + PosixFolders_WithSlash(root) + relative;
    return false;
}

// An unset or relative HOME gives way to the user's password entry; without one the result is
// empty. Trailing slashes go, so "/home/u//" becomes "/home/u", but a lone "/" stays.
std::string Folders_Home()
{
    std::string home = Process_GetEnv("HOME");
    if (home.empty() || home[0] != '/') {
        // getpwuid_r, so that another thread's lookup cannot change the answer under us.
        char buf[4096];
        passwd pw{};
        passwd* found = nullptr;
        // getpwuid_r returns 0 also when the user has no entry, so found must be tested too.
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
        else
            home.clear();
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

// A relative XDG value is ignored. With a home of "/home/u" the fallbacks are "/home/u/.config/"
// when roaming and "/home/u/.local/share/" otherwise.
std::string Folders_UserData(bool roaming)
{
    const std::string xdg = Process_GetEnv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return PosixFolders_WithSlash(xdg);
    const std::string home = Folders_Home();
    // Without this test an unknown home would yield a folder directly under "/".
    if (home.empty()) return std::string();
    return PosixFolders_WithSlash(home + (roaming ? "/.config" : "/.local/share"));
}

// The first variable with an absolute path wins, in the order listed. Whether that folder exists
// is not checked.
std::string Folders_Temp()
{
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
        const std::string tmp = Process_GetEnv(name);
        if (!tmp.empty() && tmp[0] == '/') return PosixFolders_WithSlash(tmp);
    }
    return "/tmp/";
}

std::string Folders_Current()
{
    // One byte more than the longest path, for the closing zero; a longer current folder makes
    // getcwd fail and the result empty.
    char buf[kFoldersMaxPath + 1];
    if (!getcwd(buf, sizeof buf)) return std::string();
    return buf;
}

// Works on the text alone and resolves no links, so ".." drops the name before it even if that
// name is a link. With "/home/u" as the current folder, "a\..\b/" becomes "/home/u/b/".
std::string Folders_FullPath(const std::string& path)
{
    if (path.empty() || path.size() > kFoldersMaxPath || path.find('\0') != std::string::npos)
        return std::string();
    std::string text = path;
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text[0] != '/') {
        const std::string current = Folders_Current();
        if (current.empty()) return std::string();
        text = current + "/" + text;
    }
    // Each part is a [start, end) span of text; ".." drops the last one kept.
    std::vector<std::pair<size_t, size_t>> parts;
    for (size_t at = 0; at < text.size();) {
        // find gives npos after the last '/', and min turns that into the end of the text.
        const size_t end = std::min(text.find('/', at), text.size());
        const size_t length = end - at;
        if (length == 2 && text.compare(at, 2, "..") == 0) {
            // At the top there is nothing to drop, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (length > 0 && !(length == 1 && text[at] == '.')) {
            parts.emplace_back(at, end);
        }
        at = end + 1;
    }
    std::string full;
    // The spans are offsets into text, so text must not change between collecting and joining
    // them.
    for (const auto& [start, end] : parts) full.append("/").append(text, start, end - start);
    if (full.empty())
        full = "/";
    else if (text.back() == '/')
        full += '/';
    // Tested again because putting the current folder in front can push a short relative path over
    // the limit.
    if (full.size() > kFoldersMaxPath) return std::string();
    return full;
}

// stat follows links, so a link to a regular file counts as one; Folders_IsFolder does the same
// for folders.
bool Folders_IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Folders_IsFolder(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat looks at the entry itself, so a link whose target is gone still exists here.
bool Folders_Exists(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool Folders_IsLink(const std::string& path)
{
    struct stat info
    {
    };
    return !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Makes one level only; an entry already there is an error, unlike in Folders_CreateTree.
bool Folders_CreateFolder(const std::string& path, std::string& why)
{
    if (path.empty()) {
        why = "no folder name";
        return false;
    }
    if (mkdir(path.c_str(), 0755) != 0) {
        why = PosixFolders_Error("cannot create", path, errno);
        return false;
    }
    return true;
}

bool Folders_CreateTree(const std::string& path, std::string& why)
{
    if (path.empty()) {
        why = "no folder name";
        return false;
    }
    // Every prefix that ends before a '/' is a folder to have, then the whole path.
    for (size_t at = 1; at <= path.size(); ++at) {
        // "a/b//c" is made as "a", "a/b" and "a/b//c". Starting at 1 leaves out the leading '/' of
        // an absolute path.
        if (at < path.size() && path[at] != '/') continue;
        if (path[at - 1] == '/') continue;  // "//" or a trailing '/'
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) == 0) continue;
        const int error = errno;
        // Making first and asking afterwards means that a folder another process creates at the
        // same moment is accepted. A link to a folder passes as well.
        if (error == EEXIST && Folders_IsFolder(part)) continue;
        why = error == EEXIST ? part + " is in the way: it is not a folder"
                              : PosixFolders_Error("cannot create", part, error);
        return false;
    }
    return true;
}

// A missing path is a failure, not a tree already gone. If emptying stops halfway, the folder
// stays with whatever is left in it.
bool Folders_DeleteTree(const std::string& path, std::string& why)
{
    if (path.empty()) {
        why = "no folder name";
        return false;
    }
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0) {
        why = PosixFolders_Error("cannot examine", path, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = path + " is not a folder";
        return false;
    }
    if ((info.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), (info.st_mode & 07777) | S_IRWXU);
    const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        why = PosixFolders_Error("cannot open", path, errno);
        return false;
    }
    const bool emptied = PosixFolders_EmptyFolder(dir, path, 0, why);
    close(dir);
    if (!emptied) return false;
    if (rmdir(path.c_str()) != 0) {
        why = PosixFolders_Error("cannot remove", path, errno);
        return false;
    }
    return true;
}

// A folder that cannot be opened gives the same empty list as one without entries.
std::vector<std::string> Folders_ListNames(const std::string& path)
{
    std::vector<std::string> names;
    DIR* list = path.empty() ? nullptr : opendir(path.c_str());
    if (!list) return names;
    while (const dirent* entry = readdir(list)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        names.emplace_back(name);
    }
    closedir(list);
    // readdir promises no order, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}
