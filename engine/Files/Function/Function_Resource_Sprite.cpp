/*
 * Implements the sprite functions of game code: reading fields, building sprites from files, the
 * screen or surfaces, changing them and writing frames to PNG. A handler resolves an index to a
 * CSprite, rejects kinds it cannot work on, then calls the sprite or the sprite manager. Grabbed
 * pixels travel as a TPixelBlock, become a TBitmap and are then given to the sprite. Several
 * functions exist in two argument layouts; ResourceSprite_Table registers the count that fits the
 * game format, and the handlers choose the layout from argc. Changes to origin or box must be
 * followed by Resource_InvalidateSpriteBBoxes.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/TBitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Flags of the current forms are integers tested against 0: 1.5 is on, 0.5 and -1 are off.
bool ResourceSprite_Flag(const RValue* a, int i)
{
    return Arg_GetInt32(a, i) > 0;
}

// Gives null for an index without a sprite, so callers must test the pointer before using it.
CSprite* ResourceSprite_Arg(const RValue* a, int i)
{
    return Sprite_Data(Arg_GetInt32(a, i));
}

// The sprite's field as a real, -1 for a sprite that does not exist.
template <class Get>
void ResourceSprite_Get(RValue& r, const RValue* a, Get get)
{
    const CSprite* sprite = ResourceSprite_Arg(a, 0);
    // Converting to double here lets one helper serve integer fields and flags alike. A flag query
    // therefore has three answers: 1, 0, or -1 when the sprite is missing.
    RValue_SetReal(&r, sprite ? double(get(*sprite)) : -1.0);
}

// A read-back block as a 32-bit bitmap the sprite and background builders take; null when the
// block is empty.
std::unique_ptr<TBitmap> ResourceSprite_Bitmap(const TPixelBlock& block)
{
    // The product is taken in size_t, so large sizes do not overflow an int. A 64 by 32 block
    // needs at least 2048 pixels; with fewer, the row copies below would read past the end of the
    // vector.
    if (block.width <= 0 || block.height <= 0 ||
        block.pixels.size() < size_t(block.width) * size_t(block.height))
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    // Size and format are set before Lock, which then reports the row pitch for that layout.
    bitmap->SetWidth(block.width);
    bitmap->SetHeight(block.height);
    bitmap->SetFormat(kBitmapFormat32);
    int32_t pitch = 0;
    uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
    if (!rows) return nullptr;
    // Rows are copied one at a time because the bitmap's pitch may be larger than the packed row.
    // At width 10 a row carries 40 bytes, yet row 3 starts at 3 * pitch in the bitmap and at pixel
    // 30 in the block.
    for (int y = 0; y < block.height; ++y)
        std::memcpy(rows + size_t(y) * size_t(pitch), &block.pixels[size_t(y) * size_t(block.width)],
                    size_t(block.width) * 4);
    // The rows must be unlocked before the bitmap leaves this function, since its users lock or
    // read it for themselves.
    bitmap->Unlock(rows);
    return bitmap;
}
}  // namespace

// Returns null both when the read-back fails and when it yields no pixels, so callers need only
// one test. The returned bitmap belongs to the caller.
std::unique_ptr<TBitmap> Resource_GrabScreen(int x, int y, int width, int height)
{
    TPixelBlock block;
    if (!GR_D3D_ScreenToBitmap(x, y, width, height, block)) return nullptr;
    return ResourceSprite_Bitmap(block);
}

std::unique_ptr<TBitmap> Resource_GrabSurface(int surface, int x, int y, int width, int height)
{
    // The surface and size are checked before the texture lookup, so a missing surface or a zero
    // or negative size ends here without a read-back.
    if (!GR_Surface_Exists(surface) || width <= 0 || height <= 0) return nullptr;
    const TextureSlot* slot = GR_Texture_GetSlot(GR_Surface_GetTexture(surface));
    TPixelBlock block;
    // The slot can exist without a texture behind it, so both are tested before the texture is
    // passed on.
    if (!slot || !slot->texture || !GR_D3D_ReadTextureRegion(slot->texture, x, y, width, height, block))
        return nullptr;
    return ResourceSprite_Bitmap(block);
}

// Marks the box of each instance in the current room that shows this sprite, so that it is worked
// out again from the new origin or box. Call it after the sprite has been changed. Without a
// current room there is nothing to mark.
void Resource_InvalidateSpriteBBoxes(int32_t sprite)
{
    CRoom* room = Room_Current();
    if (!room) return;
    // Deactivated instances are walked too; otherwise one that is activated later would come back
    // with a box made from the old sprite data.
    for (const InstanceList* list : {&room->m_active, &room->m_inactive})
        for (CInstance* instance = list->head; instance; instance = instance->m_next)
            if (instance->m_spriteIndex == sprite) instance->MarkBoxDirty();
}

// ---- queries ----

void F_sprite_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_CreateString(&r, Sprite_Name(Arg_GetInt32(a, 0)));
}
void F_sprite_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Sprite_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_sprite_get_number(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_numFrames; });
}
void F_sprite_get_width(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_width; });
}
void F_sprite_get_height(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_height; });
}
void F_sprite_get_transparent(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_transparent ? 1 : 0; });
}
void F_sprite_get_smooth(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_smooth ? 1 : 0; });
}
void F_sprite_get_preload(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_preload ? 1 : 0; });
}
void F_sprite_get_xoffset(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_xorigin; });
}
void F_sprite_get_yoffset(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_yorigin; });
}
void F_sprite_get_bbox_mode(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_bboxMode; });
}
void F_sprite_get_bbox_left(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_bboxLeft; });
}
void F_sprite_get_bbox_right(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_bboxRight; });
}
void F_sprite_get_bbox_top(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_bboxTop; });
}
void F_sprite_get_bbox_bottom(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_bboxBottom; });
}
void F_sprite_get_precise(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceSprite_Get(r, a, [](const CSprite& s) { return s.m_precise ? 1 : 0; });
}
void F_sprite_get_speed(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    const CSprite* sprite = Sprite_Data(index);
    // A missing sprite is reported on the console and still answered with -1, so the script
    // carries on.
    if (!sprite) g_debugConsole->Output("Sprite id %d not found\n", index);
    RValue_SetReal(&r, sprite ? double(sprite->m_playbackSpeed) : -1.0);
}
void F_sprite_get_speed_type(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite) g_debugConsole->Output("Sprite id %d not found\n", index);
    RValue_SetReal(&r, sprite ? double(sprite->m_speedType) : -1.0);
}
void F_sprite_set_speed(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // All three arguments are read before the lookup, and speed and type are stored as given, with
    // no range check here.
    const int index = Arg_GetInt32(a, 0);
    const float speed = Arg_GetFloat(a, 1);
    const int32_t type = Arg_GetInt32(a, 2);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) {
        g_debugConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    sprite->m_playbackSpeed = speed;
    sprite->m_speedType = type;
}
void F_sprite_get_tpe(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // A fixed answer that looks at neither argument, so it is the same for a missing sprite.
    RValue_SetReal(&r, 0);
}
void F_sprite_set_cache_size(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Nothing is cached or changed; both the plain and the _ext name end here and get 0.
    RValue_SetReal(&r, 0);
}

// ---- creating ----

void F_sprite_add(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    const char* file = Arg_GetString(a, 0);
    const int frames = Arg_GetInt32(a, 1);
    // The argument count is the only sign of which layout the caller uses. Eight arguments carry
    // four flags in a[2] to a[5] and two integers in a[6] and a[7].
    if (argc == 8) {
        RValue_SetReal(&r, Sprite_Add(file, frames, Arg_GetBool(a, 2), Arg_GetBool(a, 3), Arg_GetBool(a, 4),
                                      Arg_GetBool(a, 5), Arg_GetInt32(a, 6), Arg_GetInt32(a, 7)));
        return;
    }
    // In the shorter layout the first and last of the four flags are fixed to false. The two that
    // remain move to a[2] and a[3] and the integers to a[4] and a[5], so six arguments are enough.
    RValue_SetReal(&r, Sprite_Add(file, frames, false, ResourceSprite_Flag(a, 2), ResourceSprite_Flag(a, 3),
                                  false, Arg_GetInt32(a, 4), Arg_GetInt32(a, 5)));
}
void F_sprite_add_alpha(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Sprite_AddAlpha(Arg_GetString(a, 0), Arg_GetInt32(a, 1), Arg_GetBool(a, 2),
                                       Arg_GetBool(a, 3), Arg_GetInt32(a, 4), Arg_GetInt32(a, 5)));
}

// Both grab forms: the new index comes first and stays even when nothing is grabbed.
void ResourceSprite_CreateFrom(RValue& r, std::unique_ptr<TBitmap> bitmap, const RValue* a, int flags,
                               bool older, bool preload, bool olderKeepAlpha)
{
    // The bitmap has already been grabbed by the caller. A failed grab thus leaves an empty sprite
    // behind, and its index is a valid result that the game can use or delete.
    const int index = Sprite_AddEmpty();
    RValue_SetReal(&r, index);
    CSprite* sprite = Sprite_Data(index);
    if (!bitmap || !sprite) return;
    // flags is the position of the first argument after the grab rectangle. The older layout reads
    // six values from there: four flags, then two integers. With flags 4 that is a[4] to a[9], ten
    // arguments in all.
    if (older) {
        sprite->CreateFromBitmap(*bitmap, Arg_GetBool(a, flags), Arg_GetBool(a, flags + 1),
                                 Arg_GetBool(a, flags + 2), Arg_GetBool(a, flags + 3),
                                 Arg_GetInt32(a, flags + 4), Arg_GetInt32(a, flags + 5), olderKeepAlpha);
        return;
    }
    // The newer layout reads four values: with flags 4, a[4] and a[5] are the flags and a[6] and
    // a[7] the integers. Alpha is kept exactly when the background is not removed, because the
    // last argument is the negated flag.
    const bool removeBack = ResourceSprite_Flag(a, flags);
    sprite->CreateFromBitmap(*bitmap, true, removeBack, ResourceSprite_Flag(a, flags + 1), preload,
                             Arg_GetInt32(a, flags + 2), Arg_GetInt32(a, flags + 3), !removeBack);
}
void F_sprite_create_from_screen(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    auto bitmap =
        Resource_GrabScreen(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3));
    // Ten arguments mean the older layout. The two constants at the end are preload for the newer
    // layout and the alpha choice for the older one, so just one of them takes effect in a call.
    ResourceSprite_CreateFrom(r, std::move(bitmap), a, 4, argc == 10, true, false);
}
void F_sprite_create_from_surface(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    auto bitmap = Resource_GrabSurface(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2),
                                       Arg_GetInt32(a, 3), Arg_GetInt32(a, 4));
    // The surface index comes before the rectangle, so everything after it sits one place later
    // than in the screen form: flags start at a[5] and the older layout has eleven arguments. Both
    // constants are the opposite of the screen form's.
    ResourceSprite_CreateFrom(r, std::move(bitmap), a, 5, argc == 11, false, true);
}
void F_sprite_duplicate(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    const CSprite* sprite = Sprite_Data(index);
    // The kind can only be tested on a sprite that exists. A missing index passes both tests and
    // is left to Sprite_Duplicate to answer. The two refusals return without writing a result.
    if (sprite && sprite->m_kind == kSpriteKindVector) {
        Error_ReportFatal("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    if (sprite && sprite->m_kind == kSpriteKindSkeletal) {
        Error_ReportFatal("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    RValue_SetReal(&r, Sprite_Duplicate(index));
}
// Kept for old games only.
void F_sprite_unsupported(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    g_debugConsole->Output("unsupported function\n");
    RValue_SetReal(&r, -1);
}

// ---- changing ----

void F_sprite_replace(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    const char* file = Arg_GetString(a, 1);
    const int frames = Arg_GetInt32(a, 2);
    bool ok = false;
    // Nine arguments carry all four flags in a[3] to a[6]. Otherwise the first and last are fixed
    // to true and a[3] and a[4] supply the middle two, which brings the integers forward to a[5]
    // and a[6].
    if (argc == 9)
        ok = Sprite_Exists(index) &&
             Sprite_Replace(index, file, frames, Arg_GetBool(a, 3), Arg_GetBool(a, 4), Arg_GetBool(a, 5),
                            Arg_GetBool(a, 6), Arg_GetInt32(a, 7), Arg_GetInt32(a, 8));
    else
        ok = Sprite_Exists(index) &&
             Sprite_Replace(index, file, frames, true, ResourceSprite_Flag(a, 3), ResourceSprite_Flag(a, 4),
                            true, Arg_GetInt32(a, 5), Arg_GetInt32(a, 6));
    // Existence is asked again after the attempt, so -1 means there is no such sprite now, 0 that
    // the replacement failed and 1 that it worked.
    RValue_SetReal(&r, !Sprite_Exists(index) ? -1 : ok ? 1 : 0);
}
void F_sprite_replace_alpha(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    if (Sprite_Exists(index))
        Sprite_ReplaceAlpha(index, Arg_GetString(a, 1), Arg_GetInt32(a, 2), Arg_GetBool(a, 3),
                            Arg_GetBool(a, 4), Arg_GetInt32(a, 5), Arg_GetInt32(a, 6));
    RValue_SetReal(&r, -1);
}

// One frame grabbed and appended; who names the built-in in its reports.
void ResourceSprite_AddFrom(CSprite* sprite, std::unique_ptr<TBitmap> bitmap, const RValue* a, int flags,
                            bool older)
{
    // A failed grab leaves the sprite with the frames it had.
    if (!bitmap) return;
    // Both layouts keep these flags in the same places and differ only in how a value becomes a
    // flag: through Arg_GetBool, or through the integer test of ResourceSprite_Flag.
    const bool removeBack = older ? Arg_GetBool(a, flags) : ResourceSprite_Flag(a, flags);
    const bool smooth = older ? Arg_GetBool(a, flags + 1) : ResourceSprite_Flag(a, flags + 1);
    // The last argument follows from the first: with removeBack on, the grabbed alpha is not kept,
    // and with it off, it is.
    sprite->AddFromBitmap(*bitmap, removeBack, smooth, !removeBack);
}
void F_sprite_add_from_screen(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    CSprite* sprite = ResourceSprite_Arg(a, 0);
    if (!sprite) return;
    // Tested before the grab, so a refused sprite does not cost a read-back of the screen.
    if (sprite->m_kind == kSpriteKindVector) {
        Error_ReportFatal("sprite_add_from_screen: not supported with vector sprites", false);
        return;
    }
    auto bitmap =
        Resource_GrabScreen(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3), Arg_GetInt32(a, 4));
    ResourceSprite_AddFrom(sprite, std::move(bitmap), a, 5, argc != 7);
}
void F_sprite_add_from_surface(RValue&, CInstance*, CInstance*, int argc, RValue* a)
{
    CSprite* sprite = ResourceSprite_Arg(a, 0);
    if (!sprite) return;
    if (sprite->m_kind == kSpriteKindVector) {
        Error_ReportFatal("sprite_add_from_surface: not supported with vector sprites", false);
        return;
    }
    // The sprite must own its frames and, if it has any, hold bitmaps for them. With 3 frames and
    // no bitmaps it is refused; an owned sprite with 0 frames passes, so a first frame can be
    // added to an empty one.
    if (!sprite->OwnsFrames() || (sprite->m_numFrames > 0 && sprite->BitmapCount() == 0)) {
        Error_ReportFatal("sprite_add_from_surface() requires the destination sprite to have been duplicated",
                          false);
        return;
    }
    auto bitmap = Resource_GrabSurface(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3),
                                       Arg_GetInt32(a, 4), Arg_GetInt32(a, 5));
    ResourceSprite_AddFrom(sprite, std::move(bitmap), a, 6, argc != 8);
}
void F_sprite_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    // Both a missing sprite and a failed delete give -1, so a script must not test for 0.
    RValue_SetReal(&r, Sprite_Exists(index) && Sprite_Delete(index) ? 1 : -1);
}

// The kind checks of assign and merge: vector before skeleton, destination before source.
bool ResourceSprite_KindsAllowed(const CSprite& destination, const CSprite& source, const char* who)
{
    const char* text = nullptr;
    std::string prefix(who);
    // The first match wins and only that one is reported. A vector source with a skeleton
    // destination is reported as a vector source, since both vector tests come before the skeleton
    // ones.
    if (destination.m_kind == kSpriteKindVector)
        text = ": not supported for vector sprites - destination sprite is a vector sprite";
    else if (source.m_kind == kSpriteKindVector)
        text = ": not supported for vector sprites - source sprite is a vector sprite";
    else if (destination.m_kind == kSpriteKindSkeletal)
        text = ": not supported for skeleton based sprites - destination sprite is a skeleton sprite";
    else if (source.m_kind == kSpriteKindSkeletal)
        text = ": not supported for skeleton based sprites - source sprite is a skeleton sprite";
    if (text) Error_ReportFatal((prefix + text).c_str(), false);
    // False means the error has already been reported, so callers just return.
    return text == nullptr;
}
void F_sprite_assign(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int destination = Arg_GetInt32(a, 0), source = Arg_GetInt32(a, 1);
    const CSprite *to = Sprite_Data(destination), *from = Sprite_Data(source);
    // Both pointers must be tested before the kind check, which takes references. They serve only
    // for these checks; the assignment itself works on the indices.
    if (!to || !from) {
        Error_ReportFatal("Cannot assign to or from non-existing sprite", false);
        return;
    }
    if (!ResourceSprite_KindsAllowed(*to, *from, "sprite_assign")) return;
    if (!Sprite_Assign(destination, source)) Error_ReportFatal("Error assigning a sprite.", false);
}
void F_sprite_merge(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CSprite *to = ResourceSprite_Arg(a, 0), *from = ResourceSprite_Arg(a, 1);
    if (!to || !from) {
        Error_ReportFatal("Cannot merge to or from non-existing sprite", false);
        return;
    }
    // Uses the same kind rules as sprite_assign, with its own name at the front of the message.
    if (!ResourceSprite_KindsAllowed(*to, *from, "sprite_merge")) return;
    to->Merge(*from);
}
void F_sprite_set_alpha_from_sprite(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CSprite *to = ResourceSprite_Arg(a, 0), *from = ResourceSprite_Arg(a, 1);
    // A missing sprite ends the call silently here, unlike assign and merge, which report it. Only
    // vector sprites are refused below; skeleton sprites are passed on.
    if (!to || !from) return;
    if (to->m_kind == kSpriteKindVector) {
        Error_ReportFatal(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a "
            "vector sprite",
            false);
        return;
    }
    if (from->m_kind == kSpriteKindVector) {
        Error_ReportFatal(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
            "transparency from is a vector sprite",
            false);
        return;
    }
    to->SetAlphaFromSprite(*from);
}
void F_sprite_collision_mask(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CSprite* sprite = ResourceSprite_Arg(a, 0);
    // Without frames there is nothing to build a mask from, so such a sprite is left as it is, its
    // precise flag included.
    if (!sprite || sprite->m_numFrames <= 0) return;
    if (sprite->m_kind == kSpriteKindVector) {
        Error_ReportFatal("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    // The rectangle arguments are read for each mode and handed on together with it; a[2], the
    // mode, comes before them in the call.
    const TBitmapRect rect{Arg_GetInt32(a, 3), Arg_GetInt32(a, 4), Arg_GetInt32(a, 5), Arg_GetInt32(a, 6)};
    const int32_t bboxMode = Arg_GetInt32(a, 2);
    sprite->m_precise = true;
    // The sprite keeps the mode: sprite_get_bbox_mode answers it and a manual box can be set later.
    if (bboxMode >= 0 && bboxMode <= 2) sprite->m_bboxMode = bboxMode;
    // The mode goes on as given even if it was not stored: a mode of 5 reaches CreateCollisionMask
    // while m_bboxMode keeps its old value. The tolerance is moved into the top byte to line up
    // with alpha, so 128 becomes 0x80000000; the cast to unsigned comes first to keep the shift
    // clear of the sign bit.
    sprite->CreateCollisionMask(Arg_GetReal(a, 1) > 0, bboxMode, rect, Arg_GetInt32(a, 7),
                                uint32_t(Arg_GetInt32(a, 8)) << 24);
}
void F_sprite_set_offset(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->m_xorigin = Arg_GetInt32(a, 1);
    sprite->m_yorigin = Arg_GetInt32(a, 2);
    // Instance boxes are marked only after both origin fields hold their new values, so a
    // recomputed box cannot mix old and new.
    Resource_InvalidateSpriteBBoxes(index);
}
void F_sprite_set_bbox_mode(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->SetBBoxMode(Arg_GetInt32(a, 1));
    // SetBBoxMode changes the sprite alone; instances that use it are told here.
    Resource_InvalidateSpriteBBoxes(index);
}
void F_sprite_set_bbox(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->SetBBox(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3), Arg_GetInt32(a, 4));
    Resource_InvalidateSpriteBBoxes(index);
}
void F_sprite_set_precise(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int index = Arg_GetInt32(a, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    // The value is tested as a real, so 0.5 switches precise on, whereas ResourceSprite_Flag would
    // treat it as off.
    const bool precise = Arg_GetReal(a, 1) > 0;
    // Only switching on can be refused, and only for a sprite that is not a bitmap sprite and has
    // no masks. Switching off goes through for each kind.
    if (precise && sprite->m_kind != kSpriteKindBitmap && !sprite->MasksPresent()) {
        Error_ReportFatal(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision masks "
            "generated",
            false);
        return;
    }
    sprite->SetPrecise(precise);
    Resource_InvalidateSpriteBBoxes(index);
}

// ---- saving ----

// Pixels of a frame's own bitmap, or an empty block when the frame has none.
TPixelBlock ResourceSprite_FramePixels(const CSprite& sprite, int frame)
{
    TPixelBlock block;
    // The frame range and the kind are checked before GetBitmap is called, so frame -1, or frame 4
    // of a sprite with 4 frames, gives an empty block.
    const CBitmap32* bitmap = frame >= 0 && frame < sprite.m_numFrames && sprite.m_kind == kSpriteKindBitmap
                                  ? sprite.GetBitmap(frame)
                                  : nullptr;
    if (!bitmap || !bitmap->IsValid()) return block;
    block.width = bitmap->GetWidth();
    block.height = bitmap->GetHeight();
    // The pixels are copied, so the block stays valid even if the sprite changes afterwards. Width
    // times height pixels are read in one run, without gaps between rows.
    block.pixels.assign(bitmap->Pixels(), bitmap->Pixels() + size_t(block.width) * size_t(block.height));
    return block;
}
void F_sprite_save(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const CSprite* sprite = ResourceSprite_Arg(a, 0);
    const int frame = Arg_GetInt32(a, 1);
    const char* file = Arg_GetString(a, 2);
    if (!sprite) return;
    if (sprite->m_kind == kSpriteKindVector) {
        Error_ReportFatal("sprite_save: not supported for vector sprites", false);
        return;
    }
    TPixelBlock block = ResourceSprite_FramePixels(*sprite, frame);
    // An empty block covers a frame out of range, an invalid bitmap and a skeleton sprite alike,
    // so all of them end in this one message and no file is written.
    if (block.pixels.empty()) {
        g_debugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    FunctionGraphics_WritePng(file, block);
}
void F_sprite_save_strip(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const CSprite* sprite = ResourceSprite_Arg(a, 0);
    const char* file = Arg_GetString(a, 1);
    if (!sprite || !file) return;
    if (sprite->m_kind == kSpriteKindVector) {
        Error_ReportFatal("sprite_save_strip: not supported for vector sprites", false);
        return;
    }
    if (sprite->m_numFrames <= 0 || sprite->m_width <= 0 || sprite->m_height <= 0) return;
    const int width = sprite->m_width, height = sprite->m_height;
    TPixelBlock strip;
    // Frames lie side by side in one row of cells. With 4 frames of 32 by 16 the strip is 128 by
    // 16, and frame 2 starts at x = 64.
    strip.width = width * sprite->m_numFrames;
    strip.height = height;
    // Each cell starts as 0xFF000000, which remains visible wherever a frame bitmap is smaller
    // than its cell.
    strip.pixels.assign(size_t(strip.width) * size_t(height), 0xFF000000u);
    for (int frame = 0; frame < sprite->m_numFrames; ++frame) {
        const TPixelBlock one = ResourceSprite_FramePixels(*sprite, frame);
        // One missing frame gives up the whole strip. As the file is written only after the loop,
        // no partial image is left on disk.
        if (one.pixels.empty()) {
            g_debugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // A frame bitmap of another size is copied only where it overlaps the cell.
        PixelBlock_Paste(strip, frame * width, 0, width, height, one.pixels.data(), one.width, one.height);
    }
    FunctionGraphics_WritePng(file, strip);
}

namespace {
// Holds the rows for as long as the program runs, because the table returned below only points
// into this vector. Building the table again replaces the rows, and pointers from an earlier call
// must not be used after that.
std::vector<TBuiltinReg> g_resourceSpriteRows;
}

TResourceTable ResourceSprite_Table(const TResourceFormat& format)
{
    // The counts chosen with this flag must agree with the argc tests in the handlers. For
    // example, sprite_add is registered with 6 or 8, and F_sprite_add takes 8 as the older layout;
    // changing one side alone would make it read the wrong arguments.
    const bool f800 = format.format800;
    g_resourceSpriteRows = {
        {"sprite_name", F_sprite_name, 1},
        {"sprite_exists", F_sprite_exists, 1},
        {"sprite_get_name", F_sprite_name, 1},
        {"sprite_get_number", F_sprite_get_number, 1},
        {"sprite_get_width", F_sprite_get_width, 1},
        {"sprite_get_height", F_sprite_get_height, 1},
        {"sprite_get_transparent", F_sprite_get_transparent, 1},
        {"sprite_get_smooth", F_sprite_get_smooth, 1},
        {"sprite_get_preload", F_sprite_get_preload, 1},
        {"sprite_get_xoffset", F_sprite_get_xoffset, 1},
        {"sprite_get_yoffset", F_sprite_get_yoffset, 1},
        {"sprite_get_bbox_mode", F_sprite_get_bbox_mode, 1},
        {"sprite_get_bbox_left", F_sprite_get_bbox_left, 1},
        {"sprite_get_bbox_right", F_sprite_get_bbox_right, 1},
        {"sprite_get_bbox_top", F_sprite_get_bbox_top, 1},
        {"sprite_get_bbox_bottom", F_sprite_get_bbox_bottom, 1},
        {"sprite_get_precise", F_sprite_get_precise, 1},
        {"sprite_collision_mask", F_sprite_collision_mask, 9},
        {"sprite_set_cache_size", F_sprite_set_cache_size, 2},
        {"sprite_set_cache_size_ext", F_sprite_set_cache_size, 3},
        {"sprite_get_tpe", F_sprite_get_tpe, 2},
        {"sprite_delete", F_sprite_delete, 1},
        {"sprite_duplicate", F_sprite_duplicate, 1},
        {"sprite_assign", F_sprite_assign, 2},
        {"sprite_merge", F_sprite_merge, 2},
        {"sprite_add", F_sprite_add, f800 ? 6 : 8},
        {"sprite_replace", F_sprite_replace, f800 ? 7 : 9},
        {"sprite_create_from_screen", F_sprite_create_from_screen, f800 ? 8 : 10},
        {"sprite_add_from_screen", F_sprite_add_from_screen, f800 ? 7 : 5},
        {"sprite_create_from_surface", F_sprite_create_from_surface, f800 ? 9 : 11},
        {"sprite_add_from_surface", F_sprite_add_from_surface, f800 ? 8 : 6},
        {"sprite_set_offset", F_sprite_set_offset, 3},
        {"sprite_set_bbox_mode", F_sprite_set_bbox_mode, 2},
        {"sprite_set_bbox", F_sprite_set_bbox, 5},
        {"sprite_set_precise", F_sprite_set_precise, 2},
        {"sprite_set_alpha_from_sprite", F_sprite_set_alpha_from_sprite, 2},
        {"sprite_save", F_sprite_save, 3},
    };
    // These names exist in one format only, so a game of the other format does not find them in
    // the table.
    if (f800) {
        g_resourceSpriteRows.push_back({"sprite_add_sprite", F_sprite_unsupported, 1});
        g_resourceSpriteRows.push_back({"sprite_replace_sprite", F_sprite_unsupported, 2});
        g_resourceSpriteRows.push_back({"sprite_save_strip", F_sprite_save_strip, 2});
    } else {
        g_resourceSpriteRows.push_back({"sprite_add_alpha", F_sprite_add_alpha, 6});
        g_resourceSpriteRows.push_back({"sprite_replace_alpha", F_sprite_replace_alpha, 7});
    }
    if (format.version2) {
        g_resourceSpriteRows.push_back({"sprite_set_speed", F_sprite_set_speed, 3});
        g_resourceSpriteRows.push_back({"sprite_get_speed_type", F_sprite_get_speed_type, 1});
        g_resourceSpriteRows.push_back({"sprite_get_speed", F_sprite_get_speed, 1});
    }
    // The pointer is taken last because push_back may move the rows to new memory.
    return {g_resourceSpriteRows.data(), g_resourceSpriteRows.size()};
}
