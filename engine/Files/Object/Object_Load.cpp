// The OBJT chunk: a list of object records, each with its physics settings and event table.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Record.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"

#include <cstring>
#include <string>

namespace {
// The sprite word's bit 31 is a marker when bits 28 to 30 are clear.
constexpr uint32_t kObjectLoad_MarkerBit = 0x80000000u;
constexpr uint32_t kObjectLoad_MarkerGuard = 0x70000000u;
constexpr size_t kObjectLoad_ReservedEventsCap = 256;

// An event entry {subtype, action count, action record offset}; the action record holds the
// code index at +32. An index that names no code entry would leave the event silently empty:
// it refuses the record instead, as a room's creation code does.
bool ObjectLoad_Event(CObject& object, int32_t kind, const TObjectLoadContext& c, uint32_t at,
                      std::string& why)
{
    CByteReader r(c.image, c.size);
    uint32_t subtype = 0, actions = 0, action = 0, codeIndex = 0;
    if (!r.Seek(at) || !r.ReadU32(subtype) || !r.ReadU32(actions) || !r.ReadU32(action)) return false;
    CByteReader a(c.image, c.size);
    if (!a.Seek(action) || !a.Skip(32) || !a.ReadU32(codeIndex)) return false;
    auto code = std::make_unique<CCode>(int32_t(codeIndex), 0);
    if (int32_t(codeIndex) >= 0 && !code->IsBound()) {
        why = "event " + std::to_string(kind) + " " + std::to_string(int32_t(subtype)) + ": its code " +
              std::to_string(codeIndex) + " names no code entry";
        return false;
    }
    object.AddEvent(kind, int32_t(subtype), std::make_unique<CEvent>(object.m_index, code.release()));
    return true;
}

// Room for the events of the record's lists, counted without moving r; a list that cannot be
// read is left to the reading itself to refuse. Lists may share entries, so a damaged file
// could count far more events than it has bytes: the room made is capped.
void ObjectLoad_ReserveEvents(CObject& object, const TObjectLoadContext& c, CByteReader r, uint32_t kinds)
{
    size_t total = 0;
    for (uint32_t kind = 0; kind < kinds; ++kind) {
        uint32_t list = 0, count = 0;
        if (!r.ReadU32(list)) return;
        if (list == 0) continue;
        CByteReader l(c.image, c.size);
        if (!l.Seek(list) || !l.ReadU32(count) || count > l.Remaining() / 4) return;
        total += count;
    }
    object.ReserveEvents(total < kObjectLoad_ReservedEventsCap ? total : kObjectLoad_ReservedEventsCap);
}

bool ObjectLoad_Physics(CObject& o, CByteReader& r, int bv)
{
    uint32_t uses = 0, sensor = 0, points = 0;
    if (!r.ReadU32(uses) || !r.ReadU32(sensor) || !r.ReadI32(o.m_physicsShape) || !r.ReadF32(o.m_density) ||
        !r.ReadF32(o.m_restitution) || !r.ReadI32(o.m_physicsGroup) || !r.ReadF32(o.m_linearDamping) ||
        !r.ReadF32(o.m_angularDamping) || !r.ReadU32(points))
        return false;
    o.m_usesPhysics = uses != 0;
    o.m_isSensor = sensor != 0;
    if (bv >= 9) {
        uint32_t awake = 0, kinematic = 0;
        if (!r.ReadF32(o.m_physicsFriction) || !r.ReadU32(awake) || !r.ReadU32(kinematic)) return false;
        o.m_awake = awake != 0;
        o.m_kinematic = kinematic != 0;
    } else {
        o.m_physicsFriction = 0.2f;
        o.m_awake = true;
        o.m_kinematic = false;
    }
    // The count is checked against the bytes left first: a damaged file must not make a huge array.
    if (points > r.Remaining() / 8) return false;
    o.m_pointCount = int32_t(points);
    o.m_physicsPoints.resize(points);
    for (TPhysicsPoint& p : o.m_physicsPoints)
        if (!r.ReadF32(p.x) || !r.ReadF32(p.y)) return false;
    return true;
}
}  // namespace

bool CObject::LoadFromChunk(uint32_t record, const TObjectLoadContext& c, std::string& why)
{
    Clear();
    CByteReader r(c.image, c.size);
    uint32_t name = 0, sprite = 0, visible = 0, solid = 0, persistent = 0;
    if (!r.Seek(record) || !r.ReadU32(name) || !r.ReadU32(sprite) || !r.ReadU32(visible) ||
        !r.ReadU32(solid) || !r.ReadI32(m_depth) || !r.ReadU32(persistent) || !r.ReadI32(m_parent) ||
        !r.ReadI32(m_mask))
        return false;
    if ((sprite & kObjectLoad_MarkerGuard) == 0) {
        if (sprite & kObjectLoad_MarkerBit) g_objectSpriteMarker = true;
        sprite &= ~kObjectLoad_MarkerBit;
    }
    m_sprite = int32_t(sprite);
    m_visible = visible != 0;
    m_solid = solid != 0;
    m_persistent = persistent != 0;
    if (c.bv >= 6 && !ObjectLoad_Physics(*this, r, c.bv)) return false;

    uint32_t kinds = 0;
    if (!r.ReadU32(kinds) || kinds > r.Remaining() / 4) return false;
    ObjectLoad_ReserveEvents(*this, c, r, kinds);
    for (uint32_t kind = 0; kind < kinds; ++kind) {
        uint32_t list = 0;
        if (!r.ReadU32(list)) return false;
        if (list == 0) continue;  // no list: no events of this type
        CByteReader l(c.image, c.size);
        uint32_t count = 0;
        if (!l.Seek(list) || !l.ReadU32(count) || count > l.Remaining() / 4) return false;
        for (uint32_t e = 0; e < count; ++e) {
            uint32_t entry = 0;
            if (!l.ReadU32(entry) || !ObjectLoad_Event(*this, int32_t(kind), c, entry, why)) return false;
        }
    }
    return true;
}

bool Object_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    Object_Free();
    TObjectLoadContext c;
    c.image = image;
    c.size = Loader_ImageSize(image);
    c.bv = g_loader.header.bv;
    std::string why;
    const bool inside = chunk && c.size && chunk >= image && size_t(chunk - image) <= c.size &&
                        length <= c.size - size_t(chunk - image);
    CByteReader list(image, inside ? size_t(chunk - image) + length : 0);
    uint32_t count = 0;
    if (!inside || !list.Seek(size_t(chunk - image)) || !list.ReadU32(count) || count > list.Remaining() / 4)
        why = "the entry count runs past the chunk";
    g_objects.SetCount(why.empty() ? int32_t(count) : 0);
    for (uint32_t i = 0; why.empty() && i < count; ++i) {
        uint32_t at = 0, nameOffset = 0;
        list.ReadU32(at);
        if (at == 0) continue;  // an empty entry keeps its index
        CByteReader record(image, c.size);
        auto* object = new CObject(int32_t(i));
        const char* name = nullptr;
        std::string codeWhy;
        if (!record.Seek(at) || !record.ReadU32(nameOffset) || !object->LoadFromChunk(at, c, codeWhy)) {
            const char* named = codeWhy.empty() || nameOffset == 0 ? nullptr : record.StringAt(nameOffset);
            why = codeWhy.empty() ? "entry " + std::to_string(i) + " could not be read"
                  : named         ? "object " + std::string(named) + ": " + codeWhy
                                  : "entry " + std::to_string(i) + ": " + codeWhy;
        } else if (nameOffset != 0 && !(name = record.StringAt(nameOffset))) {
            why = "the name of entry " + std::to_string(i) + " lies outside the file";
        } else {
            object->SetName(name);
            Object_Insert(int32_t(i), object);
            continue;
        }
        delete object;
    }
    if (!why.empty()) {
        g_debugConsole->Output("OBJT: %s\n", why.c_str());
        Object_Free();
        return false;
    }
    Object_LinkAfterLoad();
    return true;
}
