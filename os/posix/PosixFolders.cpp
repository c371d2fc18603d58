#include "os/Folders.h"

#include "os/Process.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string PosixFolders_WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string Folders_Home()
{
    std::string home = Process_GetEnv("HOME");
    if (home.empty() || home[0] != '/') {
        // getpwuid_r, so that another thread's lookup cannot change the answer under us.
        char buf[4096];
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
        else
            home.clear();
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

std::string Folders_UserData(bool roaming)
{
    const std::string xdg = Process_GetEnv(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return PosixFolders_WithSlash(xdg);
    const std::string home = Folders_Home();
    if (home.empty()) return std::string();
    return PosixFolders_WithSlash(home + (roaming ? "/.config" : "/.local/share"));
}

std::string Folders_Temp()
{
    const std::string tmp = Process_GetEnv("TMPDIR");
    if (!tmp.empty() && tmp[0] == '/') return PosixFolders_WithSlash(tmp);
    return "/tmp/";
}

std::string Folders_FullPath(const std::string& path)
{
    if (path.empty()) return std::string();
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    std::filesystem::path full = std::filesystem::weakly_canonical(absolute, ec);
    if (ec) full = absolute.lexically_normal();
    return full.string();
}

bool Folders_IsRegularFile(const std::string& path)
{
    struct stat info{};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
