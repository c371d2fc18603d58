#pragma once

#include "os/Window.h"

#include <memory>

// A window that accepts every call, keeps what it was given and yields only posted Quit
// events. Always opens. Main thread.
std::unique_ptr<IWindow> NullWindow_Open();
