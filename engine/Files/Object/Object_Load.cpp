// The OBJT chunk: a list of object records, each with its event table.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Record.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Run/Run_Events.h"

#include <string>

namespace {
// An event entry {subtype, action count, action record offset}; the record's word at +32 is
// the code index.
bool ObjectLoad_Event(CObject& object, int32_t kind, const uint8_t* image, size_t size, uint32_t at)
{
    CByteReader r(image, size);
    uint32_t subtype = 0, actions = 0, action = 0, codeIndex = 0;
    if (!r.Seek(at) || !r.ReadU32(subtype) || !r.ReadU32(actions) || !r.ReadU32(action)) return false;
    CByteReader a(image, size);
    if (!a.Seek(action) || !a.Skip(32) || !a.ReadU32(codeIndex)) return false;
    auto* code = new CCode(int32_t(codeIndex), 0);
    object.AddEvent(kind, int32_t(subtype), std::make_unique<CEvent>(object.m_index, code));
    return true;
}

bool ObjectLoad_Record(CObject& object, const uint8_t* image, size_t size, uint32_t at)
{
    CByteReader r(image, size);
    uint32_t name = 0, sprite = 0, visible = 0, solid = 0, depth = 0, persistent = 0, parent = 0, mask = 0;
    if (!r.Seek(at) || !r.ReadU32(name) || !r.ReadU32(sprite) || !r.ReadU32(visible) || !r.ReadU32(solid) ||
        !r.ReadU32(depth) || !r.ReadU32(persistent) || !r.ReadU32(parent) || !r.ReadU32(mask))
        return false;
    object.m_sprite = int32_t(sprite);
    object.m_visible = visible != 0;
    object.m_solid = solid != 0;
    object.m_depth = int32_t(depth);
    object.m_persistent = persistent != 0;
    object.m_parent = int32_t(parent) >= 0 && int32_t(parent) <= 99999 ? int32_t(parent) : kObjectNoParent;
    object.m_mask = int32_t(mask);
    const int bv = g_loader.header.bv;
    if (bv >= 6) {
        // The physics fields, then the shape's points.
        uint32_t points = 0;
        if (!r.Skip(32) || !r.ReadU32(points) || (bv >= 9 && !r.Skip(12)) || points > r.Remaining() / 8 ||
            !r.Skip(size_t(points) * 8))
            return false;
    }
    uint32_t kinds = 0;
    if (!r.ReadU32(kinds) || kinds > r.Remaining() / 4) return false;
    for (uint32_t kind = 0; kind < kinds; ++kind) {
        uint32_t list = 0;
        if (!r.ReadU32(list)) return false;
        if (list == 0 || kind >= uint32_t(EVENT_KIND_COUNT)) continue;  // an empty table entry
        CByteReader l(image, size);
        uint32_t count = 0;
        if (!l.Seek(list) || !l.ReadU32(count) || count > l.Remaining() / 4) return false;
        for (uint32_t e = 0; e < count; ++e) {
            uint32_t entry = 0;
            if (!l.ReadU32(entry) || !ObjectLoad_Event(object, int32_t(kind), image, size, entry))
                return false;
        }
    }
    return true;
}
}  // namespace

bool Object_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    const size_t size = image && image == g_loader.image ? g_loader.size : 0;
    std::string why;
    const bool ok = g_objects.LoadList(
        chunk, length, image, size,
        [&](CObject& object, uint32_t at) { return ObjectLoad_Record(object, image, size, at); }, why);
    if (!ok) {
        g_debugConsole->Output("OBJT: %s\n", why.c_str());
        Object_FreeAll();
        return false;
    }
    // Indices follow the list positions, empty slots included.
    for (int i = 0; i < g_objects.Count(); ++i)
        if (CObject* object = g_objects.Data(i)) {
            object->SetIndex(i);
            object->m_name = g_objects.Name(i);
        }
    return true;
}
