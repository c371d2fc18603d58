// The frame's drawing: the application surface, the views, the draw events of every subtype in
// their order, the unbalanced-stack stop and letterboxing.
#include "Files/Graphics/Graphics_Screen.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
std::string ScreenTest_log;
bool ScreenTest_logViewport = false;
int ScreenTest_leaveTarget = -1;  // a surface the next Draw event sets without resetting
int ScreenTest_moverMade = 0;

const char* ScreenTest_SubtypeName(int32_t subtype)
{
    switch (subtype) {
        case kDrawNormal:
            return "draw";
        case kDrawBegin:
            return "begin";
        case kDrawEnd:
            return "end";
        case kDrawPre:
            return "pre";
        case kDrawPost:
            return "post";
        case kDrawGUIBegin:
            return "guibegin";
        case kDrawGUI:
            return "gui";
        case kDrawGUIEnd:
            return "guiend";
    }
    return "?";
}

// Logs "<subtype>@<id>" (and ":v<view>" inside views), optionally the viewport and bounds.
void ScreenTest_Log(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    const TEventContext& c = Event_CurrentContext();
    ScreenTest_log += std::string(ScreenTest_SubtypeName(c.eventSubtype)) + "@" + std::to_string(self->m_id);
    if (c.eventSubtype == kDrawNormal) {
        ScreenTest_log += ":v" + std::to_string(GR_CurrentView());
        if (ScreenTest_logViewport) {
            int x, y, w, h;
            GR_D3D_GetViewport(x, y, w, h);
            const TViewBounds& b = GR_GetViewBounds();
            ScreenTest_log += "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) +
                              "," + std::to_string(h) + " b" + std::to_string(b.left) + "," +
                              std::to_string(b.top) + "," + std::to_string(b.right) + "," +
                              std::to_string(b.bottom) + "]";
        }
        if (ScreenTest_leaveTarget >= 0) {
            GR_Surface_SetTarget(0, ScreenTest_leaveTarget);
            ScreenTest_leaveTarget = -1;
        }
    }
    ScreenTest_log += " ";
}
const TCompiledFunction kScreenTest_LogFn = {"qbs_Object_screen_log", ScreenTest_Log};

// Draw events run ScreenTest_Log; a GUI event of object 2 draws a green 8 x 8 square at the
// GUI origin and its Draw event a white square at the room's bottom-right corner.
void ScreenTest_Squares(CInstance*, CInstance*, RValue*, int, RValue**)
{
    if (Event_CurrentContext().eventSubtype == kDrawGUI)
        Common_DrawRectangle(0, 0, 8, 8, 0xFF00FF00u);
    else
        Common_DrawRectangle(28, 12, 4, 4, 0xFFFFFFFFu);
}
const TCompiledFunction kScreenTest_SquaresFn = {"qbs_Object_screen_squares", ScreenTest_Squares};

// The mover's Draw Begin takes it in front through the depth variable (the list is sorted
// again only after the frame); its Draw event logs and, the first time, makes a drawer.
void ScreenTest_Mover(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    if (Event_CurrentContext().eventSubtype == kDrawBegin) {
        RValue depth;
        RValue_InitUnset(&depth);
        RValue_SetReal(&depth, -10);
        Variable_BuiltIn_Set(Variable_BuiltIn_Find("depth"), self, kArrayNoIndex, &depth);
        return;
    }
    ScreenTest_Log(self, other, result, argc, args);
    if (!ScreenTest_moverMade++)
        Room_Current()->CreateInstanceAtDepth(0, 0, 0, 0)->m_instanceFlags |= kInstanceFlagVisible;
}
const TCompiledFunction kScreenTest_MoverFn = {"qbs_Object_screen_mover", ScreenTest_Mover};

void ScreenTest_BindFn(CObject* object, int32_t kind, int32_t subtype, const TCompiledFunction* fn)
{
    auto* code = new CCode(-1, 0);
    code->m_compiled = fn;
    code->m_name = fn->m_name;
    object->AddEvent(kind, subtype, std::make_unique<CEvent>(object->m_index, code));
}

// A running room of 200 x 100 with the drawer object (0, every draw subtype), a plain object
// with a sprite (1) and the squares object (2).
struct ScreenTestRoom
{
    ScreenTestRoom() : m_world(false)
    {
        ScreenTest_log.clear();
        ScreenTest_logViewport = false;
        ScreenTest_leaveTarget = -1;
        ScreenTest_moverMade = 0;
        Sprite_Free();
        g_pendingRoomCode = kRoomNone;
        CObject* drawer = Object_Add("drawer", kObjectNoParent);
        Object_Add("plain", kObjectNoParent);
        CObject* squares = Object_Add("squares", kObjectNoParent);
        for (int32_t subtype :
             {kDrawNormal, kDrawBegin, kDrawEnd, kDrawPre, kDrawPost, kDrawGUIBegin, kDrawGUI, kDrawGUIEnd})
            ScreenTest_BindFn(drawer, EVENT_DRAW, subtype, &kScreenTest_LogFn);
        ScreenTest_BindFn(squares, EVENT_DRAW, kDrawNormal, &kScreenTest_SquaresFn);
        ScreenTest_BindFn(squares, EVENT_DRAW, kDrawGUI, &kScreenTest_SquaresFn);
        auto room = std::make_unique<CRoom>();
        room->m_width = 200;
        room->m_height = 100;
        g_roomOrder.push_back(g_rooms.Add(std::move(room), "screen"));
        Game_Start();
        for (int i = 0; i < 8; ++i) *Room_GetView(i) = TRoomView();
        GR_AppSurface_Reset(640, 480);
    }
    ~ScreenTestRoom()
    {
        Room_FreeAll();
        Object_FreeAll();
        Object_BuildEventLists();
        for (int i = 0; i < 8; ++i) *Room_GetView(i) = TRoomView();
        Background_Free();
        Sprite_Free();
        GR_Surface_FreeAll();
        Window_SetColour(0);
        GR_D3D_SetKeepAspect(false);
    }
    CInstance* Add(int32_t object, float depth)
    {
        CInstance* instance = Room_Current()->CreateInstanceAtDepth(0, 0, depth, object);
        instance->m_instanceFlags |= kInstanceFlagVisible;
        return instance;
    }
    CRoom& State() { return *Room_Current(); }

    CObjectWorld m_world;
};

class ScreenNull : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        m_room = std::make_unique<ScreenTestRoom>();
    }
    void TearDown() override
    {
        m_room.reset();
        GpuNullEngineTest::TearDown();
    }
    CInstance* Add(int32_t object, float depth) { return m_room->Add(object, depth); }
    CRoom& State() { return m_room->State(); }
    std::string Take()
    {
        std::string s = ScreenTest_log;
        ScreenTest_log.clear();
        return s;
    }

    std::unique_ptr<ScreenTestRoom> m_room;
};

class ScreenGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        GpuGlEngineTest::SetUp();
        if (m_ready) m_room = std::make_unique<ScreenTestRoom>();
    }
    void TearDown() override
    {
        m_room.reset();
        GpuGlEngineTest::TearDown();
    }
    std::unique_ptr<ScreenTestRoom> m_room;
};
}  // namespace

TEST_F(ScreenNull, DrawEventsRunInTheirOrderForEachViewThenTheGuiPass)
{
    Add(0, -5);  // 100001: drawn last
    Add(0, 5);   // 100002: the deeper one draws first
    State().m_viewsEnabled = true;
    Room_GetView(0)->visible = true;
    Room_GetView(2)->visible = true;
    GR_DrawScreen();
    EXPECT_EQ(Take(),
              "pre@100002 pre@100001 "
              "begin@100002 begin@100001 draw@100002:v0 draw@100001:v0 end@100002 end@100001 "
              "begin@100002 begin@100001 draw@100002:v2 draw@100001:v2 end@100002 end@100001 "
              "post@100002 post@100001 "
              "guibegin@100002 guibegin@100001 gui@100002 gui@100001 guiend@100002 guiend@100001 ");
    EXPECT_EQ(GR_CurrentView(), 0);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    EXPECT_FALSE(GR_IsGUIPass());
}

TEST_F(ScreenNull, TheDrawOrderFollowsDepthsChangedAndInstancesMadeWhileTheFrameDraws)
{
    CObject* mover = Object_Add("mover", kObjectNoParent);
    ScreenTest_BindFn(mover, EVENT_DRAW, kDrawBegin, &kScreenTest_MoverFn);
    ScreenTest_BindFn(mover, EVENT_DRAW, kDrawNormal, &kScreenTest_MoverFn);
    Object_BuildEventLists();
    Add(mover->m_index, 0);  // 100001
    Add(0, 0);               // 100002
    Add(0, 0);               // 100003
    GR_DrawScreen();
    // At one depth the list order holds; once the mover is in front it draws last. The drawer
    // it makes in its Draw event (100004) waits for the next pass.
    std::string log = Take();
    EXPECT_NE(log.find("draw@100002:v0 draw@100003:v0 draw@100001:v0 end@100002 end@100003 end@100004 post@"),
              std::string::npos)
        << log;
    Room_ProcessPendingLists();
    GR_DrawScreen();
    log = Take();
    EXPECT_NE(log.find("draw@100002:v0 draw@100003:v0 draw@100004:v0 draw@100001:v0 end@"), std::string::npos)
        << log;
}

TEST_F(ScreenNull, ViewsDrawIntoTheirSurfaceOrTheirPortWithTheirBounds)
{
    Add(0, 0);
    ScreenTest_logViewport = true;
    State().m_viewsEnabled = true;
    const int surface = GR_Surface_Create(64, 32, -1);
    for (int i : {0, 1}) {
        TRoomView& v = *Room_GetView(i);
        v.visible = true;
        v.x = 10;
        v.y = 20;
        v.width = 100;
        v.height = 50;
        v.portX = 320 * i;
        v.portY = 0;
        v.portWidth = 320;
        v.portHeight = 480;
    }
    Room_GetView(0)->surface = surface;
    Room_GetView(1)->surface = 999;  // no such surface: its port on the application surface
    GR_DrawScreen();
    // An unrotated view (10, 20, 100, 50) has the bounds 9, 19, 110, 70.
    const std::string log = Take();
    EXPECT_NE(log.find("draw@100001:v0[0,0,64,32 b9,19,110,70] end@100001 begin@100001 "
                       "draw@100001:v1[320,0,320,480 b9,19,110,70]"),
              std::string::npos)
        << log;
}

TEST_F(ScreenNull, WithoutViewsTheRoomIsDrawnOnceAtTheApplicationSurfaceSize)
{
    Add(0, 0);
    ScreenTest_logViewport = true;
    GR_AppSurface_Reset(320, 240);
    GR_DrawScreen();
    const std::string log = Take();
    EXPECT_NE(log.find(" draw@100001:v0[0,0,320,240 b0,0,200,100] end"), std::string::npos) << log;
    const TViewArea& area = GR_GetViewArea();
    EXPECT_EQ(area.w, 640);  // Post-Draw and the GUI run in window space
}

TEST_F(ScreenNull, AnUnbalancedSurfaceStackStopsTheFrameAndTheNextFrameIsWhole)
{
    Add(0, 0);
    CErrorRecorder errors;
    ScreenTest_leaveTarget = GR_Surface_Create(16, 16, -1);
    GR_DrawScreen();
    EXPECT_EQ(errors.Text(), "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    const std::string first = Take();
    EXPECT_NE(first.find("post@100001"), std::string::npos);
    EXPECT_EQ(first.find("gui"), std::string::npos);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    errors.Clear();
    GR_DrawScreen();
    EXPECT_EQ(errors.Text(), "");
    EXPECT_NE(Take().find("guiend@100001"), std::string::npos);
}

TEST_F(ScreenNull, TheApplicationSurfaceFollowsItsSettingsFromTheNextFrame)
{
    GR_AppSurface_Reset(320, 240);
    GR_DrawScreen();
    const int first = GR_Surface_GetApplicationSurface();
    ASSERT_TRUE(GR_Surface_Exists(first));
    EXPECT_EQ(GR_Surface_GetWidth(first), 320);

    GR_AppSurface_Enable(false);
    EXPECT_TRUE(GR_Surface_Exists(first));  // freed by the next frame, not at once
    GR_DrawScreen();
    EXPECT_FALSE(GR_Surface_Exists(first));
    EXPECT_EQ(GR_Surface_GetApplicationSurface(), kNoApplicationSurface);
    EXPECT_EQ(GR_AppSurface().width, 640);  // the window's size while disabled

    GR_AppSurface_Enable(true);
    GR_DrawScreen();
    const int second = GR_Surface_GetApplicationSurface();
    ASSERT_TRUE(GR_Surface_Exists(second));
    EXPECT_EQ(GR_Surface_GetWidth(second), 320);  // back at the size it had
    EXPECT_EQ(GR_Surface_GetHeight(second), 240);

    GR_AppSurface_RequestResize(200, 100);
    EXPECT_EQ(GR_Surface_GetWidth(second), 320);
    GR_DrawScreen();
    EXPECT_EQ(GR_Surface_GetWidth(GR_Surface_GetApplicationSurface()), 200);
    EXPECT_EQ(GR_Surface_GetHeight(GR_Surface_GetApplicationSurface()), 100);
}

TEST(ScreenLetterbox, PlacesTheImageToKeepItsAspectRatio)
{
    struct Case
    {
        int sw, sh, w, h;
        bool keep;
        float x, y, width, height;
    };
    const Case cases[] = {
        {320, 240, 1280, 720, true, 160, 0, 960, 720},
        {400, 200, 800, 800, true, 0, 200, 800, 400},
        {320, 240, 640, 480, true, 0, 0, 640, 480},
        {320, 240, 1280, 720, false, 0, 0, 1280, 720},
    };
    for (const Case& c : cases) {
        float x, y, w, h;
        GR_LetterboxRect(c.sw, c.sh, c.w, c.h, c.keep, x, y, w, h);
        EXPECT_EQ(x, c.x) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h;
        EXPECT_EQ(y, c.y) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h;
        EXPECT_EQ(w, c.width) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h;
        EXPECT_EQ(h, c.height) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h;
    }
}

TEST_F(ScreenNull, RoomsWithoutLayersMergeInstancesTilesAndParticlesByDepth)
{
    // Instances of the plain object draw their sprite (of side 20, 10 and 5 by depth); tiles
    // name a background that exists.
    for (float depth : {10.0f, 0.0f, -10.0f}) {
        const int32_t sprite = Sprite_AddEmpty();
        const int side = depth == 10 ? 20 : depth == 0 ? 10 : 5;
        const std::vector<uint32_t> white(size_t(side * side), 0xFFFFFFFFu);
        Sprite_Data(sprite)->LoadFromPixels(white.data(), side, side, 1, false, false, false, 0, 0, true);
        Add(1, depth)->m_spriteIndex = sprite;
    }
    // A background of 8 x 8 on its own page.
    CLoadedFile file("tpag 0 0 8 8 0 0 8 8 8 8 0\ntxtr flags=0 raw=8x8 fill=0xFFFFFFFF\nbgnd back tpag=0\n");
    const size_t size = file.Bytes().size();
    ASSERT_TRUE(TXTR_Load(file.Payload("TXTR"), file.Length("TXTR"), file.Image(), size));
    ASSERT_TRUE(TPAG_Load(file.Payload("TPAG"), file.Length("TPAG"), file.Image(), size));
    ASSERT_TRUE(Background_Load(file.Payload("BGND"), file.Length("BGND"), file.Image()));
    Background_ResolvePages();
    const int32_t bg = 0;
    auto tile = [&](float x, float depth) {
        TRoomTile t;
        t.x = x;
        t.background = bg;
        t.width = t.height = 8;
        t.depth = depth;
        return t;
    };
    State().m_tiles = {tile(1, 0), tile(2, 10), tile(3, 5), tile(500, 5)};  // the last lies outside
    State().m_backgrounds[0].visible = true;
    State().m_backgrounds[0].index = bg;
    State().m_backgrounds[1].visible = true;
    State().m_backgrounds[1].foreground = true;
    State().m_backgrounds[1].index = bg;
    State().m_backgrounds[1].x = 7;
    for (int n : {0, 1}) State().m_backgrounds[n].tileH = State().m_backgrounds[n].tileV = false;
    // Particle systems of one 4 x 4 square each: one at the depth of the deepest instance and
    // tile, one in front of every instance.
    Particle_Reset();
    Particle_CreateDefaultTextures();
    const int32_t square = ParticleType_Create();
    ParticleType_SetShape(square, 2);
    ParticleType_SetSize(square, 0.0625f, 0.0625f, 0, 0);
    for (const float depth : {10.0f, -20.0f}) {
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_SetDepth(system, depth);
        Particles_Create(system, depth > 0 ? 50 : 70, 60, square, 1);
    }
    GR_DrawScreen();
    GR_D3D_FlushBatch();
    // Each image drawn (two triangles from its top-left corner), as the left, top, right and
    // bottom of what it covers. The background (drawn once, untiled) comes first and the
    // foreground last; at equal depth the instance comes before the particles and they before
    // the tile.
    // Images are textured quads (bottom-right corner third), flat ones have it fifth.
    std::vector<std::vector<float>> drawn;
    for (const TNullGpuDraw& d : m_gpu->m_draws) {
        if (d.draw.vertexCount <= 0) continue;
        const size_t stride = d.vertices.size() / size_t(d.draw.vertexCount);
        if (stride == sizeof(VertexPosColourTex)) {
            std::vector<VertexPosColourTex> v(size_t(d.draw.vertexCount));
            std::memcpy(v.data(), d.vertices.data(), v.size() * sizeof(VertexPosColourTex));
            for (size_t i = 0; i + 5 < v.size(); i += 6)
                drawn.push_back({v[i].x, v[i].y, v[i + 2].x, v[i + 2].y});
        } else if (stride == sizeof(VertexPosColour)) {
            std::vector<VertexPosColour> v(size_t(d.draw.vertexCount));
            std::memcpy(v.data(), d.vertices.data(), v.size() * sizeof(VertexPosColour));
            for (size_t i = 0; i + 5 < v.size(); i += 6)
                drawn.push_back({v[i].x, v[i].y, v[i + 4].x, v[i + 4].y});
        }
    }
    EXPECT_EQ(drawn, (std::vector<std::vector<float>>{{0, 0, 8, 8},
                                                      {0, 0, 20, 20},
                                                      {48, 58, 52, 62},
                                                      {2, 0, 10, 8},
                                                      {3, 0, 11, 8},
                                                      {0, 0, 10, 10},
                                                      {1, 0, 9, 8},
                                                      {0, 0, 5, 5},
                                                      {68, 58, 72, 62},
                                                      {7, 0, 15, 8},
                                                      {0, 0, 640, 480}}));  // the application surface
    Particle_Shutdown();
}

TEST_F(ScreenNull, TheRoomColourClearsEachViewAndTheWindowColourTheWindow)
{
    Window_SetColour(0x102030);
    State().m_colour = 0x0000FF;
    GR_DrawScreen();
    // The view is cleared with colour and depth; the window around the application surface
    // (nothing ran before Post-Draw to clear it) with colour only.
    ASSERT_GE(m_gpu->m_clears.size(), 2u);
    EXPECT_EQ(m_gpu->m_clears[0], 3u);
    EXPECT_EQ(m_gpu->m_clears[1], 1u);
    State().m_showColour = false;
    m_gpu->m_clears.clear();
    GR_DrawScreen();
    ASSERT_EQ(m_gpu->m_clears.size(), 1u);
}

// The device is told that the application surface's draw is a copy only when the surface
// fills the 640 x 480 window texel for pixel; stretched or letterboxed it is a draw as any.
// The screen's copy onto the window is one.
TEST_F(ScreenNull, TheApplicationSurfaceIsACopyOnlyWhereItFillsTheWindowTexelForPixel)
{
    struct Case
    {
        int width, height;
        bool keepAspect, copy;
    };
    const Case cases[] = {
        {640, 480, false, true}, {640, 480, true, true}, {320, 240, false, false}, {640, 360, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.keepAspect ? " kept" : ""));
        GR_Surface_FreeAll();
        GR_AppSurface_Reset(c.width, c.height);
        GR_D3D_SetKeepAspect(c.keepAspect);
        GR_DrawScreen();
        ClearRecord();
        GR_DrawScreen();
        GR_D3D_FlushBatch();
        const GpuHandle app =
            GR_Texture_GetGPUTexture(GR_Surface_GetTexture(GR_Surface_GetApplicationSurface()))
                ->record->texture;
        int seen = 0;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            if (d.texture0 != app) continue;
            ++seen;
            EXPECT_EQ(d.draw.copy, c.copy);
        }
        EXPECT_EQ(seen, 1);
    }
    ClearRecord();
    GR_D3D_BlitScreenTexture();
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    EXPECT_TRUE(m_gpu->m_draws[0].draw.copy);
}

TEST_F(ScreenGl, EachFrameClearsToTheRoomColourInsideTheLetterboxAndTheGuiFollowsIt)
{
    if (!m_ready) GTEST_SKIP();
    // A 32 x 16 room in a 64 x 64 window, aspect kept: the image is 64 x 32 at (0, 16).
    Window_SetColour(0x0000FF);           // red bars
    m_room->State().m_colour = 0xFF0000;  // a blue room
    Room_Current()->m_width = 32;
    Room_Current()->m_height = 16;
    m_room->Add(2, 0);
    GR_D3D_SetKeepAspect(true);
    GR_AppSurface_Reset(32, 16);
    for (int frame = 0; frame < 2; ++frame) {
        GR_D3D_StartFrame();
        GR_DrawScreen();
        TPixelBlock screen;
        ASSERT_TRUE(GR_D3D_ReadScreenRegion(0, 0, 64, 64, screen));
        auto at = [&](int x, int y) { return screen.pixels[size_t(y) * 64 + size_t(x)] & 0xFFFFFFu; };
        EXPECT_EQ(at(32, 4), 0x0000FFu) << frame;   // bar above
        EXPECT_EQ(at(32, 60), 0x0000FFu) << frame;  // bar below
        EXPECT_EQ(at(32, 30), 0xFF0000u) << frame;  // the room
        EXPECT_EQ(at(60, 44), 0xFFFFFFu) << frame;  // the Draw square at (28, 12) of the room
        // The GUI is laid over the letterboxed image at its scale: 8 x 8 becomes 16 x 16.
        EXPECT_EQ(at(2, 18), 0x00FF00u) << frame;
        EXPECT_EQ(at(14, 30), 0x00FF00u) << frame;
        EXPECT_EQ(at(18, 30), 0xFF0000u) << frame;
        GR_D3D_EndFrame(false);
    }
}

TEST_F(ScreenNull, PoppingTheLastSurfaceDuringTheGuiPassGoesBackToTheGuiSetUp)
{
    GR_DrawScreen();
    Matrix gui;
    GR_D3D_GetMatrix(kMatrixView, gui);  // the GUI view is the last one a frame sets
    const int surface = GR_Surface_Create(16, 16, -1);
    // A GUI event that draws into a surface and back.
    struct GuiPass
    {
        GuiPass() { GR_SetupGUIPassFlagForTest(true); }
        ~GuiPass() { GR_SetupGUIPassFlagForTest(false); }
    } pass;
    GR_SetViewArea(0, 0, 10, 10, 0);  // something else than the GUI's view before the push
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface));
    ASSERT_TRUE(GR_Surface_ResetTarget());
    Matrix after;
    GR_D3D_GetMatrix(kMatrixView, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.m[i], gui.m[i]) << i;
}

// The render size follows the room at its start: the ports of the visible views from 8 x 8,
// else the room, within the display and the 640 x 480 window.
TEST_F(ScreenNull, TheRenderSizeFitsTheRoomOrItsViewPorts)
{
    int w = 0, h = 0;
    GR_D3D_GetRenderSize(w, h);
    EXPECT_EQ(w, 200);  // set by the room's start
    EXPECT_EQ(h, 100);
    struct Port
    {
        bool visible;
        int x, y, w, h;
    };
    struct Case
    {
        const char* name;
        bool views;
        int roomW, roomH;
        std::vector<Port> ports;
        int wantW, wantH;
    };
    const Case cases[] = {
        {"no views: the room", false, 300, 200, {{true, 0, 0, 600, 400}}, 300, 200},
        {"largest right and bottom edges",
         true,
         300,
         200,
         {{true, 10, 20, 100, 50}, {true, 0, 0, 4, 300}},
         110,
         300},
        {"hidden views do not count", true, 300, 200, {{false, 0, 0, 500, 400}}, 8, 8},
        {"within the window", false, 3000, 2000, {}, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRoom& room = State();
        room.m_viewsEnabled = c.views;
        room.m_width = c.roomW;
        room.m_height = c.roomH;
        for (int i = 0; i < 8; ++i) *Room_GetView(i) = TRoomView();
        for (size_t i = 0; i < c.ports.size(); ++i) {
            TRoomView& v = *Room_GetView(int(i));
            v.visible = c.ports[i].visible;
            v.portX = c.ports[i].x;
            v.portY = c.ports[i].y;
            v.portWidth = c.ports[i].w;
            v.portHeight = c.ports[i].h;
        }
        GR_FitRenderSizeToRoom();
        GR_D3D_GetRenderSize(w, h);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
        EXPECT_EQ(GR_GetViewArea().w, float(c.wantW));  // the view area follows the new size
    }
}
