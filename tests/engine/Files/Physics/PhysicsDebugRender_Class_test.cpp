// Debug drawing of a world's shapes, boxes and centres, and of one body, on the real GL device.
#include "Files/Physics/PhysicsDebugRender_Class.h"

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
// Used both to clear the frame and to recognise untouched pixels. Red, green and blue are equal,
// so byte order does not matter.
constexpr uint32_t kPhysicsDebugTest_Clear = 0xFF202020u;

// A world of 10 px a metre: a static box, a dynamic circle and triangle, a kinematic box
// turned by 30 degrees and a two-sided edge.
class PhysicsDebugGl : public GpuGlEngineTest
{
protected:
    void SetUp() override
    {
        GpuGlEngineTest::SetUp();
        // Without a device the world stays null, so every test on this fixture has to check
        // m_ready before using it.
        if (!m_ready) return;
        // 0.1 metres a pixel puts the first box, centred at 1.5 with half sides of 1, on pixels 5
        // to 25 of the 64.
        m_world = std::make_unique<CPhysicsWorld>(0.1f, 60);
        b2PolygonShape box;
        box.SetAsBox(1, 1);
        Add(b2_staticBody, {1.5f, 1.5f}, 0, box);
        b2CircleShape circle;
        circle.m_radius = 1;
        Add(b2_dynamicBody, {4.5f, 1.5f}, 0, circle);
        b2PolygonShape triangle;
        const b2Vec2 points[3] = {{-1, 0.8f}, {1, 0.8f}, {0, -0.8f}};
        // Box2D builds the convex hull itself, so the order of the points does not matter.
        triangle.Set(points, 3);
        Add(b2_dynamicBody, {1.5f, 4.2f}, 0, triangle);
        b2PolygonShape bar;
        bar.SetAsBox(0.9f, 0.4f);
        Add(b2_kinematicBody, {4.6f, 4}, 0.5236f, bar);
        b2EdgeShape edge;
        edge.SetTwoSided({0.5f, 6}, {6, 5.6f});
        Add(b2_staticBody, {0, 0}, 0, edge);
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_SetAlpha(1);
        // Colour, alpha and circle precision are shared draw state and are fixed here so that the
        // golden images do not depend on earlier tests.
        GR_Draw_SetCirclePrecision(24);
        ASSERT_TRUE(GR_D3D_StartFrame());
        GR_Draw_Clear(kPhysicsDebugTest_Clear);
    }
    void TearDown() override
    {
        // The world goes first, while the device is still up.
        m_world.reset();
        GpuGlEngineTest::TearDown();
    }
    b2Body* Add(b2BodyType type, b2Vec2 at, float angle, const b2Shape& shape)
    {
        b2BodyDef def;
        def.type = type;
        def.position = at;
        def.angle = angle;
        b2Body* body = m_world->Library()->CreateBody(&def);
        // Box2D copies the shape into the fixture, so the shapes in SetUp may be locals.
        body->CreateFixture(&shape, 1);
        return body;
    }
    // Flushes, reads and then ends the frame that SetUp started, so a test may call this once,
    // after all its drawing.
    std::vector<uint32_t> Read()
    {
        GR_D3D_FlushBatch();
        std::vector<uint32_t> px(64 * 64, 0);
        EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
        GR_D3D_EndFrame(false);
        return px;
    }
    void ExpectGolden(const char* name)
    {
        std::string message;
        EXPECT_TRUE(
            GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "physics", name, Read(), 64, 64, 2, message))
            << message;
    }
    std::unique_ptr<CPhysicsWorld> m_world;
};
}  // namespace

TEST(PhysicsDebugColour, LibraryChannelsAreScaledBy256AndCutAt255)
{
    // 0.5 * 256 = 128 is 0x80, where scaling by 255 would give 0x7F; 1 * 256 = 256 is cut to 0xFF.
    // Red goes to the lowest byte.
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(1, 0.5f, 0)), 0x0080FFu);
    // 0.9 * 256 = 230.4 is cut to 0xE6 and 0.7 * 256 = 179.2 to 0xB3.
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(0.9f, 0.7f, 0.7f)), 0xB3B3E6u);
}

TEST_F(PhysicsDebugGl, ShapesBoxesAndCentresOfAWorld)
{
    if (!m_ready) GTEST_SKIP() << "no GL device";
    m_world->DrawDebug(1 | 4 | 8);
    ExpectGolden("world_shapes_boxes_centres");
}

TEST_F(PhysicsDebugGl, OrientedBoxesAndCoreShapesAloneDrawNothing)
{
    if (!m_ready) GTEST_SKIP() << "no GL device";
    m_world->DrawDebug(16);
    m_world->DrawDebug(32);
    m_world->DrawDebug(16 | 32);
    // ASSERT stops at the first changed pixel instead of reporting up to 4096 of them.
    for (uint32_t pixel : Read()) ASSERT_EQ(pixel, kPhysicsDebugTest_Clear);
}

TEST_F(PhysicsDebugGl, OneBodysShapesInTheDrawColour)
{
    if (!m_ready) GTEST_SKIP() << "no GL device";
    // The moving bodies: the circle (drawn at its body's position), the triangle and the turned bar.
    GR_Draw_SetColour(0x00FFFF);
    for (b2Body* body = m_world->Library()->GetBodyList(); body; body = body->GetNext()) {
        // Leaves out the static box and the edge, so three of the five bodies are drawn.
        if (body->GetType() != b2_kinematicBody && body->GetType() != b2_dynamicBody) continue;
        CPhysicsObject object(m_world.get(), body, -1, 0, 0);
        // 10 pixels a metre, the inverse of the world's 0.1, keeps these shapes at the scale of
        // the world drawing.
        object.DebugDraw(10);
        // The body belongs to the world and the loop still calls GetNext on it, so the temporary
        // object lets go of it before it is destroyed.
        object.ReleaseBody();
    }
    ExpectGolden("body_debug");
}
