/*
 * Passes the GIF script functions on to the capture code, filling in optional arguments on the
 * way. A script opens a gif with its size, adds surfaces as frames under the gif's number, then
 * saves it to a file or a buffer.
 */
#include "Files/Function/Function_Gif.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Gif.h"

#include <iterator>

void F_gif_open(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    // Set first, so a call without both dimensions leaves -1 after the error.
    RValue_SetReal(&r, -1);
    if (argc < 2) {
        Error_ReportFatal("gif_open: must specify dimensions for gif", false);
        return;
    }
    const int width = Arg_GetInt32(a, 0), height = Arg_GetInt32(a, 1);
    const bool background = argc > 2;
    RValue_SetReal(&r, Gif_Open(width, height, background, background ? Arg_GetUInt32(a, 2) : 0));
}
void F_gif_add_surface(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    const int gif = Arg_GetInt32(a, 0), surface = Arg_GetInt32(a, 1), delay = Arg_GetInt32(a, 2);
    // The offset counts only as a pair: with four arguments x is ignored and both stay 0.
    const int x = argc > 4 ? Arg_GetInt32(a, 3) : 0, y = argc > 4 ? Arg_GetInt32(a, 4) : 0;
    const int quality = argc == 6 ? Arg_GetInt32(a, 5) : 2;
    RValue_SetReal(&r, Gif_AddSurface(gif, surface, delay, x, y, quality));
}
void F_gif_save(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int gif = Arg_GetInt32(a, 0);
    RValue_SetReal(&r, Gif_Save(gif, Arg_GetString(a, 1)));
}
void F_gif_save_buffer(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Gif_SaveBuffer(Arg_GetInt32(a, 0)));
}

namespace {
// These counts cover the required arguments only; gif_open and gif_add_surface look at argc for
// the optional ones.
const TBuiltinReg kGifBuiltins[] = {
    {"gif_open", F_gif_open, 2},
    {"gif_add_surface", F_gif_add_surface, 3},
    {"gif_save", F_gif_save, 2},
    {"gif_save_buffer", F_gif_save_buffer, 1},
};
}  // namespace

void Gif_RegisterFunctions()
{
    Code_Function_RegisterTable(kGifBuiltins, std::size(kGifBuiltins));
}
