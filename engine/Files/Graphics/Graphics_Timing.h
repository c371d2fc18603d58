#pragma once

#include <cstdint>

// The frame's timing markers: named, coloured spans nested through a frame, from the first
// marker (which opens "Total") to the overlay at the frame's end, which closes it, takes the
// frame rate from it and draws the spans as bars. Main thread only.

constexpr int kTimingMaxMarkers = 1024;  // later markers of a frame are dropped

struct TTimingMarker
{
    int64_t start = 0, end = 0;  // microseconds of Timing_NowMicroseconds
    uint32_t colour = 0;
    const char* name = nullptr;  // not owned: a text that outlives the frame
};

// Starts the markers afresh and readies the overlay that shows them (Overlay_Setup).
void Timing_Setup();
// Frees the overlay's font texture before the device goes.
void Timing_Shutdown();
void Timing_BeginFrame();
// Opens a marker inside the innermost open one; the first of a frame begins the frame.
void Timing_PushMarker(const char* name, uint32_t colour);
void Timing_PopMarker();
// Markers used this frame, and the rate of the last finished frame (fps_real).
int Timing_MarkerCount();
float Timing_FrameRate();
int64_t Timing_OverlayFrames();

// For the overlay: this frame's markers (Timing_MarkerCount of them), when the frame began,
// and the microseconds the full width of the bars stands for.
const TTimingMarker* Timing_Markers();
int64_t Timing_FrameStart();
float Timing_FullScale();
// Closes the innermost open marker ("Total" by the frame's end; the frame begins first if no
// marker did) and takes the frame rate from it. Returns the rate of the frame before. Markers
// pushed until Timing_EndFrame still belong to this frame.
float Timing_CloseFrame();
void Timing_EndFrame();
