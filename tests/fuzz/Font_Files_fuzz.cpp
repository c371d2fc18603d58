// Arbitrary bytes (after the first, which picks the size and the range) as a font file in the
// save area, added with font_add, drawn and measured through its glyph cache on the null GPU,
// then deleted. Nothing may crash, write outside a cell or its texture, or read past the file.
#include "Fuzz_Console.h"
#include "Fuzz_Builtins.h"
#include "Fuzz_Graphics.h"
#include "Fuzz_SaveArea.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Fuzz_Quiet();
        Fuzz_NullGraphics();
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    Fuzz_PutSaveFile("font.ttf", data + 1, size - 1);
    const double pixels = 4 + (data[0] & 0x1F);
    const bool range = (data[0] & 0x80) != 0;
    const CValueHolder font =
        Fuzz_CallBuiltin("font_add", {"font.ttf", pixels, double((data[0] >> 5) & 1),
                                      double((data[0] >> 6) & 1), range ? 32.0 : 0.0, range ? 127.0 : 0.0});
    Fuzz_CallBuiltin("draw_set_font", {Fuzz_Real(font)});
    Fuzz_CallBuiltin("draw_text", {10.0, 10.0, "AB 012 \xe2\x98\xba#x\nAAB"});
    Fuzz_CallBuiltin("draw_text_ext", {0.0, 40.0, "BA BA BA 210 \xe2\x98\xba", 12.0, 30.0});
    Fuzz_CallBuiltin("string_width", {"AB\xe2\x98\xba"});
    Fuzz_CallBuiltin("string_height", {"A\nB"});
    Fuzz_FlushDraws();
    Fuzz_CallBuiltin("draw_set_font", {-1.0});
    Fuzz_CallBuiltin("font_delete", {Fuzz_Real(font)});
    return 0;
}
