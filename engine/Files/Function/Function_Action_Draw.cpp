/*
 * Carries out the drawing, sound, particle, resource and effect actions of the drag-and-drop
 * family. ActionDraw_Table hands the registrar a table of names, handlers and argument counts; a
 * handler then reads its values out of the argument array by position and passes them to the
 * graphics, audio, particle or resource module. Positions go through a pair of helpers that honour
 * g_actionRelative, so that flag must be set before the handler runs. The particle handlers share
 * one state, g_actionParticles, which maps small slot numbers to engine ids. The system and the
 * particle types are made on first use, but an emitter must be created by its own action before it
 * can burst or stream.
 */
#include "Files/Function/Function_Action.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Particle/Particle_Effects.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Main.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {
// With the relative flag set, the argument is an offset from the instance: m_x 100 and argument 20
// give 120, and without the flag the result is 20. A null self also gives the plain argument, so
// handlers can pass on whatever Instance_OfSelf returned. Two-corner shapes send both corners
// through here, so a relative shape moves with the instance and keeps its size.
float ActionDraw_X(const CInstance* self, const RValue* a, int i)
{
    const float x = Arg_GetFloat(a, i);
    return g_actionRelative && self ? self->m_x + x : x;
}
float ActionDraw_Y(const CInstance* self, const RValue* a, int i)
{
    const float y = Arg_GetFloat(a, i);
    return g_actionRelative && self ? self->m_y + y : y;
}

// Turns a value of whatever kind Math_ValueToString accepts into text that frees itself. The
// hashes flag decides whether '#' becomes a line break; the conversion is done in place on the
// buffer.
std::string ActionDraw_Text(const RValue* value, bool hashes)
{
    char* text = Math_ValueToString(value);
    if (hashes) Support_HashToNewline(text);
    // The buffer belongs to this function, so it must be copied before the Free below and not be
    // used after it.
    std::string out = text ? text : "";
    MemoryManager::Free(text);
    return out;
}

// The caption (with '#' as line breaks) followed by the number in decimal.
std::string ActionDraw_Caption(const char* caption, long long number)
{
    std::string text = caption ? caption : "";
    // Support_HashToNewline writes into the text it is given, so it gets its own zero-terminated
    // copy and the caller's caption stays as it was.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    Support_HashToNewline(copy.data());
    // The longest long long takes 20 characters with its sign, so 64 bytes cannot be cut short.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%lld", number);
    // The number follows the caption with nothing between them: caption "Lives: " and number 3
    // give "Lives: 3". Any space must come from the caption itself.
    return std::string(copy.data()) + digits;
}

// ---- the action particle state ----

struct TActionParticles
{
    // A negative id means "none" throughout this state; the tests are for below 0, so 0 counts as
    // a real id.
    int32_t system = -1;
    int32_t types[kActionParticleSlots];
    int32_t emitters[kActionParticleSlots];
    // The two arrays have no initialisers of their own; without this call a new state would hold
    // indeterminate ids that could pass for live ones.
    TActionParticles() { EmptySlots(); }
    void EmptySlots()
    {
        for (int i = 0; i < kActionParticleSlots; ++i) types[i] = emitters[i] = -1;
    }
};
// One state for the whole program: every particle action works on this system and these slots,
// whichever instance runs it.
TActionParticles g_actionParticles;

// The actions' system, made (persistent, at depth 0) when there is none.
int32_t ActionDraw_System()
{
    // Made only while the id is negative, so whoever destroys the system must also set the id back
    // to -1 or later actions would go on using a dead id.
    if (g_actionParticles.system < 0) g_actionParticles.system = ParticleSystem_Create(-1, true);
    return g_actionParticles.system;
}

// Slot arguments index 16-entry tables: one outside them is reported and the action ignored.
bool ActionDraw_SlotInRange(int slot, const char* what)
{
    // This must come before the slot is used as an index. Slots 0 to 15 pass; 16 and -1 are
    // reported.
    if (slot >= 0 && slot < kActionParticleSlots) return true;
    char text[128];
    std::snprintf(text, sizeof text, "The particle %s slot %d does not exist (0 to %d).", what, slot,
                  kActionParticleSlots - 1);
    // The report returns here, so the false result is what stops the action; callers have to test
    // it.
    Error_ReportFatal(text, false);
    return false;
}

// The type in the slot, made (with the system) when the slot is empty; -1 for a bad slot.
int32_t ActionDraw_Type(const RValue* a, int i)
{
    const int slot = Arg_GetInt32(a, i);
    // The system is made before the slot is checked, so even a bad slot number leaves a system
    // behind.
    ActionDraw_System();
    if (!ActionDraw_SlotInRange(slot, "type")) return -1;
    // The new id is stored in the slot, so later actions naming the same slot change the same type
    // instead of making another.
    if (g_actionParticles.types[slot] < 0) g_actionParticles.types[slot] = ParticleType_Create();
    return g_actionParticles.types[slot];
}

// The health bar colours by choice (red in the low byte): the back, then low, middle, high.
struct TActionHealthColours
{
    uint32_t back, low, middle, high;
};
// The same choice number is looked up for the back and for the bar, and F_action_draw_health takes
// only the fields it needs from each result. Choices 0 and 1 give a bar that changes colour with
// the health; 2 to 17 give one colour at all levels. Choice 5, for example, has the back 0x000080
// and the bar 0xFFFFFF.
TActionHealthColours ActionDraw_HealthColours(int32_t choice)
{
    static const uint32_t kColours[18] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                          0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                          0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000};
    // Each bar colour is the back colour of the choice before it; 17 wraps to aqua.
    static const uint32_t kBars[18] = {0,        0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF,
                                       0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                       0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
    // Red, yellow and green for low, middle and high. Choices 0 and 1 return here, ahead of the
    // tables, so entries 0 and 1 of both tables are not read.
    if (choice == 0) return {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00};
    if (choice == 1) return {0x000000, 0x000000, 0x808080, 0xFFFFFF};
    // Keeps the index inside the 18 entries; a choice outside them gives black for all four
    // colours.
    if (choice < 0 || choice > 17) return {0x000000, 0x000000, 0x000000, 0x000000};
    return {kColours[choice], kBars[choice], kBars[choice], kBars[choice]};
}
}  // namespace

// Only reads the state: unlike ActionDraw_System it makes nothing, so it stays at -1 until an
// action has needed a system.
int32_t Action_ParticleSystem()
{
    return g_actionParticles.system;
}
// A quiet lookup: a bad slot is not reported and an empty one is not filled, in contrast to
// ActionDraw_Type.
int32_t Action_ParticleTypeSlot(int slot)
{
    return slot >= 0 && slot < kActionParticleSlots ? g_actionParticles.types[slot] : -1;
}
int32_t Action_ParticleEmitterSlot(int slot)
{
    return slot >= 0 && slot < kActionParticleSlots ? g_actionParticles.emitters[slot] : -1;
}
void Action_ResetParticles()
{
    // A fresh state replaces the ids and nothing more; no particle call is made here.
    // F_action_partsyst_destroy is the one that also destroys the system.
    g_actionParticles = TActionParticles();
}

// ---- drawing ----

void F_action_draw_sprite(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    // Resolved first because the position helpers, and the frame choice below, read from this
    // instance. It can be null, which is why they test it.
    self = Instance_OfSelf(self);
    const int32_t sprite = Arg_GetInt32(a, 0);
    const float x = ActionDraw_X(self, a, 1), y = ActionDraw_Y(self, a, 2);
    float frame = Arg_GetFloat(a, 3);
    if (!Sprite_Exists(sprite)) {
        Error_ReportFatal("Trying to draw a non-existing sprite.", false);
        return;
    }
    // A negative frame means the instance's current one, rounded down: an image index of 2.7 draws
    // frame 2. Without an instance it is frame 0.
    if (frame < 0) frame = self ? std::floor(self->GetImageIndex()) : 0;
    Sprite_DrawExt(sprite, frame, x, y, 1, 1, 0, 0xFFFFFF, 1);
}
void F_action_draw_background(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t background = Arg_GetInt32(a, 0);
    const float x = ActionDraw_X(self, a, 1), y = ActionDraw_Y(self, a, 2);
    // Only values above 0 tile, so a negative argument counts as off.
    const bool tiled = Arg_GetInt32(a, 3) > 0;
    if (!Background_Exists(background)) {
        Error_ReportFatal("Trying to draw a non-existing background.", false);
        return;
    }
    // There may be no current room; the width and height handed to the draw call are then 0.
    const CRoom* room = Room_Current();
    const float w = room ? float(room->m_width) : 0, h = room ? float(room->m_height) : 0;
    // The one tiled argument is passed for both directions, so this action cannot tile along a
    // single axis.
    Background_DrawTiled(background, x, y, 1, 1, tiled, tiled, 0, 0, w, h, 0xFFFFFF, 1);
}
void F_action_draw_text(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    // Passing true makes '#' a line break; F_action_draw_variable passes false, so a '#' inside a
    // variable's value is drawn as it stands.
    const std::string text = ActionDraw_Text(&a[0], true);
    GR_Text_Draw(ActionDraw_X(self, a, 1), ActionDraw_Y(self, a, 2), text.c_str(), -1, -1);
}
void F_action_draw_text_transformed(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const std::string text = ActionDraw_Text(&a[0], true);
    const float x = ActionDraw_X(self, a, 1), y = ActionDraw_Y(self, a, 2);
    GR_Text_DrawTransformed(x, y, text.c_str(), -1, -1, Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                            Arg_GetFloat(a, 5));
}
void F_action_draw_variable(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    // The value is shown unaltered, so '#' is kept as a character.
    const std::string text = ActionDraw_Text(&a[0], false);
    GR_Text_Draw(ActionDraw_X(self, a, 1), ActionDraw_Y(self, a, 2), text.c_str(), -1, -1);
}
void F_action_draw_score(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x = ActionDraw_X(self, a, 0), y = ActionDraw_Y(self, a, 1);
    // The cast makes the score a whole number to match the "%lld" in ActionDraw_Caption; a
    // fraction, if there were one, would be dropped.
    const std::string text = ActionDraw_Caption(Arg_GetString(a, 2), (long long)g_common.score);
    GR_Text_Draw(x, y, text.c_str(), -1, -1);
}
void F_action_draw_life(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x = ActionDraw_X(self, a, 0), y = ActionDraw_Y(self, a, 1);
    const std::string text = ActionDraw_Caption(Arg_GetString(a, 2), g_common.lives);
    GR_Text_Draw(x, y, text.c_str(), -1, -1);
}
void F_action_draw_life_images(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x = ActionDraw_X(self, a, 0), y = ActionDraw_Y(self, a, 1);
    const int32_t sprite = Arg_GetInt32(a, 2);
    // The sprite's width is needed for the spacing. A missing sprite ends the action without a
    // report, unlike F_action_draw_sprite.
    const CSprite* s = Sprite_Data(sprite);
    if (!s) return;
    // Images stand side by side, one sprite width apart: at x 100 with a width of 16, three lives
    // are drawn at 100, 116 and 132. Zero or negative lives draw nothing.
    for (int32_t i = 0; i < g_common.lives; ++i)
        Sprite_DrawExt(sprite, 0, x + float(i) * float(s->m_width), y, 1, 1, 0, 0xFFFFFF, 1);
}
void F_action_draw_health(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x1 = ActionDraw_X(self, a, 0), y1 = ActionDraw_Y(self, a, 1);
    const float x2 = ActionDraw_X(self, a, 2), y2 = ActionDraw_Y(self, a, 3);
    const int32_t backChoice = Arg_GetInt32(a, 4), barChoice = Arg_GetInt32(a, 5);
    // Two separate lookups: only the back field of the first and only the three bar fields of the
    // second are used.
    const TActionHealthColours back = ActionDraw_HealthColours(backChoice),
                               bar = ActionDraw_HealthColours(barChoice);
    // Back choice 0 means no back at all: its black is still passed, but the flag from backChoice
    // != 0 is off. To get a black back, choice 1 has to be used.
    GR_Draw_Healthbar(x1, y1, x2, y2, float(g_common.health), back.back, bar.low, bar.middle, bar.high, 0,
                      backChoice != 0, true);
}
void F_action_draw_rectangle(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x1 = ActionDraw_X(self, a, 0), y1 = ActionDraw_Y(self, a, 1);
    const float x2 = ActionDraw_X(self, a, 2), y2 = ActionDraw_Y(self, a, 3);
    // The last argument counts as set only above 0, while F_action_draw_ellipse reads its own
    // through Arg_GetBool.
    GR_Draw_Rectangle(x1, y1, x2, y2, Arg_GetInt32(a, 4) > 0);
}
void F_action_draw_ellipse(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x1 = ActionDraw_X(self, a, 0), y1 = ActionDraw_Y(self, a, 1);
    const float x2 = ActionDraw_X(self, a, 2), y2 = ActionDraw_Y(self, a, 3);
    GR_Draw_Ellipse(x1, y1, x2, y2, Arg_GetBool(a, 4));
}
void F_action_draw_ellipse_gradient(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x1 = ActionDraw_X(self, a, 0), y1 = ActionDraw_Y(self, a, 1);
    const float x2 = ActionDraw_X(self, a, 2), y2 = ActionDraw_Y(self, a, 3);
    GR_Draw_EllipseColour(x1, y1, x2, y2, Arg_GetUInt32(a, 4), Arg_GetUInt32(a, 5), false);
}
void F_action_draw_gradient_hor(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x1 = ActionDraw_X(self, a, 0), y1 = ActionDraw_Y(self, a, 1);
    const float x2 = ActionDraw_X(self, a, 2), y2 = ActionDraw_Y(self, a, 3);
    const uint32_t c1 = Arg_GetUInt32(a, 4), c2 = Arg_GetUInt32(a, 5);
    // The four colours go round the corners from the top left: c1, c2, c2, c1 puts c1 on both left
    // corners and c2 on both right ones, so the colour changes from left to right.
    GR_Draw_RectangleColour(x1, y1, x2, y2, c1, c2, c2, c1, false);
}
void F_action_draw_gradient_vert(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x1 = ActionDraw_X(self, a, 0), y1 = ActionDraw_Y(self, a, 1);
    const float x2 = ActionDraw_X(self, a, 2), y2 = ActionDraw_Y(self, a, 3);
    const uint32_t c1 = Arg_GetUInt32(a, 4), c2 = Arg_GetUInt32(a, 5);
    // Here c1 fills the two top corners and c2 the two bottom ones, so the colour changes from top
    // to bottom. Swapping the middle two arguments would turn the gradient.
    GR_Draw_RectangleColour(x1, y1, x2, y2, c1, c1, c2, c2, false);
}
void F_action_draw_line(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x1 = ActionDraw_X(self, a, 0), y1 = ActionDraw_Y(self, a, 1);
    const float x2 = ActionDraw_X(self, a, 2), y2 = ActionDraw_Y(self, a, 3);
    GR_Draw_Line(x1, y1, x2, y2);
}
void F_action_draw_arrow(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x1 = ActionDraw_X(self, a, 0), y1 = ActionDraw_Y(self, a, 1);
    const float x2 = ActionDraw_X(self, a, 2), y2 = ActionDraw_Y(self, a, 3);
    GR_Draw_Arrow(x1, y1, x2, y2, Arg_GetFloat(a, 4));
}
void F_action_color(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_SetColour(Arg_GetUInt32(a, 0));
}
// Sets drawing state only. The text actions pass no font or alignment of their own, so they draw
// with whatever was set last.
void F_action_font(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_SetFont(Arg_GetInt32(a, 0));
    GR_Text_SetHAlign(Arg_GetInt32(a, 1));
}

// ---- sound and CD ----

void F_action_sound(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t sound = Arg_GetInt32(a, 0);
    const bool loop = Arg_GetBool(a, 1);
    // One of two sound systems serves the action. When the newer one is active it gets the sound
    // index directly, and the registry lookup and its report below are skipped.
    if (Audio_Active()) {
        Audio_PlaySound(sound, 1, loop ? 1 : 0);
        return;
    }
    CSound* legacy = Sound_Data(sound);
    if (!legacy) {
        Error_ReportFatal("Trying to play non-existing sound.", false);
        return;
    }
    // The same slot number is used for starting the sound and for its volume, so both calls
    // address the same playing sound.
    const int32_t slot = legacy->GetSoundId();
    Sound_Play(legacy->m_fileName.c_str(), slot, loop);
    // Playing takes no volume, so the one stored with the sound is applied to its slot straight
    // afterwards.
    Sound_SetVolume(slot, legacy->m_volume, 1);
}
void F_action_end_sound(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t sound = Arg_GetInt32(a, 0);
    if (Audio_Active()) {
        Audio_StopSound(sound);
        return;
    }
    const CSound* legacy = Sound_Data(sound);
    if (!legacy) {
        Error_ReportFatal("Trying to stop non-existing sound.", false);
        return;
    }
    // Reads the stored slot directly, where F_action_sound obtains it through GetSoundId.
    Sound_Stop(legacy->m_fileName.c_str(), legacy->m_slot);
}
// No CD drive on this platform: nothing plays, and the questions answer 0.
void F_action_cd_nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_action_cd_zero(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // The questions need a real result to test, whereas F_action_cd_nothing leaves the result
    // untouched.
    RValue_SetReal(&r, 0);
}

// ---- particles ----

void F_action_partsyst_create(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const float depth = Arg_GetFloat(a, 0);
    // An existing system is cleared and used again, so its id stays the same; only when there is
    // none is a new one made, and its starting depth is replaced below.
    const int32_t system = ActionDraw_System();
    ParticleSystem_Clear(system);
    ParticleSystem_SetDepth(system, depth);
    // The slots are emptied along with the system, so type and emitter actions that follow start
    // from new ids, not from ones set up earlier.
    g_actionParticles.EmptySlots();
}
// Destroying the system also empties its slots: their ids named the system's types and emitters.
void F_action_partsyst_destroy(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Checks the id itself and does not call ActionDraw_System, which would make a system only to
    // destroy it.
    if (g_actionParticles.system < 0) return;
    ParticleSystem_Destroy(g_actionParticles.system);
    // Marks the system as gone, so the next action that needs one makes a new one.
    g_actionParticles.system = -1;
    g_actionParticles.EmptySlots();
}
void F_action_partsyst_clear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Clears the particles and leaves the system id and the slots alone, so the types and emitters
    // can be used again at once. With no system there is nothing to do.
    if (g_actionParticles.system >= 0) Particles_Clear(g_actionParticles.system);
}
// The type actions: each sets its part of the slot's type, made (with the system) when the
// slot is empty.
void F_action_parttype_create(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t type = ActionDraw_Type(a, 0);
    if (type < 0) return;
    ParticleType_SetShape(type, Arg_GetInt32(a, 1));
    ParticleType_SetSprite(type, Arg_GetInt32(a, 2), true, false, false);
    // The third size value is the change in size; the final 0 is fixed, as this action has no
    // argument for it.
    ParticleType_SetSize(type, Arg_GetFloat(a, 3), Arg_GetFloat(a, 4), Arg_GetFloat(a, 5), 0);
}
// The older form has no sprite and no size change (a fixed 0), and sets the two colours itself,
// which the newer form leaves to F_action_parttype_color.
void F_action_parttype_create_old(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t type = ActionDraw_Type(a, 0);
    if (type < 0) return;
    ParticleType_SetShape(type, Arg_GetInt32(a, 1));
    ParticleType_SetSize(type, Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), 0, 0);
    ParticleType_SetColour2(type, Arg_GetInt32(a, 4), Arg_GetInt32(a, 5));
}
void F_action_parttype_color(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t type = ActionDraw_Type(a, 0);
    if (type < 0) return;
    const int32_t c1 = Arg_GetInt32(a, 2), c2 = Arg_GetInt32(a, 3);
    // Non-zero gives the type a change from c1 to c2; 0 gives it a mix of the two. The alpha pair
    // is set in both cases.
    if (Arg_GetInt32(a, 1) != 0)
        ParticleType_SetColour2(type, c1, c2);
    else
        ParticleType_SetColourMix(type, c1, c2);
    ParticleType_SetAlpha2(type, Arg_GetFloat(a, 4), Arg_GetFloat(a, 5));
}
void F_action_parttype_life(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t type = ActionDraw_Type(a, 0);
    if (type >= 0) ParticleType_SetLife(type, Arg_GetInt32(a, 1), Arg_GetInt32(a, 2));
}
void F_action_parttype_speed(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t type = ActionDraw_Type(a, 0);
    if (type < 0) return;
    // The last argument is a friction, and the particle call wants a change of speed, so the sign
    // is turned: 0.1 becomes -0.1 and slows the particle. It is argument 5 although it belongs
    // with the speeds; 3 and 4 are the direction range.
    ParticleType_SetSpeed(type, Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), -Arg_GetFloat(a, 5), 0);
    ParticleType_SetDirection(type, Arg_GetFloat(a, 3), Arg_GetFloat(a, 4), 0, 0);
}
void F_action_parttype_gravity(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t type = ActionDraw_Type(a, 0);
    if (type >= 0) ParticleType_SetGravity(type, Arg_GetFloat(a, 1), Arg_GetFloat(a, 2));
}
void F_action_parttype_secondary(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t type = ActionDraw_Type(a, 0);
    if (type < 0) return;
    const int step = Arg_GetInt32(a, 1), death = Arg_GetInt32(a, 3);
    // Both slots are checked before either setter runs, so a bad death slot does not leave the
    // type with only its step part changed.
    if (!ActionDraw_SlotInRange(step, "type") || !ActionDraw_SlotInRange(death, "type")) return;
    // Arguments come in pairs of slot and number, but the setters take the number first.
    // ActionDraw_Type makes the secondary type if its slot is still empty, so it can be named here
    // before it has been set up.
    ParticleType_SetStep(type, Arg_GetInt32(a, 2), ActionDraw_Type(a, 1));
    ParticleType_SetDeath(type, Arg_GetInt32(a, 4), ActionDraw_Type(a, 3));
}
void F_action_partemit_create(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int slot = Arg_GetInt32(a, 0);
    const int32_t system = ActionDraw_System();
    if (!ActionDraw_SlotInRange(slot, "emitter")) return;
    // A reference, so that the id of a new emitter lands in the slot table itself.
    int32_t& emitter = g_actionParticles.emitters[slot];
    // A filled slot keeps its emitter and only gets the new region, so running the action again
    // moves the emitter.
    if (emitter < 0) emitter = ParticleEmitter_Create(system);
    // Argument 1 is the region's shape and goes after the four bounds, which are arguments 2 to 5.
    // The bounds are plain room values; the relative flag is not applied.
    ParticleEmitter_SetRegion(system, emitter, Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4),
                              Arg_GetFloat(a, 5), Arg_GetInt32(a, 1), 0);
}
void F_action_partemit_destroy(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int slot = Arg_GetInt32(a, 0);
    const int32_t system = ActionDraw_System();
    if (!ActionDraw_SlotInRange(slot, "emitter")) return;
    int32_t& emitter = g_actionParticles.emitters[slot];
    // An empty slot is not an error here: nothing is destroyed and it simply stays at -1.
    if (emitter >= 0) ParticleEmitter_Destroy(system, emitter);
    emitter = -1;
}
namespace {
// The slot's emitter, or -1 after the report that it must be made first.
int32_t ActionDraw_Emitter(const RValue* a)
{
    const int slot = Arg_GetInt32(a, 0);
    ActionDraw_System();
    if (!ActionDraw_SlotInRange(slot, "emitter")) return -1;
    // An emitter is not made on demand as a type is, because its region is set by
    // F_action_partemit_create. The negative id is returned after the report, so callers stop on
    // the same test as for a bad slot.
    if (g_actionParticles.emitters[slot] < 0)
        Error_ReportFatal("The particle emitter must first be created.", false);
    return g_actionParticles.emitters[slot];
}
}  // namespace
void F_action_partemit_burst(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The emitter is looked up before the type, so a missing emitter ends the action without
    // making a type in the other slot.
    const int32_t emitter = ActionDraw_Emitter(a);
    if (emitter < 0) return;
    const int32_t type = ActionDraw_Type(a, 1);
    // The system id can be read straight from the state because ActionDraw_Emitter has already
    // made sure there is a system.
    if (type >= 0) ParticleEmitter_Burst(g_actionParticles.system, emitter, type, Arg_GetInt32(a, 2));
}
// Takes the same steps as F_action_partemit_burst, but the number sets the emitter's continuing
// stream where a burst happens once.
void F_action_partemit_stream(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t emitter = ActionDraw_Emitter(a);
    if (emitter < 0) return;
    const int32_t type = ActionDraw_Type(a, 1);
    if (type >= 0) ParticleEmitter_SetStream(g_actionParticles.system, emitter, type, Arg_GetInt32(a, 2));
}

// ---- resources and effects ----

// The resource and then its file must exist; the file's path as the loaders resolve it.
bool ActionDraw_ReplaceChecks(bool exists, const char* file)
{
    // The resource is tested first, so when both are missing only the resource is reported.
    if (!exists) {
        Error_ReportFatal("Trying to replace non-existing resource.", false);
        return false;
    }
    // The resolved path is used only for this test; the callers pass on the file name as they
    // received it.
    if (Sprite_ResolvePath(file).empty()) {
        Error_ReportFatal("File does not exist.", false);
        return false;
    }
    return true;
}
void F_action_replace_sprite(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t index = Arg_GetInt32(a, 0);
    const char* file = Arg_GetString(a, 1);
    const int32_t frames = Arg_GetInt32(a, 2);
    const CSprite* s = Sprite_Data(index);
    // The pointer is tested inside the helper, so it may be read only once this check has passed.
    if (!ActionDraw_ReplaceChecks(s != nullptr, file)) return;
    // The present sprite's settings and origin are handed over with the new file, since the action
    // has arguments for the file and frame count only.
    Sprite_Replace(index, file, frames, s->m_precise, s->m_transparent, s->m_smooth, s->m_preload,
                   s->m_xorigin, s->m_yorigin);
}
void F_action_replace_sound(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t index = Arg_GetInt32(a, 0);
    const char* file = Arg_GetString(a, 1);
    const CSound* s = Sound_Data(index);
    if (!ActionDraw_ReplaceChecks(s != nullptr, file)) return;
    // Kind and preload come from the sound being replaced, for the same reason as with sprites.
    Sound_Replace(index, file, s->m_kind, s->m_preload);
}
void F_action_replace_background(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t index = Arg_GetInt32(a, 0);
    const char* file = Arg_GetString(a, 1);
    const CBackground* b = Background_Data(index);
    if (!ActionDraw_ReplaceChecks(b != nullptr, file)) return;
    Background_Replace(index, file, b->GetTransparent(), b->GetSmooth(), b->GetPreload());
}
void F_action_effect(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t kind = Arg_GetInt32(a, 0);
    const float x = ActionDraw_X(self, a, 1), y = ActionDraw_Y(self, a, 2);
    const int32_t size = Arg_GetInt32(a, 3);
    const uint32_t colour = Arg_GetUInt32(a, 4);
    // Effect_Create takes the action's last argument first. Only the position is affected by the
    // relative flag.
    Effect_Create(Arg_GetBool(a, 5), kind, x, y, size, colour);
}
// Accepted for old projects; does nothing.
void F_action_nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

namespace {
// Name, handler and argument count. Handlers read the array without checking its length, so a
// count must cover the highest index its handler uses: F_action_draw_health reads up to index 5
// and is listed with 6. Both spellings of colour share one handler, and names tied to
// F_action_nothing stay callable with no effect.
const TBuiltinReg kActionDrawBuiltins[] = {
    {"action_draw_sprite", F_action_draw_sprite, 4},
    {"action_draw_background", F_action_draw_background, 4},
    {"action_draw_text", F_action_draw_text, 3},
    {"action_draw_text_transformed", F_action_draw_text_transformed, 6},
    {"action_draw_variable", F_action_draw_variable, 3},
    {"action_draw_score", F_action_draw_score, 3},
    {"action_draw_life", F_action_draw_life, 3},
    {"action_draw_life_images", F_action_draw_life_images, 3},
    {"action_draw_health", F_action_draw_health, 6},
    {"action_draw_rectangle", F_action_draw_rectangle, 5},
    {"action_draw_ellipse", F_action_draw_ellipse, 5},
    {"action_draw_ellipse_gradient", F_action_draw_ellipse_gradient, 6},
    {"action_draw_gradient_hor", F_action_draw_gradient_hor, 6},
    {"action_draw_gradient_vert", F_action_draw_gradient_vert, 6},
    {"action_draw_line", F_action_draw_line, 4},
    {"action_draw_arrow", F_action_draw_arrow, 5},
    {"action_color", F_action_color, 1},
    {"action_colour", F_action_color, 1},
    {"action_font", F_action_font, 2},
    {"action_sound", F_action_sound, 2},
    {"action_end_sound", F_action_end_sound, 1},
    {"action_cd_play", F_action_cd_nothing, 2},
    {"action_cd_stop", F_action_cd_nothing, 0},
    {"action_cd_pause", F_action_cd_nothing, 0},
    {"action_cd_resume", F_action_cd_nothing, 0},
    {"action_cd_present", F_action_cd_zero, 0},
    {"action_cd_playing", F_action_cd_zero, 0},
    {"action_partsyst_create", F_action_partsyst_create, 1},
    {"action_partsyst_destroy", F_action_partsyst_destroy, 0},
    {"action_partsyst_clear", F_action_partsyst_clear, 0},
    {"action_parttype_create", F_action_parttype_create, 6},
    {"action_parttype_create_old", F_action_parttype_create_old, 6},
    {"action_parttype_color", F_action_parttype_color, 6},
    {"action_parttype_colour", F_action_parttype_color, 6},
    {"action_parttype_life", F_action_parttype_life, 3},
    {"action_parttype_speed", F_action_parttype_speed, 6},
    {"action_parttype_gravity", F_action_parttype_gravity, 3},
    {"action_parttype_secondary", F_action_parttype_secondary, 5},
    {"action_partemit_create", F_action_partemit_create, 6},
    {"action_partemit_destroy", F_action_partemit_destroy, 1},
    {"action_partemit_burst", F_action_partemit_burst, 3},
    {"action_partemit_stream", F_action_partemit_stream, 3},
    {"action_replace_sprite", F_action_replace_sprite, 3},
    {"action_replace_sound", F_action_replace_sound, 2},
    {"action_replace_background", F_action_replace_background, 2},
    {"action_effect", F_action_effect, 6},
    {"action_path_old", F_action_nothing, 3},
    {"action_draw_font", F_action_nothing, 1},
    {"action_draw_font_old", F_action_nothing, 6},
    {"action_fill_color", F_action_nothing, 1},
    {"action_fill_colour", F_action_nothing, 1},
    {"action_line_color", F_action_nothing, 1},
    {"action_line_colour", F_action_nothing, 1},
    {"action_highscore", F_action_nothing, 0},
};
}  // namespace

// Returns a pointer into the constant table, which lives as long as the program, so the caller
// must not free it. The count is taken from the array itself and follows when rows are added or
// removed.
TActionTable ActionDraw_Table()
{
    return {kActionDrawBuiltins, std::size(kActionDrawBuiltins)};
}
