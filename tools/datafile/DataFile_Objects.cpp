/*
 * Turns key=value text into the fields of an object description and writes a list of such
 * descriptions as the OBJT chunk. The two halves meet only in TObjectDesc: DataFile_ObjectKey
 * fills it one key at a time, and DataFile_WriteOBJT reads it without changing it. The writer
 * reserves a table of offsets first and patches each slot just before it writes the record the
 * slot points at, so the order of the write calls is the file layout. The event lists inside a
 * record nest in the same way.
 */
#include "datafile/DataFile_Objects.h"

#include "datafile/DataFile_Chunks.h"

#include <cstdlib>

namespace {
constexpr int32_t kDataFileObjects_EventKinds = 15;

// {count, count offsets} with the offsets reserved; answers where they are.
std::vector<size_t> DataFileObjects_List(CChunkWriter& c, size_t count)
{
    c.U32(uint32_t(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(c.ReserveU32());
    return slots;
}

void DataFileObjects_EventTable(CChunkWriter& c, const TObjectDesc& o)
{
    // The place in this outer list is the kind, so a kind without events still gets its slot and a
    // list with count 0.
    const std::vector<size_t> kinds = DataFileObjects_List(c, kDataFileObjects_EventKinds);
    for (int32_t kind = 0; kind < kDataFileObjects_EventKinds; ++kind) {
        std::vector<const TObjectEventDesc*> events;
        for (const TObjectEventDesc& e : o.events)
            if (e.kind == kind) events.push_back(&e);
        c.PatchLocalOffset(kinds[size_t(kind)], uint32_t(c.Pos()));
        const std::vector<size_t> entries = DataFileObjects_List(c, events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            // Entry: subtype, action count, the action record's offset; the record holds the
            // code index at +32.
            c.PatchLocalOffset(entries[i], uint32_t(c.Pos()));
            c.I32(events[i]->subtype);
            c.U32(1);
            // The offset word stands directly before the record it points at, so the target is the
            // current position plus the word's own four bytes: written at 100, it names 104.
            c.LocalOffset(uint32_t(c.Pos() + 4));
            c.Zeros(32);
            c.I32(events[i]->codeIndex);
        }
    }
}

void DataFileObjects_Physics(CChunkWriter& c, const TObjectDesc& o, uint32_t bv)
{
    c.U32(o.usesPhysics);
    c.U32(o.sensor);
    c.I32(o.shape);
    c.F32(o.density);
    c.F32(o.restitution);
    c.I32(o.group);
    c.F32(o.linearDamping);
    c.F32(o.angularDamping);
    // points holds x and y separately, so six floats count as three points. The count comes before
    // the version 9 fields, the pairs after them.
    c.U32(uint32_t(o.points.size() / 2));
    if (bv >= 9) {
        c.F32(o.friction);
        c.U32(o.awake);
        c.U32(o.kinematic);
    }
    for (size_t i = 0; i + 1 < o.points.size(); i += 2) {
        c.F32(o.points[i]);
        c.F32(o.points[i + 1]);
    }
}

bool DataFileObjects_Int(const std::string& text, long long lo, long long hi, long long& out)
{
    // strtoll reads an empty string as 0 and leaves end on the terminator, so the check below
    // would accept it.
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 takes decimal, 0x and leading-zero octal, so "010" is 8. A number too big for long
    // long is clamped and then falls outside the 32-bit ranges the callers pass.
    out = std::strtoll(text.c_str(), &end, 0);
    return *end == 0 && out >= lo && out <= hi;
}

bool DataFileObjects_Float(const std::string& text, float& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return *end == 0;
}

// "x,y,x,y..." into pairs of numbers.
bool DataFileObjects_Points(const std::string& text, std::vector<float>& out)
{
    out.clear();
    size_t at = 0;
    // at may equal the size, so "1,2," yields an empty last piece, which is refused, and so does
    // an empty text.
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        float v = 0;
        if (!DataFileObjects_Float(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out.size() % 2 == 0;
}
}  // namespace

bool DataFile_ObjectKey(TObjectDesc& o, const std::string& k, const std::string& v)
{
    long long n = 0;
    if (k == "points") return DataFileObjects_Points(v, o.points);
    float* real = k == "density"          ? &o.density
                  : k == "restitution"    ? &o.restitution
                  : k == "lineardamping"  ? &o.linearDamping
                  : k == "angulardamping" ? &o.angularDamping
                  : k == "friction"       ? &o.friction
                                          : nullptr;
    if (real) return DataFileObjects_Float(v, *real);
    // The sprite is the stored word: any 32-bit value, signed or not.
    if (k == "sprite") {
        // The range covers both readings of a word: -1 and 4294967295 both store 0xFFFFFFFF.
        if (!DataFileObjects_Int(v, INT32_MIN, UINT32_MAX, n)) return false;
        o.sprite = uint32_t(n);
        return true;
    }
    // The keys left all take integers, and the flags among them count any value but 0 as true. The
    // number is parsed before the key is looked up, so a bad number is refused whatever the key.
    if (!DataFileObjects_Int(v, INT32_MIN, INT32_MAX, n)) return false;
    const int32_t i = int32_t(n);
    if (k == "parent") o.parent = i;
    else if (k == "persistent") o.persistent = i != 0;
    else if (k == "depth") o.depth = i;
    else if (k == "solid") o.solid = i != 0;
    else if (k == "visible") o.visible = i != 0;
    else if (k == "mask") o.mask = i;
    else if (k == "physics") o.usesPhysics = i != 0;
    else if (k == "sensor") o.sensor = i != 0;
    else if (k == "shape") o.shape = i;
    else if (k == "group") o.group = i;
    else if (k == "awake") o.awake = i != 0;
    else if (k == "kinematic") o.kinematic = i != 0;
    else return false;
    return true;
}

void DataFile_WriteOBJT(CDataFileWriter& file, const std::vector<TObjectDesc>& objects, uint32_t bv)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("OBJT"));
    const std::vector<size_t> slots = DataFileObjects_List(c, objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const TObjectDesc& o = objects[i];
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(o.name);
        c.U32(o.sprite);
        c.U32(o.visible);
        c.U32(o.solid);
        c.I32(o.depth);
        c.U32(o.persistent);
        c.I32(o.parent);
        c.I32(o.mask);
        if (bv >= 6) DataFileObjects_Physics(c, o, bv);
        DataFileObjects_EventTable(c, o);
    }
}
