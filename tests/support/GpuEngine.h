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

// The drawing colour word, alpha and depth as a test found them, given back at its end: a
// later test draws in what a game starts with.
struct GpuEngineDrawState
{
    uint32_t colour = 0;
    float alpha = 1, depth = 0;
    void Save();
    void Restore() const;
};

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
    GpuEngineDrawState m_drawState;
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
    GpuEngineDrawState m_drawState;
    bool m_ready = false;
};
