/*
 * Draws the debug overlay and the debug text in window pixels, and turns mouse clicks into the
 * overlay's switches. Common_DrawOverlay runs once a frame: it closes the frame's timing, handles
 * a click, draws the parts that are switched on between Overlay_BeginDrawing and
 * Overlay_EndDrawing, and starts the next timing round. The switches, the click progress, the text
 * line and the font texture live in one shared state. The text functions format into a local
 * buffer and end in Common_DrawText, which makes the font on first use.
 */
#include "Files/Graphics/Graphics_Overlay.h"

#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
struct OverlayState
{
    uint32_t flags = 0;
    int clickStep = 0;  // steps of the watched click sequence matched so far
    char line[128] = {};
    // Null until Overlay_Setup runs with a device; drawing code that finds it null calls
    // Timing_Setup first.
    GPUTexture* font = nullptr;
};
OverlayState Overlay_state;

constexpr float kOverlay_TextDepth = 0.7f;

// The overlay's input: a click is button 1 released this frame; positions are scaled to the
// room (or its first view's port) over the back buffer.
void Overlay_WatchSequence(const uint32_t* sequence, int length, float x, float y, uint32_t completes)
{
    // Without a game area there is no grid to place the click in, and the division below would
    // fail.
    const float gw = float(Window_GetGameAreaWidth()), gh = float(Window_GetGameAreaHeight());
    if (gw <= 0 || gh <= 0) return;
    const int column = int(x / gw * 10), row = int(y / gh * 10);
    if (column < 0 || column > 9 || row < 0 || row > 9) return;
    // An entry of 0x010203 means column 3, row 2, tolerance 1, so columns 2 to 4 and rows 1 to 3
    // match. A click in a wrong cell starts the sequence over, while one outside the grid leaves
    // the progress as it is.
    const uint32_t entry = sequence[Overlay_state.clickStep];
    const int tolerance = int((entry >> 16) & 0xFF);
    if (std::abs(column - int(entry & 0xFF)) <= tolerance &&
        std::abs(row - int((entry >> 8) & 0xFF)) <= tolerance) {
        if (++Overlay_state.clickStep == length) {
            Overlay_state.clickStep = 0;
            Overlay_state.flags |= completes;
        }
    } else {
        Overlay_state.clickStep = 0;
    }
}

void Overlay_Input()
{
    if (!IO_ButtonReleased(1, 0)) return;
    // These stay 0 when there is no room, and the mouse position is then used unscaled.
    float sw = 0, sh = 0;
    if (const CRoom* room = Room_Current()) {
        sw = float(room->m_width);
        sh = float(room->m_height);
        if (room->m_viewsEnabled && room->m_views[0].visible) {
            sw = float(room->m_views[0].portWidth);
            sh = float(room->m_views[0].portHeight);
        }
    }
    // With a 640-wide room in a 1280-wide back buffer, a mouse x of 600 becomes 300.
    const int bw = GR_D3D_GetBackBufferWidth(), bh = GR_D3D_GetBackBufferHeight();
    const float x =
        sw > 0 && bw > 0 ? float(Window_GetMouseWindowX()) * sw / float(bw) : float(Window_GetMouseWindowX());
    const float y =
        sh > 0 && bh > 0 ? float(Window_GetMouseWindowY()) * sh / float(bh) : float(Window_GetMouseWindowY());
    const float gw = float(Window_GetGameAreaWidth());
    uint32_t& flags = Overlay_state.flags;
    if (flags & kOverlayPanel) {
        // This box lies over the CLOSE text that Overlay_Panel draws at (gw - 80, 80), so the two
        // must move together. Closing also drops the menu, which then has to be opened again by
        // its own sequence.
        if (x > gw - 80 && x < gw - 16 && y >= 81 && y <= 95) flags &= ~(kOverlayPanel | kOverlayMenu);
        if (flags & kOverlayMenu) {
            // The two boxes cover the FPS and AUDIO texts drawn at (10, 10) and (10, 30). While
            // the menu is open, clicks toggle these switches and do not feed a sequence.
            if (x >= 11 && x <= 73 && y >= 11 && y <= 25)
                flags ^= kOverlayTiming;
            else if (x > 10 && x < 74 && y > 30 && y < 46)
                flags ^= kOverlayAudio;
            return;
        }
        Overlay_WatchSequence(Overlay_MenuSequence(), 8, x, y, kOverlayMenu);
        return;
    }
    Overlay_WatchSequence(Overlay_PanelSequence(), 7, x, y, kOverlayPanel);
}

// What Overlay_BeginDrawing changes and Overlay_EndDrawing puts back; states[i] belongs to
// kOverlay_KeptStates[i], so both arrays need the same length.
struct OverlaySaved
{
    uint32_t states[4];
    Matrix view, projection;
};
constexpr int kOverlay_KeptStates[4] = {1, 8, 13, 21};

void Overlay_BeginDrawing(OverlaySaved& saved)
{
    g_GPUState.Push();
    for (int i = 0; i < 4; ++i) {
        saved.states[i] = g_GPUState.GetRenderState(kOverlay_KeptStates[i]);
        g_GPUState.SetRenderState(kOverlay_KeptStates[i], 0);
    }
    g_GPUState.SetRenderState(12, 1);
    GR_D3D_GetMatrix(kMatrixView, saved.view);
    GR_D3D_GetMatrix(kMatrixProjection, saved.projection);
    const int w = GR_D3D_GetBackBufferWidth(), h = GR_D3D_GetBackBufferHeight();
    // A back buffer without size counts as 1 x 1, which keeps the divisions below defined.
    const float fw = float(w > 0 ? w : 1), fh = float(h > 0 ? h : 1);
    Matrix view, projection;
    // The view moves the window's top left corner from the centre to the origin, and the negative
    // height in the projection makes y grow downwards. The shift of 16000 places the overlay's
    // small depths well between the near plane at 1 and the far plane at 32000.
    view.SetIdentity();
    view.m[12] = -float(w / 2) - 1.0f / fw;
    view.m[13] = -float(h / 2) + 1.0f / fh;
    view.m[14] = 16000.0f;
    Matrix::BuildOrtho(projection, fw, -fh, 1.0f, 32000.0f);
    GR_D3D_SetMatrices(nullptr, &view, &projection);
    if (!Overlay_state.font) Timing_Setup();
}

void Overlay_EndDrawing(const OverlaySaved& saved)
{
    // The flush has to come before the restoring, so that vertices still batched are drawn with
    // the overlay's own states and matrices.
    GR_D3D_FlushBatch();
    GR_D3D_SetTexture(0, nullptr);
    for (int i = 0; i < 4; ++i) g_GPUState.SetRenderState(kOverlay_KeptStates[i], saved.states[i]);
    g_GPUState.SetRenderState(12, 1);
    GR_D3D_SetMatrices(nullptr, &saved.view, &saved.projection);
    g_GPUState.Pop();
}

// Writes two triangles, so v must have room for six vertices.
void Overlay_Quad(VertexPosColour* v, float x0, float y0, float x1, float y1, float z, uint32_t colour)
{
    const float xy[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 6; ++i) v[i] = {xy[i][0], xy[i][1], z, colour};
}

void Overlay_TimingBars()
{
    if (g_common.debuggerPaused) return;
    const float width = float(GR_D3D_GetBackBufferWidth());
    const float fullScale = Timing_FullScale();
    // Maps times to pixels so that the full scale spans the window: at width 1000 and a full scale
    // of 20000, a marker starting 4000 after the frame begins at x 200. A full scale of 0
    // collapses the bars to the left edge.
    const float scale = fullScale > 0 ? width / fullScale : 0;
    const int used = Timing_MarkerCount();
    const int64_t frameStart = Timing_FrameStart();
    const int quads = used + 1;
    for (int done = 0; done < quads;) {
        // The bars go out in pieces that fit one batch, cut at whole quads. The loop advances only
        // if a batch holds at least six vertices.
        const int piece = std::min(quads - done, GR_D3D_GetMaxBatchVerts() / 6);
        auto* v = static_cast<VertexPosColour*>(
            GR_D3D_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatPosColour, piece * 6));
        for (int k = 0; k < piece; ++k, ++done) {
            if (done == used) {
                // The reference bar: its time is never set, so it has no width.
                Overlay_Quad(v + k * 6, 0, 10, 0, 20, 0.5f, 0xFFFFFFFFu);
                continue;
            }
            const TTimingMarker& m = Timing_Markers()[done];
            const float x0 = float(m.start - frameStart) * scale;
            const float x1 = float(m.end - frameStart) * scale;
            Overlay_Quad(v + k * 6, x0, 10, x1, 20, 0.5f, m.colour);
        }
    }
    auto* lines =
        static_cast<VertexPosColour*>(GR_D3D_AllocVerts(kPrimLineList, nullptr, kVertexFormatPosColour, 10));
    // The quarter marks are cut to whole pixels: a width of 1366 gives 341, 683 and 1024.
    const float ticks[5] = {0, float(int(width / 4)), float(int(width / 2)), float(int(width * 3 / 4)),
                            width};
    for (int i = 0; i < 5; ++i) {
        lines[i * 2] = {ticks[i], 8, 0.4f, 0xFFFFFFFFu};
        lines[i * 2 + 1] = {ticks[i], 20, 0.4f, 0xFFFFFFFFu};
    }
}

void Overlay_Panel()
{
    const float gw = float(Window_GetGameAreaWidth());
    Common_DrawRectangle(0, 0, gw, 100, 0xC0000000u);
    Common_DrawTextCentred(40, gw, 0xFFFFFFFFu, "Zuvo Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                           g_objectSpriteMarker ? '*' : ' ');
    // The game line is left out until a header is loaded and when its name is empty.
    const char* name = g_loader.headerLoaded ? g_loader.header.gameName : nullptr;
    if (name && *name)
        Common_DrawTextCentred(54, gw, 0xFFFFFFFFu, "Game : %s v%d.%d", name, g_options.versionMajor,
                               g_options.versionMinor);
    Common_DrawTextF(gw - 80, 80, 0xFFFFFFFFu, "CLOSE");
    if (Overlay_state.flags & kOverlayMenu) {
        Common_DrawTextF(10, 10, 0xFFFFFFFFu,
                         (Overlay_state.flags & kOverlayTiming) ? "FPS : ON" : "FPS : OFF");
        Common_DrawTextF(10, 30, 0xFFFFFFFFu,
                         (Overlay_state.flags & kOverlayAudio) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}
}  // namespace

// Hands out the live word, so a caller's change takes effect the next time the overlay reads it.
uint32_t& Overlay_Flags()
{
    return Overlay_state.flags;
}

void Overlay_Setup()
{
    if (!Overlay_state.font && GR_D3D_Device()) {
        // The runner's own font image; the embedded table's entry 15 is this image.
        Overlay_state.font = EmbeddedImage_CreateTexture(15);
    }
    // Runs on every call, not just when the font is made. Bit value 2 replaces the whole word,
    // dropping an open panel, while 0x10 adds to what is set.
    const uint32_t output = g_runnerSettings.debugOutputFlags;
    if (output & 2) Overlay_state.flags = kOverlayTiming;
    if (output & 0x10) Overlay_state.flags |= kOverlayAudio;
}

void Overlay_Shutdown()
{
    if (Overlay_state.font) GR_D3D_FreeTexture(Overlay_state.font);
    // Cleared so that a later Overlay_Setup makes a new texture instead of keeping a freed one.
    Overlay_state.font = nullptr;
}

const char* Common_OverlayLine()
{
    // Points into the shared state, which Common_DrawOverlay empties and refills each frame; copy
    // the text to keep it.
    return Overlay_state.line;
}

namespace {
// One saved set is enough because nested pairs save and restore at the outermost level alone: of
// Begin, Begin, End, End, the first saves and the last restores.
OverlaySaved Overlay_pixelSaved;
int Overlay_pixelDepth = 0;
}  // namespace

void Overlay_BeginPixelMode()
{
    if (Overlay_pixelDepth++ == 0) Overlay_BeginDrawing(Overlay_pixelSaved);
}

void Overlay_EndPixelMode()
{
    // An End without a Begin is ignored, so the depth cannot go below 0.
    if (Overlay_pixelDepth > 0 && --Overlay_pixelDepth == 0) Overlay_EndDrawing(Overlay_pixelSaved);
}

void Common_DrawOverlay()
{
    OverlayState& s = Overlay_state;
    const float previousRate = Timing_CloseFrame();
    s.line[0] = 0;
    // Handled before drawing, so a switch clicked in this frame already shows. It also runs
    // without a device.
    Overlay_Input();
    // The menu switch is missing here because the menu is drawn as part of the panel.
    if (GR_D3D_Device() &&
        (s.flags & (kOverlayPanel | kOverlayTiming | kOverlayAudio | kOverlayAudioGroups))) {
        OverlaySaved saved;
        Overlay_BeginDrawing(saved);
        if (s.flags & kOverlayTiming) {
            Overlay_TimingBars();
            std::snprintf(s.line, sizeof s.line, "%dfps\t\t(%d)(%d)", int(previousRate),
                          GR_D3D_GetStageChangeCount(), GR_D3D_GetBatchCounters().draws);
            Common_DrawOutlinedText(0, 0, 0xFF000000u, 0xFFFFFFFFu, "%s", s.line);
        }
        if (s.flags & kOverlayPanel) Overlay_Panel();
        if (s.flags & kOverlayAudio) Audio_DrawDebug();
        if (s.flags & kOverlayAudioGroups) COggAudio::DrawDebug();
        Overlay_EndDrawing(saved);
    }
    Timing_EndFrame();
}

void Common_DrawRectangle(float x, float y, float width, float height, uint32_t colour)
{
    auto* v = static_cast<VertexPosColour*>(
        GR_D3D_AllocVerts(kPrimTriangleStrip, nullptr, kVertexFormatPosColour, 4));
    // Strip order: top left, top right, bottom left, bottom right.
    v[0] = {x, y, 0, colour};
    v[1] = {x + width, y, 0, colour};
    v[2] = {x, y + height, 0, colour};
    v[3] = {x + width, y + height, 0, colour};
}

// Returns how far x advanced, or 0 for null or empty text. Each character reserves six vertices up
// front, and those not used are handed back after each piece.
float Common_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                      int mostCharacters)
{
    if (!text || mostCharacters <= 0) return 0;
    const int length = int(std::min<size_t>(std::strlen(text), size_t(mostCharacters)));
    if (length == 0) return 0;
    if (!Overlay_state.font) Timing_Setup();
    const int chunk = std::min(length, GR_D3D_GetMaxBatchVerts() / 6);
    const float startX = x;
    for (int done = 0; done < length;) {
        const int piece = std::min(chunk, length - done);
        auto* v = static_cast<VertexPosColourTex*>(
            GR_D3D_AllocVerts(kPrimTriangleList, Overlay_state.font, kVertexFormatPosColourTex, piece * 6));
        int used = 0;
        for (int k = 0; k < piece; ++k, ++done) {
            const unsigned char c = static_cast<unsigned char>(text[done]);
            const TDebugGlyph& g = DebugFont_Glyph(c);
            if (c == '\t') {
                // Tab stops are multiples of 64 in x itself, not counted from the start of the
                // text: 65 goes to 128, and exactly 64 stays.
                x = std::floor((x + 63) / 64) * 64;
                continue;
            }
            // Spaces and codes above 136 advance by their glyph's width but draw nothing.
            if (c == ' ' || c > 136) {
                x += float(g.width) * xscale;
                continue;
            }
            const float x1 = x + float(g.width) * xscale, y1 = y + float(g.height) * yscale;
            const float u0 = float(g.u) / 256, v0 = float(g.v) / 128;
            const float u1 = float(g.u + g.width) / 256, v1 = float(g.v + g.height) / 128;
            const float q[6][4] = {{x, y, u0, v0},   {x1, y, u1, v0}, {x1, y1, u1, v1},
                                   {x1, y1, u1, v1}, {x, y1, u0, v1}, {x, y, u0, v0}};
            // The vertex takes its texture coordinates first, then the colour, then the position,
            // hence the swapped order of p.
            for (const auto& p : q) v[used++] = {p[2], p[3], colour, p[0], p[1], kOverlay_TextDepth};
            x = x1;
        }
        // Text "a b" reserves 18 vertices and fills 12; the remaining 6 go back, or unfilled
        // vertices would stay in the batch.
        GR_D3D_UnreserveVerts(piece * 6 - used);
    }
    return x - startX;
}

// Follows the advance rules of Common_DrawText at scale 1, with x starting at 0.
float Common_TextWidth(const char* text, int mostCharacters)
{
    if (!text) return 0;
    float x = 0;
    for (int i = 0; text[i] && i < mostCharacters; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t')
            x = std::floor((x + 63) / 64) * 64;
        else
            x += float(DebugFont_Glyph(c).width);
    }
    return x;
}

void Common_DrawTextCentred(float y, float width, uint32_t colour, const char* format, ...)
{
    if (!format) return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 2047 characters and stays terminated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A text 101 wide in a width of 640 starts at x 270.
    const float x = (width + 1 - Common_TextWidth(buffer, int(sizeof buffer))) * 0.5f;
    Common_DrawText(x, y, 1, 1, colour, buffer, int(sizeof buffer));
}

float Common_DrawTextF(float x, float y, uint32_t colour, const char* format, ...)
{
    if (!format) return 0;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return Common_DrawText(x, y, 1, 1, colour, buffer, int(sizeof buffer));
}

float Common_DrawOutlinedText(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    if (!format) return 0;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    const int most = int(sizeof buffer);
    // Four copies shifted diagonally by one pixel form the outline, and the text in its own colour
    // goes over them last. The 2 added to the result is the outline's pixel on either side, so
    // even an empty text returns 2.
    Common_DrawText(x - 1, y - 1, 1, 1, outline, buffer, most);
    Common_DrawText(x + 1, y - 1, 1, 1, outline, buffer, most);
    Common_DrawText(x - 1, y + 1, 1, 1, outline, buffer, most);
    Common_DrawText(x + 1, y + 1, 1, 1, outline, buffer, most);
    return Common_DrawText(x, y, 1, 1, colour, buffer, most) + 2;
}
