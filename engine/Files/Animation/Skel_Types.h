#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The skeletal-animation runtime's shared data: what a skeleton file describes (bones, slots,
// skins with their attachments, events and animations), read once per skeleton sprite and
// shared by every skeleton posed from it. Coordinates are room-like: x to the right, y down;
// angles in degrees turn clockwise on the screen. docs/skeletons.md describes the files.

class CSkeleton;
class CSkelBone;
class CSkelSlot;

enum : int32_t { kSkelBlendNormal = 0, kSkelBlendAdditive = 1, kSkelBlendMultiply = 2, kSkelBlendScreen = 3 };

struct TSkelColour
{
    float r = 1, g = 1, b = 1, a = 1;
};

struct TSkelBoneData
{
    int32_t index = 0;
    std::string name;
    int32_t parent = -1;  // an earlier bone; -1 for the root (bone 0)
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct TSkelSlotData
{
    int32_t index = 0;
    std::string name;
    int32_t bone = 0;
    std::string attachment;  // the setup attachment's name; empty for none
    int32_t blendMode = kSkelBlendNormal;
    TSkelColour colour;
    bool hasDark = false;
    TSkelColour dark{0, 0, 0, 1};
};

enum class ESkelAttachment { Region, Mesh, BoundingBox, Clipping };

class CSkelAttachment
{
public:
    CSkelAttachment(ESkelAttachment kind, std::string name) : m_kind(kind), m_name(std::move(name)) {}
    virtual ~CSkelAttachment() = default;
    CSkelAttachment(const CSkelAttachment&) = delete;
    CSkelAttachment& operator=(const CSkelAttachment&) = delete;

    ESkelAttachment m_kind;
    std::string m_name;
};

// An image on a bone: a rectangle of width x height centred on (x, y) in the bone's space,
// turned and scaled, drawn with a region of an atlas page.
class CSkelRegionAttachment : public CSkelAttachment
{
public:
    explicit CSkelRegionAttachment(std::string name)
        : CSkelAttachment(ESkelAttachment::Region, std::move(name))
    {
    }

    // The texture coordinates of the region: top left (u, v), bottom right (u2, v2).
    void SetUVs(float u, float v, float u2, float v2);
    // The four corners in the bone's space from the placement fields.
    void UpdateOffset();
    // Corners top left, top right, bottom right, bottom left as x, y pairs (8 floats).
    void ComputeWorldVertices(const CSkelBone& bone, float* out) const;

    float m_x = 0, m_y = 0, m_rotation = 0, m_scaleX = 1, m_scaleY = 1, m_width = 0, m_height = 0;
    TSkelColour m_colour;
    float m_offset[8] = {};
    float m_uvs[8] = {};
    int32_t m_texture = -1;  // texture slot of its atlas page; -1 when the page has none
};

// Vertices bound to one bone (unweighted) or to several with weights.
class CSkelVertexAttachment : public CSkelAttachment
{
public:
    using CSkelAttachment::CSkelAttachment;

    // 2 x m_vertexCount floats: the vertices in room space.
    void ComputeWorldVertices(const CSkeleton& skeleton, const CSkelSlot& slot, float* out) const;
    bool Weighted() const { return !m_bones.empty(); }

    int32_t m_vertexCount = 0;
    // Unweighted: x, y per vertex in the slot bone's space. Weighted: m_bones holds, per
    // vertex, its influence count then that many bone indices; m_vertices x, y, weight per
    // influence in that bone's space.
    std::vector<int32_t> m_bones;
    std::vector<float> m_vertices;
};

class CSkelMeshAttachment : public CSkelVertexAttachment
{
public:
    explicit CSkelMeshAttachment(std::string name)
        : CSkelVertexAttachment(ESkelAttachment::Mesh, std::move(name))
    {
    }
    // The texture coordinates from the region-relative ones and the region's corners.
    void UpdateUVs(float u, float v, float u2, float v2);

    std::vector<float> m_regionUVs;  // 0..1 across the region, 2 per vertex
    std::vector<float> m_uvs;        // on the page
    std::vector<uint16_t> m_triangles;
    TSkelColour m_colour;
    int32_t m_texture = -1;
};

class CSkelBoundingBoxAttachment : public CSkelVertexAttachment
{
public:
    explicit CSkelBoundingBoxAttachment(std::string name)
        : CSkelVertexAttachment(ESkelAttachment::BoundingBox, std::move(name))
    {
    }
};

// A convex polygon that clips the slots drawn after its own up to its end slot.
class CSkelClippingAttachment : public CSkelVertexAttachment
{
public:
    explicit CSkelClippingAttachment(std::string name)
        : CSkelVertexAttachment(ESkelAttachment::Clipping, std::move(name))
    {
    }
    int32_t m_endSlot = -1;
};

struct TSkelSkin
{
    std::string name;
    std::map<std::pair<int32_t, std::string>, std::unique_ptr<CSkelAttachment>> attachments;
    // The skin's attachment of that name for the slot, or null.
    CSkelAttachment* Find(int32_t slot, const std::string& attachmentName) const;
};

struct TSkelEventData
{
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// An event keyed in an animation: its own values, the event data's by default.
struct TSkelEvent
{
    const TSkelEventData* data = nullptr;
    float time = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

enum class ESkelTimeline { Rotate, Translate, Scale, Attachment, Colour, Event, DrawOrder };

// One keyed property of an animation: key times in ascending order and, per key, whether the
// value holds until the next key (stepped) instead of moving to it in a straight line.
class CSkelTimeline
{
public:
    CSkelTimeline(ESkelTimeline kind, int32_t target) : m_kind(kind), m_target(target) {}
    virtual ~CSkelTimeline() = default;
    CSkelTimeline(const CSkelTimeline&) = delete;
    CSkelTimeline& operator=(const CSkelTimeline&) = delete;

    // Moves the property by alpha of the way to its value at time (1 sets it); nothing before
    // the first key. Discrete properties change when alpha is at least one half.
    virtual void Apply(CSkeleton& skeleton, float time, float alpha) const = 0;
    // Moves the property by alpha of the way back to its setup value.
    virtual void Setup(CSkeleton& skeleton, float alpha) const = 0;

    // The index of the last key at or before time, -1 before the first.
    int32_t KeyAt(float time) const;
    // The keys around time and the position t between them; for a stepped key or the last
    // one, next is key and t is 0. False before the first key.
    bool Span(float time, size_t& key, size_t& next, float& t) const;

    ESkelTimeline m_kind;
    int32_t m_target;  // the bone or the slot; -1 for events and draw order
    std::vector<float> m_times;
    std::vector<uint8_t> m_stepped;
};

// Rotate (angle in x), translate and scale of a bone: rotation and translation add to the
// setup pose, scale multiplies it.
class CSkelBoneTimeline : public CSkelTimeline
{
public:
    using CSkelTimeline::CSkelTimeline;
    void Apply(CSkeleton& skeleton, float time, float alpha) const override;
    void Setup(CSkeleton& skeleton, float alpha) const override;
    std::vector<float> m_x, m_y;
};

class CSkelAttachmentTimeline : public CSkelTimeline
{
public:
    explicit CSkelAttachmentTimeline(int32_t slot) : CSkelTimeline(ESkelTimeline::Attachment, slot) {}
    void Apply(CSkeleton& skeleton, float time, float alpha) const override;
    void Setup(CSkeleton& skeleton, float alpha) const override;
    std::vector<std::string> m_names;
    std::vector<uint8_t> m_empty;  // the key empties the slot
};

class CSkelColourTimeline : public CSkelTimeline
{
public:
    explicit CSkelColourTimeline(int32_t slot) : CSkelTimeline(ESkelTimeline::Colour, slot) {}
    void Apply(CSkeleton& skeleton, float time, float alpha) const override;
    void Setup(CSkeleton& skeleton, float alpha) const override;
    std::vector<TSkelColour> m_colours, m_darks;
};

class CSkelEventTimeline : public CSkelTimeline
{
public:
    CSkelEventTimeline() : CSkelTimeline(ESkelTimeline::Event, -1) {}
    void Apply(CSkeleton&, float, float) const override {}
    void Setup(CSkeleton&, float) const override {}
    // Appends the events keyed in (from, to]; from below 0 includes a key at 0.
    void Collect(float from, float to, std::vector<TSkelEvent>& out) const;
    std::vector<TSkelEvent> m_events;
};

// Each key is a whole draw order (slot indices, back to front); an empty one is the setup order.
class CSkelDrawOrderTimeline : public CSkelTimeline
{
public:
    CSkelDrawOrderTimeline() : CSkelTimeline(ESkelTimeline::DrawOrder, -1) {}
    void Apply(CSkeleton& skeleton, float time, float alpha) const override;
    void Setup(CSkeleton& skeleton, float alpha) const override;
    std::vector<std::vector<int32_t>> m_orders;
};

struct TSkelAnimation
{
    std::string name;
    float duration = 0;  // seconds
    std::vector<std::unique_ptr<CSkelTimeline>> timelines;
    const CSkelEventTimeline* events = nullptr;  // one of timelines, or null

    // Whether a timeline of that kind keys that target.
    bool Keys(ESkelTimeline kind, int32_t target) const;
};

class CSkelData
{
public:
    int32_t FindBone(const std::string& name) const;
    int32_t FindSlot(const std::string& name) const;
    const TSkelSkin* FindSkin(const std::string& name) const;
    const TSkelAnimation* FindAnimation(const std::string& name) const;
    const TSkelEventData* FindEvent(const std::string& name) const;
    // The first skin, which holds the attachments every skin shares; null when there is none.
    const TSkelSkin* DefaultSkin() const { return m_skins.empty() ? nullptr : m_skins.front().get(); }

    std::vector<TSkelBoneData> m_bones;
    std::vector<TSkelSlotData> m_slots;
    std::vector<std::unique_ptr<TSkelSkin>> m_skins;
    std::vector<std::unique_ptr<TSkelEventData>> m_events;
    std::vector<std::unique_ptr<TSkelAnimation>> m_animations;
};
