#include "Files/Function/Function_Resource.h"

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

#include <vector>

namespace {
template <class Get>
void ResourceBackground_Get(RValue& r, const RValue* a, Get get)
{
    const CBackground* background = Background_Data(Arg_GetInt32(a, 0));
    RValue_SetReal(&r, background ? double(get(*background)) : -1.0);
}

void ResourceBackground_Missing(RValue& r, const RValue* a, const char* text, double result)
{
    if (!Background_Exists(Arg_GetInt32(a, 0))) Error_ReportFatal(text, false);
    RValue_SetReal(&r, result);
}
}  // namespace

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

// TODO(the room-layers issue): backgrounds with images of their own (loaded, made, grabbed,
// copied or deleted at run time) need the background registry's run-time operations; until
// then these give the failure result and report a missing background as they will.
void F_background_add(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, -1);
}
void F_background_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceBackground_Missing(r, a, "Trying to delete non-existing background.", 0);
}
void F_background_duplicate(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceBackground_Missing(r, a, "Trying to duplicate non-existing background.", -1);
}
void F_background_replace(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceBackground_Missing(r, a, "Trying to replace non-existing background.", 0);
}
void F_background_assign(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Error_ReportFatal("Error assigning a background.", false);
}
void F_background_save(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (!Background_Exists(Arg_GetInt32(a, 0))) {
        Error_ReportFatal("Trying to save non-existing background bitmap.", false);
        return;
    }
    g_debugConsole->Output("background_save() failed - no bitmap data available\n");
}
void F_background_set_alpha_from_background(RValue&, CInstance*, CInstance*, int, RValue*) {}
// Kept for old games only.
void F_background_unsupported(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    g_debugConsole->Output("unsupported function\n");
    RValue_SetReal(&r, -1);
}

namespace {
std::vector<TBuiltinReg> g_resourceBackgroundRows;
}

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
        {"background_create_color", F_background_add, f800 ? 3 : 4},
        {"background_create_colour", F_background_add, f800 ? 3 : 4},
        {"background_create_gradient", F_background_add, f800 ? 5 : 6},
        {"background_create_from_screen", F_background_add, f800 ? 6 : 7},
        {"background_create_from_surface", F_background_add, f800 ? 7 : 8},
        {"background_add", F_background_add, f800 ? 3 : 4},
        {"background_replace", F_background_replace, f800 ? 4 : 5},
        {"background_delete", F_background_delete, 1},
        {"background_duplicate", F_background_duplicate, 1},
        {"background_assign", F_background_assign, 2},
        {"background_save", F_background_save, 2},
    };
    if (f800) {
        g_resourceBackgroundRows.push_back({"background_add_background", F_background_unsupported, 1});
        g_resourceBackgroundRows.push_back({"background_replace_background", F_background_unsupported, 2});
    } else {
        g_resourceBackgroundRows.push_back({"background_add_alpha", F_background_add, 2});
        g_resourceBackgroundRows.push_back({"background_replace_alpha", F_background_replace, 3});
    }
    return {g_resourceBackgroundRows.data(), g_resourceBackgroundRows.size()};
}
