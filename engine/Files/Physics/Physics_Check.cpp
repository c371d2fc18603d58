#include "Files/Physics/Physics_Check.h"

#include "Files/Code/Code_Error.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_shape.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <string>

namespace {
bool PhysicsCheck_installed = false;

// A check failed: the report, then false for the caller to return.
bool PhysicsCheck_Refuse(const char* what, const char* rule)
{
    std::string text = what && *what ? std::string(what) + ": " + rule : std::string(rule);
    Physics_AssertHandler(false, text.c_str());
    return false;
}

// Twice the signed area of the triangle fan from the first point, summed as the library sums
// it (single precision, in the same order); also the largest squared reach from that point,
// against which the area's rounding is measured.
struct TPhysicsCheckArea
{
    float area = 0;
    float reach = 0;
};
TPhysicsCheckArea PhysicsCheck_FanArea(const b2Vec2* v, int32_t count)
{
    TPhysicsCheckArea out;
    const b2Vec2 s = v[0];
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2 e1 = v[i] - s;
        const b2Vec2 e2 = i + 1 < count ? v[i + 1] - s : v[0] - s;
        const float d = b2Cross(e1, e2);
        out.area += 0.5f * d;
        out.reach = std::fmax(out.reach, e1.LengthSquared());
    }
    return out;
}

// The library asserts the area is above its epsilon. The area is also kept well above the
// rounding of its own sum, so that no other rounding of the same sum can fall below it.
bool PhysicsCheck_Area(const b2Vec2* v, int32_t count)
{
    const TPhysicsCheckArea a = PhysicsCheck_FanArea(v, count);
    if (!(a.area > b2_epsilon))
        return PhysicsCheck_Refuse("polygon shape",
                                   "area > b2_epsilon (no area, or points not in clockwise order)");
    if (!(a.area > 1e-5f * a.reach))
        return PhysicsCheck_Refuse("polygon shape",
                                   "area > b2_epsilon (the points are too nearly collinear)");
    return true;
}
}  // namespace

void Physics_AssertHandler(bool passed, const char* checkText)
{
    if (passed) return;
    // The check's text, then its context, which is always empty here.
    const std::string text = std::string(checkText ? checkText : "") + " ";
    Error_ReportFatal(text.c_str(), false);
}

void Physics_InstallAssertHandler()
{
    PhysicsCheck_installed = true;
}

bool Physics_AssertHandlerInstalled()
{
    return PhysicsCheck_installed;
}

bool PhysicsCheck_Holds(bool holds, const char* what, const char* rule)
{
    return holds || PhysicsCheck_Refuse(what, rule);
}

bool PhysicsCheck_Finite(float value, const char* what)
{
    return std::isfinite(value) || PhysicsCheck_Refuse(what, "b2IsValid(value)");
}

bool PhysicsCheck_Vec(b2Vec2 v, const char* what)
{
    return (std::isfinite(v.x) && std::isfinite(v.y)) || PhysicsCheck_Refuse(what, "b2IsValid(value)");
}

bool PhysicsCheck_Length(float value, const char* what)
{
    if (!PhysicsCheck_Finite(value, what)) return false;
    return std::fabs(value) <= kPhysicsMaxLength || PhysicsCheck_Refuse(what, "the length is too large");
}

bool PhysicsCheck_Point(b2Vec2 v, const char* what)
{
    return PhysicsCheck_Length(v.x, what) && PhysicsCheck_Length(v.y, what);
}

bool PhysicsCheck_Value(float value, const char* what)
{
    if (!PhysicsCheck_Finite(value, what)) return false;
    return std::fabs(value) <= kPhysicsMaxValue || PhysicsCheck_Refuse(what, "the value is too large");
}

bool PhysicsCheck_NotNegative(float value, const char* what)
{
    return (std::isfinite(value) && value >= 0.0f) ||
           PhysicsCheck_Refuse(what, "b2IsValid(value) && value >= 0.0f");
}

bool PhysicsCheck_Unlocked(const b2World* world)
{
    return !world || !world->IsLocked() || PhysicsCheck_Refuse("physics world", "IsLocked() == false");
}

bool PhysicsCheck_Circle(float radius)
{
    if (!PhysicsCheck_Length(radius, "circle shape")) return false;
    return radius > 0.0f || PhysicsCheck_Refuse("circle shape", "radius > 0.0f");
}

bool PhysicsCheck_Box(float halfWidth, float halfHeight)
{
    if (!PhysicsCheck_Length(halfWidth, "box shape") || !PhysicsCheck_Length(halfHeight, "box shape"))
        return false;
    if (!(halfWidth > 0.0f && halfHeight > 0.0f))
        return PhysicsCheck_Refuse("box shape", "hx > 0.0f && hy > 0.0f");
    const b2Vec2 v[4] = {{-halfWidth, -halfHeight},
                         {halfWidth, -halfHeight},
                         {halfWidth, halfHeight},
                         {-halfWidth, halfHeight}};
    return PhysicsCheck_Area(v, 4);
}

// The polygon the library builds: welded points, their convex hull (gift wrapping from the
// rightmost point), edges of non-zero length, and an area above its epsilon.
bool PhysicsCheck_Polygon(const b2Vec2* points, int32_t count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return PhysicsCheck_Refuse("polygon shape", "3 <= count && count <= b2_maxPolygonVertices");
    b2Vec2 ps[b2_maxPolygonVertices];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!PhysicsCheck_Point(points[i], "polygon shape")) return false;
        bool unique = true;
        for (int32_t j = 0; j < n && unique; ++j)
            unique =
                !(b2DistanceSquared(points[i], ps[j]) < ((0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)));
        if (unique) ps[n++] = points[i];
    }
    if (n < 3)
        return PhysicsCheck_Refuse("polygon shape", "the points lie closer together than b2_linearSlop");
    int32_t i0 = 0;
    float x0 = ps[0].x;
    for (int32_t i = 1; i < n; ++i) {
        if (ps[i].x > x0 || (ps[i].x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = ps[i].x;
        }
    }
    int32_t hull[b2_maxPolygonVertices];
    int32_t m = 0;
    for (int32_t ih = i0;;) {
        if (m >= b2_maxPolygonVertices)
            return PhysicsCheck_Refuse("polygon shape", "m < b2_maxPolygonVertices");
        hull[m] = ih;
        int32_t ie = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[m]];
            const b2Vec2 v = ps[j] - ps[hull[m]];
            const float c = b2Cross(r, v);
            if (c < 0.0f) ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    if (m < 3) return PhysicsCheck_Refuse("polygon shape", "the points are collinear");
    b2Vec2 vs[b2_maxPolygonVertices];
    for (int32_t i = 0; i < m; ++i) vs[i] = ps[hull[i]];
    for (int32_t i = 0; i < m; ++i) {
        const b2Vec2 edge = vs[i + 1 < m ? i + 1 : 0] - vs[i];
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon))
            return PhysicsCheck_Refuse("polygon shape", "edge.LengthSquared() > b2_epsilon * b2_epsilon");
    }
    return PhysicsCheck_Area(vs, m);
}

bool PhysicsCheck_Edge(b2Vec2 a, b2Vec2 b)
{
    if (!PhysicsCheck_Point(a, "edge shape") || !PhysicsCheck_Point(b, "edge shape")) return false;
    return b2DistanceSquared(a, b) > b2_linearSlop * b2_linearSlop ||
           PhysicsCheck_Refuse("edge shape", "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
}

bool PhysicsCheck_Chain(const b2Vec2* points, int32_t count, bool loop)
{
    if (count < (loop ? 3 : 2)) return PhysicsCheck_Refuse("chain shape", loop ? "count >= 3" : "count >= 2");
    if (count > kPhysicsMaxChainPoints) return PhysicsCheck_Refuse("chain shape", "too many vertices");
    for (int32_t i = 0; i < count; ++i)
        if (!PhysicsCheck_Point(points[i], "chain shape")) return false;
    // A loop's closing edge is checked too: copying the shape checks it as one more vertex.
    const int32_t edges = loop ? count : count - 1;
    for (int32_t i = 0; i < edges; ++i) {
        if (!(b2DistanceSquared(points[i], points[(i + 1) % count]) > b2_linearSlop * b2_linearSlop))
            return PhysicsCheck_Refuse("chain shape",
                                       "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
    }
    return true;
}

namespace {
// The library's rule once a body's mass, centre and inertia about its origin are summed: the
// inertia moved to the centre of mass must stay positive. It is also kept well above the
// rounding of that subtraction.
bool PhysicsCheck_Inertia(float mass, b2Vec2 centre, float inertia, bool fixedRotation)
{
    if (!(std::isfinite(mass) && std::isfinite(centre.x) && std::isfinite(centre.y) &&
          std::isfinite(inertia)))
        return PhysicsCheck_Refuse("body mass", "b2IsValid(mass data)");
    if (!(inertia > 0.0f) || fixedRotation) return true;
    const float moved = mass * b2Dot(centre, centre);
    const float centred = inertia - moved;
    if (!(centred > 0.0f) || !(centred > 1e-5f * inertia))
        return PhysicsCheck_Refuse("body mass", "m_I > 0.0f (the shapes lie too far from the body's origin)");
    return true;
}
}  // namespace

bool PhysicsCheck_BodyMass(const TPhysicsMassCheck& check)
{
    float mass = 0, inertia = 0;
    b2Vec2 centre(0, 0);
    const auto add = [&](const b2MassData& d) {
        mass += d.mass;
        centre += d.mass * d.center;
        inertia += d.I;
    };
    if (check.extra) add(*check.extra);
    if (check.body) {
        for (const b2Fixture* f = check.body->GetFixtureList(); f; f = f->GetNext()) {
            if (f == check.skip || f->GetDensity() == 0.0f) continue;
            b2MassData d;
            f->GetMassData(&d);
            add(d);
        }
    }
    if (mass > 0.0f) centre *= 1.0f / mass;
    return PhysicsCheck_Inertia(mass, centre, inertia, check.fixedRotation);
}

bool PhysicsCheck_MassData(const b2MassData& data, bool fixedRotation)
{
    // A mass of zero or less is taken as 1 before the inertia is moved.
    const float mass = data.mass > 0.0f ? data.mass : 1.0f;
    if (!std::isfinite(data.mass)) return PhysicsCheck_Refuse("body mass", "b2IsValid(mass)");
    return PhysicsCheck_Inertia(mass, data.center, data.I, fixedRotation);
}
