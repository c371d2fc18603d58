/*
 * Answers a debugger client's requests about the running game: Debug_ReadCommand picks a handler
 * by command number, and the handler reads its arguments from the CDebugRequest and writes its
 * reply to the CDebugWriter. The replies carry no field tags, so the order of the writes is the
 * format, and lists start with a count that is patched once their items are out.
 * Debug_BeginRequestData refills a budget that map walks and texture reads then share. Addresses
 * sent by the client are followed only if Debug_SentAddresses holds them. The table of global
 * names already sent outlives a request, until it is reset.
 */
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Stack.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Main/Quillborn.h"
#include "os/Process.h"

#include <algorithm>
#include <cstring>

namespace {
// What one request may ask for at once.
constexpr int32_t kDebugData_MaxItems = 50;
// Rows of one array sent at a time, each with its full length; the limit does not cover the items
// inside a row.
constexpr int32_t kDebugData_MaxRows = 10;
// The client asks for buffer contents by page number: page 2 starts at byte 2048.
constexpr int32_t kDebugData_BufferPage = 1024;
// A grid asked for whole is sent up to this many cells, so 20 x 20 goes out and 21 x 20 gives its
// dimensions alone.
constexpr int32_t kDebugData_MaxGridCells = 400;
// Reads as -1 in a signed field. It stands for no path, no timeline, no such data structure or
// buffer, and a call stack that was not asked for.
constexpr uint32_t kDebugData_Missing = 0xFFFFFFFFu;
// Bounds the walk along the call records of one frame; each older frame starts its own count.
constexpr int kDebugData_MaxNestedCalls = 100;
// What one request may cost at most (a batch's sub-commands included), so that a short
// request cannot hold the game: the map entries walked to reach the ones asked for or set,
// and the textures read back from the device.
constexpr int64_t kDebugData_MapStepsPerRequest = int64_t(1) << 23;
constexpr int32_t kDebugData_TexturesPerRequest = 256;

// Both counters only fall while a request is answered. A mapSteps of -1 marks a request that has
// already been refused a walk, and textures may drop below zero once it is used up.
struct TDebugDataBudget
{
    int64_t mapSteps = kDebugData_MapStepsPerRequest;
    int32_t textures = kDebugData_TexturesPerRequest;
};
TDebugDataBudget DebugData_budget;

// Whether the walk to the entry after the first n of a map fits what the request has left
// (it is then counted).
bool DebugData_TakeMapSteps(int64_t n)
{
    // After one refusal every later walk of the request ends here, so the console line below is
    // printed once per request.
    if (DebugData_budget.mapSteps < 0) return false;
    // A walk that takes exactly what is left still passes. One that is too long is not cut down:
    // it closes the budget, so even a small map later in the same request is refused.
    if (n > DebugData_budget.mapSteps) {
        g_debugConsole->Output("Debugger: the request walks more map entries than it may\n");
        DebugData_budget.mapSteps = -1;
        return false;
    }
    DebugData_budget.mapSteps -= n;
    return true;
}

// These numbers are compared with the kind word read from the request, so changing one changes
// what the client's commands mean. The order also differs from that of the counts in
// DebugData_WriteDataStructureCounts.
enum EDebugDataKind : uint32_t {
    kDebugDsList = 0,
    kDebugDsMap = 1,
    kDebugDsStack = 2,
    kDebugDsQueue = 3,
    kDebugDsPriority = 4,
    kDebugDsGrid = 5,
};

bool DebugData_Bit(int32_t flags, int bit)
{
    return (flags & (1 << bit)) != 0;
}

// Every variable of an object that holds a value: its slot and the value.
template <typename Fn>
void DebugData_ForEachVariable(const ZVObjectBase* o, Fn fn)
{
    // Locals and globals are passed straight from pointers that may be null; such an object simply
    // has no variables, and the caller's count stays 0.
    if (!o) return;
    // The index in the array is the slot number itself, so empty places must be skipped without
    // renumbering the ones after them.
    if (o->m_slots)
        for (uint32_t i = 0; i < o->m_slotCapacity; ++i)
            if (o->m_slots[i].Kind() != VALUE_UNSET) fn(int32_t(i), o->m_slots[i]);
    // The second store is keyed by slot and is visited after the array, so the slots do not come
    // out in one sorted run. Next moves the cursor on and must start from 0.
    if (o->m_variables) {
        int32_t cursor = 0, key = 0;
        RValue* value = nullptr;
        while (o->m_variables->Next(&cursor, &key, &value))
            if (value && value->Kind() != VALUE_UNSET) fn(key, *value);
    }
}

// A count written first and patched once the items are out.
class CDebugData_Count
{
public:
    // Reserves the count's place at once, so where the object is declared decides where the count
    // lies in the reply.
    explicit CDebugData_Count(CDebugWriter& w) : m_w(w), m_at(w.Reserve32()) {}
    // Patching here covers every way out of a scope: a return before the first item leaves 0, and
    // a break on a short request leaves the number of entries really answered.
    ~CDebugData_Count() { m_w.PatchU32(m_at, m_n); }
    // A copy would patch the same place a second time with its own number.
    CDebugData_Count(const CDebugData_Count&) = delete;
    CDebugData_Count& operator=(const CDebugData_Count&) = delete;
    void Add() { ++m_n; }

private:
    CDebugWriter& m_w;
    size_t m_at;
    uint32_t m_n = 0;
};

// The physics fields an instance reports, read through their variables.
const char* const kDebugData_PhysicsNames[] = {"phy_active",
                                               "phy_fixed_rotation",
                                               "phy_angular_velocity",
                                               "phy_linear_velocity_x",
                                               "phy_linear_velocity_y",
                                               "phy_speed_x",
                                               "phy_speed_y",
                                               "phy_position_x",
                                               "phy_position_y",
                                               "phy_rotation",
                                               "phy_bullet",
                                               "phy_com_x",
                                               "phy_com_y",
                                               "phy_dynamic",
                                               "phy_kinematic",
                                               "phy_inertia",
                                               "phy_mass",
                                               "phy_sleeping"};
// The flag table below is matched to the names by index, so a name added or moved needs the same
// change there. A flag left out at the end would be false and send its field as f32.
constexpr int kDebugData_PhysicsCount =
    int(sizeof kDebugData_PhysicsNames / sizeof kDebugData_PhysicsNames[0]);
// Which of them go as u32 (the flags); the others as f32.
constexpr bool kDebugData_PhysicsIsWord[kDebugData_PhysicsCount] = {true,  true,  false, false, false, false,
                                                                    false, false, false, false, true,  false,
                                                                    false, true,  true,  false, false, true};

void DebugData_WritePhysics(CDebugWriter& w, CInstance* i)
{
    // The variable ids are looked up on the first call and kept for the run. A name that is not
    // found has a negative id and is reported as 0.
    static int32_t ids[kDebugData_PhysicsCount];
    static bool found = false;
    if (!found) {
        for (int k = 0; k < kDebugData_PhysicsCount; ++k)
            ids[k] = Variable_BuiltIn_Find(kDebugData_PhysicsNames[k]);
        found = true;
    }
    // All the fields go out even without a physics object, as zeros, so that what follows in the
    // instance record stays at the same offset.
    for (int k = 0; k < kDebugData_PhysicsCount; ++k) {
        double d = 0;
        if (i->m_physicsObject && ids[k] >= 0) {
            RValue v;
            RValue_InitUnset(&v);
            if (Variable_BuiltIn_Get(ids[k], i, kArrayNoIndex, &v)) d = RValue_ToReal(&v);
            RValue_Free(&v);
        }
        if (kDebugData_PhysicsIsWord[k])
            w.U32(uint32_t(int64_t(d)));
        else
            w.F32(float(d));
    }
}

// Values that do not apply get a filler and are never left out, as the client can place a field
// only by its position. Adding, dropping or moving a write shifts everything after it.
void DebugData_WriteInstance(CDebugWriter& w, CInstance* i)
{
    w.U32(uint32_t(i->m_id));
    w.U32(uint32_t(i->m_objectIndex));
    for (float f : {i->m_x, i->m_y, i->m_direction, i->m_friction, i->m_gravity, i->m_gravityDirection,
                    i->m_hspeed, i->m_vspeed, i->m_speed, i->m_xprevious, i->m_yprevious})
        w.F32(f);
    w.U32(uint32_t(i->m_spriteIndex));
    w.F32(i->m_imageAlpha);
    w.F32(i->m_imageAngle);
    w.U32(i->m_imageBlend);
    w.F32(i->GetImageIndex());
    w.U32(uint32_t(i->GetImageNumber()));
    w.F32(i->m_imageSpeed);
    w.F32(i->m_imageXScale);
    w.F32(i->m_imageYScale);
    for (int a = 0; a < kInstanceAlarms; ++a) w.U32(uint32_t(i->GetAlarm(a)));
    // One optional record holds both the path and the timeline state, so each half is tested by
    // its own index: an instance can have the record and follow no path.
    const PathTimelineState* p = i->PathStateIfAny();
    const bool onPath = p && p->pathIndex >= 0;
    w.U32(onPath ? uint32_t(p->pathIndex) : kDebugData_Missing);
    w.F32(onPath ? p->pathPosition : 0);
    w.F32(onPath ? p->pathPositionPrevious : 0);
    w.U32(onPath ? uint32_t(p->pathEndAction) : 0);
    w.F32(onPath ? p->pathScale : 0);
    w.F32(onPath ? p->pathSpeed : 0);
    w.F32(onPath ? p->pathOrientation : 0);
    w.F32(i->m_xstart);
    w.F32(i->m_ystart);
    w.U32((i->m_instanceFlags & kInstanceFlagPersistent) ? 1 : 0);
    w.F32(i->m_depth);
    w.U32((i->m_instanceFlags & kInstanceFlagVisible) ? 1 : 0);
    w.S32(i->m_maskIndex);
    w.U32((i->m_instanceFlags & kInstanceFlagSolid) ? 1 : 0);
    // Has to come before the four bounds are read, since they are taken straight from the fields.
    i->EnsureBoundingBox();
    w.S32(i->m_bboxTop);
    w.S32(i->m_bboxBottom);
    w.S32(i->m_bboxLeft);
    w.S32(i->m_bboxRight);
    const CSprite* sprite = Sprite_Data(i->m_spriteIndex);
    // Sizes and origins keep the sign of the scale: a sprite 32 wide at a horizontal scale of -2
    // is sent as -64. Without a sprite all four are 0.
    w.F32(sprite ? float(sprite->m_width) * i->m_imageXScale : 0);
    w.F32(sprite ? float(sprite->m_height) * i->m_imageYScale : 0);
    w.F32(sprite ? float(sprite->m_xorigin) * i->m_imageXScale : 0);
    w.F32(sprite ? float(sprite->m_yorigin) * i->m_imageYScale : 0);
    DebugData_WritePhysics(w, i);
    // With no timeline the speed and the position are -1, unlike the path fields above, which fall
    // back to 0. The running and loop flags are sent as they stand.
    const bool timed = p && p->timelineIndex >= 0;
    w.U32(timed ? uint32_t(p->timelineIndex) : kDebugData_Missing);
    w.U32((i->m_instanceFlags & kInstanceFlagTimelineRunning) ? 1 : 0);
    w.F32(timed ? p->timelineSpeed : -1);
    w.F32(timed ? p->timelinePosition : -1);
    w.U32((i->m_instanceFlags & kInstanceFlagTimelineLoops) ? 1 : 0);
    // Present for version2 data alone, so the variable count after it moves by four bytes between
    // the two forms.
    if (g_loader.version2) w.F32(float(i->m_layerId));
    CDebugData_Count count(w);
    DebugData_ForEachVariable(i, [&](int32_t slot, const RValue& v) {
        // Instance variables go by their full id, the slot plus kVariableUserBase, while locals
        // are sent with the bare slot.
        w.S32(kVariableUserBase + slot);
        Debug_WriteValue(w, v);
        count.Add();
    });
}

void DebugData_WriteLocals(CDebugWriter& w, const ZVObjectBase* locals, bool wanted)
{
    // Made before the test of wanted, so a section that was not asked for is still there as a
    // count of 0. The globals and the instance list do the same.
    CDebugData_Count count(w);
    if (!wanted) return;
    DebugData_ForEachVariable(locals, [&](int32_t slot, const RValue& v) {
        w.S32(slot);
        Debug_WriteValue(w, v);
        count.Add();
    });
}

void DebugData_WriteObjectProperties(CDebugWriter& w, const ZVObjectBase* o)
{
    CDebugData_Count count(w);
    DebugData_ForEachVariable(o, [&](int32_t slot, const RValue& v) {
        // Properties are sent by name and not by id, so the slot is first turned back into an
        // instance variable id for the lookup.
        w.String(Variable_GetName(nullptr, kScopeInstance, kVariableUserBase + slot));
        Debug_WriteValue(w, v);
        count.Add();
    });
}

// Indexed by slot and grown when needed; a slot past the end counts as not sent.
std::vector<bool>& DebugData_GlobalNamesSent()
{
    static std::vector<bool> sent;
    return sent;
}

// A global's name: the data file's global of that slot, else (with the collector on, where the
// globals object's own properties take names of the instance table) the instance name.
const char* DebugData_GlobalName(const std::vector<const char*>& globals, int32_t slot)
{
    // The table has null gaps where the data file names no global for a slot, so both the range
    // and the entry are tested before falling back.
    if (slot >= 0 && size_t(slot) < globals.size() && globals[size_t(slot)]) return globals[size_t(slot)];
    return Variable_GetName(nullptr, kScopeInstance, kVariableUserBase + slot);
}

void DebugData_WriteGlobals(CDebugWriter& w, bool wanted)
{
    CDebugData_Count count(w);
    if (!wanted) return;
    std::vector<bool>& sent = DebugData_GlobalNamesSent();
    std::vector<const char*> globals;
    // Turns the list of index and name pairs into a table by slot, so each global below finds its
    // name without a search. Slots 1 and 4 give a table of five entries, three of them null.
    for (const auto& [index, name] : Variable_ListNames(kScopeGlobal)) {
        if (size_t(index) >= globals.size()) globals.resize(size_t(index) + 1, nullptr);
        globals[size_t(index)] = name;
    }
    DebugData_ForEachVariable(g_globalObject, [&](int32_t slot, const RValue& v) {
        const int32_t id = kVariableUserBase + slot;
        w.S32(id);
        if (g_loader.version2) {
            // Slots outside the range up to kVariableUserBase never get a name, which also bounds
            // how far the sent table can grow. Debug_MarkGlobalNameSent keeps to the same range.
            if (slot >= 0 && slot < kVariableUserBase &&
                (size_t(slot) >= sent.size() || !sent[size_t(slot)])) {
                const char* name = DebugData_GlobalName(globals, slot);
                g_debugConsole->Output("Sending global name: varind:%d name:%s\n", slot, name);
                if (size_t(slot) >= sent.size()) sent.resize(size_t(slot) + 1, false);
                // Marked as the name is written, so from the next reply on a zero word takes its
                // place and the client must have remembered the name.
                sent[size_t(slot)] = true;
                w.String(name);
            } else {
                w.U32(0);
            }
        }
        Debug_WriteValue(w, v);
        count.Add();
    });
}

void DebugData_WriteInstanceList(CDebugWriter& w, bool wanted)
{
    CDebugData_Count count(w);
    CRoom* room = wanted ? Room_Current() : nullptr;
    // Without a current room, or when the list is not wanted, the walk starts at null and the
    // count stays 0.
    for (CInstance* i = room ? room->m_active.head : nullptr; i; i = i->m_next) {
        w.U32(uint32_t(i->m_id));
        w.U32(uint32_t(i->m_objectIndex));
        count.Add();
    }
}

void DebugData_WriteDataStructureCounts(CDebugWriter& w)
{
    // The order here is lists, stacks, maps, queues, priorities, grids, which is not the order of
    // EDebugDataKind: stacks come before maps.
    for (int32_t n : {DS_CountLists(), DS_CountStacks(), DS_CountMaps(), DS_CountQueues(),
                      DS_CountPriorities(), DS_CountGrids()})
        w.U32(uint32_t(n));
}

void DebugData_WriteGraphicsState(CDebugWriter& w, bool wanted)
{
    if (!wanted) return w.U32(0);
    // The count of the words that follow: 35 render states, then the colour, the alpha and the 3D
    // flag. It must change together with the size of the states array.
    w.U32(38);
    uint8_t states[35 * 4];
    g_GPUState.WriteRenderStates(states);
    w.Raw(states, sizeof states);
    w.U32(GR_Draw_GetColour());
    w.U32(uint32_t(GR_Draw_GetAlphaByte()));
    w.U32(g_GR_3DMode ? 1 : 0);
}

void DebugData_WriteSurfaces(CDebugWriter& w, bool wanted)
{
    if (!wanted) return w.U32(0);
    const std::vector<int32_t> ids = GR_Surface_Ids();
    // The number of surfaces goes out twice, once in front of the application surface and once as
    // the count of the id list. A section that is not wanted is a single zero word, with neither
    // of the other two.
    w.S32(int32_t(ids.size()));
    w.S32(GR_Surface_GetApplicationSurface());
    w.U32(uint32_t(ids.size()));
    for (int32_t id : ids) w.U32(uint32_t(id));
}

// One call stack entry: where it runs, self and other, its arguments and its locals.
void DebugData_WriteEntry(CDebugWriter& w, const uint8_t* code, int32_t pc, const CInstance* self,
                          const CInstance* other, const uint8_t* args, int32_t argc,
                          const ZVObjectBase* locals)
{
    w.Pointer(code);
    w.U32(uint32_t(pc));
    w.U32(self ? uint32_t(self->m_id) : 0);
    w.U32(other ? uint32_t(other->m_id) : 0);
    // Null args force the count to 0 whatever argc says, in step with the loop below, which then
    // writes nothing.
    w.U32(args ? uint32_t(argc) : 0);
    for (int32_t k = 0; args && k < argc; ++k) {
        RValue v;
        // Arguments lie 16 bytes apart, so argument 2 starts at byte 32. The bytes are copied
        // without taking a hold on the value, which is why v is not freed.
        std::memcpy(static_cast<void*>(&v), args + 16 * size_t(k), sizeof v);
        Debug_WriteValue(w, v);
    }
    DebugData_WriteLocals(w, locals, true);
}

// The script calls running inside a frame: the callers' records, innermost first.
void DebugData_WriteNestedCalls(CDebugWriter& w, VMFrame* f, CDebugData_Count& count)
{
    VMCallFrame* r = f->m_callFrame;
    for (int n = 0; r && n < kDebugData_MaxNestedCalls; ++n) {
        if (!r->m_buffer) break;  // the record made at entry
        // Records refer to the frame's stack by position, and AtPos turns a position into an
        // address. A negative position means there is none: no arguments here, no further record
        // at the end of the loop.
        const uint8_t* args = r->m_argPos >= 0 ? f->AtPos(r->m_argPos) : nullptr;
        DebugData_WriteEntry(w, r->m_buffer->m_words, r->m_pc, r->m_self, r->m_other, args, r->m_argCount,
                             VM_CallerLocalsIfMade(f, r));
        count.Add();
        r = r->m_callFramePos >= 0 ? reinterpret_cast<VMCallFrame*>(f->AtPos(r->m_callFramePos)) : nullptr;
    }
}

void DebugData_WriteCallStack(CDebugWriter& w, bool wanted)
{
    // A stack that was not asked for is marked as missing, because 0 is what a wanted one starts
    // with.
    if (!wanted) return w.U32(kDebugData_Missing);
    // The value stack holds items of several sizes with no record of their types: none is sent.
    w.U32(0);
    CDebugData_Count count(w);
    for (VMFrame* f = g_vmCurrentFrame; f; f = f->m_previous) {
        // The current frame has no entry of its own, as Debug_WriteState has already sent its
        // code, offset, self, other and locals. Its nested calls are still listed.
        if (f != g_vmCurrentFrame) {
            // m_args is used only at depth 0; with script calls running inside the frame, its
            // entry is sent with no arguments.
            const bool entryArgs = f->m_depth == 0;
            DebugData_WriteEntry(w, f->m_code, f->m_currentOffset, f->m_self, f->m_other,
                                 entryArgs ? reinterpret_cast<const uint8_t*>(f->m_args) : nullptr,
                                 entryArgs ? f->m_argCount : 0, VM_LocalsIfMade(f));
            count.Add();
        }
        DebugData_WriteNestedCalls(w, f, count);
    }
}

void DebugData_WriteSelf(CDebugWriter& w, CInstance* instance)
{
    // The form depends on how the game's code runs: a full value when it is not compiled, with
    // undefined for null, and otherwise a bare id, with 0 for null. The value is put together by
    // hand, takes no hold on the instance and is not freed.
    if (!g_codeIsCompiled) {
        RValue v;
        v.m_obj = instance;
        v.m_flags = 0;
        v.m_kind = instance ? VALUE_OBJECT : VALUE_UNDEFINED;
        return Debug_WriteValue(w, v);
    }
    w.U32(instance ? uint32_t(instance->m_id) : 0);
}

bool DebugData_IsInstance(const CInstance* i)
{
    // Self may be an object of another kind behind a CInstance pointer, and
    // DebugData_WriteInstance would read instance fields from it, so the kind is checked first.
    return i && i->m_objectKind == OBJECT_KIND_INSTANCE;
}

// ---- the read commands ----

void DebugData_ReadInstances(CDebugWriter& w, CDebugRequest& r)
{
    uint32_t n = 0;
    r.Count(n, 4);
    CDebugData_Count count(w);
    // A full writer ends the loop between entries, so the reply may hold fewer than were asked
    // for; the patched count tells the client how many.
    for (uint32_t k = 0; k < n && !w.Full(); ++k) {
        uint32_t id = 0;
        if (!r.U32(id)) break;
        w.U32(id);
        CInstance* i = Instance_FindById(int32_t(id));
        // An instance that is destroyed but can still be found by id is answered like one that
        // does not exist: its id, then 0.
        if (i && !i->IsDestroyed()) {
            w.U32(1);
            DebugData_WriteInstance(w, i);
        } else {
            w.U32(0);
        }
        count.Add();
    }
}

void DebugData_ReadObjects(CDebugWriter& w, CDebugRequest& r)
{
    uint32_t n = 0;
    r.Count(n, 8);
    CDebugData_Count count(w);
    for (uint32_t k = 0; k < n && !w.Full(); ++k) {
        uint64_t address = 0;
        if (!r.U64(address)) break;
        w.U64(address);
        const auto* o = reinterpret_cast<const ZVObjectBase*>(uintptr_t(address));
        // Until this test passes the address is just a number from the request and must not be
        // followed. The set is cleared whenever a value may have been freed, so an old address
        // then gets a 0.
        if (Debug_SentAddresses().Has(o)) {
            w.U32(1);
            DebugData_WriteObjectProperties(w, o);
        } else {
            w.U32(0);
        }
        count.Add();
    }
}

void DebugData_ReadArrays(CDebugWriter& w, CDebugRequest& r)
{
    uint32_t n = 0;
    r.Count(n, 12);
    CDebugData_Count count(w);
    for (uint32_t k = 0; k < n && !w.Full(); ++k) {
        uint64_t address = 0;
        int32_t start = 0;
        if (!r.U64(address) || !r.S32(start)) break;
        w.U64(address);
        const auto* a = reinterpret_cast<const RefArray*>(uintptr_t(address));
        // An address that is not in the set is answered as an array of 0 rows, and the entry keeps
        // its full header. The test comes first because the rest of the line reads through the
        // pointer.
        const int32_t rows = Debug_SentAddresses().Has(a) && a->m_rows ? a->m_rowCount : 0;
        const int32_t first = start < 0 ? 0 : start;
        // A negative start asks for the whole array: 10 rows are all sent, while 11 send the row
        // count and no rows. From start 8 of 11 rows, 3 are sent; a start past the end gives none.
        const int32_t shown = start < 0 ? (rows <= kDebugData_MaxRows ? rows : 0)
                                        : std::clamp(rows - start, 0, kDebugData_MaxRows);
        w.U32(uint32_t(rows));
        w.U32(uint32_t(first));
        w.U32(uint32_t(shown));
        for (int32_t row = first; row < first + shown; ++row) {
            const RefArrayRow& items = a->m_rows[row];
            w.U32(uint32_t(items.m_length));
            for (int32_t c = 0; c < items.m_length; ++c) Debug_WriteValue(w, items.m_items[c]);
        }
        count.Add();
    }
}

// {size, n}: n items from first (0 for a negative start, which shows a small structure whole).
void DebugData_Header(CDebugWriter& w, int32_t size, int32_t start, int32_t& first, int32_t& n)
{
    first = start < 0 ? 0 : start;
    // With 120 items, start 100 gives the last 20 and start 0 the first 50. Start -1 gives none,
    // as 120 is over the limit for a whole structure, but the client still learns the size and can
    // ask by pages.
    n = start < 0 ? (size <= kDebugData_MaxItems ? size : 0)
                  : std::clamp(size - start, 0, kDebugData_MaxItems);
    w.U32(uint32_t(size));
    w.U32(uint32_t(n));
}

bool DebugData_WriteList(CDebugWriter& w, int32_t id, int32_t start)
{
    CDS_List* list = g_dsLists.Get(id);
    // False must be returned before anything is written: the caller then puts the missing mark
    // where the size would be. The other structure writers keep the same rule.
    if (!list) return false;
    int32_t first = 0, n = 0;
    DebugData_Header(w, list->Size(), start, first, n);
    for (int32_t k = first; k < first + n; ++k) Debug_WriteValue(w, *list->GetItem(k));
    return true;
}

bool DebugData_WriteMap(CDebugWriter& w, int32_t id, int32_t start)
{
    // Held until the return, so the size, the header and the walk all see the same map.
    DS_Lock lock;
    CDS_Map* map = g_dsMaps.Get(id);
    if (!map) return false;
    // Past the request's bound the map is answered as one that is not there.
    const int32_t size = map->Size(), from = start < 0 ? 0 : start;
    // Charged from the front of the map, since reaching a page means passing all entries before
    // it: start 200 in a map of 1000 costs 250 steps. The cost is capped by the size, and it is
    // taken before the header so that a refusal leaves nothing written.
    if (!DebugData_TakeMapSteps(std::min<int64_t>(int64_t(from) + kDebugData_MaxItems, size))) return false;
    int32_t first = 0, n = 0;
    DebugData_Header(w, size, start, first, n);
    int32_t seen = 0, written = 0;
    for (int32_t b = 0; b < map->m_bucketCount && written < n; ++b) {
        for (const CDS_Map::Node* node = map->m_buckets[b].head; node && written < n; node = node->next) {
            // Entries are numbered by bucket and then along each chain, and seen counts those
            // passed over. Pages fit together only while the map does not change between requests.
            if (seen++ < first) continue;
            Debug_WriteValue(w, node->key);
            Debug_WriteValue(w, node->value);
            ++written;
        }
    }
    for (; written < n; ++written)
        g_debugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), first, n);
    return true;
}

bool DebugData_WriteStackOrQueue(CDebugWriter& w, uint32_t kind, int32_t id, int32_t start)
{
    const bool stack = kind == kDebugDsStack;
    // -1 stands for a missing structure, because an empty one has size 0 and must still get its
    // header.
    const int32_t size = stack ? (g_dsStacks.Get(id) ? g_dsStacks.Get(id)->Size() : -1)
                               : (g_dsQueues.Get(id) ? g_dsQueues.Get(id)->Size() : -1);
    if (size < 0) return false;
    int32_t first = 0, n = 0;
    DebugData_Header(w, size, start, first, n);
    for (int32_t k = first; k < first + n; ++k) {
        const RValue* v = stack ? DS_StackElementRef(id, k) : DS_QueueElementRef(id, k);
        if (v) Debug_WriteValue(w, *v);
    }
    return true;
}

bool DebugData_WritePriority(CDebugWriter& w, int32_t id, int32_t start)
{
    CDS_Priority* p = g_dsPriorities.Get(id);
    if (!p) return false;
    int32_t first = 0, n = 0;
    DebugData_Header(w, p->Size(), start, first, n);
    for (int32_t k = first; k < first + n; ++k) {
        Debug_WriteValue(w, p->m_values[k]);
        // Each item is a pair, the value and then its priority, always as f64 whatever type the
        // priority was stored with.
        w.F64(RValue_ToReal(&p->m_priorities[k]));
    }
    return true;
}

bool DebugData_WriteGrid(CDebugWriter& w, int32_t id, int32_t start)
{
    CDS_Grid* g = g_dsGrids.Get(id);
    if (!g) return false;
    const int32_t width = g->Width(), height = g->Height();
    int32_t first = 0, columns = 0;
    // The product is taken in 64 bits, as two large dimensions could overflow 32. A start of 0 or
    // more selects a single column, and one past the width leaves columns at 0.
    if (start < 0)
        columns = int64_t(width) * height <= kDebugData_MaxGridCells ? width : 0;
    else if (start < width)
        first = start, columns = 1;
    w.U32(uint32_t(width));
    w.U32(uint32_t(height));
    w.U32(uint32_t(columns));
    // Cells go out column by column, top to bottom, so a single column has the same layout as one
    // column of a whole grid.
    for (int32_t x = first; x < first + columns; ++x)
        for (int32_t y = 0; y < height; ++y) Debug_WriteValue(w, *g->Cell(x, y));
    return true;
}

void DebugData_ReadDataStructures(CDebugWriter& w, CDebugRequest& r)
{
    uint32_t n = 0;
    r.Count(n, 12);
    CDebugData_Count count(w);
    for (uint32_t k = 0; k < n && !w.Full(); ++k) {
        uint32_t kind = 0, index = 0;
        int32_t start = 0;
        if (!r.U32(kind) || !r.U32(index) || !r.S32(start)) break;
        w.U32(kind);
        w.U32(index);
        // Kind, index and the start actually used are echoed, so the client can match the answer
        // to its question even when the structure is missing.
        w.U32(start < 0 ? 0 : uint32_t(start));
        const int32_t id = int32_t(index);
        bool there = false;
        switch (kind) {
            case kDebugDsList:
                there = DebugData_WriteList(w, id, start);
                break;
            case kDebugDsMap:
                there = DebugData_WriteMap(w, id, start);
                break;
            case kDebugDsStack:
            case kDebugDsQueue:
                there = DebugData_WriteStackOrQueue(w, kind, id, start);
                break;
            case kDebugDsPriority:
                there = DebugData_WritePriority(w, id, start);
                break;
            case kDebugDsGrid:
                there = DebugData_WriteGrid(w, id, start);
                break;
            default:
                break;
        }
        // Also the answer to a kind that is not in the switch, so one unknown entry does not throw
        // off the entries after it.
        if (!there) w.U32(kDebugData_Missing);
        count.Add();
    }
}

void DebugData_ReadBuffers(CDebugWriter& w, CDebugRequest& r)
{
    uint32_t n = 0;
    r.Count(n, 8);
    CDebugData_Count count(w);
    for (uint32_t k = 0; k < n && !w.Full(); ++k) {
        int32_t id = 0;
        uint32_t page = 0;
        if (!r.S32(id) || !r.U32(page)) break;
        w.U32(uint32_t(id));
        // Counted before the lookup, because the missing case leaves through continue.
        count.Add();
        IBuffer* b = Buffer_Get(id);
        if (!b) {
            w.U32(kDebugData_Missing);
            continue;
        }
        const int32_t size = b->Size();
        // In 64 bits, since a large page number times the page size would not fit in 32.
        int64_t start = int64_t(page) * kDebugData_BufferPage;
        // A page past the end falls back to the last one: with 2500 bytes, page 9 becomes start
        // 2048 with 452 bytes. Using size - 1 keeps a buffer of exactly 2048 bytes on its page at
        // 1024 and not on an empty one.
        if (start >= size)
            start = size > 0 ? int64_t(size - 1) / kDebugData_BufferPage * kDebugData_BufferPage : 0;
        const int32_t bytes = int32_t(std::clamp<int64_t>(size - start, 0, kDebugData_BufferPage));
        w.U32(uint32_t(size));
        w.U32(uint32_t(b->Kind()));
        w.U32(uint32_t(b->Alignment()));
        w.U32(uint32_t(b->Tell()));
        w.U32(uint32_t(start));
        w.U32(uint32_t(bytes));
        w.Raw(b->Data() + start, size_t(bytes));
    }
}

void DebugData_SetElement(CDebugWriter& w, CDebugRequest& r)
{
    uint32_t kind = 0, index = 0, position = 0, second = 0, valueKind = 0;
    RValue v;
    RValue_InitUnset(&v);
    // The reads stop at the first one that fails, and nothing is set from a request that is cut
    // short. The second position is always present but only the grid uses it.
    bool read = r.U32(kind) && r.U32(index) && r.U32(position) && r.U32(second) && r.U32(valueKind);
    // A string kind is followed by text; every other kind is read as an eight-byte real and stored
    // as one.
    if (read && valueKind == VALUE_STRING) {
        std::string text;
        read = r.String(text);
        if (read) RValue_CreateString(&v, text.c_str());
    } else if (read) {
        double d = 0;
        read = r.F64(d);
        RValue_SetReal(&v, d);
    }
    bool set = false;
    const int32_t id = int32_t(index), at = int32_t(position);
    if (read) {
        switch (kind) {
            case kDebugDsList:
                set = VM_SetListElement(id, at, &v);
                break;
            case kDebugDsMap:
                // Reaching entry number at means walking at + 1 entries, so entry 0 costs one
                // step. When the budget refuses, the map is not touched and the client gets 0.
                set = DebugData_TakeMapSteps(int64_t(std::max(at, 0)) + 1) && VM_SetMapEntryValue(id, at, &v);
                break;
            case kDebugDsStack:
                set = VM_SetStackElement(id, at, &v);
                break;
            case kDebugDsQueue:
                set = VM_SetQueueElement(id, at, &v);
                break;
            case kDebugDsPriority:
                set = VM_SetPriorityElement(id, at, &v);
                break;
            case kDebugDsGrid:
                set = VM_SetGridCell(id, at, int32_t(second), &v);
                break;
            default:
                break;
        }
    }
    RValue_Free(&v);
    // The value replaced may have been the last hold on an array or object sent before.
    if (set) Debug_SentAddresses().Clear();
    w.U32(set ? 1 : 0);
}

void DebugData_ReadTextures(CDebugWriter& w, CDebugRequest& r)
{
    uint32_t n = 0;
    r.Count(n, 8);
    // The device is the main thread's: the link's thread (a dialog holding the main thread)
    // reads no texture, each answering -1.
    const bool device = Runner_IsMainThread();
    // Drawing that is still batched has to reach the device first, or the pixels read below would
    // lack it.
    if (device) GR_D3D_FlushBatch();
    CDebugData_Count count(w);
    for (uint32_t k = 0; k < n && !w.Full(); ++k) {
        uint32_t id = 0, isTexture = 0;
        if (!r.U32(id) || !r.U32(isTexture)) break;
        // Added ahead of the reads, as an entry that fails leaves through continue and still
        // counts.
        count.Add();
        const int32_t surface = isTexture ? -1 : int32_t(id);
        // A surface is resolved to the texture behind it, and both ids are sent. A plain texture
        // goes out with surface -1.
        const int32_t texture =
            isTexture ? int32_t(id) : (GR_Surface_Exists(surface) ? GR_Surface_GetTexture(surface) : -1);
        GPUTexture* t = device && texture >= 0 ? GR_Texture_GetGPUTexture(texture) : nullptr;
        TPixelBlock pixels;
        // Each read waits for the device: a request reads a bounded number of them.
        if (t && DebugData_budget.textures-- <= 0) t = nullptr;
        // A texture is read at its full size, a surface only over the surface's own width and
        // height, which come from the surface and not from the texture.
        const bool read = t && t->width > 0 && t->height > 0 &&
                          (isTexture ? GR_D3D_GetTexturePixels(t, 0, 0, t->width, t->height, pixels)
                                     : GR_D3D_ReadTextureRegion(t, 0, 0, GR_Surface_GetWidth(surface),
                                                                GR_Surface_GetHeight(surface), pixels));
        // A texture that would take the reply past its limit is answered as one that cannot be read.
        if (!read || pixels.pixels.size() != size_t(pixels.width) * size_t(pixels.height) ||
            !w.Fits(20 + pixels.pixels.size() * 4)) {
            // A failed entry is this one word, with no surface, size or pixels after it. The 20 in
            // the test above is the five header words of a good entry: a 64 x 64 texture needs 20
            // + 16384 bytes.
            w.S32(-1);
            continue;
        }
        w.S32(texture);
        w.S32(surface);
        w.U32(uint32_t(pixels.width));
        w.U32(uint32_t(pixels.height));
        w.U32(uint32_t(pixels.pixels.size() * 4));
        for (uint32_t p : pixels.pixels) w.U32(p);
    }
}

void DebugData_ReadGameState(CDebugWriter& w, CDebugRequest& r)
{
    // Stays 0 when the request carries no flags, which leaves every optional section empty.
    int32_t flags = 0;
    r.S32(flags);
    // The first word tells the client which of two layouts follows. While the game is not paused
    // it is the short summary, with nothing about the code that is running.
    w.U32(g_common.debuggerPaused ? 1 : 0);
    if (!g_common.debuggerPaused) return Debug_WriteStateSummary(w, flags);
    w.U32(Debug_MemoryInUse());
    w.U64(0);
    Debug_WriteState(w, flags);
}
}  // namespace

void Debug_BeginRequestData()
{
    // Belongs at the start of a whole request and not of each sub-command: refilled inside a
    // batch, the limits would hold per sub-command.
    DebugData_budget = TDebugDataBudget();
}

void Debug_ResetGlobalNamesSent()
{
    DebugData_GlobalNamesSent().clear();
}

void Debug_MarkGlobalNameSent(int32_t slot)
{
    // A slot outside the range is ignored, as DebugData_WriteGlobals never sends a name for one.
    if (slot < 0 || slot >= kVariableUserBase) return;
    std::vector<bool>& sent = DebugData_GlobalNamesSent();
    if (size_t(slot) >= sent.size()) sent.resize(size_t(slot) + 1, false);
    sent[size_t(slot)] = true;
}

uint32_t Debug_MemoryInUse()
{
    const size_t used = Process_AllocatedBytes();
    const size_t own = Debug_LinkBufferBytes();
    // The link's own buffers are left out, so that debugging does not show as the game's memory.
    // The subtraction stops at 0 if they come to more than the total, and the result is capped at
    // the largest 32-bit number.
    return uint32_t(std::min<size_t>(used > own ? used - own : 0, 0xFFFFFFFFu));
}

void Debug_WriteState(CDebugWriter& w, int32_t flags)
{
    VMFrame* f = g_vmCurrentFrame;
    if (f) {
        // The flag bits do not follow the order of the sections: 0 instance list, 1 graphics
        // state, 2 surfaces, 3 globals, 4 locals, 5 self in full, 6 call stack.
        w.Pointer(f->m_code);
        w.U32(uint32_t(f->m_currentOffset));
        DebugData_WriteSelf(w, f->m_self);
        DebugData_WriteSelf(w, f->m_other);
        DebugData_WriteLocals(w, VM_LocalsIfMade(f), DebugData_Bit(flags, 4));
        if (DebugData_Bit(flags, 5) && DebugData_IsInstance(f->m_self)) {
            w.U32(1);
            DebugData_WriteInstance(w, f->m_self);
        } else {
            w.U32(0);
        }
        DebugData_WriteCallStack(w, DebugData_Bit(flags, 6));
    } else {
        // With no code running, all ones stand where the code address would be, and self, other,
        // locals and call stack are left out altogether. The client has to test this value before
        // it reads on.
        w.U64(~uint64_t(0));
    }
    DebugData_WriteGlobals(w, DebugData_Bit(flags, 3));
    // The console output, the structure counts and the last error have no flag and are part of
    // every full state.
    Debug_WriteOutput(w);
    DebugData_WriteDataStructureCounts(w);
    DebugData_WriteInstanceList(w, DebugData_Bit(flags, 0));
    DebugData_WriteGraphicsState(w, DebugData_Bit(flags, 1));
    DebugData_WriteSurfaces(w, DebugData_Bit(flags, 2));
    Debug_WriteLastError(w);
}

void Debug_WriteStateSummary(CDebugWriter& w, int32_t flags)
{
    // Uses the same bits as the full state, so the client can send one set of flags without
    // knowing whether the game is paused.
    DebugData_WriteGlobals(w, DebugData_Bit(flags, 3));
    DebugData_WriteDataStructureCounts(w);
    DebugData_WriteInstanceList(w, DebugData_Bit(flags, 0));
}

void Debug_ReadCommand(uint32_t command, CDebugWriter& w, CDebugRequest& r)
{
    switch (command) {
        case kDebugCmdUpdate:
            return Debug_ReadUpdate(w, r);
        case kDebugCmdInstances:
            return DebugData_ReadInstances(w, r);
        case kDebugCmdObjects:
            return DebugData_ReadObjects(w, r);
        case kDebugCmdWatches:
            return Debug_ReadWatches(w, r);
        case kDebugCmdGameState:
            return DebugData_ReadGameState(w, r);
        case kDebugCmdArrays:
            return DebugData_ReadArrays(w, r);
        case kDebugCmdDataStructures:
            return DebugData_ReadDataStructures(w, r);
        case kDebugCmdPickedInstance:
            return w.U32(uint32_t(Debug_PickedInstance()));
        case kDebugCmdBuffers:
            return DebugData_ReadBuffers(w, r);
        case kDebugCmdSetElement:
            return DebugData_SetElement(w, r);
        case kDebugCmdTextures:
            return DebugData_ReadTextures(w, r);
        default:
            // Nothing is written to the reply for an unknown command; the console line is its only
            // trace.
            g_debugConsole->Output("Debug_ReadCommand: unknown command %d\n", int(command));
            return;
    }
}
