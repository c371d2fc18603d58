/*
 * Builds a CSkelData from JSON text, using json-c for the parsing. Read checks the text and its
 * version, then reads bones, slots, skins, events and animations in that order, because slots name
 * bones, and skins name both. The stages share one TSkelJsonContext, which carries the atlas, the
 * data being filled and the error text. Reading stops at the first stage that reports failure, and
 * the partly filled data is dropped, so the caller gets a complete skeleton or null.
 */
#include "Files/Animation/Skel_Json.h"

#include "Files/Animation/Skel_Atlas.h"
#include "Files/Animation/Skel_JsonValues.h"
#include "Files/Animation/Skel_Types.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {
// Mesh triangles index their vertices in 16 bits.
constexpr size_t kSkelJson_MaxMeshVertices = 65535;

// Frees a parsed document when the reader returns.
struct TSkelJsonDocument
{
    // The objects and arrays the stages fetch from the document are borrowed from this root, so it
    // has to stay alive until the last stage is done.
    json_object* root = nullptr;
    ~TSkelJsonDocument()
    {
        if (root) json_object_put(root);
    }
};

// Appends bones in the order of the list, with each parent ahead of its children, so a later pass
// in list order meets the parent first.
bool SkelJson_Bones(TSkelJsonContext& c, json_object* root)
{
    json_object* bones = nullptr;
    if (!SkelJson_Array(c, root, "bones", bones, "")) return false;
    if (SkelJson_Length(bones) == 0) return c.Fail("", "the skeleton has no bone");
    for (size_t i = 0; i < SkelJson_Length(bones); ++i) {
        json_object* o = json_object_array_get_idx(bones, i);
        // Messages name the bone by position until its name is known, and by name from then on.
        const std::string at = "bone " + std::to_string(i);
        if (!o || json_object_get_type(o) != json_type_object) return c.Fail(at, "is not an object");
        TSkelBoneData b;
        b.index = int32_t(i);
        std::string parent;
        if (!SkelJson_String(c, o, "name", b.name, true, at)) return false;
        const std::string where = "bone " + SkelJson_Quote(b.name);
        if (c.data.FindBone(b.name) >= 0) return c.Fail(where, "is named twice");
        if (!SkelJson_String(c, o, "parent", parent, false, where)) return false;
        if (i == 0 && !parent.empty()) return c.Fail(where, "the first bone is the root and has no parent");
        // Only bones already appended can be found, and this one is appended last, so a bone
        // cannot be its own parent and no cycle can form. In a list root, arm, hand, the hand may
        // name the arm but not the other way round.
        if (i > 0) {
            b.parent = c.data.FindBone(parent);
            if (b.parent < 0) return c.Fail(where, "'parent' names no earlier bone");
        }
        if (!SkelJson_Float(c, o, "length", b.length, where) || !SkelJson_Float(c, o, "x", b.x, where) ||
            !SkelJson_Float(c, o, "y", b.y, where) || !SkelJson_Float(c, o, "rotation", b.rotation, where) ||
            !SkelJson_Float(c, o, "scaleX", b.scaleX, where) ||
            !SkelJson_Float(c, o, "scaleY", b.scaleY, where))
            return false;
        c.data.m_bones.push_back(std::move(b));
    }
    return true;
}

// The result is the position of the word in kNames, so "multiply" gives 2. The order of the table
// therefore fixes the stored values. Without a blend word out keeps the value the caller had in
// it.
bool SkelJson_Blend(TSkelJsonContext& c, json_object* o, int32_t& out, const std::string& where)
{
    std::string blend;
    if (!SkelJson_String(c, o, "blend", blend, false, where)) return false;
    static const char* const kNames[] = {"normal", "additive", "multiply", "screen"};
    if (blend.empty()) return true;
    for (int32_t i = 0; i < 4; ++i)
        if (blend == kNames[i]) {
            out = i;
            return true;
        }
    return c.Fail(where, "'blend' is none of normal, additive, multiply, screen");
}

bool SkelJson_Slots(TSkelJsonContext& c, json_object* root)
{
    json_object* slots = nullptr;
    if (!SkelJson_Array(c, root, "slots", slots, "")) return false;
    for (size_t i = 0; i < SkelJson_Length(slots); ++i) {
        json_object* o = json_object_array_get_idx(slots, i);
        const std::string at = "slot " + std::to_string(i);
        if (!o || json_object_get_type(o) != json_type_object) return c.Fail(at, "is not an object");
        TSkelSlotData s;
        s.index = int32_t(i);
        std::string bone;
        if (!SkelJson_String(c, o, "name", s.name, true, at)) return false;
        const std::string where = "slot " + SkelJson_Quote(s.name);
        if (c.data.FindSlot(s.name) >= 0) return c.Fail(where, "is named twice");
        if (!SkelJson_String(c, o, "bone", bone, true, where)) return false;
        // Slots hold the bone as an index, so the bone list must be complete and must not be
        // reordered afterwards.
        s.bone = c.data.FindBone(bone);
        if (s.bone < 0) return c.Fail(where, "'bone' names no bone");
        if (!SkelJson_String(c, o, "attachment", s.attachment, false, where) ||
            !SkelJson_Blend(c, o, s.blendMode, where) ||
            !SkelJson_Colour(c, o, "color", true, s.colour, where) ||
            !SkelJson_Colour(c, o, "dark", false, s.dark, where))
            return false;
        // The colour value alone cannot tell whether a dark colour was given, so its presence is
        // recorded separately.
        s.hasDark = SkelJson_Get(o, "dark") != nullptr;
        c.data.m_slots.push_back(std::move(s));
    }
    return true;
}

// The vertices of a mesh, bounding box or clipping polygon: "vertices" (x, y pairs on the
// slot's bone) or "weights" (per vertex a list of {bone, x, y, weight}).
bool SkelJson_Vertices(TSkelJsonContext& c, json_object* o, CSkelVertexAttachment& a,
                       const std::string& where)
{
    json_object *plain = nullptr, *weights = nullptr;
    if (!SkelJson_Array(c, o, "vertices", plain, where) || !SkelJson_Array(c, o, "weights", weights, where))
        return false;
    // The two forms fill m_vertices with different strides, two floats per vertex or three per
    // influence, so they cannot be mixed in one attachment.
    if (plain && weights) return c.Fail(where, "has both 'vertices' and 'weights'");
    if (plain) {
        if (!SkelJson_Floats(c, plain, a.m_vertices, "'vertices'", where)) return false;
        if (a.m_vertices.size() % 2 != 0) return c.Fail(where, "'vertices' is not a list of x, y pairs");
        if (a.m_vertices.size() / 2 > kSkelJson_MaxMeshVertices)
            return c.Fail(where, "has too many vertices");
        a.m_vertexCount = int32_t(a.m_vertices.size() / 2);
        return true;
    }
    const size_t n = SkelJson_Length(weights);
    if (n > kSkelJson_MaxMeshVertices) return c.Fail(where, "has too many vertices");
    for (size_t i = 0; i < n; ++i) {
        json_object* influences = json_object_array_get_idx(weights, i);
        // An entry that is missing or not an array counts as zero influences, and so gets the same
        // message as an empty list.
        const size_t k = influences && json_object_get_type(influences) == json_type_array
                             ? json_object_array_length(influences)
                             : 0;
        if (k == 0) return c.Fail(where, "weight " + std::to_string(i) + " is not a list of bones");
        // m_bones holds, for each vertex, the number of influences followed by that many bone
        // indices, while m_vertices holds x, y, weight for each influence. A vertex on two bones
        // adds three integers and six floats. Both lists have to be walked together to find a
        // given vertex.
        a.m_bones.push_back(int32_t(k));
        for (size_t j = 0; j < k; ++j) {
            json_object* w = json_object_array_get_idx(influences, j);
            std::string bone;
            float x = 0, y = 0, weight = 0;
            if (!w || json_object_get_type(w) != json_type_object)
                return c.Fail(where, "weight " + std::to_string(i) + " holds something not an object");
            if (!SkelJson_String(c, w, "bone", bone, true, where) || !SkelJson_Float(c, w, "x", x, where) ||
                !SkelJson_Float(c, w, "y", y, where) || !SkelJson_Float(c, w, "weight", weight, where))
                return false;
            const int32_t b = c.data.FindBone(bone);
            if (b < 0) return c.Fail(where, "a weight names no bone " + SkelJson_Quote(bone));
            a.m_bones.push_back(b);
            a.m_vertices.insert(a.m_vertices.end(), {x, y, weight});
        }
    }
    // The count comes from the outer list, since the size of m_vertices depends on how many
    // influences each vertex has. The callers refuse fewer than three vertices.
    a.m_vertexCount = int32_t(n);
    return true;
}

// Whether the polygon (x, y pairs) turns the same way at every corner.
bool SkelJson_Convex(const std::vector<float>& v)
{
    const size_t n = v.size() / 2;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n, k = (i + 2) % n;
        // Cross product of the edge into corner j and the edge out of it; its sign is the
        // direction of the turn. For the first corner of the square (0,0), (1,0), (1,1), (0,1) it
        // is 1 * 1 - 0 * 0 = 1.
        const float cross = (v[j * 2] - v[i * 2]) * (v[k * 2 + 1] - v[j * 2 + 1]) -
                            (v[j * 2 + 1] - v[i * 2 + 1]) * (v[k * 2] - v[j * 2]);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        // A straight corner gives zero and is passed over, so extra points along a side are
        // allowed.
        if (s != 0 && sign != 0 && s != sign) return false;
        if (s != 0) sign = s;
    }
    // If no corner turned, the points lie on one line and enclose no area to clip to.
    return sign != 0;
}

// Looks up the region named by "region", or by the attachment's own name when that is absent or
// empty. Without an atlas the lookup fails, so a region returned here also means c.atlas is not
// null, which the callers rely on when they bind.
const TSkelAtlasRegion* SkelJson_Region(TSkelJsonContext& c, json_object* o, const std::string& name,
                                        const std::string& where)
{
    std::string region = name;
    if (!SkelJson_String(c, o, "region", region, false, where)) return nullptr;
    if (region.empty()) region = name;
    const TSkelAtlasRegion* r = c.atlas ? c.atlas->FindRegion(region) : nullptr;
    if (!r) c.Fail(where, "the atlas has no region " + SkelJson_Quote(region));
    return r;
}

std::unique_ptr<CSkelAttachment> SkelJson_RegionAttachment(TSkelJsonContext& c, json_object* o,
                                                           const std::string& name, const std::string& where)
{
    const TSkelAtlasRegion* r = SkelJson_Region(c, o, name, where);
    if (!r) return nullptr;
    auto a = std::make_unique<CSkelRegionAttachment>(name);
    // The attachment starts with the region's size in the atlas; "width" and "height" are read
    // into the same fields afterwards.
    a->m_width = float(r->width);
    a->m_height = float(r->height);
    if (!SkelJson_Float(c, o, "x", a->m_x, where) || !SkelJson_Float(c, o, "y", a->m_y, where) ||
        !SkelJson_Float(c, o, "rotation", a->m_rotation, where) ||
        !SkelJson_Float(c, o, "scaleX", a->m_scaleX, where) ||
        !SkelJson_Float(c, o, "scaleY", a->m_scaleY, where) ||
        !SkelJson_Float(c, o, "width", a->m_width, where) ||
        !SkelJson_Float(c, o, "height", a->m_height, where) ||
        !SkelJson_Colour(c, o, "color", true, a->m_colour, where))
        return nullptr;
    c.atlas->Bind(*r, *a);
    // UpdateOffset takes no arguments and works from the fields of the attachment, so it comes
    // after the position, scale and size have been read.
    a->UpdateOffset();
    return a;
}

std::unique_ptr<CSkelAttachment> SkelJson_MeshAttachment(TSkelJsonContext& c, json_object* o,
                                                         const std::string& name, const std::string& where)
{
    const TSkelAtlasRegion* r = SkelJson_Region(c, o, name, where);
    if (!r) return nullptr;
    auto a = std::make_unique<CSkelMeshAttachment>(name);
    json_object *uvs = nullptr, *triangles = nullptr;
    // The indices are read as floats by the same helper as the coordinates, and each is checked
    // before it becomes a 16-bit integer.
    std::vector<float> indices;
    if (!SkelJson_Vertices(c, o, *a, where) || !SkelJson_Array(c, o, "uvs", uvs, where) ||
        !SkelJson_Array(c, o, "triangles", triangles, where) ||
        !SkelJson_Floats(c, uvs, a->m_regionUVs, "'uvs'", where) ||
        !SkelJson_Floats(c, triangles, indices, "'triangles'", where) ||
        !SkelJson_Colour(c, o, "color", true, a->m_colour, where))
        return nullptr;
    // The pairs are matched to vertices by position, so both lists must agree in length: 4
    // vertices need exactly 8 values.
    if (a->m_vertexCount < 3 || a->m_regionUVs.size() != size_t(a->m_vertexCount) * 2) {
        c.Fail(where, "needs at least 3 vertices and an u, v pair for each");
        return nullptr;
    }
    if (indices.empty() || indices.size() % 3 != 0) {
        c.Fail(where, "'triangles' is not a list of index triples");
        return nullptr;
    }
    for (float f : indices) {
        // Written as a negated range so that a value that is not a number fails as well. The floor
        // test refuses fractions such as 1.5. With at most 65535 vertices the largest index is
        // 65534, so the cast below loses nothing.
        if (!(f >= 0 && f < float(a->m_vertexCount)) || f != std::floor(f)) {
            c.Fail(where, "'triangles' names a vertex the mesh does not have");
            return nullptr;
        }
        a->m_triangles.push_back(uint16_t(f));
    }
    // Bind hands the mesh only a texture slot and the corners of the region; the mesh's own u, v
    // pairs have been read and checked by now.
    c.atlas->Bind(*r, *a);
    return a;
}

// Makes the attachment for one entry of a skin, or returns null after a problem. The type decides
// which reader runs; a missing or empty type means a region, the one kind that needs no "type" in
// the text.
std::unique_ptr<CSkelAttachment> SkelJson_Attachment(TSkelJsonContext& c, json_object* o,
                                                     const std::string& name, const std::string& where)
{
    std::string type = "region";
    if (!o || json_object_get_type(o) != json_type_object) {
        c.Fail(where, "is not an object");
        return nullptr;
    }
    if (!SkelJson_String(c, o, "type", type, false, where)) return nullptr;
    if (type == "region" || type.empty()) return SkelJson_RegionAttachment(c, o, name, where);
    if (type == "mesh") return SkelJson_MeshAttachment(c, o, name, where);
    if (type == "boundingbox") {
        auto a = std::make_unique<CSkelBoundingBoxAttachment>(name);
        if (!SkelJson_Vertices(c, o, *a, where)) return nullptr;
        if (a->m_vertexCount < 3) c.Fail(where, "a bounding box needs at least 3 vertices");
        return a->m_vertexCount < 3 ? nullptr : std::move(a);
    }
    if (type == "clipping") {
        auto a = std::make_unique<CSkelClippingAttachment>(name);
        std::string end;
        if (!SkelJson_Vertices(c, o, *a, where) || !SkelJson_String(c, o, "end", end, false, where))
            return nullptr;
        // Weighted vertices are refused because the convexity test reads x, y pairs, and because
        // corners carried by different bones could move out of a convex shape as the skeleton is
        // posed. The vertex count is tested first so that the test has corners to look at.
        if (a->Weighted() || a->m_vertexCount < 3 || !SkelJson_Convex(a->m_vertices)) {
            c.Fail(where, "a clipping polygon needs at least 3 'vertices' and must be convex");
            return nullptr;
        }
        // The end slot is kept as an index, which CSkelClipper::ClipEnd compares with the slot
        // just drawn. -1 stands for no end slot; a name that is given but unknown is refused
        // rather than treated the same way.
        a->m_endSlot = end.empty() ? -1 : c.data.FindSlot(end);
        if (!end.empty() && a->m_endSlot < 0) {
            c.Fail(where, "'end' names no slot");
            return nullptr;
        }
        return a;
    }
    c.Fail(where, "'type' is none of region, mesh, boundingbox, clipping");
    return nullptr;
}

// A skin's "attachments" is an object of slot names, each holding an object of attachment names.
// The two nested callbacks return false to report a problem, and the skin joins the data only
// after the whole of it was read.
bool SkelJson_Skins(TSkelJsonContext& c, json_object* root)
{
    json_object* skins = nullptr;
    if (!SkelJson_Array(c, root, "skins", skins, "")) return false;
    for (size_t i = 0; i < SkelJson_Length(skins); ++i) {
        json_object* o = json_object_array_get_idx(skins, i);
        const std::string at = "skin " + std::to_string(i);
        if (!o || json_object_get_type(o) != json_type_object) return c.Fail(at, "is not an object");
        auto skin = std::make_unique<TSkelSkin>();
        if (!SkelJson_String(c, o, "name", skin->name, true, at)) return false;
        const std::string where = "skin " + SkelJson_Quote(skin->name);
        if (c.data.FindSkin(skin->name)) return c.Fail(where, "is named twice");
        json_object* bySlot = nullptr;
        if (!SkelJson_Object(c, o, "attachments", bySlot, where)) return false;
        const bool ok = SkelJson_Members(bySlot, [&](const std::string& slotName, json_object* list) {
            const int32_t slot = c.data.FindSlot(slotName);
            if (slot < 0) return c.Fail(where, "names no slot " + SkelJson_Quote(slotName));
            if (json_object_get_type(list) != json_type_object)
                return c.Fail(where,
                              "the attachments of slot " + SkelJson_Quote(slotName) + " are not an object");
            return SkelJson_Members(list, [&](const std::string& name, json_object* a) {
                const std::string at2 = "attachment " + SkelJson_Quote(name) + " of " + where;
                if (name.empty()) return c.Fail(at2, "has no name");
                std::unique_ptr<CSkelAttachment> made = SkelJson_Attachment(c, a, name, at2);
                if (!made) return false;
                // The key joins slot index and name, so two slots can each have an attachment
                // called "hand" within one skin. The skin takes ownership of the attachment.
                skin->attachments[{slot, name}] = std::move(made);
                return true;
            });
        });
        if (!ok) return false;
        c.data.m_skins.push_back(std::move(skin));
    }
    return true;
}

// Events carry default values and refer to nothing else; they are read before the animations so
// that they are already in the data by then.
bool SkelJson_Events(TSkelJsonContext& c, json_object* root)
{
    json_object* events = nullptr;
    if (!SkelJson_Array(c, root, "events", events, "")) return false;
    for (size_t i = 0; i < SkelJson_Length(events); ++i) {
        json_object* o = json_object_array_get_idx(events, i);
        const std::string at = "event " + std::to_string(i);
        if (!o || json_object_get_type(o) != json_type_object) return c.Fail(at, "is not an object");
        auto e = std::make_unique<TSkelEventData>();
        if (!SkelJson_String(c, o, "name", e->name, true, at)) return false;
        const std::string where = "event " + SkelJson_Quote(e->name);
        // Names must be unique because FindEvent looks an event up by its name alone.
        if (c.data.FindEvent(e->name)) return c.Fail(where, "is named twice");
        if (!SkelJson_Int(c, o, "int", e->intValue, where) ||
            !SkelJson_Float(c, o, "float", e->floatValue, where) ||
            !SkelJson_String(c, o, "string", e->stringValue, false, where))
            return false;
        c.data.m_events.push_back(std::move(e));
    }
    return true;
}
}  // namespace

// Error text from an earlier call is cleared first, so m_error describes this call. Null is
// returned on failure and ownership of the data passes to the caller on success.
std::unique_ptr<CSkelData> CSkelJsonReader::Read(const char* text, size_t length)
{
    m_error.clear();
    if (!text || length == 0) {
        m_error = "the skeleton text is empty";
        return nullptr;
    }
    // json-c keeps its length in an int.
    if (length > size_t(INT32_MAX)) {
        m_error = "the skeleton text is too long";
        return nullptr;
    }
    TSkelJsonDocument doc;
    json_tokener* tok = json_tokener_new();
    if (!tok) {
        m_error = "out of memory";
        return nullptr;
    }
    // The length is passed along, so the text needs no terminator. A text cut off in the middle
    // leaves the tokener waiting for more, which is a status other than success and is refused
    // below.
    doc.root = json_tokener_parse_ex(tok, text, int(length));
    const json_tokener_error err = json_tokener_get_error(tok);
    // The status and the end position belong to the tokener and must be fetched before it is
    // freed; the parsed root lives on separately.
    size_t end = json_tokener_get_parse_end(tok);
    json_tokener_free(tok);
    while (end < length && std::strchr(" \t\r\n", text[end]) && text[end] != 0) ++end;
    // Only blanks may follow the document. strchr also matches the terminator of its search
    // string, so the loop above tests for a NUL separately; one after the closing brace therefore
    // counts as leftover text.
    if (!doc.root || err != json_tokener_success || end != length) {
        m_error = std::string("the skeleton text is not JSON: ") +
                  (err != json_tokener_success ? json_tokener_error_desc(err) : "text after the end");
        return nullptr;
    }
    auto data = std::make_unique<CSkelData>();
    // The context refers to the data and to m_error rather than owning them, so what the stages
    // add or report lands directly in this call's results.
    TSkelJsonContext c{m_atlas, *data, m_error};
    int32_t version = 0;
    if (json_object_get_type(doc.root) != json_type_object) {
        c.Fail("", "the skeleton text is not a JSON object");
        return nullptr;
    }
    // The version is checked before any stage runs, so a text in another layout is refused for its
    // version and not for some detail further in.
    if (!SkelJson_Int(c, doc.root, "version", version, "") || version != 1) {
        c.Fail("", "'version' is not 1");
        return nullptr;
    }
    // The chain stops at the first stage that fails, so a later stage can count on the lists
    // before it being complete.
    if (!SkelJson_Bones(c, doc.root) || !SkelJson_Slots(c, doc.root) || !SkelJson_Skins(c, doc.root) ||
        !SkelJson_Events(c, doc.root) || !SkelJson_Animations(c, doc.root))
        return nullptr;
    return data;
}
