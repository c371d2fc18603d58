#include "Stubs/Services_Stubs.h"

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"
#include "os/Dialog.h"
#include "os/Folders.h"
#include "os/Process.h"

#include <cstdio>
#include <cstdlib>

// TODO(files issue, particles issue, debugger issue, platform issue): replaced by their subsystems.
namespace {
// A full path is used as it is: running the file named on the command line is the job.
std::string ServicesStub_Resolve(const std::string& folder, const std::string& name)
{
    return !name.empty() && name[0] == '/' ? name : folder + name;
}
}  // namespace

bool LoadSave_BundleFileExists(const std::string& name)
{
    return Support_FileExists(LoadSave_MakeBundlePath(name));
}
std::string LoadSave_MakeBundlePath(const std::string& name)
{
    return ServicesStub_Resolve(Process_ExecutableFolder(), name);
}
std::string LoadSave_MakeSavePath(const std::string& name) { return ServicesStub_Resolve("", name); }

uint8_t* LoadSave_ReadFile(const std::string& path, size_t& size)
{
    size = 0;
    // A FIFO would block the open, a device never end, a folder report a size it does not have.
    if (!Folders_IsRegularFile(path)) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    uint8_t* data = nullptr;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), __FILE__, __LINE__, false));
            if (data && std::fread(data, 1, size_t(length), f) == size_t(length)) {
                size = size_t(length);
            } else {
                MemoryManager::Free(data);
                data = nullptr;
            }
        }
    }
    std::fclose(f);
    return data;
}

bool Support_FileExists(const std::string& path)
{
    // Tested without opening it: opening a FIFO to test it blocks until a writer comes.
    return Folders_IsRegularFile(path);
}
void Support_ShowMessageBox(const std::string& text) { Dialog_MessageBox("Zuvo Games Runner", text); }
void File_InitTempDirectory() {}
void LoadSave_InitStub() {}
void Files_Free() {}

void Particle_ResetSystems() {}
void Debug_InitRemoteInterface() {}
void Debug_Service() {}
bool Debug_WaitForConnection() { return false; }
void Profiler_Start(const std::string&, int) {}
void Profiler_EndRun() {}
void Extension_RunFinalisers() {}
void Platform_Free() {}
void Caption_Reset() {}
void Caption_Create() {}
void HighScore_Clear() {}
void HighScore_Save() {}
void Draw_SetColour(uint32_t) {}
