#pragma once

#include <box2d/b2_draw.h>

#include <cstdint>

class CPhysicsWorld;
class b2World;

// Draws what the library shows of a world with the engine's 2D primitives, in pixels (metres
// divided by the world's scale). The library's colours become the draw colour, the current
// draw alpha kept.
class CPhysicsDebugRender : public b2Draw
{
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                         const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    // A filled square of size pixels.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
    // A line between the bounding boxes' centres of each pair of fixtures in contact.
    void DrawPairs(b2World* world);

private:
    float InvScale() const;

    CPhysicsWorld* m_world;
};

// A library colour (channels 0..1) as a draw colour: each channel times 256, cut at 255.
uint32_t PhysicsDebug_Colour(const b2Color& colour);
