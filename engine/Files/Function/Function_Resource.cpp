/*
 * Implements the script built-ins that look assets up by name, make textures resident or release
 * them, and list a texture group's contents, and registers the whole resource family. The prefetch
 * and flush form of a built-in share one helper and differ by a bool; the helpers reduce a sprite,
 * background, group or id to GPU textures, and FunctionResource_Residency makes the back end call
 * for each. A flush calls GR_D3D_FlushBatch before it releases a texture. Results go out through
 * r, while most problems only produce a console line. Resource_RegisterFunctions reads g_loader,
 * so the data file's header has to be loaded before it runs.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Asset/Asset_Registry.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {
// Set by texture_debug_messages and read by Resource_TextureMessage, which wants 2 or more before
// it prints a line for a texture that belongs to no group.
int32_t FunctionResource_textureDebugLevel = 0;

// The GPU texture behind a texture id, or null for an unused slot or one without a texture.
GPUTexture* FunctionResource_Texture(int id)
{
    // A slot can exist and still be out of use, so both are checked before its texture is handed
    // on. Callers then need a single null test for all the ways an id can fail.
    const TextureSlot* slot = GR_Texture_GetSlot(id);
    return slot && slot->inUse ? slot->texture : nullptr;
}

// The place where the prefetch flag picks the back end call. A null texture is a no-op, which lets
// callers pass the result of FunctionResource_Texture straight in without testing it.
void FunctionResource_Residency(GPUTexture* texture, bool prefetch)
{
    if (!texture) return;
    if (prefetch)
        GR_D3D_PrefetchTexture(texture);
    else
        GR_D3D_FlushTexture(texture);
}

// Goes from a page entry to its texture through tp, the texture id. A null entry is passed over
// without a message, so a frame or background that has no page does not disturb the rest of the
// call.
void FunctionResource_PageResidency(const TPageEntry* entry, bool prefetch)
{
    if (entry) FunctionResource_Residency(FunctionResource_Texture(entry->tp), prefetch);
}

// One sprite's textures made resident or released; false when the sprite's kind ends the call
// (vector and skeleton sprites), after its console line. who is the built-in's name.
bool FunctionResource_SpriteResidency(CSprite* sprite, int index, bool prefetch, const char* who)
{
    // The false returned here leaves the caller's result at the -1 it wrote beforehand, which is
    // how a script can tell this case from an ordinary sprite's 0.
    if (sprite->m_kind == kSpriteKindVector) {
        g_debugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", who, index);
        return false;
    }
    if (sprite->m_kind == kSpriteKindSkeletal) {
        // The skeleton's atlas pages are its textures; the call ends here either way.
        if (!sprite->m_skeleton || !sprite->m_skeleton->IsValid()) {
            g_debugConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", who, index);
            return false;
        }
        // A page without a live texture is reported and skipped, and the remaining pages are still
        // handled. With three pages of which the second is invalid, pages 0 and 2 go through and
        // one line is printed.
        for (int page = 0; page < sprite->m_skeleton->GetAtlasPageCount(); ++page) {
            GPUTexture* texture = FunctionResource_Texture(sprite->m_skeleton->GetAtlasPageTexture(page));
            if (!texture) {
                g_debugConsole->Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", who,
                                       index);
                continue;
            }
            FunctionResource_Residency(texture, prefetch);
        }
        // False even after the pages were handled: sprite_prefetch on a skeleton sprite gives -1,
        // and in the array forms the entries after it are not reached.
        return false;
    }
    // Frames whose entries name the same page pass the same texture on again, once per frame. A
    // sprite with no frames does nothing here and still counts as handled.
    for (int frame = 0; frame < sprite->m_numFrames; ++frame)
        FunctionResource_PageResidency(sprite->GetPageEntry(frame), prefetch);
    return true;
}

// Body of sprite_prefetch and sprite_flush. The result starts at -1 and becomes 0 both when an
// ordinary sprite was handled and when the id is unknown, so 0 does not tell a script that the
// sprite exists; a vector or skeleton sprite leaves -1.
void FunctionResource_SpriteOne(RValue& r, RValue* a, bool prefetch)
{
    const char* who = prefetch ? "sprite_prefetch" : "sprite_flush";
    RValue_SetReal(&r, -1);
    // Has to come before the textures are released, because draws waiting in the batch may still
    // refer to one of them. A prefetch takes nothing away and leaves the batch alone.
    if (!prefetch) GR_D3D_FlushBatch();
    const int index = Arg_GetInt32(a, 0);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) {
        g_debugConsole->Output("%s: Sprite id %d not found\n", who, index);
        RValue_SetReal(&r, 0);
        return;
    }
    if (FunctionResource_SpriteResidency(sprite, index, prefetch, who)) RValue_SetReal(&r, 0);
}

// The one row of an array argument, or null after the console line naming what is wrong.
const RefArrayRow* FunctionResource_ArrayRow(const RValue* a, const char* who, const char* what)
{
    // The kind is tested before m_arr is read, as that member is meaningful only for an array
    // value.
    if (a[0].Kind() != VALUE_ARRAY) {
        g_debugConsole->Output("%s: parameter should be array of %s indices\n", who, what);
        return nullptr;
    }
    const RefArray* array = a[0].m_arr;
    // Exactly one row is accepted, so an array with several rows is refused, as is one without row
    // storage. The row itself may have length 0; the caller's loop then does not run and its
    // result is 0.
    if (!array || array->m_rowCount != 1 || !array->m_rows) {
        g_debugConsole->Output("%s: array parameter invalid\n", who);
        return nullptr;
    }
    return &array->m_rows[0];
}

// What an entry of the array forms of the prefetch and flush members came to.
enum class FunctionResourceEntry { Done, Missing, Stop };

// The array forms: each real entry's index goes to entry(); a missing one is named and the
// walk goes on, a stop ends it with the result -1. Both kinds' texts say "sprite" indices.
template <typename Entry>
void FunctionResource_Multi(RValue& r, RValue* a, bool prefetch, const char* who, const char* kind,
                            Entry entry)
{
    // Written ahead of the early exits, so a bad argument and a Stop both leave -1. A walk that
    // reaches the end of the row turns it into 0, even if entries were missing or had the wrong
    // type.
    RValue_SetReal(&r, -1);
    if (!prefetch) GR_D3D_FlushBatch();
    const RefArrayRow* row = FunctionResource_ArrayRow(a, who, "sprite");
    if (!row) return;
    for (int32_t i = 0; i < row->m_length; ++i) {
        const RValue& item = row->m_items[i];
        if (item.Kind() != VALUE_REAL) {
            g_debugConsole->Output("%s: array entry %d has wrong type\n", who, int(i));
            continue;
        }
        // The fraction is cut toward zero: 4.9 names index 4, and -0.5 names index 0.
        const int index = int(item.m_real);
        const FunctionResourceEntry done = entry(index);
        if (done == FunctionResourceEntry::Missing)
            g_debugConsole->Output("%s: %s id %d not found\n", who, kind, index);
        if (done == FunctionResourceEntry::Stop) return;
    }
    RValue_SetReal(&r, 0);
}

// Supplies the sprite half of the array walk: a failed lookup becomes Missing, and the bool from
// FunctionResource_SpriteResidency becomes Done or Stop. For the array 3, 7, 9 where 3 is an
// ordinary sprite and 7 a skeleton sprite, 3 and the atlas pages of 7 are handled, 9 is not, and
// the result is -1.
void FunctionResource_SpriteMulti(RValue& r, RValue* a, bool prefetch)
{
    const char* who = prefetch ? "sprite_prefetch_multi" : "sprite_flush_multi";
    FunctionResource_Multi(r, a, prefetch, who, "Sprite", [&](int index) {
        CSprite* sprite = Sprite_Data(index);
        if (!sprite) return FunctionResourceEntry::Missing;
        return FunctionResource_SpriteResidency(sprite, index, prefetch, who) ? FunctionResourceEntry::Done
                                                                              : FunctionResourceEntry::Stop;
    });
}

// Null stands for an unknown index as well as for a background without a page;
// FunctionResource_PageResidency accepts it.
const TPageEntry* FunctionResource_BackgroundPage(int index)
{
    const CBackground* background = Background_Data(index);
    return background ? background->m_page : nullptr;
}

// No kind of background ends the call early as some sprites do, and both exits write 0. An unknown
// id differs from a handled one only by its console line.
void FunctionResource_BackgroundOne(RValue& r, RValue* a, bool prefetch)
{
    RValue_SetReal(&r, -1);
    if (!prefetch) GR_D3D_FlushBatch();
    const int index = Arg_GetInt32(a, 0);
    if (!Background_Exists(index)) {
        g_debugConsole->Output("%s: Background id %d not found\n",
                               prefetch ? "background_prefetch" : "background_flush", index);
        RValue_SetReal(&r, 0);
        return;
    }
    FunctionResource_PageResidency(FunctionResource_BackgroundPage(index), prefetch);
    RValue_SetReal(&r, 0);
}

// The lambda answers Missing or Done but not Stop, so one background cannot cut the walk short. A
// result of -1 therefore means that FunctionResource_ArrayRow refused the argument.
void FunctionResource_BackgroundMulti(RValue& r, RValue* a, bool prefetch)
{
    FunctionResource_Multi(r, a, prefetch, prefetch ? "background_prefetch_multi" : "background_flush_multi",
                           "Background", [&](int index) {
                               if (!Background_Exists(index)) return FunctionResourceEntry::Missing;
                               FunctionResource_PageResidency(FunctionResource_BackgroundPage(index),
                                                              prefetch);
                               return FunctionResourceEntry::Done;
                           });
}

// Takes a group name or a single texture id, told apart by the argument's kind. The result is -1
// on each path, success included, so an unknown group shows only on the console and a script has
// to ask texture_is_ready for the outcome.
void FunctionResource_TextureResidency(RValue& r, RValue* a, bool prefetch)
{
    RValue_SetReal(&r, -1);
    if (a[0].Kind() == VALUE_STRING) {
        const char* name = Arg_GetString(a, 0);
        const TextureGroup* group = TextureGroup_FindByName(name);
        if (!group) {
            g_debugConsole->Output("%s(): Texture group %s not found\n",
                                   prefetch ? "texture_prefetch" : "texture_flush", name);
            return;
        }
        // Placed after the lookup, so an unknown group name returns without flushing the batch.
        if (!prefetch) GR_D3D_FlushBatch();
        for (int32_t id : group->textures) FunctionResource_Residency(FunctionResource_Texture(id), prefetch);
        return;
    }
    if (!prefetch) GR_D3D_FlushBatch();
    // An id without a live texture yields null here and is ignored without a message, unlike an
    // unknown group name.
    FunctionResource_Residency(FunctionResource_Texture(Arg_GetInt32(a, 0)), prefetch);
}

// False also for an id that has no live texture, so one such id in a group is enough to make
// texture_is_ready answer 0 for the whole group.
bool FunctionResource_Resident(int id)
{
    const GPUTexture* texture = FunctionResource_Texture(id);
    return texture && (texture->flags & kTexFlagResident) != 0;
}

// Which list of a texture group a listing built-in returns.
enum class EGroupList { Textures, Sprites, Fonts, Tilesets };

// Shared body of the texturegroup_get_ built-ins. An unknown group is not an error: values stays
// empty and the script gets an array of length 0. A wrong argument count is reported through
// Error_Show and gives -1 in place of an array.
void FunctionResource_GroupList(RValue& r, int argc, RValue* a, EGroupList list, const char* who)
{
    if (argc != 1) {
        RValue_SetReal(&r, -1);
        Error_Show((std::string(who) + "() - needs the name of the texture group").c_str(), false);
        return;
    }
    const TextureGroup* group = TextureGroup_FindByName(Arg_GetString(a, 0));
    std::vector<double> values;
    if (group && list == EGroupList::Textures) {
        for (int32_t id : group->textures) values.push_back(id);
    } else if (group) {
        // These three lists are byte pointers with a separate count, so their entries are read
        // through TextureGroup_ListEntry; indexing the pointer directly would give single bytes.
        // The textures list above is a container of ids and needs no such step.
        const uint8_t* entries = list == EGroupList::Sprites ? group->sprites
                                 : list == EGroupList::Fonts ? group->fonts
                                                             : group->tilesets;
        const uint32_t count = list == EGroupList::Sprites ? group->spriteCount
                               : list == EGroupList::Fonts ? group->fontCount
                                                           : group->tilesetCount;
        // A null list is treated as empty, whatever its count says.
        for (uint32_t i = 0; entries && i < count; ++i) values.push_back(TextureGroup_ListEntry(entries, i));
    }
    // The ids were gathered as double because the array is built from reals. For an empty vector
    // data() may be null, but the length passed with it is then 0.
    Function_ReturnRealArray(r, int(values.size()), values.data());
}
}  // namespace

// ---- asset lookups by name ----

void F_asset_get_index(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The lookup writes its result straight into r, so the value for an unknown name is decided by
    // Asset_FindByName.
    Asset_FindByName(Arg_GetString(a, 0), &r);
}

void F_asset_get_type(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Asset_FindType(Arg_GetString(a, 0)));
}

// ---- texture residency ----

void F_sprite_prefetch(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_SpriteOne(r, a, true);
}
void F_sprite_flush(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_SpriteOne(r, a, false);
}
void F_sprite_prefetch_multi(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_SpriteMulti(r, a, true);
}
void F_sprite_flush_multi(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_SpriteMulti(r, a, false);
}
void F_background_prefetch(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_BackgroundOne(r, a, true);
}
void F_background_flush(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_BackgroundOne(r, a, false);
}
void F_background_prefetch_multi(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_BackgroundMulti(r, a, true);
}
void F_background_flush_multi(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_BackgroundMulti(r, a, false);
}

// A group is ready when each of its textures is resident; the first that is not ends the loop with
// the 0 already in place. A group without textures therefore gives 1, while an unknown group name
// gives 0 and a console line. An argument that is not a string is read as a texture id.
void F_texture_is_ready(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    if (a[0].Kind() != VALUE_STRING) {
        RValue_SetReal(&r, FunctionResource_Resident(Arg_GetInt32(a, 0)) ? 1 : 0);
        return;
    }
    const char* name = Arg_GetString(a, 0);
    const TextureGroup* group = TextureGroup_FindByName(name);
    if (!group) {
        g_debugConsole->Output("texture_is_ready(): Texture group %s not found\n", name);
        return;
    }
    for (int32_t id : group->textures)
        if (!FunctionResource_Resident(id)) return;
    RValue_SetReal(&r, 1);
}
void F_texture_prefetch(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_TextureResidency(r, a, true);
}
void F_texture_flush(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_TextureResidency(r, a, false);
}
void F_texturegroup_get_textures(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    FunctionResource_GroupList(r, argc, a, EGroupList::Textures, "texturegroup_get_textures");
}
void F_texturegroup_get_sprites(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    FunctionResource_GroupList(r, argc, a, EGroupList::Sprites, "texturegroup_get_sprites");
}
void F_texturegroup_get_fonts(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    FunctionResource_GroupList(r, argc, a, EGroupList::Fonts, "texturegroup_get_fonts");
}
void F_texturegroup_get_tilesets(RValue& r, CInstance*, CInstance*, int argc, RValue* a)
{
    FunctionResource_GroupList(r, argc, a, EGroupList::Tilesets, "texturegroup_get_tilesets");
}
// The level is stored as given and holds until the next call; the result is -1 and does not report
// the previous level.
void F_texture_debug_messages(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_textureDebugLevel = Arg_GetInt32(a, 0);
    RValue_SetReal(&r, -1);
}

int32_t Resource_TextureDebugLevel()
{
    return FunctionResource_textureDebugLevel;
}

void Resource_TextureMessage(const GPUTexture* texture, bool flushed)
{
    // The id test comes before the group lookup, which searches by slotId.
    if (!texture || texture->slotId == -1) return;
    const char* what = flushed ? "flushed" : "unpacked";
    const TextureGroup* group = TextureGroup_FindByTexture(texture->slotId);
    // A null group name is replaced by an empty string, since passing null for %s is undefined
    // behaviour.
    if (group)
        g_debugConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                               group->name ? group->name : "", texture->slotId, texture->width,
                               texture->height);
    else if (FunctionResource_textureDebugLevel >= 2)
        g_debugConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what,
                               texture->slotId, texture->width, texture->height);
}

namespace {
// The last field is the argument count a built-in is registered with. Inserting or removing a row
// shifts the ids of the built-ins registered after it.
const TBuiltinReg kResourceSpriteResidencyBuiltins[] = {
    {"sprite_prefetch", F_sprite_prefetch, 1},
    {"sprite_prefetch_multi", F_sprite_prefetch_multi, 1},
    {"sprite_flush", F_sprite_flush, 1},
    {"sprite_flush_multi", F_sprite_flush_multi, 1},
};
const TBuiltinReg kResourceBackgroundResidencyBuiltins[] = {
    {"background_prefetch", F_background_prefetch, 1},
    {"background_prefetch_multi", F_background_prefetch_multi, 1},
    {"background_flush", F_background_flush, 1},
    {"background_flush_multi", F_background_flush_multi, 1},
};
// Texture residency by id and group exists in version-2 projects only.
const TBuiltinReg kResourceTextureBuiltins[] = {
    {"texture_is_ready", F_texture_is_ready, 1},
    {"texture_prefetch", F_texture_prefetch, 1},
    {"texture_flush", F_texture_flush, 1},
    {"texturegroup_get_textures", F_texturegroup_get_textures, 1},
    {"texturegroup_get_sprites", F_texturegroup_get_sprites, 1},
    {"texturegroup_get_fonts", F_texturegroup_get_fonts, 1},
    {"texturegroup_get_tilesets", F_texturegroup_get_tilesets, 1},
    {"texture_debug_messages", F_texture_debug_messages, 1},
};
// Registered after the other tables of the family, so a row appended here leaves the ids of the
// family's other built-ins as they are.
const TBuiltinReg kResourceAssetBuiltins[] = {
    {"asset_get_index", F_asset_get_index, 1},
    {"asset_get_type", F_asset_get_type, 1},
};

// Passes a topic's rows on at once, because a table stays valid only until the next call of the
// function that made it.
void FunctionResource_Register(const TResourceTable& table)
{
    Code_Function_RegisterTable(table.rows, table.count);
}
}  // namespace

// The order is behaviour: a built-in's id is its index in the global table. Which names exist,
// and with how many arguments, depends on the data file's format and project kind (read from
// the header before the families register).
void Resource_RegisterFunctions()
{
    // Header generation 800 and above selects the shorter argument lists; background_add, for one,
    // is registered with 3 arguments there and with 4 below it.
    const TResourceFormat format{g_loader.headerGeneration >= 800, g_loader.version2};
    FunctionResource_Register(ResourceSprite_Table(format));
    Code_Function_RegisterTable(kResourceSpriteResidencyBuiltins,
                                std::size(kResourceSpriteResidencyBuiltins));
    FunctionResource_Register(ResourceBackground_Table(format));
    Code_Function_RegisterTable(kResourceBackgroundResidencyBuiltins,
                                std::size(kResourceBackgroundResidencyBuiltins));
    // This branch moves what follows: with the table's eight rows registered, the sound built-ins
    // and those after them start eight ids further on.
    if (format.version2)
        Code_Function_RegisterTable(kResourceTextureBuiltins, std::size(kResourceTextureBuiltins));
    FunctionResource_Register(ResourceSound_Table(format));
    FunctionResource_Register(ResourceFont_Table(format));
    FunctionResource_Register(ResourceScript_Table(format));
    FunctionResource_Register(ResourcePath_Table(format));
    // The timeline rows do not depend on the format. The header declares the array without a
    // bound, so std::size cannot measure it here and the count comes as a separate constant.
    Code_Function_RegisterTable(kResourceTimeLineBuiltins, kResourceTimeLineBuiltinCount);
    FunctionResource_Register(ResourceObject_Table(format));
    FunctionResource_Register(ResourceRoom_Table(format));
    Code_Function_RegisterTable(kResourceAssetBuiltins, std::size(kResourceAssetBuiltins));
}
