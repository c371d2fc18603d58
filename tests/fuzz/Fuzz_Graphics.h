#pragma once

// The graphics back end on the null GPU behind a null window (640 x 480), started on first use
// and kept for the process, for fuzz targets whose input ends up drawn. FlushDraws forgets
// what each input drew, so the record does not grow.
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "os/Window.h"
#include "os/null/NullGpu.h"
#include "os/null/NullWindow.h"

#include <memory>
#include <string>

inline NullGpu& Fuzz_NullGraphics()
{
    static NullGpu* const gpu = [] {
        static std::unique_ptr<IWindow> window = NullWindow_Open();
        std::string why;
        window->Create(TWindowDesc(), why);
        auto made = std::make_unique<NullGpu>();
        NullGpu* kept = made.get();
        if (!GR_D3D_InitWithBackend(std::move(made), window.get(), 640, 480, 0)) __builtin_trap();
        return kept;
    }();
    return *gpu;
}

inline void Fuzz_FlushDraws()
{
    GR_D3D_FlushBatch();
    Fuzz_NullGraphics().m_draws.clear();
    Fuzz_NullGraphics().m_clears.clear();
}
