#include "Files/Run/FrameTimer_Class.h"

#include "Platform/Timing.h"

FrameTimer g_FrameTimer;

void FrameTimer::Init()
{
    m_accumulated = 0;
    m_lastTime = m_targetRate > 0 ? Timing_NowMicroseconds() : 0;
    m_lastDelta = 0;
    m_paused = false;
}

void FrameTimer::SetFPS(double rate)
{
    m_targetRate = rate;
    Init();
}

namespace {
// The longest frame period a tick advances, microseconds: a tiny rate (1e-30) must not
// overflow the conversion or, tick by tick, the time.
constexpr double kFrameTimerMaxPeriod = 1e9;

int64_t FrameTimer_Period(double rate)
{
    // Truncated towards zero, so a target of 60 advances 16,666 microseconds per tick.
    const double period = -1000000.0 / rate;
    return period < -kFrameTimerMaxPeriod ? int64_t(kFrameTimerMaxPeriod) : -int64_t(period);
}
}  // namespace

void FrameTimer::Tick()
{
    const int64_t now =
        m_targetRate > 0 ? m_lastTime + FrameTimer_Period(m_targetRate) : Timing_NowMicroseconds();
    m_lastDelta = now - m_lastTime;
    if (!m_paused) m_accumulated += m_lastDelta;
    m_lastTime = now;
}

double FrameTimer::GetFPS() const
{
    if (m_targetRate > 0) return m_targetRate;
    if (m_lastDelta > 0) return 1000000.0 / double(m_lastDelta);
    return 30;
}
