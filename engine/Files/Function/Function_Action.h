#pragma once

#include <cstddef>
#include <cstdint>

class CInstance;

// The drag-and-drop actions' relative flag for the action being run; event dispatch clears it
// around each event's code (argument_relative reads it).
extern bool g_actionRelative;

// The action family's registrar: its three topic tables in registration order. It also puts
// the action particle state back to its start (no system, every slot empty).
void Action_RegisterFunctions();

// The caption texts of the score, lives and health display: made at start-up (only the health
// caption holds a text; the other two read as empty until game code sets them), and put back
// to those start values at the end of a pass.
void Caption_Create();
void Caption_Reset();

// A new instance of the object at (x, y) in the running room, its PreCreate and Create events
// run with it as self and other (the motion form sets speed, then direction, first); null,
// after the non-fatal report, for an object that does not exist.
CInstance* Action_CreateInstance(int32_t object, float x, float y);
CInstance* Action_CreateInstanceMotion(int32_t object, float x, float y, float speed, float direction);

// The particle system and slots the particle actions keep (16 type and 16 emitter slots); -1
// for none. Slot indices outside 0..15 answer -1.
constexpr int kActionParticleSlots = 16;
int32_t Action_ParticleSystem();
int32_t Action_ParticleTypeSlot(int slot);
int32_t Action_ParticleEmitterSlot(int slot);
// Back to no system and every slot empty (the family's registration runs it).
void Action_ResetParticles();

// The box the high-score table is drawn in: 200 x 200 round the room's centre (left, top,
// right, bottom), the halves taken with integer shifts.
void Action_HighscoreBox(int32_t roomWidth, int32_t roomHeight, int32_t box[4]);

// Topic tables, walked by Action_RegisterFunctions in this order.
struct TBuiltinReg;
struct TActionTable
{
    const TBuiltinReg* rows;
    size_t count;
};
TActionTable ActionMotion_Table();
TActionTable ActionGame_Table();
TActionTable ActionDraw_Table();
