// The skeleton members of the graphics family: animations, skins, attachments, bones, slots
// and bounding boxes of the calling instance's skeleton, lists of a skeleton sprite's names,
// and drawing skeletons outside an instance's own draw.
#include "Files/Function/Function_Graphics.h"

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skeleton_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_Array.h"
#include "Files/Support/Support_DS.h"

#include <iterator>
#include <string>
#include <vector>

namespace {
// White with all 32 bits set, used as the blend colour where the script gives none: for
// attachments made by F_skeleton_attachment_set and by the plain create member.
constexpr uint32_t kGraphicsSkeletonWhite = 0xFFFFFFFFu;

// The calling instance's skeleton (made on first use), or null.
CSkeletonInstance* FunctionSkeleton_Own(CInstance* self)
{
    // The instance is tested before GetSkeleton, so a call without a usable instance and an
    // instance without a skeleton look the same to callers: both give null, and each member then
    // leaves its preset failure result in place.
    CInstance* instance = FunctionGraphics_Instance(self);
    return instance ? instance->GetSkeleton() : nullptr;
}

// Puts text into a result that may already hold a value. The getters rely on this: they store ""
// first and call again with the real text once a skeleton is found.
void FunctionSkeleton_String(RValue& result, const std::string& text)
{
    // The old value has to be released before the new string is written over it, or the first
    // string of such a double call would be lost without being freed.
    RValue_Free(&result);
    RValue_CreateString(&result, text.c_str());
}

// A text argument that names nothing when empty.
const char* FunctionSkeleton_Name(const RValue* a, int i)
{
    // The pointer is tested before its first character is read. The drawing members pass the null
    // on as "no name given", so an empty string and a missing name mean the same to them.
    const char* name = Arg_GetString(a, i);
    return name && *name ? name : nullptr;
}

// The list argument names an existing list; reported otherwise.
bool FunctionSkeleton_ListExists(int32_t list)
{
    // The lock covers this lookup and ends with the return. That is why only a yes or no leaves
    // the function and not the list pointer; the callers go on with the list's index.
    DS_Lock lock;
    return DS_GetListChecked(list) != nullptr;
}

// The skeleton sprite a sprite member names; reported as "<member>: Sprite is not a Skeleton"
// when the sprite is missing or of another kind.
CSprite* FunctionSkeleton_Sprite(int32_t index, const char* member)
{
    // A missing sprite and one of the wrong kind share one report. With member
    // "skeleton_skin_list" the text is "skeleton_skin_list: Sprite is not a Skeleton". The joined
    // string is a temporary that lives until the report call has finished, so its c_str() is valid
    // for the whole call.
    CSprite* sprite = Sprite_Data(index);
    if (sprite && sprite->m_kind == kSpriteKindSkeletal) return sprite;
    Error_ReportFatal((std::string(member) + ": Sprite is not a Skeleton").c_str(), false);
    return nullptr;
}

// The skeleton sprite of a drawing member, or null (silently) when there is none.
CSkeletonSprite* FunctionSkeleton_DrawSprite(int32_t index)
{
    // The pointer stays owned by the sprite. It can also be null for a sprite of the right kind
    // whose m_skeleton is empty, so callers test the pointer and not just the kind.
    CSprite* sprite = Sprite_Data(index);
    return sprite && sprite->m_kind == kSpriteKindSkeletal ? sprite->m_skeleton.get() : nullptr;
}

// ---- animations ----

void F_skeleton_animation_set(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    // Failure is 0 here, while the _ext form below reports it as -1; a script that tests the
    // result has to know which of the two it called.
    RValue_SetReal(&r, 0);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    if (!s) return;
    s->SetAnimation(Arg_GetString(a, 0));
    // The instance's image index and the frame of track 0 go back to the start together, so the
    // new animation does not begin at the old one's position. The instance needs no null test,
    // because FunctionSkeleton_Own already found a skeleton through it.
    FunctionGraphics_Instance(self)->m_imageIndex = 0;
    s->SetAnimationFrame(0, 0);
    RValue_SetReal(&r, 1);
}

// Sets an animation on a chosen track. The result is 1 once a skeleton was there to take the call,
// and -1 without one.
void F_skeleton_animation_set_ext(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    if (!s) return;
    const int32_t track = Arg_GetInt32(a, 1);
    s->SetAnimationOnTrack(Arg_GetString(a, 0), track);
    // Only track 0 is tied to the instance's image index. Setting an animation on track 1, for
    // example, leaves the image index and the frame of track 0 where they are.
    if (track == 0) {
        FunctionGraphics_Instance(self)->m_imageIndex = 0;
        s->SetAnimationFrame(0, 0);
    }
    RValue_SetReal(&r, 1);
}

// Serves both skeleton_animation_get and skeleton_animation_get_ext, which are registered with 0
// and 1 arguments.
void F_skeleton_animation_get(RValue& r, CInstance* self, CInstance*, int argc, RValue* a)
{
    // The empty string is stored before the lookup so that the result is a string even when there
    // is no skeleton.
    FunctionSkeleton_String(r, "");
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    // argc decides whether a[0] may be read at all. With no argument the track is 0, and a[0] is
    // left alone.
    if (s) FunctionSkeleton_String(r, s->GetAnimationName(argc > 0 ? Arg_GetInt32(a, 0) : 0));
}

// Hands two animation names and a number to the skeleton's mix setting. A result of 1 says that a
// skeleton took the call, not that both names were found.
void F_skeleton_animation_mix(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    if (!s) return;
    s->SetMix(Arg_GetString(a, 0), Arg_GetString(a, 1), Arg_GetFloat(a, 2));
    RValue_SetReal(&r, 1);
}

// The result is 0 with or without a skeleton, so a script cannot tell from it whether a track was
// cleared.
void F_skeleton_animation_clear(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self)) s->ClearTrack(Arg_GetInt32(a, 0));
}

// Returns the frame of the track in a[0]. The -1 stored first remains when there is no skeleton,
// which keeps that case apart from frame 0.
void F_skeleton_animation_get_frame(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        RValue_SetReal(&r, s->GetAnimationFrame(Arg_GetInt32(a, 0)));
}

// Takes the track first and the frame second. Unlike F_skeleton_animation_set, it leaves the
// instance's image index alone, and its result is 0 in both cases.
void F_skeleton_animation_set_frame(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        s->SetAnimationFrame(Arg_GetInt32(a, 0), Arg_GetFloat(a, 1));
}

// Looks the animation up by name, not by track, so it need not be the one that is playing. Without
// a skeleton the result is 0.
void F_skeleton_animation_get_duration(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        RValue_SetReal(&r, s->GetAnimationDuration(Arg_GetString(a, 0)));
}

void F_skeleton_animation_get_frames(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    // A caller that divides by this count has to allow for 0, the result when there is no
    // skeleton.
    RValue_SetReal(&r, 0);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        RValue_SetReal(&r, s->GetAnimationFrameCount(Arg_GetString(a, 0)));
}

// ---- skins and attachments ----

void F_skeleton_skin_set(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    // The result starts as a failure and becomes 1 only after the skin call, a pattern shared by
    // the setters below.
    RValue_SetReal(&r, -1);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    if (!s) return;
    s->SetSkin(Arg_GetString(a, 0));
    RValue_SetReal(&r, 1);
}

void F_skeleton_skin_get(RValue& r, CInstance* self, CInstance*, int, RValue*)
{
    // As with the animation name, "" is stored first so that the result type is a string on every
    // path.
    FunctionSkeleton_String(r, "");
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self)) FunctionSkeleton_String(r, s->GetSkinName());
}

// a[0] names the slot, and the result is the name GetAttachment gives for it, or "" without a
// skeleton.
void F_skeleton_attachment_get(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    FunctionSkeleton_String(r, "");
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        FunctionSkeleton_String(r, s->GetAttachment(Arg_GetString(a, 0)));
}

// Puts an attachment on a slot in one of three ways, chosen by a[1]: a string names the attachment
// directly, a number that finds a sprite uses the sprite's name, and a number that finds none
// empties the slot.
void F_skeleton_attachment_set(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    if (!s) return;
    const char* slot = Arg_GetString(a, 0);
    // The name is held in a local string because its c_str() is handed to SetAttachment at the
    // end, after the branches have closed.
    std::string name;
    bool none = false;
    // The kind is tested before any conversion, so a string goes through as a name and is not
    // tried as a sprite index.
    if (a[1].Kind() == VALUE_STRING) {
        name = Arg_GetString(a, 1);
    } else if (const CSprite* sprite = Sprite_Data(Arg_GetInt32(a, 1))) {
        // A sprite stands for an attachment named after it, made from its first frame once.
        name = sprite->m_name ? sprite->m_name : "";
        // The lookup by slot and name keeps a repeated call from building the attachment again. A
        // new one takes the sprite's origin as its offset, scale 1 by 1, a 0 in the place where
        // the create members pass a[7], white, and alpha 1.
        if (!s->FindAttachment(slot, name.c_str()))
            s->CreateAttachment(name.c_str(), *sprite, 0, float(sprite->m_xorigin), float(sprite->m_yorigin),
                                1, 1, 0, kGraphicsSkeletonWhite, 1);
    } else {
        none = true;
    }
    // A null name takes the attachment away. The separate flag is needed because an empty string
    // given as a[1] has to reach SetAttachment as "" and not as null.
    s->SetAttachment(slot, none ? nullptr : name.c_str(), false);
    RValue_SetReal(&r, 1);
}

// Shared body of both create members, which differ only in where colour and alpha come from. It
// registers an attachment under the name in a[0] but puts it on no slot; F_skeleton_attachment_set
// does that by name.
void FunctionSkeleton_Create(RValue& r, CInstance* self, RValue* a, uint32_t colour, float alpha)
{
    RValue_SetReal(&r, -1);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    if (!s) return;
    const CSprite* sprite = Sprite_Data(Arg_GetInt32(a, 1));
    const int32_t frame = Arg_GetInt32(a, 2);
    // A missing sprite or a negative frame ends quietly with -1, whereas a sprite of the wrong
    // kind also gets a console line.
    if (!sprite || frame < 0) return;
    // Only bitmap sprites may go on to CreateAttachment. The message goes to the console and not
    // to the fatal error report.
    if (sprite->m_kind != kSpriteKindBitmap) {
        g_debugConsole->Output(
            "ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
            sprite->m_name ? sprite->m_name : "");
        return;
    }
    s->CreateAttachment(Arg_GetString(a, 0), *sprite, frame, Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                        Arg_GetFloat(a, 5), Arg_GetFloat(a, 6), Arg_GetFloat(a, 7), colour, alpha);
    RValue_SetReal(&r, 1);
}

void F_skeleton_attachment_create(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    FunctionSkeleton_Create(r, self, a, kGraphicsSkeletonWhite, 1);
}

// Reads a[8] and a[9] on top of the eight shared arguments. The cast keeps the bits of a colour
// with its top bit set: an int32 of -1 becomes 0xFFFFFFFF.
void F_skeleton_attachment_create_colour(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    FunctionSkeleton_Create(r, self, a, uint32_t(Arg_GetInt32(a, 8)), Arg_GetFloat(a, 9));
}

void F_skeleton_collision_draw_set(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    if (!s) return;
    // The flag is stored on the skeleton instance, so it stays in force for later draws until it
    // is set again.
    s->m_drawCollision = Arg_GetBool(a, 0);
    RValue_SetReal(&r, 1);
}

// ---- bones ----

template <bool (CSkeletonInstance::*Get)(const char*, int32_t) const>
void FunctionSkeleton_BoneRead(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    // The result has three values: -1 without a skeleton, 0 when the chosen bone method returns
    // false, and 1 when it returns true. The method is a template argument, so each use is a plain
    // function with the signature the table needs.
    RValue_SetReal(&r, -1);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        RValue_SetReal(&r, (s->*Get)(Arg_GetString(a, 0), Arg_GetInt32(a, 1)) ? 1 : 0);
}

// Twin of the reader for methods that change the skeleton. It has to be a template of its own
// because a pointer to a const member function and one to a non-const member function are
// different types.
template <bool (CSkeletonInstance::*Set)(const char*, int32_t)>
void FunctionSkeleton_BoneWrite(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        RValue_SetReal(&r, (s->*Set)(Arg_GetString(a, 0), Arg_GetInt32(a, 1)) ? 1 : 0);
}

// ---- slots ----

void F_skeleton_slot_colour_set(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    if (!s) return;
    const char* slot = Arg_GetString(a, 0);
    // Colour and alpha are set by two separate calls on the same slot, which is why scripts also
    // read them back through two members.
    s->SetSlotColour(slot, uint32_t(Arg_GetInt32(a, 1)));
    s->SetSlotAlpha(slot, Arg_GetFloat(a, 2));
    RValue_SetReal(&r, 1);
}

// Returns the slot's colour as a real. A double holds any 32-bit integer exactly, so no colour
// bits are lost on the way.
void F_skeleton_slot_colour_get(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        RValue_SetReal(&r, double(s->GetSlotColour(Arg_GetString(a, 0))));
}

// Companion of the colour getter; -1 stands for no skeleton.
void F_skeleton_slot_alpha_get(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self))
        RValue_SetReal(&r, s->GetSlotAlpha(Arg_GetString(a, 0)));
}

void F_skeleton_slot_data_instance(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    const int32_t list = Arg_GetInt32(a, 0);
    // The skeleton is tested first, so a call without one ends before the list is looked up and no
    // missing list is reported for it.
    if (!s || !FunctionSkeleton_ListExists(list)) return;
    s->ListSlotsInstance(list);
    RValue_SetReal(&r, 1);
}

// ---- bounding boxes ----

void F_skeleton_get_minmax(RValue& r, CInstance* self, CInstance*, int, RValue*)
{
    // The zeros are the answer when there is no skeleton or GetMinMax returns false, so the script
    // gets four numbers in every case.
    double box[4] = {0, 0, 0, 0};
    float got[4];
    // got has no starting value and is read only after GetMinMax returned true. The copy also
    // widens each float to the double that the array function takes.
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self); s && s->GetMinMax(got))
        for (int i = 0; i < 4; ++i) box[i] = got[i];
    Function_ReturnRealArray(r, 4, box);
}

void F_skeleton_get_num_bounds(RValue& r, CInstance* self, CInstance*, int, RValue*)
{
    // A script that loops from 0 up to this count does nothing when there is no skeleton.
    RValue_SetReal(&r, 0);
    if (CSkeletonInstance* s = FunctionSkeleton_Own(self)) RValue_SetReal(&r, s->GetBoundsCount());
}

// Returns one bounding box as a flat mixed array: the number of points, the name, then the
// coordinates. A box with 4 points and 8 coordinates gives 10 items.
void F_skeleton_get_bounds(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    CSkeletonInstance* s = FunctionSkeleton_Own(self);
    std::string name;
    int32_t points = 0;
    std::vector<float> xy;
    // A missing skeleton or a box that GetBounds refuses gives the array 0, "", so items 0 and 1
    // are there for the script on every path.
    if (!s || !s->GetBounds(Arg_GetInt32(a, 0), name, points, xy)) {
        const TMixedArrayItem empty[2] = {{nullptr, 0}, {"", 0}};
        Function_ReturnMixedArray(r, 2, empty);
        return;
    }
    // An item with a null text carries a number and the others carry text. The name item points
    // into the local string, so name must stay unchanged until the array has been returned.
    std::vector<TMixedArrayItem> items;
    items.reserve(2 + xy.size());
    items.push_back({nullptr, double(points)});
    items.push_back({name.c_str(), 0});
    for (float v : xy) items.push_back({nullptr, double(v)});
    Function_ReturnMixedArray(r, int(items.size()), items.data());
}

void F_skeleton_find_slot(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    // The names go into the list; the result is an empty array.
    Array_CreateFilled(&r, 0, nullptr);
    CInstance* instance = FunctionGraphics_Instance(self);
    if (!instance || !instance->GetSkeleton()) return;
    const int32_t list = Arg_GetInt32(a, 2);
    // The result is already an empty array at this point, so each early return leaves a valid
    // value behind.
    if (!FunctionSkeleton_ListExists(list)) return;
    // The search runs on the sprite the instance shows now, with the instance passed along and
    // a[0] and a[1] as the position.
    if (CSprite* sprite = Sprite_Data(instance->m_spriteIndex))
        sprite->SkeletonFindSlot(instance, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), list);
}

// ---- lists of a sprite's names ----

template <void (CSkeletonSprite::*List)(int32_t) const>
bool FunctionSkeleton_SpriteList(RValue& r, RValue* a, const char* member)
{
    // The result stays -1 even when the list has been filled; success is told only by the bool,
    // which F_skeleton_slot_data turns into a 1.
    RValue_SetReal(&r, -1);
    // The sprite is checked before the list, and the first failure returns, so one call reports
    // one problem at most.
    CSprite* sprite = FunctionSkeleton_Sprite(Arg_GetInt32(a, 0), member);
    if (!sprite) return false;
    const int32_t list = Arg_GetInt32(a, 1);
    if (!FunctionSkeleton_ListExists(list)) return false;
    // A sprite of the right kind that holds no skeleton data leaves the list as it was and still
    // counts as success.
    if (sprite->m_skeleton) (sprite->m_skeleton.get()->*List)(list);
    return true;
}

// The text passed here must match the registered name, because it is what the script author sees
// in the error report.
void F_skeleton_animation_list(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionSkeleton_SpriteList<&CSkeletonSprite::ListAnimations>(r, a, "skeleton_animation_list");
}
void F_skeleton_skin_list(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionSkeleton_SpriteList<&CSkeletonSprite::ListSkins>(r, a, "skeleton_skin_list");
}
void F_skeleton_bone_list(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionSkeleton_SpriteList<&CSkeletonSprite::ListBones>(r, a, "skeleton_bone_list");
}
void F_skeleton_slot_list(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionSkeleton_SpriteList<&CSkeletonSprite::ListSlots>(r, a, "skeleton_slot_list");
}
// The one list member that uses the returned bool: 1 after success, -1 otherwise.
void F_skeleton_slot_data(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    if (FunctionSkeleton_SpriteList<&CSkeletonSprite::ListSlotData>(r, a, "skeleton_slot_data"))
        RValue_SetReal(&r, 1);
}

// ---- drawing ----

void F_draw_skeleton(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    // This result is the same whether or not something is drawn; the draw members below never
    // change it.
    RValue_SetReal(&r, -1);
    const int32_t index = Arg_GetInt32(a, 0);
    CSkeletonSprite* skeleton = FunctionSkeleton_DrawSprite(index);
    if (!skeleton) return;
    CInstance* instance = FunctionGraphics_Instance(self);
    // The calling instance takes part only when the sprite being drawn is its own. If it shows
    // sprite 5 and the script draws sprite 7, the sprite is drawn with no instance.
    if (instance && instance->m_spriteIndex != index) instance = nullptr;
    // The object needs a name so that it lives until the function ends; an unnamed temporary would
    // be gone before the draw call below.
    const TSkeletonCurrent current(instance);
    // Empty names reach the sprite as null. The number in a[3] goes through an int32, so no
    // fraction gets through, while F_draw_skeleton_time passes its a[3] as a real.
    skeleton->DrawSkeleton(FunctionSkeleton_Name(a, 1), FunctionSkeleton_Name(a, 2),
                           float(Arg_GetInt32(a, 3)), Arg_GetFloat(a, 4), Arg_GetFloat(a, 5),
                           Arg_GetFloat(a, 6), Arg_GetFloat(a, 7), Arg_GetFloat(a, 8),
                           uint32_t(Arg_GetInt32(a, 9)), Arg_GetFloat(a, 10), instance);
}

// Takes neither an instance nor a TSkeletonCurrent, so the calling instance has no influence on
// the pose drawn here.
void F_draw_skeleton_time(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    CSkeletonSprite* skeleton = FunctionSkeleton_DrawSprite(Arg_GetInt32(a, 0));
    if (!skeleton) return;
    skeleton->DrawSkeletonTime(FunctionSkeleton_Name(a, 1), FunctionSkeleton_Name(a, 2), Arg_GetFloat(a, 3),
                               Arg_GetFloat(a, 4), Arg_GetFloat(a, 5), Arg_GetFloat(a, 6), Arg_GetFloat(a, 7),
                               Arg_GetFloat(a, 8), uint32_t(Arg_GetInt32(a, 9)), Arg_GetFloat(a, 10));
}

void F_draw_skeleton_instance(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    const int32_t id = Arg_GetInt32(a, 0);
    // Negative ids are not looked up at all and end in the same console message as an id that
    // finds nothing.
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (!instance) {
        g_debugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    // The pose comes from the skeleton of the instance named by the script, not from the caller's.
    CSkeletonInstance* source = instance->GetSkeleton();
    if (!source) {
        g_debugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n",
                               id);
        return;
    }
    // The sprite is the one the named instance shows now. If that is not a skeleton sprite, the
    // call ends without a message, unlike the two cases above.
    CSkeletonSprite* skeleton = FunctionSkeleton_DrawSprite(instance->m_spriteIndex);
    if (!skeleton) return;
    // Kept alive across the draw, which works directly on the other instance's skeleton by
    // reference and not on a pose of its own.
    const TSkeletonBusy busy(source);
    skeleton->DrawSkeletonInstance(*source, FunctionSkeleton_Name(a, 1), FunctionSkeleton_Name(a, 2),
                                   Arg_GetFloat(a, 3), Arg_GetFloat(a, 4), Arg_GetFloat(a, 5),
                                   Arg_GetFloat(a, 6), Arg_GetFloat(a, 7), Arg_GetFloat(a, 8),
                                   uint32_t(Arg_GetInt32(a, 9)), Arg_GetFloat(a, 10));
}

void F_draw_skeleton_collision(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, -1);
    CSkeletonSprite* skeleton = FunctionSkeleton_DrawSprite(Arg_GetInt32(a, 0));
    if (!skeleton) return;
    // The colour argument (a[8]) is read by no one: the outlines take the draw colour.
    skeleton->DrawCollision(FunctionSkeleton_Name(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3),
                            Arg_GetFloat(a, 4), Arg_GetFloat(a, 5), Arg_GetFloat(a, 6), Arg_GetFloat(a, 7));
}

// Each row ties a script name to its function and argument count. The colour and color spellings
// share one function, and skeleton_animation_get and its _ext form do too, told apart by argc. The
// functions index a[] without testing its length, so a count must not be lower than what its
// function reads.
const TBuiltinReg kGraphicsSkeletonRows[] = {
    {"skeleton_animation_set", F_skeleton_animation_set, 1},
    {"skeleton_animation_get", F_skeleton_animation_get, 0},
    {"skeleton_animation_get_ext", F_skeleton_animation_get, 1},
    {"skeleton_animation_mix", F_skeleton_animation_mix, 3},
    {"skeleton_animation_set_ext", F_skeleton_animation_set_ext, 2},
    {"skeleton_animation_get_duration", F_skeleton_animation_get_duration, 1},
    {"skeleton_animation_get_frames", F_skeleton_animation_get_frames, 1},
    {"skeleton_animation_clear", F_skeleton_animation_clear, 1},
    {"skeleton_skin_set", F_skeleton_skin_set, 2},
    {"skeleton_skin_get", F_skeleton_skin_get, 2},
    {"skeleton_attachment_set", F_skeleton_attachment_set, 2},
    {"skeleton_attachment_get", F_skeleton_attachment_get, 2},
    {"skeleton_attachment_create", F_skeleton_attachment_create, 8},
    {"skeleton_attachment_create_colour", F_skeleton_attachment_create_colour, 10},
    {"skeleton_attachment_create_color", F_skeleton_attachment_create_colour, 10},
    {"skeleton_collision_draw_set", F_skeleton_collision_draw_set, 1},
    {"skeleton_bone_data_get", FunctionSkeleton_BoneRead<&CSkeletonInstance::GetBoneData>, 2},
    {"skeleton_bone_data_set", FunctionSkeleton_BoneWrite<&CSkeletonInstance::SetBoneData>, 2},
    {"skeleton_bone_state_get", FunctionSkeleton_BoneRead<&CSkeletonInstance::GetBoneState>, 2},
    {"skeleton_bone_state_set", FunctionSkeleton_BoneWrite<&CSkeletonInstance::SetBoneState>, 2},
    {"draw_skeleton", F_draw_skeleton, 11},
    {"draw_skeleton_time", F_draw_skeleton_time, 11},
    {"draw_skeleton_instance", F_draw_skeleton_instance, 11},
    {"draw_skeleton_collision", F_draw_skeleton_collision, 9},
    {"skeleton_animation_list", F_skeleton_animation_list, 2},
    {"skeleton_skin_list", F_skeleton_skin_list, 2},
    {"skeleton_bone_list", F_skeleton_bone_list, 2},
    {"skeleton_slot_list", F_skeleton_slot_list, 2},
    {"skeleton_slot_data", F_skeleton_slot_data, 2},
    {"skeleton_slot_data_instance", F_skeleton_slot_data_instance, 1},
    {"skeleton_slot_colour_set", F_skeleton_slot_colour_set, 3},
    {"skeleton_slot_color_set", F_skeleton_slot_colour_set, 3},
    {"skeleton_slot_colour_get", F_skeleton_slot_colour_get, 1},
    {"skeleton_slot_color_get", F_skeleton_slot_colour_get, 1},
    {"skeleton_slot_alpha_get", F_skeleton_slot_alpha_get, 1},
    {"skeleton_animation_get_frame", F_skeleton_animation_get_frame, 1},
    {"skeleton_animation_set_frame", F_skeleton_animation_set_frame, 2},
    {"skeleton_get_minmax", F_skeleton_get_minmax, 0},
    {"skeleton_get_num_bounds", F_skeleton_get_num_bounds, 0},
    {"skeleton_get_bounds", F_skeleton_get_bounds, 1},
    {"skeleton_find_slot", F_skeleton_find_slot, 3},
};
}  // namespace

// The rows are private to this file, and this pair of pointer and count is how they are handed
// out. std::size takes the count from the array, so a new row needs no second change.
const TGraphicsTable kGraphicsSkeletonBuiltins = {kGraphicsSkeletonRows, std::size(kGraphicsSkeletonRows)};
