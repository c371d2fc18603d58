// Drawing a view of a room with layers: the order of layers and elements, invisible layers,
// the background element that fills the viewport, and tilemap cells with their bits.
#include "Files/Graphics/Graphics_DrawView.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Background/Background_Main.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Particle/Particle_Draw.h"
#include "support/GpuEngine.h"
#include "support/Test_Objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {
std::vector<std::string> DrawViewTest_log;

// A Draw event that adds layers in front of the one being drawn, enough to move them all.
void DrawViewTest_AddLayers(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    for (int i = 0; i < 32; ++i) Layer_Create(Room_Current(), -1000 - i, "added");
    DrawViewTest_log.push_back("added layers @" + std::to_string(self->m_id));
}

// A sprite of one white frame, width x height, with its origin.
int32_t DrawViewTest_Sprite(int32_t width, int32_t height, int32_t xorigin, int32_t yorigin)
{
    const int32_t index = Sprite_AddEmpty();
    const std::vector<uint32_t> white(size_t(width) * size_t(height), 0xFFFFFFFFu);
    Sprite_Data(index)->LoadFromPixels(white.data(), width, height, 1, false, false, false, xorigin, yorigin,
                                       true);
    return index;
}

// The rectangle a drawn image covers: its top-left and bottom-right corners.
struct TDrawViewTestRect
{
    float left, top, right, bottom;
    bool operator==(const TDrawViewTestRect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TDrawViewTestRect& r)
{
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
const TCompiledFunction kDrawViewTest_AddLayersFn = {"qbs_Object_grower_Draw_0", DrawViewTest_AddLayers};

class DrawViewNull : public GpuNullEngineTest
{
protected:
    DrawViewNull() : m_world(false) {}
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        g_GR_Version2Project = true;
        g_pendingRoomCode = kRoomNone;
        DrawViewTest_log.clear();
        Sprite_Free();
        Object_Add("plain", kObjectNoParent);
        auto room = std::make_unique<CRoom>();
        room->m_width = 320;
        room->m_height = 240;
        g_roomOrder.push_back(g_rooms.Add(std::move(room), "layers"));
        Game_Start();
        Room_Current()->m_showColour = false;
        // The room's start fitted the render size and viewport to the room; these tests draw
        // with the whole window as the viewport, as the screen drawing sets it.
        GR_D3D_SetViewport(0, 0, 640, 480);
    }
    void TearDown() override
    {
        Room_FreeAll();
        Object_FreeAll();
        Object_BuildEventLists();
        Background_Free();
        Sprite_Free();
        GpuNullEngineTest::TearDown();
    }
    TRoomDrawState& State() { return *Room_DrawState(Room_Current()); }
    // A new element of that kind at the end of the layer.
    template <typename T>
    static T* Add(CLayer* layer)
    {
        T* e = Layer_NewElement<T>();
        e->id = Layer_NextElementId();
        Layer_LinkElement(Room_Current(), layer, e, true);
        return e;
    }
    TViewBounds Bounds()
    {
        GR_SetViewArea(0, 0, 320, 240, 0);
        return GR_GetViewBounds();
    }
    // The vertices of every draw so far, as the format's structs.
    template <typename V>
    std::vector<V> Vertices(int format)
    {
        GR_D3D_FlushBatch();
        std::vector<V> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            if (d.draw.vertexCount <= 0 || d.vertices.size() / size_t(d.draw.vertexCount) != size_t(format))
                continue;
            const size_t n = d.vertices.size() / sizeof(V);
            const size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, d.vertices.data(), n * sizeof(V));
        }
        return out;
    }
    // The images drawn so far, in order, each two triangles from its top-left corner: the
    // rectangle it covers, to the bottom-right corner (the fifth vertex of a flat image, the
    // third of a textured one).
    std::vector<TDrawViewTestRect> Rects()
    {
        GR_D3D_FlushBatch();
        std::vector<TDrawViewTestRect> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            if (d.draw.vertexCount <= 0) continue;
            const size_t stride = d.vertices.size() / size_t(d.draw.vertexCount);
            const bool textured = stride == sizeof(VertexPosColourTex);
            const size_t at = textured ? 12 : 0, corner = textured ? 2 : 4;
            auto xy = [&](size_t vertex, int axis) {
                float f;
                std::memcpy(&f, d.vertices.data() + vertex * stride + at + 4 * size_t(axis), 4);
                return f;
            };
            for (size_t i = 0; i + 5 < size_t(d.draw.vertexCount); i += 6)
                out.push_back({xy(i, 0), xy(i, 1), xy(i + corner, 0), xy(i + corner, 1)});
        }
        return out;
    }

    CObjectWorld m_world;
};
}  // namespace

TEST_F(DrawViewNull, LayersDrawTheirElementsInOrderAndInvisibleLayersNothing)
{
    const int32_t element = DrawViewTest_Sprite(4, 6, 1, 1);
    const int32_t tileSprite = DrawViewTest_Sprite(16, 16, 0, 0);
    const int32_t own = DrawViewTest_Sprite(2, 2, 0, 0);
    const int32_t back = DrawViewTest_Sprite(32, 24, 4, 4);
    CRoom* room = Room_Current();
    CInstance* instance = room->CreateInstanceAtDepth(30, 40, -100, 0);
    instance->m_instanceFlags |= kInstanceFlagVisible;
    instance->m_spriteIndex = own;
    CLayer* behind = Layer_Create(room, -100, "behind");
    CLayer* hidden = Layer_Create(room, 0, "hidden");
    CLayer* front = Layer_Create(room, 100, "front");
    front->x = 10;
    auto* sprite = Add<CLayerSpriteElement>(front);
    sprite->spriteIndex = element;
    sprite->x = 1;
    sprite->y = 2;
    auto* tile = Add<CLayerTileElement>(front);
    tile->spriteIndex = tileSprite;
    tile->width = tile->height = 8;
    hidden->visible = false;
    Add<CLayerSpriteElement>(hidden)->spriteIndex = element;
    Layer_AddInstanceToLayer(room, behind, instance);
    // A particle system with one square of 8 x 8 at (100, 50), and a second element naming a
    // system that does not exist.
    Particle_Reset();
    Particle_CreateDefaultTextures();
    const int32_t square = ParticleType_Create();
    ParticleType_SetShape(square, 2);
    ParticleType_SetSize(square, 0.125f, 0.125f, 0, 0);
    const int32_t system = ParticleSystem_Create(-1, true);
    Particles_Create(system, 100, 50, square, 1);
    Add<CLayerParticleElement>(behind)->particleSystem = system;
    Add<CLayerParticleElement>(behind)->particleSystem = 7;
    auto* background = Add<CLayerBackgroundElement>(behind);
    background->background.spriteIndex = back;
    background->background.stretch = true;
    GR_DrawView(Bounds());
    // The deepest layer first: the front layer's sprite (moved by the layer, about its origin)
    // and tile; nothing of the hidden layer; the instance; the background stretched over the
    // room from the room's corner, its origin ignored; the particle between the instance and
    // the background, as its element stands on the layer.
    EXPECT_EQ(Rects(),
              (std::vector<TDrawViewTestRect>{
                  {10, 1, 14, 7}, {10, 0, 18, 8}, {30, 40, 32, 42}, {96, 46, 104, 54}, {0, 0, 320, 240}}));
    Particle_Shutdown();
    int32_t ox = 0, oy = 0;
    Sprite_GetOrigin(back, ox, oy);
    EXPECT_EQ(ox, 4);  // put back after the draw
}

TEST_F(DrawViewNull, OfTwoLayersAtOneDepthTheOlderIsDrawnOnTop)
{
    const int32_t older = DrawViewTest_Sprite(2, 2, 0, 0);
    const int32_t newer = DrawViewTest_Sprite(4, 4, 0, 0);
    CRoom* room = Room_Current();
    Add<CLayerSpriteElement>(Layer_Create(room, 10, "older"))->spriteIndex = older;
    Add<CLayerSpriteElement>(Layer_Create(room, 10, "newer"))->spriteIndex = newer;
    GR_DrawView(Bounds());
    EXPECT_EQ(Rects(), (std::vector<TDrawViewTestRect>{{0, 0, 4, 4}, {0, 0, 2, 2}}));
}

TEST_F(DrawViewNull, ABackgroundElementWithoutSpriteFillsTheViewportWhereverTheViewIs)
{
    auto* fill = Add<CLayerBackgroundElement>(Layer_Create(Room_Current(), 0, "fill"));
    fill->background.colour = 0x00FF00;
    fill->background.alpha = 0.5f;
    GR_SetViewArea(5000, 7000, 100, 100, 30);
    GR_DrawView(GR_GetViewBounds());
    const std::vector<VertexPosColour> v = Vertices<VertexPosColour>(kVertexFormatPosColour);
    ASSERT_EQ(v.size(), 4u);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[size_t(i)].x, corners[i][0]);
        EXPECT_EQ(v[size_t(i)].y, corners[i][1]);
        EXPECT_EQ(v[size_t(i)].colour, 0x7F00FF00u);
    }
}

TEST_F(DrawViewNull, TilemapCellsDrawTheirTileWithMirrorFlipAndRotate)
{
    // A run-time background as the tileset: tiles of 16 x 16, 4 a row on its 64 x 32 image;
    // frame n of the table is tile n.
    static const uint8_t kFrames[8 * 4] = {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                           4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0};
    const int32_t index = Background_AddNew();
    CBackground* ts = Background_Data(index);
    ts->CreateFromColour(64, 32, 0xFFFFFF, false);
    ts->m_tileWidth = ts->m_tileHeight = 16;
    ts->m_columns = 4;
    ts->m_framesPerTile = 1;
    ts->m_tileCount = 8;
    ts->m_tileFrames = kFrames;
    auto* map = Add<CLayerTilemapElement>(Layer_Create(Room_Current(), 0, "map"));
    map->tilesetIndex = index;
    map->width = 3;
    map->height = 1;
    // Tile 5 mirrored, an empty cell, tile 5 turned a quarter clockwise.
    map->cells = {5u | (1u << 28), 0u, 5u | (1u << 30)};
    map->x = 100;
    GR_DrawView(Bounds());
    const std::vector<VertexPosColourTex> v = Vertices<VertexPosColourTex>(kVertexFormatPosColourTex);
    ASSERT_EQ(v.size(), 12u);  // two quads: the empty cell gives none
    // Tile 5 lies at column 1, row 1: u 0.25..0.5, v 0.5..1. Corners TL, TR, BR come first.
    EXPECT_EQ(v[0].x, 100);
    EXPECT_EQ(v[0].u, 0.5f);  // mirrored: the top-left shows the tile's right edge
    EXPECT_EQ(v[1].u, 0.25f);
    EXPECT_EQ(v[0].v, 0.5f);
    EXPECT_EQ(v[6].x, 132);
    // Rotated: the tile's top-left lands on the quad's top-right.
    EXPECT_EQ(v[7].u, 0.25f);
    EXPECT_EQ(v[7].v, 0.5f);
    EXPECT_EQ(v[6].u, 0.25f);
    EXPECT_EQ(v[6].v, 1.0f);
}

TEST_F(DrawViewNull, AnEventThatAddsLayersWhileTheyAreDrawnLeavesTheRestOfTheLayerDrawn)
{
    CObject* grower = Object_Add("grower", kObjectNoParent);
    for (int32_t subtype : {kDrawNormal, kDrawEnd}) {
        auto* code = new CCode(-1, 0);
        code->m_compiled = &kDrawViewTest_AddLayersFn;
        grower->AddEvent(EVENT_DRAW, subtype, std::make_unique<CEvent>(grower->m_index, code));
    }
    Object_BuildEventLists();
    CLayer* layer = Layer_Create(Room_Current(), 0, "instances");
    std::vector<std::string> expected;
    for (int n = 0; n < 2; ++n) {
        CInstance* i = Room_Current()->CreateInstanceAtDepth(0, 0, 0, grower->m_index);
        i->m_instanceFlags |= kInstanceFlagVisible;
        Layer_AddInstanceToLayer(Room_Current(), layer, i);
        // An active instance joins at the front of its layer's list.
        expected.insert(expected.begin(), "added layers @" + std::to_string(i->m_id));
    }
    const int32_t kept = layer->id;
    // The view's drawing: the layers' own walk (Draw), then Draw End's walk.
    GR_DrawView(Bounds());
    std::vector<std::string> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(DrawViewTest_log, twice);
    EXPECT_EQ(State().layers.size(), 1u + 4u * 32u);
    EXPECT_EQ(Layer_GetFromID(Room_Current(), kept), layer);
    while (State().layers.first->id != kept) Layer_Destroy(Room_Current(), State().layers.first->id);
    DrawViewTest_log.clear();
    GR_PerformDrawEvent(Bounds(), EVENT_DRAW, kDrawEnd);
    EXPECT_EQ(DrawViewTest_log, expected);
}
