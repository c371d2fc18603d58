// Lists every backend of the run-time choices, in order of preference.
#include "os/Window.h"

#include "os/Audio.h"
#include "os/Gpu.h"
#include "os/Log.h"
#include "os/Process.h"
#include "os/null/NullWindow.h"
#include "os/sdl/SdlWindow.h"

#include <vector>

namespace {

// Picks and opens the window, audio and GPU backends at run time. Both window entry points pass
// their own open step to one chooser, which walks a table with the requested backend moved to the
// front and gathers failure reasons until a candidate is accepted. Audio output and input each use
// an installed factory if there is one, else SDL. The GPU path walks its own table, opening each
// device on the given window. Requested names and factories sit in file-level variables that are
// read at each creation, so they must be set beforehand.
struct TWindowBackend
{
    const char* name;
    std::unique_ptr<IWindow> (*open)(std::string& why);
};

// Adapts NullWindow_Open to the table's signature; the reason string is left untouched.
std::unique_ptr<IWindow> Bootstrap_OpenNullWindow(std::string&)
{
    return NullWindow_Open();
}

const TWindowBackend kBootstrapWindowBackends[] = {
    {"sdl", SdlWindow_Open},
    {"null", Bootstrap_OpenNullWindow},
};

std::string Bootstrap_windowBackendName;

// A name set in code wins over the environment; setting an empty name hands the choice back to
// ZV_WINDOW_BACKEND.
std::string Bootstrap_WantedWindowBackend()
{
    if (!Bootstrap_windowBackendName.empty()) return Bootstrap_windowBackendName;
    return Process_GetEnv("ZV_WINDOW_BACKEND");
}

// Tries the wanted backend, then the rest in order of preference; open decides whether a
// candidate is taken. A choice other than the first wish is logged with the reasons.
template <typename OpenFn>
std::unique_ptr<IWindow> Bootstrap_ChooseWindow(std::string& why, OpenFn open)
{
    const std::string wanted = Bootstrap_WantedWindowBackend();
    // Wanting "null" gives null, sdl; an unknown name matches nothing, so the order stays sdl,
    // null and the mismatch becomes the first reason.
    std::vector<const TWindowBackend*> order;
    for (const auto& b : kBootstrapWindowBackends)
        if (wanted == b.name) order.push_back(&b);
    std::string reasons;
    if (!wanted.empty() && order.empty()) reasons = "no window backend named \"" + wanted + "\"";
    for (const auto& b : kBootstrapWindowBackends)
        if (wanted != b.name) order.push_back(&b);

    why.clear();
    for (const TWindowBackend* b : order) {
        std::string reason;
        std::unique_ptr<IWindow> w = open(*b, reason);
        if (w) {
            // Reasons exist here only if the name was unknown or an earlier candidate failed, so
            // an empty why tells the caller that the first choice opened.
            if (!reasons.empty()) {
                why = reasons;
                Os_Log("Window: using the %s backend (%s)\n", b->name, why.c_str());
            }
            return w;
        }
        reasons += (reasons.empty() ? "" : "; ") + std::string(b->name) + ": " + reason;
    }
    why = reasons;
    Os_Log("Window: no backend opened (%s)\n", why.c_str());
    return NullWindow_Open();  // null always opens; kept so the result is never empty
}

}  // namespace

void Window_SetBackendName(const std::string& name)
{
    Bootstrap_windowBackendName = name;
}

// Takes the first backend whose open function returns a window; Create is not called on it here.
std::unique_ptr<IWindow> Window_CreateBackend(std::string& why)
{
    return Bootstrap_ChooseWindow(
        why, [](const TWindowBackend& b, std::string& reason) { return b.open(reason); });
}

std::unique_ptr<IWindow> Window_Open(const TWindowDesc& desc, std::string& why)
{
    return Bootstrap_ChooseWindow(why, [&desc](const TWindowBackend& b, std::string& reason) {
        std::unique_ptr<IWindow> w = b.open(reason);
        // Dropping the window makes the chooser record Create's reason and go on to the next
        // backend.
        if (w && !w->Create(desc, reason)) w.reset();
        return w;
    });
}

// Audio: SDL first; the engine falls back to the null output when its Open fails.
std::unique_ptr<IAudioOut> SdlAudioOut_Create();
std::unique_ptr<IAudioIn> SdlAudioIn_Create();
namespace {
// Null selects SDL in AudioOut_CreateBackend.
AudioOut_Factory Bootstrap_audioFactory = nullptr;
}  // namespace
void AudioOut_SetBackendFactory(AudioOut_Factory factory)
{
    Bootstrap_audioFactory = factory;
}
std::unique_ptr<IAudioOut> AudioOut_CreateBackend()
{
    return Bootstrap_audioFactory ? Bootstrap_audioFactory() : SdlAudioOut_Create();
}
namespace {
AudioIn_Factory Bootstrap_audioInFactory = nullptr;
}  // namespace
void AudioIn_SetBackendFactory(AudioIn_Factory factory)
{
    Bootstrap_audioInFactory = factory;
}
std::unique_ptr<IAudioIn> AudioIn_CreateBackend()
{
    return Bootstrap_audioInFactory ? Bootstrap_audioInFactory() : SdlAudioIn_Create();
}

namespace {
struct BootstrapGpuBackend
{
    const char* name;
    std::unique_ptr<IGpu> (*create)();
};
const BootstrapGpuBackend kBootstrapGpuBackends[] = {{"gl", GlGpu_Create}, {"null", NullGpu_Create}};
}  // namespace

// GPU: a backend named by ZV_GPU first, then GL, then null.
std::unique_ptr<IGpu> Gpu_CreateBackend(IWindow* window, std::string& why)
{
    const std::string wanted = Process_GetEnv("ZV_GPU");
    auto tryOpen = [&](const BootstrapGpuBackend& b) -> std::unique_ptr<IGpu> {
        std::unique_ptr<IGpu> gpu = b.create();
        std::string reason;
        if (gpu->Open(window, reason)) return gpu;
        // Appends to the caller's text without clearing it, so reasons join up as "first; second".
        why += (why.empty() ? "" : "; ") + reason;
        return nullptr;
    };
    // An unknown name matches no entry and adds no reason; the default order below then decides.
    if (!wanted.empty()) {
        for (const BootstrapGpuBackend& b : kBootstrapGpuBackends)
            if (wanted == b.name)
                if (auto gpu = tryOpen(b)) return gpu;
    }
    for (const BootstrapGpuBackend& b : kBootstrapGpuBackends)
        if (auto gpu = tryOpen(b)) return gpu;
    return nullptr;
}
