#pragma once

#include <cstdint>

// Frames per second of a game that names no usable speed: the main loop's starting rate.
constexpr int kDefaultGameSpeed = 60;

// The game's target speed in frames per second, and frame times in microseconds. With a
// target, each tick advances by exactly one frame period whatever the real time.
class FrameTimer
{
public:
    void Init();
    void SetFPS(double rate);
    void Tick();
    double GetFPS() const;

    int64_t m_accumulated = 0;  // microseconds, sum of the deltas while not paused
    int64_t m_lastTime = 0;
    bool m_paused = false;
    double m_targetRate = 0;  // 0 or less: no target
    int64_t m_lastDelta = 0;
};

extern FrameTimer g_FrameTimer;
