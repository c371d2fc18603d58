#pragma once

#include "Files/Base/Console.h"
#include "support/Test_Console.h"
#include "os/Window.h"
#include "os/null/NullGpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using GpuRecordingConsole = CTextConsole;

// Starts the graphics back end on the null GPU (a 640 x 480 window) and stops it after the
// test; the debug console is recorded meanwhile.
class GpuNullEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Draws the pending batch and forgets the draws recorded so far.
    void ClearRecord();

    NullGpu* m_gpu = nullptr;  // owned by the back end while it runs
    std::unique_ptr<IWindow> m_window;
    GpuRecordingConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
    uint32_t m_savedColour = 0;
    float m_savedAlpha = 1, m_savedDepth = 0;
};

// The same on the real GL device in an offscreen SDL window; skips when none can open.
class GpuGlEngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<IWindow> m_window;
    GpuRecordingConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
    bool m_ready = false;
};
