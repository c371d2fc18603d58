#pragma once

#include "os/Window.h"

#include <memory>
#include <string>

// The SDL2 window backend. Opening starts SDL's video subsystem; it fails (with SDL's reason
// in why) when no video driver can start. Main thread.
std::unique_ptr<IWindow> SdlWindow_Open(std::string& why);
