#pragma once

#include "os/Window.h"

#include <memory>
#include <string>

// A window for graphics tests: an SDL window made for OpenGL 3.3 core and kept hidden
// (run with SDL_VIDEODRIVER=offscreen), or a plain size-only window for the null GPU.
std::unique_ptr<IWindow> GpuTest_CreateSdlWindow(int width, int height, std::string& why);
std::unique_ptr<IWindow> GpuTest_CreateNullWindow(int width, int height);
