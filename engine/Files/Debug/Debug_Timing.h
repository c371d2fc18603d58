#pragma once

// The frame figures of the debug timing overlay's bookkeeping, recorded once per frame.
// 1,000,000 divided by the last frame's duration in microseconds.
float Timing_LastFrameRate();
