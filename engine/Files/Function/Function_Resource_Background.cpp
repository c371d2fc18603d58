/*
 * Holds the background built-ins: queries, making a background from a colour, gradient, file,
 * screen or surface, replacing, copying, deleting and saving one, and the table that registers
 * them. Handlers read their arguments from a, reach the background by its index, and mostly answer
 * through r with an index, a flag or -1. Several serve two argument layouts and tell them apart by
 * argc, so the counts in ResourceBackground_Table and the positions read in the handlers have to
 * change together.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/TBitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Shared body of the numeric getters: finds the background named by argument 0 and applies get to
// it, or gives -1 for an unknown index. The yes/no getters thus have three results, 1, 0 and -1,
// and a script that treats the value as a plain flag has to allow for the last.
template <class Get>
void ResourceBackground_Get(RValue& r, const RValue* a, Get get)
{
    const CBackground* background = Background_Data(Arg_GetInt32(a, 0));
    RValue_SetReal(&r, background ? double(get(*background)) : -1.0);
}

}  // namespace

// Registered under two names, background_name and background_get_name. The index goes on
// unchecked, so the text for an unknown one is decided by Background_Name.
void F_background_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_CreateString(&r, Background_Name(Arg_GetInt32(a, 0)));
}
void F_background_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Background_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_background_get_width(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceBackground_Get(r, a, [](const CBackground& b) { return b.GetWidth(); });
}
void F_background_get_height(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceBackground_Get(r, a, [](const CBackground& b) { return b.GetHeight(); });
}
void F_background_get_transparent(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceBackground_Get(r, a, [](const CBackground& b) { return b.GetTransparent() ? 1 : 0; });
}
void F_background_get_smooth(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceBackground_Get(r, a, [](const CBackground& b) { return b.GetSmooth() ? 1 : 0; });
}
void F_background_get_preload(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceBackground_Get(r, a, [](const CBackground& b) { return b.GetPreload() ? 1 : 0; });
}

// ---- made, loaded, copied and deleted while the game runs ----
// The current forms take one argument fewer than the old ones, which end with the preload
// flag; the current forms preload.
namespace {
// oldCount is the argument count of the old form, whose flag is its last argument and so sits at
// oldCount - 1. background_add passes 4: a call with 4 arguments reads a[3], and a call with 3
// gives true without touching a[3].
bool ResourceBackground_Preload(const RValue* a, int argc, int oldCount)
{
    return argc >= oldCount ? Arg_GetBool(a, oldCount - 1) : true;
}

// A made image is at most the largest texture on a side (16384 before the device says), so a
// script asking for a huge one gets a large image rather than an allocation that cannot be met.
int32_t ResourceBackground_Side(const RValue* a, int i)
{
    const int limit = GR_D3D_GetMaxTextureSize() > 0 ? GR_D3D_GetMaxTextureSize() : 16384;
    // With a limit of 4096, 0 and -5 become 1 and 100000 becomes 4096. std::clamp requires the
    // upper bound not to be below the lower one, which holds because the line above yields a limit
    // of at least 1.
    return std::clamp(Arg_GetInt32(a, i), 1, limit);
}
}  // namespace

void F_background_add(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    RValue_SetReal(&r, Background_AddFromFile(Arg_GetString(a, 0), Arg_GetBool(a, 1), Arg_GetBool(a, 2),
                                              ResourceBackground_Preload(a, argc, 4)));
}
// Old games only: the image keeps the file's alpha.
void F_background_add_alpha(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Background_AddAlphaFromFile(Arg_GetString(a, 0), Arg_GetBool(a, 1)));
}
void F_background_create_colour(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    // The code relies on Background_Data finding the index that Background_AddNew has just handed
    // out; the result is used directly.
    const int index = Background_AddNew();
    Background_Data(index)->CreateFromColour(ResourceBackground_Side(a, 0), ResourceBackground_Side(a, 1),
                                             Arg_GetUInt32(a, 2), ResourceBackground_Preload(a, argc, 4));
    RValue_SetReal(&r, index);
}
void F_background_create_gradient(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    // Same order as for a colour: slot first, then image, then the index as the result. Only the
    // two sides are clamped; the colours and argument 4 are passed on as they come. The old form
    // has six arguments, hence the 6 given to ResourceBackground_Preload.
    const int index = Background_AddNew();
    Background_Data(index)->CreateGradient(ResourceBackground_Side(a, 0), ResourceBackground_Side(a, 1),
                                           Arg_GetUInt32(a, 2), Arg_GetUInt32(a, 3), Arg_GetInt32(a, 4),
                                           ResourceBackground_Preload(a, argc, 6));
    RValue_SetReal(&r, index);
}
// The grab makes the background first: its index is the result even when nothing is read.
void F_background_create_from_screen(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    const int index = Background_AddNew();
    RValue_SetReal(&r, index);
    const std::unique_ptr<TBitmap> image =
        Resource_GrabScreen(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3));
    if (!image) return;
    // Flags here are truncated and tested against 0.
    const bool flag = Arg_GetInt32(a, 4) != 0, smooth = Arg_GetInt32(a, 5) != 0;
    // The last argument depends on the form: false with seven arguments, the opposite of flag with
    // six. In the six-argument form a flag of 0 passes true there and a flag of 1 passes false.
    if (argc >= 7)
        Background_Data(index)->CreateFromBitmap(*image, flag, smooth, Arg_GetInt32(a, 6) != 0, false);
    else
        Background_Data(index)->CreateFromBitmap(*image, flag, smooth, false, !flag);
}
void F_background_create_from_surface(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    // The slot is made and its index stored in r before the grab, so a failed grab still leaves a
    // new background without an image, and the script receives its index.
    const int index = Background_AddNew();
    RValue_SetReal(&r, index);
    const std::unique_ptr<TBitmap> image = Resource_GrabSurface(
        Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3), Arg_GetInt32(a, 4));
    if (!image) return;
    // This flag goes in twice, as itself and negated as the last argument, so exactly one of the
    // two is true. The surface in argument 0 moves the other positions up by one compared with the
    // screen form, which makes the old form eight arguments long.
    const bool removeBack = Arg_GetBool(a, 5);
    Background_Data(index)->CreateFromBitmap(*image, removeBack, Arg_GetBool(a, 6),
                                             ResourceBackground_Preload(a, argc, 8), !removeBack);
}
// An unknown index is reported and gives 0 before the file name is read. A failed
// Background_Replace also gives 0, but without this message, so the result alone does not tell the
// two apart.
void F_background_replace(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    if (!Background_Exists(index)) {
        Error_ReportFatal("Trying to replace non-existing background.", false);
        RValue_SetReal(&r, 0);
        return;
    }
    RValue_SetReal(&r, Background_Replace(index, Arg_GetString(a, 1), Arg_GetBool(a, 2), Arg_GetBool(a, 3),
                                          ResourceBackground_Preload(a, argc, 5))
                           ? 1
                           : 0);
}
// Registered for the older format only. Its three arguments are the index, the file name and one
// flag; there is no preload argument, so argc is not consulted.
void F_background_replace_alpha(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    if (!Background_Exists(index)) {
        Error_ReportFatal("Trying to replace non-existing background.", false);
        RValue_SetReal(&r, 0);
        return;
    }
    RValue_SetReal(&r, Background_ReplaceAlpha(index, Arg_GetString(a, 1), Arg_GetBool(a, 2)) ? 1 : 0);
}
// No separate existence test is made: a false from Background_Delete is itself taken to mean that
// the index is unknown.
void F_background_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    if (!Background_Delete(Arg_GetInt32(a, 0))) {
        Error_ReportFatal("Trying to delete non-existing background.", false);
        RValue_SetReal(&r, 0);
        return;
    }
    RValue_SetReal(&r, 1);
}
// Failure is -1 here, not the 0 of replace and delete, because the normal result is an index and 0
// can be one.
void F_background_duplicate(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    if (!Background_Exists(index)) {
        Error_ReportFatal("Trying to duplicate non-existing background.", false);
        RValue_SetReal(&r, -1);
        return;
    }
    RValue_SetReal(&r, Background_Duplicate(index));
}
// Writes nothing to r, so the result stays what the caller put there. background_save and
// background_set_alpha_from_background do the same.
void F_background_assign(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (!Background_Assign(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1)))
        Error_ReportFatal("Error assigning a background.", false);
}
void F_background_save(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const CBackground* background = Background_Data(Arg_GetInt32(a, 0));
    if (!background) {
        Error_ReportFatal("Trying to save non-existing background bitmap.", false);
        return;
    }
    const CBitmap32* bitmap = background->GetBitmap();
    const int width = background->GetWidth(), height = background->GetHeight();
    // The size test also protects the allocation below: a negative side cast to size_t would turn
    // into an enormous count.
    if (!bitmap || !bitmap->IsValid() || width <= 0 || height <= 0) {
        g_debugConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // The file is the background's size; an image of another size is copied where it overlaps.
    TPixelBlock block;
    // The block starts as all zeros at the background's size, so pixels the image does not cover
    // stay 0. With a 64x64 background and a 32x64 image, the 32 columns on the right remain 0.
    block.width = width;
    block.height = height;
    // Each side is widened before the multiplication, so a product such as 65536 x 65536 is not
    // worked out in int, where it would overflow.
    block.pixels.assign(size_t(width) * size_t(height), 0u);
    PixelBlock_Paste(block, 0, 0, width, height, bitmap->Pixels(), bitmap->GetWidth(), bitmap->GetHeight());
    FunctionGraphics_WritePng(Arg_GetString(a, 1), block);
}
// Changes the first background and only reads the second. If either index is unknown, nothing
// happens and no message is printed.
void F_background_set_alpha_from_background(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CBackground* background = Background_Data(Arg_GetInt32(a, 0));
    const CBackground* source = Background_Data(Arg_GetInt32(a, 1));
    if (background && source) background->SetAlphaFromBackground(*source);
}
// Kept for old games only.
void F_background_unsupported(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    g_debugConsole->Output("unsupported function\n");
    RValue_SetReal(&r, -1);
}

namespace {
// Backing store for the rows that ResourceBackground_Table returns. It has to outlive the call,
// since the returned table is just a pointer and a count; refilling it ends the use of an earlier
// result.
std::vector<TBuiltinReg> g_resourceBackgroundRows;
}

// Rebuilds the rows for the given format; version2 plays no part here. The counts steer the
// handlers: background_create_from_surface is registered with 7 arguments for format800, so the
// argc >= 8 test in ResourceBackground_Preload fails and the flag is true.
TResourceTable ResourceBackground_Table(const TResourceFormat& format)
{
    const bool f800 = format.format800;
    g_resourceBackgroundRows = {
        {"background_name", F_background_name, 1},
        {"background_exists", F_background_exists, 1},
        {"background_get_name", F_background_name, 1},
        {"background_get_width", F_background_get_width, 1},
        {"background_get_height", F_background_get_height, 1},
        {"background_get_transparent", F_background_get_transparent, 1},
        {"background_get_smooth", F_background_get_smooth, 1},
        {"background_get_preload", F_background_get_preload, 1},
        {"background_set_alpha_from_background", F_background_set_alpha_from_background, 2},
        {"background_create_color", F_background_create_colour, f800 ? 3 : 4},
        {"background_create_colour", F_background_create_colour, f800 ? 3 : 4},
        {"background_create_gradient", F_background_create_gradient, f800 ? 5 : 6},
        {"background_create_from_screen", F_background_create_from_screen, f800 ? 6 : 7},
        {"background_create_from_surface", F_background_create_from_surface, f800 ? 7 : 8},
        {"background_add", F_background_add, f800 ? 3 : 4},
        {"background_replace", F_background_replace, f800 ? 4 : 5},
        {"background_delete", F_background_delete, 1},
        {"background_duplicate", F_background_duplicate, 1},
        {"background_assign", F_background_assign, 2},
        {"background_save", F_background_save, 2},
    };
    // Both branches add two rows, so the table has 22 rows in either format and the choice does
    // not shift the ids of built-ins registered later.
    if (f800) {
        g_resourceBackgroundRows.push_back({"background_add_background", F_background_unsupported, 1});
        g_resourceBackgroundRows.push_back({"background_replace_background", F_background_unsupported, 2});
    } else {
        g_resourceBackgroundRows.push_back({"background_add_alpha", F_background_add_alpha, 2});
        g_resourceBackgroundRows.push_back({"background_replace_alpha", F_background_replace_alpha, 3});
    }
    // The pointer is taken after the last push_back, because a growing vector may move its rows
    // and leave an earlier pointer dangling.
    return {g_resourceBackgroundRows.data(), g_resourceBackgroundRows.size()};
}
