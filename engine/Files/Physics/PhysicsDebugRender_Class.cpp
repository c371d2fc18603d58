/*
 * Turns the physics library's debug drawing calls into lines, triangles, ellipses and rectangles
 * of the 2D drawing layer. The shape methods set the draw colour and scale metres to pixels with
 * InvScale. The colour is not put back, so code that draws afterwards must set its own. DrawPairs
 * walks the world's contact list itself and draws through DrawSegment.
 */
#include "Files/Physics/PhysicsDebugRender_Class.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Physics/PhysicsWorld_Class.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace {
// The negated test also sends a value that is not a number to 0. The product is cut off, not
// rounded: 0.3 gives 76, 0.5 gives 128, and 1 would give 256 but is held at 255.
int32_t PhysicsDebug_Channel(float value)
{
    if (!(value > 0)) return 0;
    return int32_t(std::min(255.0f, value * 256.0f));
}
}  // namespace

uint32_t PhysicsDebug_Colour(const b2Color& colour)
{
    return GR_Colour_MakeRGBBytes(PhysicsDebug_Channel(colour.r), PhysicsDebug_Channel(colour.g),
                                  PhysicsDebug_Channel(colour.b));
}

// Worked out anew on each call, so it follows the world's current scale; 0.1 metres a pixel gives
// 10 pixels a metre.
float CPhysicsDebugRender::InvScale() const
{
    return 1.0f / m_world->GetPixelToMetre();
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = InvScale();
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2 a = vertices[i], b = vertices[i + 1 < count ? i + 1 : 0];
        GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = InvScale();
    // A fan around vertex 0, which fills the shape because the library's polygons are convex: 5
    // vertices give triangles 0-1-2, 0-2-3 and 0-3-4, fewer than 3 give none.
    for (int32 i = 1; i + 1 < count; ++i)
        GR_Draw_Triangle(vertices[0].x * k, vertices[0].y * k, vertices[i].x * k, vertices[i].y * k,
                         vertices[i + 1].x * k, vertices[i + 1].y * k, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = InvScale();
    GR_Draw_Ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                    (centre.y + radius) * k, true);
}

// The unnamed argument is the circle's axis; it is not drawn, so a turning circle looks still.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&,
                                          const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = InvScale();
    GR_Draw_Ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                    (centre.y + radius) * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    const float k = InvScale();
    GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf)
{
    const float k = InvScale();
    // In metres, so the axes grow and shrink with the world: 4 pixels at 10 pixels a metre.
    const float length = 0.4f;
    const b2Vec2 p = xf.p;
    const b2Vec2 x = p + length * xf.q.GetXAxis();
    const b2Vec2 y = p + length * xf.q.GetYAxis();
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Line(p.x * k, p.y * k, x.x * k, x.y * k);
    GR_Draw_SetColour(0xFF0000);
    GR_Draw_Line(p.x * k, p.y * k, y.x * k, y.y * k);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebug_Colour(colour));
    // The size is already in pixels, so only the position is scaled.
    const float k = InvScale(), half = size * 0.5f;
    GR_Draw_Rectangle(p.x * k - half, p.y * k - half, p.x * k + half, p.y * k + half, false);
}

void CPhysicsDebugRender::DrawPairs(b2World* world)
{
    const b2Color colour(0.3f, 0.9f, 0.9f);
    for (b2Contact* c = world->GetContactList(); c; c = c->GetNext()) {
        const b2Fixture* a = c->GetFixtureA();
        const b2Fixture* b = c->GetFixtureB();
        // The library keeps no bounding boxes for a disabled body's fixtures, so GetAABB must not
        // be called for them.
        if (a->GetBody()->IsEnabled() && b->GetBody()->IsEnabled())
            DrawSegment(a->GetAABB(c->GetChildIndexA()).GetCenter(),
                        b->GetAABB(c->GetChildIndexB()).GetCenter(), colour);
    }
}
