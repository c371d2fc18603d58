// TODO(the fonts issue): the text state, layout and drawing.
#include "Stubs/Text_Stubs.h"

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Draw.h"

namespace {
// The defaults here are also what GR_Text_Reset goes back to.
struct TTextStubsState
{
    int32_t font = -1, halign = 0, valign = 0;
} TextStubs_state;

int32_t TextStubs_Align(int32_t n)
{
    // Values other than 0, 1 and 2 become 0, so 3 and -1 both give 0 and the getters never answer
    // anything else.
    return n >= 0 && n <= 2 ? n : 0;
}
}  // namespace

void GR_Text_SetFont(int32_t index)
{
    // An index without a font is stored as -1, not kept, so adding that font later does not select
    // it.
    TextStubs_state.font = Font_Exists(index) ? index : -1;
}
int32_t GR_Text_GetFont()
{
    return TextStubs_state.font;
}
void GR_Text_SetHAlign(int32_t n)
{
    TextStubs_state.halign = TextStubs_Align(n);
}
int32_t GR_Text_GetHAlign()
{
    return TextStubs_state.halign;
}
void GR_Text_SetVAlign(int32_t n)
{
    TextStubs_state.valign = TextStubs_Align(n);
}
int32_t GR_Text_GetVAlign()
{
    return TextStubs_state.valign;
}
void GR_Text_Reset()
{
    // Resets font and alignment together; the colour and alpha below belong to the general drawing
    // state, so later shapes are affected too.
    TextStubs_state = TTextStubsState();
    GR_Draw_SetColourWord(0xFF000000u);
    GR_Draw_SetAlpha(1.0f);
}
void GR_Text_Draw(float, float, const char*, float, float) {}
void GR_Text_DrawColour(float, float, const char*, float, float, uint32_t, uint32_t, uint32_t, uint32_t,
                        float)
{
}
void GR_Text_DrawTransformed(float, float, const char*, float, float, float, float, float) {}
void GR_Text_DrawTransformedColour(float, float, const char*, float, float, float, float, float, uint32_t,
                                   uint32_t, uint32_t, uint32_t, float)
{
}
int32_t GR_Text_Width(const char*, float)
{
    // Any text measures 0, so layouts built on width or height collapse to a point.
    return 0;
}
int32_t GR_Text_Height(const char*, float, float)
{
    return 0;
}
