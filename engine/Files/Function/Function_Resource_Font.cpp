/*
 * Script builtins that read, create, change and delete fonts, handed over as one fixed table. A
 * builtin takes its arguments by position from the array a through the Arg_ readers and puts any
 * result in r. Getters look the font up by index and fall back to a set value when there is none,
 * while calls given a missing sprite, or a missing font to replace or delete, report an error. The
 * antialias flag and the dynamic texture size are not tied to one font: scripts set them here, and
 * two plain functions let C++ code read the same values.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Variable/Variable_Global.h"

#include <iterator>

namespace {

// Null when no font is found for the index in argument 0, so a caller must test the result before
// reading a field.
const CFontQB* ResourceFont_Arg(const RValue* a)
{
    return Font_Data(Arg_GetInt32(a, 0));
}

// Runs get only on a font that was found, so the lambdas below need no null test of their own. The
// value is widened to double because scripts receive a real. For a missing font, font_get_size
// gives 0 and font_get_first gives -1.
template <class Get>
void ResourceFont_Get(RValue& r, const RValue* a, double missing, Get get)
{
    const CFontQB* font = ResourceFont_Arg(a);
    RValue_SetReal(&r, font ? double(get(*font)) : missing);
}

// The replace forms: a missing font is reported and the slot still filled; a missing sprite
// ends the call with 0.
template <class Replace>
void ResourceFont_Replace(RValue& r, const RValue* a, Replace replace)
{
    const int index = Arg_GetInt32(a, 0), sprite = Arg_GetInt32(a, 1);
    if (!Font_Exists(index)) Error_ReportFatal("Trying to replace non-existing font.", false);
    if (!Sprite_Exists(sprite)) {
        Error_ReportFatal("Trying to replace font from non-existing sprite.", false);
        RValue_SetReal(&r, 0);
        return;
    }
    // The bool from replace turns into 1 or 0, so a refused replacement gives the same 0 as a
    // missing sprite but without a report from here.
    RValue_SetReal(&r, replace(index, sprite) ? 1 : 0);
}
}  // namespace

// Reads the flag that font_add_enable_aa sets, so a script's change is seen by the next C++
// caller.
bool Resource_FontAddAntialias()
{
    return Font_GetFileAntialias();
}
// Shares its global with the font_set_dynamic_texture_size builtin; no copy is kept.
int32_t Resource_FontDynamicTextureSize()
{
    return g_variableGlobals.fontTexturePageSize;
}

// Registered under two names, font_name and font_get_name, so a change here alters both.
void F_font_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_CreateString(&r, Font_Name(Arg_GetInt32(a, 0)));
}
void F_font_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Font_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_font_get_fontname(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const CFontQB* font = ResourceFont_Arg(a);
    // The result is a string in both cases: a missing font gives an empty one rather than a
    // number.
    RValue_CreateString(&r, font ? font->m_faceName.c_str() : "");
}
void F_font_get_size(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceFont_Get(r, a, 0, [](const CFontQB& f) { return f.m_size; });
}
void F_font_get_bold(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceFont_Get(r, a, 0, [](const CFontQB& f) { return f.m_bold ? 1 : 0; });
}
void F_font_get_italic(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceFont_Get(r, a, 0, [](const CFontQB& f) { return f.m_italic ? 1 : 0; });
}
void F_font_get_first(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Missing is -1 here, not the 0 of the size and style getters, which keeps it apart from a
    // range that starts at 0.
    ResourceFont_Get(r, a, -1, [](const CFontQB& f) { return f.m_first; });
}
void F_font_get_last(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceFont_Get(r, a, -1, [](const CFontQB& f) { return f.m_last; });
}
void F_font_add(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* file = Arg_GetString(a, 0);
    const float size = Arg_GetFloat(a, 1);
    const bool bold = Arg_GetBool(a, 2), italic = Arg_GetBool(a, 3);
    const int first = Arg_GetInt32(a, 4), last = Arg_GetInt32(a, 5);
    // The number from Font_Add goes back to the script unchanged, and no error is reported at this
    // level.
    RValue_SetReal(&r, Font_Add(file, size, bold, italic, first, last));
}
void F_font_add_enable_aa(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Font_SetFileAntialias(Arg_GetBool(a, 0));
}
void F_font_add_get_enable_aa(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, Font_GetFileAntialias() ? 1 : 0);
}
void F_font_add_sprite(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int sprite = Arg_GetInt32(a, 0), first = Arg_GetInt32(a, 1);
    const bool proportional = Arg_GetBool(a, 2);
    const int separation = Arg_GetInt32(a, 3);
    // The sprite is tested before any font is made. Failure gives -1, where the replace and delete
    // calls give 0, because success here returns a number from Font_AddSprite and not a plain 1.
    if (!Sprite_Exists(sprite)) {
        Error_ReportFatal("Trying to create font from non-existing sprite.", false);
        RValue_SetReal(&r, -1);
        return;
    }
    RValue_SetReal(&r, Font_AddSprite(sprite, first, proportional, separation));
}
void F_font_add_sprite_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int sprite = Arg_GetInt32(a, 0);
    const char* map = Arg_GetString(a, 1);
    const bool proportional = Arg_GetBool(a, 2);
    const int separation = Arg_GetInt32(a, 3);
    if (!Sprite_Exists(sprite)) {
        Error_ReportFatal("Trying to create font from non-existing sprite.", false);
        RValue_SetReal(&r, -1);
        return;
    }
    // A null map is passed on as an empty string, so Font_AddSpriteExt gets a valid pointer.
    RValue_SetReal(&r, Font_AddSpriteExt(sprite, map ? map : "", proportional, separation));
}
void F_font_replace_sprite(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Reading starts at argument 2 because ResourceFont_Replace takes the font and sprite from 0
    // and 1. The lambda may capture by reference, as it is called before this function returns.
    const int first = Arg_GetInt32(a, 2);
    const bool proportional = Arg_GetBool(a, 3);
    const int separation = Arg_GetInt32(a, 4);
    ResourceFont_Replace(r, a, [&](int font, int sprite) {
        return Font_ReplaceSprite(font, sprite, first, proportional, separation);
    });
}
void F_font_replace_sprite_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* map = Arg_GetString(a, 2);
    const bool proportional = Arg_GetBool(a, 3);
    const int separation = Arg_GetInt32(a, 4);
    ResourceFont_Replace(r, a, [&](int font, int sprite) {
        return Font_ReplaceSpriteExt(font, sprite, map ? map : "", proportional, separation);
    });
}
void F_font_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The failure result is set first, so the early return leaves 0 in r, and 1 replaces it only
    // after the deletion worked.
    RValue_SetReal(&r, 0);
    if (!Font_Delete(Arg_GetInt32(a, 0))) {
        Error_ReportFatal("Trying to delete non-existing font.", false);
        return;
    }
    RValue_SetReal(&r, 1);
}
// Accepts its two arguments without reading them and answers 0; no cache setting changes.
void F_font_set_cache_size(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, 0);
}
void F_font_set_dynamic_texture_size(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    g_variableGlobals.fontTexturePageSize = Arg_GetInt32(a, 0);
}
void F_font_get_dynamic_texture_size(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, g_variableGlobals.fontTexturePageSize);
}

namespace {
// Each row holds the script name, the function and its argument count. The count has to cover the
// highest position read: font_add reads 0 to 5, hence 6.
const TBuiltinReg kResourceFontBuiltins[] = {
    {"font_name", F_font_name, 1},
    {"font_exists", F_font_exists, 1},
    {"font_get_name", F_font_name, 1},
    {"font_get_fontname", F_font_get_fontname, 1},
    {"font_get_size", F_font_get_size, 1},
    {"font_get_bold", F_font_get_bold, 1},
    {"font_get_italic", F_font_get_italic, 1},
    {"font_get_first", F_font_get_first, 1},
    {"font_get_last", F_font_get_last, 1},
    {"font_add", F_font_add, 6},
    {"font_add_enable_aa", F_font_add_enable_aa, 1},
    {"font_add_get_enable_aa", F_font_add_get_enable_aa, 0},
    {"font_add_sprite", F_font_add_sprite, 4},
    {"font_add_sprite_ext", F_font_add_sprite_ext, 4},
    {"font_replace_sprite", F_font_replace_sprite, 5},
    {"font_replace_sprite_ext", F_font_replace_sprite_ext, 5},
    {"font_delete", F_font_delete, 1},
    {"font_set_cache_size", F_font_set_cache_size, 2},
    {"font_set_dynamic_texture_size", F_font_set_dynamic_texture_size, 1},
    {"font_get_dynamic_texture_size", F_font_get_dynamic_texture_size, 0},
};
}  // namespace

// The format plays no part, as the rows are the same for every project. The array has static
// lifetime, so the returned pointer stays valid, and std::size picks up added rows.
TResourceTable ResourceFont_Table(const TResourceFormat&)
{
    return {kResourceFontBuiltins, std::size(kResourceFontBuiltins)};
}
