#include "os/Library.h"

#include <cerrno>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>

// A TLibrary is the loader's handle itself; the type only keeps it apart from other pointers.
struct TLibrary;

TLibrary* Library_Open(const std::string& path, int& errorCode, std::string& why)
{
    if (path.empty() || path[0] != '/') {
        errorCode = EINVAL;
        why = "'" + path + "' is not an absolute path";
        return nullptr;
    }
    // The loader does not say why by number: a file that cannot be found or opened is told
    // apart here, anything else that fails is no library this process can load.
    struct stat info;
    const int found = stat(path.c_str(), &info) == 0 ? 0 : errno;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) return static_cast<TLibrary*>(handle);
    errorCode = found != 0 ? found : ENOEXEC;
    const char* text = dlerror();
    why = text ? text : "the library could not be loaded";
    return nullptr;
}

void* Library_Symbol(TLibrary* library, const char* name)
{
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void Library_Close(TLibrary* library)
{
    if (library) dlclose(library);
}
