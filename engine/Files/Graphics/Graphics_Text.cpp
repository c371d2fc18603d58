/*
 * Splits strings into lines, places them by the current alignments and hands them to a font for
 * drawing, or measures them. A draw or measure call first picks a font, then has the text split
 * into zero-terminated lines of code points, then positions the lines one by one, either upright
 * or turned by an angle. The current font and the alignments live in one shared state, so a setter
 * affects later calls until GR_Text_Reset. The default font sits in that state as well and holds a
 * slot of the texture table, so it is made again once the table has been cleared or the project
 * kind has changed.
 */
#include "Files/Graphics/Graphics_Text.h"

#include "Files/Font/Font_Builtin.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Main.h"
#include "Files/Support/Support_UTF8.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
struct TTextState
{
    // Font -1 stands for the default font. The index is looked up again at draw time, so it may
    // outlive the font it names.
    int32_t font = -1, halign = 0, valign = 0;
    std::unique_ptr<CFontQB> defaultFont;
    uint32_t defaultGeneration = 0;  // the texture table's when the default font was made
    bool defaultVersion2 = false;    // the project kind the default font was made for
};
// The state is built on the first call, so it does not depend on the order in which static objects
// of different source files are constructed.
TTextState& GraphicsText_State()
{
    static TTextState state;
    return state;
}

int32_t GraphicsText_Align(int32_t n)
{
    return n >= 0 && n <= 2 ? n : 0;
}

// The legacy font: characters 32 to 136 in the debug image's 8 x 12 cells, 6 pixels apart.
constexpr int kGraphicsText_DebugFirst = 32, kGraphicsText_DebugLast = 136;
// Paints the whole debug image into one 256 x 128 texture and describes its characters by
// rectangles. The image is needed just until the texture has been created from it.
std::unique_ptr<CFontQB> GraphicsText_MakeDebugFont()
{
    std::vector<uint32_t> pixels(256 * 128);
    DebugFont_Pixels(pixels.data());
    const int slot = GR_Texture_CreateFromPixels(256, 128, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                 pixels.size() * 4);
    TFontRect rects[kGraphicsText_DebugLast - kGraphicsText_DebugFirst + 1];
    for (int c = kGraphicsText_DebugFirst; c <= kGraphicsText_DebugLast; ++c) {
        const int cell = c - kGraphicsText_DebugFirst;
        // Cells run 32 to a row. Character 65 is cell 33, which gives column 1 and row 1, so x 8
        // and y 12. The last cell, 104, lies in row 3 at y 36, and the largest x is 248, so the
        // byte-sized coordinates hold them all.
        rects[cell] = {uint8_t((cell % 32) * 8), uint8_t((cell / 32) * 12), 6, 12};
    }
    auto font = std::make_unique<CFontQB>("debug", 10.0f, rects, kGraphicsText_DebugFirst,
                                          kGraphicsText_DebugLast, slot, 256, 128, 0.5f);
    font->m_antialias = 3;
    return font;
}

// The default font of version-2 projects: the glyph table and coverage image built into the
// program, the image white with the coverage as alpha.
std::unique_ptr<CFontQB> GraphicsText_MakeBuiltinFont()
{
    const int w = g_BuiltinFont_Width, h = g_BuiltinFont_Height;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    // The shift binds tighter than the or: the coverage goes to the top byte and the three colour
    // bytes stay at 255, so the draw colour alone tints the glyphs.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(g_BuiltinFont_Alpha[i]) << 24 | 0xFFFFFFu;
    const int slot =
        GR_Texture_CreateFromPixels(w, h, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4);
    auto font = std::make_unique<CFontQB>("builtin", 11.0f, g_BuiltinFont_Glyphs, g_BuiltinFont_GlyphCount,
                                          slot, w, h);
    font->m_bold = true;
    font->m_charset = 1;
    font->m_antialias = 2;
    return font;
}

// The font a text call uses: the current one while it exists, else the default font.
CFontQB* GraphicsText_Font()
{
    if (CFontQB* f = Font_Data(GraphicsText_State().font)) return f;
    return GR_Text_MakeDefaultFont();
}

// Zero is a valid separation and is kept: all lines then land on the same y.
float GraphicsText_Separation(const CFontQB& font, float separation)
{
    return separation < 0 ? float(font.TextHeight()) : separation;
}

bool GraphicsText_IsBreak(uint32_t c)
{
    return c == 10 || c == 13;
}

// Explicit line ends only: CR, LF, CR LF and LF CR each end one line.
void GraphicsText_SplitPlain(TTextLineList& list)
{
    std::vector<uint32_t>& b = list.buffer;
    // Leaves out the closing zero. The buffer must hold at least that zero, or the subtraction
    // would wrap; GR_Text_SplitLines appends it before it calls either splitter.
    const size_t n = b.size() - 1;
    size_t start = 0, i = 0;
    while (i < n) {
        if (!GraphicsText_IsBreak(b[i])) {
            ++i;
            continue;
        }
        // The first break is remembered so that a differing one right after it counts as the same
        // line end, while two equal ones make an empty line. "a", CR, LF, LF, "b" gives the lines
        // "a", "" and "b".
        const uint32_t first = b[i];
        b[i] = 0;
        list.starts.push_back(uint32_t(start));
        ++i;
        if (i < n && GraphicsText_IsBreak(b[i]) && b[i] != first) b[i++] = 0;
        start = i;
    }
    // A break at the very end adds no empty line after it: "a" followed by LF is one line, and an
    // empty text has none.
    if (start < n) list.starts.push_back(uint32_t(start));
}

// Word wrapping at width w; only LF ends lines.
void GraphicsText_SplitWrapped(TTextLineList& list, float w, const CFontQB* font)
{
    std::vector<uint32_t>& b = list.buffer;
    const size_t n = b.size() - 1;
    // Without a font every character measures 0, so lines end at LF or at the end of the text for
    // a positive width.
    auto shift = [&](size_t k) { return font ? float(font->GetShift(b[k])) : 0.0f; };
    size_t start = 0;
    while (start < n) {
        while (start < n && b[start] == ' ') ++start;
        if (start >= n) return;
        size_t pos = start;
        float sum = 0;
        while (pos < n && b[pos] != 10 && sum < w) sum += shift(pos++);
        // The loop stops once the sum reaches the width, so the last character may stick out and
        // is given back. With characters 8 wide and w 20, three add up to 24 and two remain. A sum
        // equal to the width still fits.
        if (sum > w && pos > start && b[pos - 1] != 10) --pos;
        // An LF within the width ends the line there. Spaces in front of it are kept, and an LF at
        // the start of a line gives an empty one.
        if (pos < n && b[pos] == 10) {
            b[pos] = 0;
            list.starts.push_back(uint32_t(start));
            start = pos + 1;
            continue;
        }
        if (pos == start) return;  // not even one character fits
        size_t end = pos;
        if (pos >= n || b[pos] == ' ') {
            while (end > start && b[end - 1] == ' ') --end;
            if (end == start) return;
        } else {
            // The width ends inside a word, so step back to that word's first character. For
            // "hello big world" with characters 8 wide and w 90, pos is 11, back becomes 10, and
            // trimming the space leaves end at 9: the line is "hello big" and the next one starts
            // at "world".
            size_t back = pos;
            while (back > start && b[back - 1] != ' ') --back;
            if (back > start) {
                end = back;
                while (end > start && b[end - 1] == ' ') --end;
            } else {
                // A word wider than the line stays whole.
                end = pos;
                while (end < n && b[end] != ' ') ++end;
            }
        }
        list.starts.push_back(uint32_t(start));
        if (end >= n) return;
        // The terminator overwrites the space at the break, so that space belongs to neither line.
        // Further spaces are skipped when the next line begins.
        b[end] = 0;
        start = end + 1;
    }
}

// Finds the top left corner of line i for upright text. Middle and centre offsets are halved as
// integers so that they stay whole pixels: three lines with sep 15 make 45, so the block starts 22
// above y and its lines sit at y-22, y-7 and y+8. The width is taken per line, so each line is
// aligned on its own.
void GraphicsText_Place(const CFontQB& font, const TTextLineList& lines, float sep, float& x0, float y, int i,
                        float& yi, float x)
{
    const int count = lines.Count();
    const int32_t valign = GraphicsText_State().valign, halign = GraphicsText_State().halign;
    float top = y;
    if (valign == 1)
        top = y - float(int32_t(float(count) * sep) / 2);
    else if (valign == 2)
        top = y - float(count) * sep;
    yi = top + float(i) * sep;
    const int32_t w = font.TextWidth(lines.Line(i));
    x0 = halign == 1 ? x - float(w / 2) : halign == 2 ? x - float(w) : x;
}

// Carries the layout of turned text through the drawing loop: sine and cosine of the angle, the
// step from one line to the next, and the start of the current line, which the loop advances.
struct TGraphicsTextTurn
{
    float s, c, dx, dy, startX, startY;
};
// Steps at right angles to the text direction. At angle 0 the step is (0, yscale * sep); at 90
// degrees it is (yscale * sep, 0), so later lines lie to the right. Vertical alignment moves the
// start back by half or all of the steps: three lines of 10 at angle 0, middle aligned, start 15
// above y.
TGraphicsTextTurn GraphicsText_Turn(int count, float x, float y, float sep, float yscale, float angle)
{
    const float a = angle * 3.14159265f / 180.0f;
    TGraphicsTextTurn t{std::sin(a), std::cos(a), 0, 0, x, y};
    t.dx = yscale * t.s * sep, t.dy = yscale * t.c * sep;
    const int32_t valign = GraphicsText_State().valign;
    if (valign == 1)
        t.startX = x - float(count) * t.dx * 0.5f, t.startY = y - float(count) * t.dy * 0.5f;
    else if (valign == 2)
        t.startX = x - float(count) * t.dx, t.startY = y - float(count) * t.dy;
    return t;
}

// The shift along the text direction that aligns a line, zero or negative for positive scales. The
// caller turns it by the angle before adding it.
float GraphicsText_Lead(const CFontQB& font, const uint32_t* line, float xscale)
{
    const float w = float(font.TextWidth(line));
    const int32_t halign = GraphicsText_State().halign;
    return halign == 1 ? -(xscale * w * 0.5f) : halign == 2 ? -(xscale * w) : 0.0f;
}
}  // namespace

void GR_Text_SetFont(int32_t index)
{
    if (Font_Exists(index)) {
        GraphicsText_State().font = index;
        return;
    }
    // The default font is made here already, so the next text call finds it ready.
    GR_Text_MakeDefaultFont();
    GraphicsText_State().font = -1;
}
int32_t GR_Text_GetFont()
{
    return GraphicsText_State().font;
}
void GR_Text_SetHAlign(int32_t n)
{
    GraphicsText_State().halign = GraphicsText_Align(n);
}
int32_t GR_Text_GetHAlign()
{
    return GraphicsText_State().halign;
}
void GR_Text_SetVAlign(int32_t n)
{
    GraphicsText_State().valign = GraphicsText_Align(n);
}
int32_t GR_Text_GetVAlign()
{
    return GraphicsText_State().valign;
}

// Leaves the default font in place, so a following game of the same project kind can go on using
// it.
void GR_Text_Reset()
{
    TTextState& s = GraphicsText_State();
    s.font = -1, s.halign = 0, s.valign = 0;
    GR_Draw_SetColourWord(0xFF000000u);
    GR_Draw_SetAlpha(1.0f);
}

void GR_Text_Shutdown()
{
    TTextState& s = GraphicsText_State();
    // If the table was cleared since the font was made, its slot number may now belong to another
    // texture. It is dropped before the font is destroyed so that the font cannot free that one.
    if (s.defaultFont && s.defaultGeneration != GR_Texture_TableGeneration()) s.defaultFont->m_textureId = -1;
    s.defaultFont.reset();
    GR_Text_Reset();
}

// The state owns the returned font. A later call may destroy and replace it, so callers should
// fetch the pointer anew instead of keeping it.
CFontQB* GR_Text_MakeDefaultFont()
{
    TTextState& s = GraphicsText_State();
    // A new device empties the texture table: the slot is no longer the font's to draw or free.
    if (s.defaultFont && s.defaultGeneration != GR_Texture_TableGeneration()) {
        s.defaultFont->m_textureId = -1;
        s.defaultFont.reset();
    }
    // The project kind decides which of the two fonts is right. The table is unchanged at this
    // point, so the old font still holds its slot when it goes.
    if (s.defaultFont && s.defaultVersion2 != g_GR_Version2Project) s.defaultFont.reset();
    if (!s.defaultFont) {
        s.defaultVersion2 = g_GR_Version2Project;
        s.defaultFont = s.defaultVersion2 ? GraphicsText_MakeBuiltinFont() : GraphicsText_MakeDebugFont();
        // Noted after the texture was created, so that it describes the table the slot lives in.
        s.defaultGeneration = GR_Texture_TableGeneration();
    }
    return s.defaultFont.get();
}

void GR_Text_SplitLines(const char* text, float wrap, TTextLineList& list, const CFontQB* font)
{
    list.buffer.clear();
    list.starts.clear();
    // A null text leaves both vectors empty, so Count() is 0 and the loops of the callers do
    // nothing.
    if (!text) return;
    // The hash conversion changes the characters in place, so it works on a copy and the caller's
    // text stays as it was.
    std::string converted(text);
    Support_HashToNewline(converted.data());
    const char* p = converted.c_str();
    while (*p) list.buffer.push_back(UTF8_DecodeChar(&p));
    // Ends the last line, which has no break behind it to be overwritten with a zero.
    list.buffer.push_back(0);
    if (!font) font = GraphicsText_Font();
    if (wrap < 0)
        GraphicsText_SplitPlain(list);
    else
        GraphicsText_SplitWrapped(list, wrap, font);
}

// Colours and alpha come from the caller; the current draw colour and alpha are not consulted,
// unlike in GR_Text_Draw.
void GR_Text_DrawColour(float x, float y, const char* text, float separation, float wrap, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const CFontQB* font = GraphicsText_Font();
    if (!font || !text) return;
    TTextLineList lines;
    GR_Text_SplitLines(text, wrap, lines, font);
    const float sep = GraphicsText_Separation(*font, separation);
    for (int i = 0; i < lines.Count(); ++i) {
        float lx = x, ly = y;
        GraphicsText_Place(*font, lines, sep, lx, y, i, ly, x);
        font->DrawLineColour(lx, ly, lines.Line(i), c1, c2, c3, c4, alpha);
    }
}

void GR_Text_Draw(float x, float y, const char* text, float separation, float wrap)
{
    const CFontQB* font = GraphicsText_Font();
    if (!font || !text) return;
    // Pushed after the early return, so that each push meets its pop.
    Timing_PushMarker("Text", 0xFFFF00u);
    TTextLineList lines;
    GR_Text_SplitLines(text, wrap, lines, font);
    const float sep = GraphicsText_Separation(*font, separation);
    // The top byte is masked off because alpha travels separately, as a fraction: a byte of 51
    // becomes 0.2.
    const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFFu;
    const float alpha = float(GR_Draw_GetAlphaByte()) / 255.0f;
    for (int i = 0; i < lines.Count(); ++i) {
        float lx = x, ly = y;
        GraphicsText_Place(*font, lines, sep, lx, y, i, ly, x);
        font->DrawLine(lx, ly, lines.Line(i), colour, alpha);
    }
    Timing_PopMarker();
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, float separation, float wrap,
                                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                   uint32_t c3, uint32_t c4, float alpha)
{
    const CFontQB* font = GraphicsText_Font();
    if (!font || !text) return;
    TTextLineList lines;
    GR_Text_SplitLines(text, wrap, lines, font);
    const float sep = GraphicsText_Separation(*font, separation);
    TGraphicsTextTurn t = GraphicsText_Turn(lines.Count(), x, y, sep, yscale, angle);
    for (int i = 0; i < lines.Count(); ++i) {
        const float h = GraphicsText_Lead(*font, lines.Line(i), xscale);
        font->DrawLineTransformedColour(t.startX + h * t.c, t.startY - h * t.s, lines.Line(i),
                                        font->m_xscale * xscale, font->m_yscale * yscale, angle, c1, c2, c3,
                                        c4, alpha);
        t.startX += t.dx, t.startY += t.dy;
    }
}

void GR_Text_DrawTransformed(float x, float y, const char* text, float separation, float wrap, float xscale,
                             float yscale, float angle)
{
    const CFontQB* font = GraphicsText_Font();
    if (!font || !text) return;
    Timing_PushMarker("Text", 0xFFFF00u);
    TTextLineList lines;
    GR_Text_SplitLines(text, wrap, lines, font);
    const float sep = GraphicsText_Separation(*font, separation);
    const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFFu;
    const float alpha = float(GR_Draw_GetAlphaByte()) / 255.0f;
    TGraphicsTextTurn t = GraphicsText_Turn(lines.Count(), x, y, sep, yscale, angle);
    for (int i = 0; i < lines.Count(); ++i) {
        const float h = GraphicsText_Lead(*font, lines.Line(i), xscale);
        // The font's own scale is multiplied into the caller's for the glyphs.
        font->DrawLineTransformed(t.startX + h * t.c, t.startY - h * t.s, lines.Line(i),
                                  font->m_xscale * xscale, font->m_yscale * yscale, angle, colour, alpha);
        t.startX += t.dx, t.startY += t.dy;
    }
    Timing_PopMarker();
}

// Measures the widest line after splitting, so the result depends on the wrap width. A text
// without lines is 0 wide.
int32_t GR_Text_Width(const char* text, float wrap)
{
    const CFontQB* font = GraphicsText_Font();
    if (!font || !text) return 0;
    TTextLineList lines;
    GR_Text_SplitLines(text, wrap, lines, font);
    int32_t widest = 0;
    for (int i = 0; i < lines.Count(); ++i) widest = std::max(widest, font->TextWidth(lines.Line(i)));
    return widest;
}

int32_t GR_Text_Height(const char* text, float separation, float wrap)
{
    const CFontQB* font = GraphicsText_Font();
    if (!font || !text) return 0;
    TTextLineList lines;
    GR_Text_SplitLines(text, wrap, lines, font);
    // Without this, no lines at all would count as a text height less one separation.
    if (lines.Count() == 0) return 0;
    const float sep = GraphicsText_Separation(*font, separation);
    // The last line counts with its full height, those before it with the separation: three lines
    // of height 16 and separation 20 make 16 + 40 = 56.
    return int32_t(float(font->TextHeight()) + sep * float(lines.Count() - 1));
}
