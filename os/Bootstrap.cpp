// Lists every backend of the run-time choices, in order of preference.

#include "os/Gpu.h"

#include <cstdlib>

namespace {
struct BootstrapGpuBackend
{
    const char* name;
    std::unique_ptr<IGpu> (*create)();
};
const BootstrapGpuBackend kBootstrapGpuBackends[] = {{"gl", GlGpu_Create}, {"null", NullGpu_Create}};
}  // namespace

std::unique_ptr<IGpu> Gpu_CreateBackend(IWindow* window, std::string& why)
{
    const char* wanted = std::getenv("ZV_GPU");
    auto tryOpen = [&](const BootstrapGpuBackend& b) -> std::unique_ptr<IGpu> {
        std::unique_ptr<IGpu> gpu = b.create();
        std::string reason;
        if (gpu->Open(window, reason)) return gpu;
        why += (why.empty() ? "" : "; ") + reason;
        return nullptr;
    };
    if (wanted && *wanted) {
        for (const BootstrapGpuBackend& b : kBootstrapGpuBackends)
            if (std::string(b.name) == wanted)
                if (auto gpu = tryOpen(b)) return gpu;
    }
    for (const BootstrapGpuBackend& b : kBootstrapGpuBackends)
        if (auto gpu = tryOpen(b)) return gpu;
    return nullptr;
}
