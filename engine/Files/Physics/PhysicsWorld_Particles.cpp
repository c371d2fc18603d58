// The world's particles as scripts see them: pixels, degrees and colour words in, the solver's
// metres and radians inside, the group table by index, the data export and the drawing.
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Sprite/Sprite_Class.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr float kParticlePi = 3.1415927f;

// Red sits in the low byte of the colour word, then green, then blue: 0x0000FF is full red. Bits
// above the low 24 are ignored, since alpha comes as its own number.
TParticleColour PhysicsParticle_Colour(uint32_t colour, float alpha)
{
    TParticleColour c;
    c.r = uint8_t(colour & 0xFF);
    c.g = uint8_t((colour >> 8) & 0xFF);
    c.b = uint8_t((colour >> 16) & 0xFF);
    const float a = alpha * 255.0f;
    // The range is settled before the cast, because casting a float outside a byte's range is
    // undefined. Written as !(a > 0), the test also sends NaN to 0. Fractions are cut off: an
    // alpha of 0.5 gives 127.5 and is stored as 127.
    c.a = !(a > 0) ? 0 : a >= 255 ? 255 : uint8_t(a);
    return c;
}

// A particle position or velocity from pixels: refused (reported) when it is no number or lies
// beyond the particles' bound.
bool PhysicsParticle_Check(b2Vec2 v, const char* what)
{
    if (!PhysicsCheck_Vec(v, what)) return false;
    return PhysicsCheck_Holds(std::fabs(v.x) <= kParticleBound && std::fabs(v.y) <= kParticleBound, what,
                              "within 1e6 m of the origin");
}

// A polygon of at most 8 points, as the library would take it; false after the report.
bool PhysicsParticle_Polygon(const std::vector<b2Vec2>& points, b2PolygonShape& out)
{
    // Points past the library's limit are dropped without a report, and only the kept ones are
    // checked and used.
    const int32_t n = int32_t(std::min<size_t>(points.size(), b2_maxPolygonVertices));
    if (!PhysicsCheck_Polygon(points.data(), n)) return false;
    out.Set(points.data(), n);
    // A region or a group's shape is its points alone, without the skin bodies collide with.
    out.m_radius = 0;
    return true;
}
}  // namespace

// Clears each table entry that names the group, so Group() answers null for its index instead of a
// dangling pointer, and AllocGroupSlot can hand the slot out again. The world arrives untyped and
// must really be a CPhysicsWorld.
void CPhysicsWorld::OnGroupGone(void* world, CPhysicsParticleGroup* group)
{
    for (CPhysicsParticleGroup*& entry : static_cast<CPhysicsWorld*>(world)->m_groupTable)
        if (entry == group) entry = nullptr;
}

// Position and velocity are scaled from pixels to metres before the bound is tested, so the bound
// holds for the values the solver gets. A refusal gives -1; otherwise the result is the solver's
// own. The category travels as the particle's user data, which the flag setter, export and drawing
// read back.
int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour,
                                      float alpha, int32_t category)
{
    TParticleDef def;
    def.flags = flags;
    def.position.Set(x * m_scale, y * m_scale);
    def.velocity.Set(vx * m_scale, vy * m_scale);
    if (!PhysicsParticle_Check(def.position, "particle position") ||
        !PhysicsParticle_Check(def.velocity, "particle velocity"))
        return -1;
    def.colour = PhysicsParticle_Colour(colour, alpha);
    def.userData = category;
    return m_particles->CreateParticle(def);
}

// Groups are built in steps: this stores the settings, one of the SetGroup calls chooses the
// shape, AddGroupPoint fills a polygon, and EndParticleGroup makes the group. Settings and shape
// are held apart, so this call does not reset the shape.
void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                       float vx, float vy, float angularVelocity, uint32_t colour,
                                       float alpha, float strength, int32_t category)
{
    const b2Vec2 position(x * m_scale, y * m_scale), velocity(vx * m_scale, vy * m_scale);
    // All checks precede the first write, so a refused call leaves m_groupDef whole with its
    // former values, never half changed.
    if (!PhysicsParticle_Check(position, "particle group position") ||
        !PhysicsParticle_Check(velocity, "particle group velocity") ||
        !PhysicsCheck_Value(angle, "particle group angle") ||
        !PhysicsCheck_Value(angularVelocity, "particle group angular velocity") ||
        !PhysicsCheck_Value(strength, "particle group strength"))
        return;
    m_groupDef.flags = flags;
    m_groupDef.groupFlags = groupFlags;
    m_groupDef.position = position;
    // The sign is turned as well as the unit: script angles run counterclockwise on a screen whose
    // y grows downward, the opposite sense to the solver's. An angle of 90 becomes about -1.5708.
    m_groupDef.angle = -angle * kParticlePi / 180.0f;
    m_groupDef.linearVelocity = velocity;
    m_groupDef.angularVelocity = angularVelocity * kParticlePi / 180.0f;
    m_groupDef.colour = PhysicsParticle_Colour(colour, alpha);
    m_groupDef.strength = strength;
    m_groupDef.destroyAutomatically = true;
    m_groupDef.userData = category;
}

void CPhysicsWorld::SetGroupCircle(float radius)
{
    // A negative radius counts as its positive size. The check comes before m_groupShape is
    // touched, so a refusal keeps the earlier shape.
    const float r = std::fabs(radius * m_scale);
    if (!PhysicsCheck_Length(r, "particle group radius")) return;
    // Starting from a fresh TGroupShape also drops any points left from an earlier polygon.
    m_groupShape = TGroupShape();
    m_groupShape.kind = EGroupShape::Circle;
    m_groupShape.radius = r;
}

void CPhysicsWorld::SetGroupBox(float halfWidth, float halfHeight)
{
    // A half size of exactly 0 is taken as 1 pixel, so the box always has some area to fill unless
    // the scale removes it. With an m_scale of 0.1, 0 becomes 0.1 m and -20 becomes 2 m.
    const float w = std::fabs((halfWidth == 0 ? 1.0f : halfWidth) * m_scale);
    const float h = std::fabs((halfHeight == 0 ? 1.0f : halfHeight) * m_scale);
    if (!PhysicsCheck_Length(w, "particle group box") || !PhysicsCheck_Length(h, "particle group box"))
        return;
    m_groupShape = TGroupShape();
    m_groupShape.kind = EGroupShape::Box;
    m_groupShape.halfWidth = w;
    m_groupShape.halfHeight = h;
}

// The polygon starts without points, so this has to be called before AddGroupPoint, and calling it
// again discards the points gathered so far.
void CPhysicsWorld::SetGroupPolygon()
{
    m_groupShape = TGroupShape();
    m_groupShape.kind = EGroupShape::Polygon;
}

void CPhysicsWorld::AddGroupPoint(float x, float y)
{
    // Points are ignored in silence when the current shape is no polygon or already holds the
    // library's maximum. A point refused below is left out, while those before it stay.
    if (m_groupShape.kind != EGroupShape::Polygon || m_groupShape.points.size() >= b2_maxPolygonVertices)
        return;
    const b2Vec2 p(x * m_scale, y * m_scale);
    if (!PhysicsParticle_Check(p, "particle group point")) return;
    m_groupShape.points.push_back(p);
}

int32_t CPhysicsWorld::EndParticleGroup()
{
    // Both shapes live outside the switch because the pointer handed to CreateGroup refers to one
    // of them. They are centred on their own origin; the group's place and angle come from
    // m_groupDef.
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    switch (m_groupShape.kind) {
        case EGroupShape::Circle:
            circle.m_radius = m_groupShape.radius;
            shape = &circle;
            break;
        case EGroupShape::Box:
            polygon.SetAsBox(m_groupShape.halfWidth, m_groupShape.halfHeight);
            polygon.m_radius = 0;
            shape = &polygon;
            break;
        case EGroupShape::Polygon:
            // The polygon is judged as a whole only here, as points arrive one at a time. Failure
            // gives -1 with the gathered points still stored.
            if (!PhysicsParticle_Polygon(m_groupShape.points, polygon)) return -1;
            shape = &polygon;
            break;
        case EGroupShape::None:
            Physics_AssertHandler(false, "particle group: a shape is needed");
            return -1;
    }
    CPhysicsParticleGroup* group = m_particles->CreateGroup(m_groupDef, *shape);
    if (!group) return -1;
    // A slot is looked for only once the group exists, so a failed creation leaves the table
    // alone. The index returned is what scripts use to name the group from then on.
    const int32_t slot = AllocGroupSlot();
    m_groupTable[size_t(slot)] = group;
    return slot;
}

// Gives the lowest free index, growing the table when none is free. The slot is not reserved: it
// stays null until the caller stores a group, so two calls in a row would give the same index. An
// index whose group is gone may later name a new one.
int32_t CPhysicsWorld::AllocGroupSlot()
{
    for (size_t i = 0; i < m_groupTable.size(); ++i)
        if (!m_groupTable[i]) return int32_t(i);
    const int32_t size = int32_t(m_groupTable.size());
    // Growth is by about half and at least one entry, even from an empty table: 0 becomes 1, then
    // 3, 6 and 10. New entries are null, and the old size is the first of them.
    m_groupTable.resize(size_t((size * 3 + 3) / 2), nullptr);
    return size;
}

// The one place where a group index is tested. It gives null both for an index outside the table
// and for a slot whose group is gone, so callers need just a null test.
CPhysicsParticleGroup* CPhysicsWorld::Group(int32_t index) const
{
    return index >= 0 && index < int32_t(m_groupTable.size()) ? m_groupTable[size_t(index)] : nullptr;
}

void CPhysicsWorld::DeleteParticle(int32_t index)
{
    m_particles->DestroyParticle(index);
}

void CPhysicsWorld::DeleteParticleGroup(int32_t index)
{
    CPhysicsParticleGroup* group = Group(index);
    if (!group) return;
    m_particles->DestroyGroupParticles(group);
    // The entry is cleared by index, without touching the group pointer again after its particles
    // were given up.
    m_groupTable[size_t(index)] = nullptr;
}

// A refused region gives 0, the same answer as a region that removes nothing. The circle stays at
// its own origin and the transform carries it to the place asked for.
int32_t CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius)
{
    const b2Vec2 at(x * m_scale, y * m_scale);
    const float r = std::fabs(radius * m_scale);
    if (!PhysicsParticle_Check(at, "particle region") || !PhysicsCheck_Length(r, "particle region radius"))
        return 0;
    b2CircleShape circle;
    circle.m_radius = r;
    return m_particles->DestroyParticlesInShape(circle, b2Transform(at, b2Rot(0)));
}

int32_t CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight)
{
    const b2Vec2 at(x * m_scale, y * m_scale);
    const float w = std::fabs(halfWidth * m_scale), h = std::fabs(halfHeight * m_scale);
    // A half size of 0 is not replaced by 1 pixel here, unlike in SetGroupBox; it goes to the
    // check as it is.
    if (!PhysicsParticle_Check(at, "particle region") || !PhysicsCheck_Box(w, h)) return 0;
    b2PolygonShape box;
    box.SetAsBox(w, h);
    box.m_radius = 0;
    return m_particles->DestroyParticlesInShape(box, b2Transform(at, b2Rot(0)));
}

// The array holds x, y pairs, so count is the number of points, not of floats. Points after the
// eighth are not read. One refused point cancels the whole deletion, whereas AddGroupPoint merely
// skips it.
int32_t CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t count)
{
    std::vector<b2Vec2> v;
    for (int32_t i = 0; i < count && i < b2_maxPolygonVertices; ++i) {
        const b2Vec2 p(points[2 * i] * m_scale, points[2 * i + 1] * m_scale);
        if (!PhysicsParticle_Check(p, "particle region point")) return 0;
        v.push_back(p);
    }
    b2PolygonShape polygon;
    if (!PhysicsParticle_Polygon(v, polygon)) return 0;
    // The points are already world positions, so the transform neither moves nor turns them.
    return m_particles->DestroyParticlesInShape(polygon, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

// Group b is merged into a, so a keeps its index while b's entry is cleared. Joining a group with
// itself is refused, as it would otherwise clear the entry of the group being kept.
void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b)
{
    CPhysicsParticleGroup* to = Group(a);
    CPhysicsParticleGroup* from = Group(b);
    if (!to || !from || to == from) return;
    m_particles->JoinGroups(to, from);
    m_groupTable[size_t(b)] = nullptr;
}

// Category 0 means every particle. Particles whose own category is 0 can therefore not be picked
// out alone.
void CPhysicsWorld::SetParticleFlagsByCategory(int32_t category, uint32_t flags)
{
    const int32_t n = m_particles->Count();
    const int32_t* user = m_particles->UserData();
    for (int32_t i = 0; i < n; ++i)
        if (category == 0 || user[i] == category) m_particles->SetParticleFlags(i, flags);
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < m_particles->Count()) m_particles->SetParticleFlags(index, flags);
}

void CPhysicsWorld::SetGroupFlags(int32_t index, uint32_t flags)
{
    if (CPhysicsParticleGroup* group = Group(index)) group->SetGroupFlags(flags);
}

// ---- the data export ----

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t dataFlags, int32_t from, int32_t to)
{
    const int32_t count = m_particles->Count();
    // The range runs from from up to but not including to, so to may equal the particle count but
    // from may not. With no particles at all, any range is refused.
    if (!buffer || from < 0 || from >= count || to < from || to > count) return;
    // Counts the 4-byte values written per particle: position (bit 2) and velocity (bit 4) take
    // two each, the other bits one. All five bits together give 7 values, or 28 bytes per particle
    // before alignment.
    int32_t values = 0;
    for (uint32_t bit : {1u, 2u, 4u, 8u, 16u})
        if (dataFlags & bit) values += (bit == 2 || bit == 4) ? 2 : 1;
    if (values == 0) return;
    const int32_t start = buffer->Tell();
    // Every value is 4 bytes, each at the buffer's alignment: a fixed buffer takes all of it or
    // nothing.
    if (buffer->Kind() == BUFFER_FIXED || buffer->Kind() == BUFFER_VBUFFER) {
        // An alignment below 1 is raised to 1, since it divides below. The sums are done in 64
        // bits so a large range cannot overflow them.
        const int64_t a = std::max<int64_t>(1, buffer->Alignment());
        int64_t at = start;
        const int64_t total = int64_t(values) * int64_t(to - from);
        if (a <= 4) {
            // With an alignment of 4 or less only the start needs rounding up, and the values then
            // follow one another. From position 5 with alignment 4, three values start at 8 and
            // end at 20.
            at = (at + a - 1) / a * a + 4 * total;
        } else {
            // A wider alignment leaves a gap after each value but the last. From position 5 with
            // alignment 8, three values lie at 8, 16 and 24 and end at 28.
            at = (at + a - 1) / a * a + (total - 1) * a + 4;
        }
        if (start < 0 || at > buffer->Size()) return;
    }
    const float inverse = 1.0f / m_scale;
    const b2Vec2* position = m_particles->Positions();
    const b2Vec2* velocity = m_particles->Velocities();
    const uint32_t* flags = m_particles->Flags();
    const TParticleColour* colour = m_particles->Colours();
    const int32_t* user = m_particles->UserData();
    for (int32_t i = from; i < to; ++i) {
        // The order of the fields is fixed, whichever bits are set: flags, position, velocity,
        // colour, category. A reader has to step through them in the same order.
        if (dataFlags & 1) buffer->WriteU32(flags[i]);
        if (dataFlags & 2) {
            buffer->WriteF32(position[i].x * inverse);
            buffer->WriteF32(position[i].y * inverse);
        }
        if (dataFlags & 4) {
            buffer->WriteF32(velocity[i].x * inverse);
            buffer->WriteF32(velocity[i].y * inverse);
        }
        if (dataFlags & 8) {
            const TParticleColour& c = colour[i];
            // The export puts alpha in the top byte, then red, green and blue, unlike
            // PhysicsParticle_Word. Red 0x11, green 0x22, blue 0x33 and alpha 0xFF give 0xFF112233
            // here and 0xFF332211 there.
            buffer->WriteU32(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
        }
        if (dataFlags & 16) buffer->WriteS32(user[i]);
    }
    // Returns the buffer to the position it had before the first write, so the caller can read the
    // data at once.
    buffer->Seek(0, start);
}

// ---- drawing ----

bool CPhysicsWorld::ParticleSelected(int32_t i, uint32_t typeFlags, int32_t category) const
{
    // A particle without flags passes the type test for any typeFlags, even 0; a flagged one needs
    // at least one bit in common. Category 0 accepts every category.
    const uint32_t f = m_particles->Flags()[i];
    return (f == 0 || (f & typeFlags) != 0) && (category == 0 || m_particles->UserData()[i] == category);
}

namespace {
// What one draw call needs of the sprite, looked up once and shared by its quads. Sizes and
// offsets are in pixels, the u and v values in texture coordinates.
struct TParticleFrame
{
    TPageEntry* entry = nullptr;
    TextureSlot* slot = nullptr;
    float width = 1, height = 1;
    float offsetX = 0, offsetY = 0;  // frame offset less the sprite's origin
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

bool PhysicsParticle_Frame(int32_t sprite, int32_t subimage, TParticleFrame& f)
{
    const CSprite* s = Sprite_Data(sprite);
    if (!s || s->m_numFrames <= 0) return false;
    // The frame number wraps both ways. C++ keeps the sign in a remainder, so with 4 frames -1
    // stays -1 and the next line makes it 3, while 5 becomes 1.
    int32_t frame = subimage % s->m_numFrames;
    if (frame < 0) frame += s->m_numFrames;
    f.entry = s->GetPageEntry(frame);
    if (!f.entry) return false;
    f.slot = GR_Texture_GetSlot(f.entry->tp);
    if (!f.slot || !f.slot->texture) return false;
    f.width = f.entry->cropWidth ? float(f.entry->cropWidth) : 1.0f;
    f.height = f.entry->cropHeight ? float(f.entry->cropHeight) : 1.0f;
    f.offsetX = float(f.entry->xOffset - s->m_xorigin);
    f.offsetY = float(f.entry->yOffset - s->m_yorigin);
    // Page pixels become texture coordinates by the texel size: x = 64 with a texel width of 1/256
    // gives 0.25. The region uses the entry's w and h while the quad uses the crop size, so the
    // image is stretched where the two differ.
    f.u0 = float(f.entry->x) * f.slot->texelWidth;
    f.v0 = float(f.entry->y) * f.slot->texelHeight;
    f.u1 = float(f.entry->x + f.entry->w) * f.slot->texelWidth;
    f.v1 = float(f.entry->y + f.entry->h) * f.slot->texelHeight;
    return true;
}

// The quad's corners in the order left-top, right-top, right-bottom, left-bottom.
void PhysicsParticle_Quad(VertexPosColourTex* v, const float (&x)[4], const float (&y)[4],
                          const TParticleFrame& f, uint32_t colour, float z)
{
    const float u[4] = {f.u0, f.u1, f.u1, f.u0}, w[4] = {f.v0, f.v0, f.v1, f.v1};
    // Two triangles that share the diagonal from left-top to right-bottom. As a triangle list has
    // no indices, corners 0 and 2 are written twice.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        const int o = kOrder[k];
        v[k] = {u[o], w[o], colour, x[o], y[o], z};
    }
}
// Packs the bytes with red lowest and alpha highest, the script colour layout with alpha added on
// top.
uint32_t PhysicsParticle_Word(const TParticleColour& c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

// The selected particles' quads, in batches the batcher can take: quad(i, v) writes particle
// i's six vertices at v.
template <class TSelected, class TQuad>
void PhysicsParticle_DrawQuads(int32_t count, const TParticleFrame& f, TSelected selected, TQuad quad)
{
    // The selected particles are counted first because vertices must be requested in exact
    // numbers. The selector has to give the same answers in the second pass; otherwise i would run
    // past count while quads were still owed.
    int32_t left = 0;
    for (int32_t i = 0; i < count; ++i) left += selected(i);
    // Integer division keeps whole quads in a batch. A limit of 1000 vertices gives 166 quads, so
    // 400 selected particles go out as 166, 166 and 68.
    const int32_t perChunk = GR_D3D_GetMaxBatchVerts() / 6;
    int32_t i = 0;
    while (left > 0) {
        const int32_t quads = std::min(perChunk, left);
        auto* v = static_cast<VertexPosColourTex*>(
            GR_D3D_AllocVerts(kPrimTriangleList, f.slot->texture, kVertexFormatPosColourTex, quads * 6));
        if (!v) return;
        // i advances on every particle but q only on a selected one, and i lives outside the while
        // loop, so the next batch goes on where this one ended.
        for (int32_t q = 0; q < quads; ++i)
            if (selected(i)) quad(i, v + 6 * q++);
        left -= quads;
    }
}
}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t typeFlags, int32_t category, int32_t sprite, int32_t subimage)
{
    TParticleFrame f;
    if (!PhysicsParticle_Frame(sprite, subimage, f)) return;
    const float inverse = 1.0f / m_scale, z = GR_Draw_GetDepth();
    const b2Vec2* position = m_particles->Positions();
    const TParticleColour* colour = m_particles->Colours();
    PhysicsParticle_DrawQuads(
        m_particles->Count(), f, [&](int32_t i) { return ParticleSelected(i, typeFlags, category); },
        [&](int32_t i, VertexPosColourTex* v) {
            // The offset already has the sprite's origin taken off, so the origin lands on the
            // particle. At 2 m with an m_scale of 0.1 the particle is at pixel 20, and an offset
            // of -8 puts the left edge at 12.
            const float left = position[i].x * inverse + f.offsetX, top = position[i].y * inverse + f.offsetY;
            const float x[4] = {left, left + f.width, left + f.width, left};
            const float y[4] = {top, top, top + f.height, top + f.height};
            PhysicsParticle_Quad(v, x, y, f, PhysicsParticle_Word(colour[i]), z);
        });
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeFlags, int32_t category, int32_t sprite, int32_t subimage,
                                     float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    TParticleFrame f;
    if (!PhysicsParticle_Frame(sprite, subimage, f)) return;
    // One colour word serves all the quads here, in place of the particles' own colours that
    // DrawParticles uses.
    const uint32_t word = PhysicsParticle_Word(PhysicsParticle_Colour(colour, alpha));
    // The corners are worked out once, relative to the particle, so scaling and turning both
    // happen about the sprite's origin. An offset of -8, width of 16 and scale of 2 give edges at
    // -16 and 16; a negative scale swaps the edges and mirrors the image.
    const float left = f.offsetX * xScale, right = left + f.width * xScale;
    const float top = f.offsetY * yScale, bottom = top + f.height * yScale;
    const float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
    const bool turned = std::fabs(angle) >= 0.001f;
    const float a = angle * kParticlePi / 180.0f, ca = std::cos(a), sa = std::sin(a);
    const float inverse = 1.0f / m_scale, z = GR_Draw_GetDepth();
    const b2Vec2* position = m_particles->Positions();
    PhysicsParticle_DrawQuads(
        m_particles->Count(), f, [&](int32_t i) { return ParticleSelected(i, typeFlags, category); },
        [&](int32_t i, VertexPosColourTex* v) {
            const float px = position[i].x * inverse, py = position[i].y * inverse;
            float x[4], y[4];
            for (int k = 0; k < 4; ++k) {
                // The signs suit a y axis that points down, so positive angles turn
                // counterclockwise on screen. At 90 degrees the corner (10, 0) goes to 10 pixels
                // above the particle. Angles under 0.001 degrees skip the turn.
                x[k] = turned ? px + cx[k] * ca + cy[k] * sa : px + cx[k];
                y[k] = turned ? py - cx[k] * sa + cy[k] * ca : py + cy[k];
            }
            PhysicsParticle_Quad(v, x, y, f, word, z);
        });
}
