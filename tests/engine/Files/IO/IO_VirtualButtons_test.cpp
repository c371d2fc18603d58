// Virtual buttons: read from options.ini before input start-up, hit by the mouse's touch,
// and kept in saved games.
#include "Files/IO/IO_VirtualButtons.h"

#include "Files/Base/IniFile_Class.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/IO/IO_Input.h"
#include "harness/Harness_Call.h"
#include "os/null/NullGpu.h"
#include "support/GpuEngine.h"
#include "support/Test_Buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <string>

namespace {
// Gives each test an input system that is shut down, with GUI and window coordinates equal. A test
// calls IO_Init itself, because whether the buttons are loaded before or after it matters.
class VirtualButtons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Harness_Start();  // the built-in constants, for the key names
        IO_End();
        // A touch is mapped through the GUI view the last frame set up: here the GUI layer
        // is the window's size, one to one, whatever an earlier test drew.
        m_gui = Display_GUISettings();
        // Both settings are shared by the whole process, so they are kept here and put back in
        // TearDown.
        m_keepAspect = GR_D3D_GetKeepAspect();
        Display_GUISettings() = TGUISettings{};
        GR_D3D_SetKeepAspect(false);
        // Comes after the two settings above, since it builds the view from them.
        GR_ApplyGUIView();
    }
    void TearDown() override
    {
        Display_GUISettings() = m_gui;
        GR_D3D_SetKeepAspect(m_keepAspect);
        // Buttons go first, so the mouse release that follows has no button left to act on. The
        // frame start then takes in that release before input is shut down.
        IO_ClearVirtualButtons();
        IO_MouseUp(1, 0, 0);
        IO_StartFrame();
        IO_End();
    }
    static void Load(const std::string& text)
    {
        IniFile ini(text.c_str(), text.size());
        IO_LoadVirtualButtons(&ini);
    }
    TGUISettings m_gui;
    bool m_keepAspect = false;
};
}  // namespace

TEST_F(VirtualButtons, OptionsFileButtonsRegisterOnAFirstStartAndNameTheirKeys)
{
    // The options file is read before input start-up, which must keep what it found.
    Load(
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=5\nTEXTURE=pad.png\n"
        "[IO_BUTTON_0]\nX=10\nY=10\nW=10\nH=10\nKEY=VK_Left\n"
        "[IO_BUTTON_1]\nKEY=vk_left\n"
        "[IO_BUTTON_2]\nKEY=A\n"
        "[IO_BUTTON_3]\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n"
        "[IO_BUTTON_4]\nKEY=\" x\"\n");
    IO_Init();
    struct Case
    {
        int slot, key, button;
    };
    // VK_Left is found as a constant and gives 37, but vk_left is taken as plain text and gives
    // its first character. MB_LEFT as a KEY gives no key, while MB_RIGHT as a BUTTON gives 2. The
    // quoted text starting with a space gives no key either.
    const Case cases[] = {{0, 37, 0}, {1, 'v', 0}, {2, 'A', 0}, {3, 0, 2}, {4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const TVirtualButton* b = IO_GetVirtualButton(c.slot);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->flags, 1);
        EXPECT_EQ(b->key, c.key);
        EXPECT_EQ(b->button, c.button);
    }
    // The file gives a width, the button stores an edge: X 10 + W 10 = 20.
    EXPECT_EQ(IO_GetVirtualButton(0)->right, 20);
    // NUM_BUTTONS is 5, so slot 5 is untouched, and flags of 0 mark it as free.
    EXPECT_EQ(IO_GetVirtualButton(5)->flags, 0);
    EXPECT_EQ(IO_VirtualButtonTexture(), "pad.png");
}

TEST_F(VirtualButtons, AHeldTouchPressesThenHoldsThenReleasesItsKey)
{
    IO_Init();
    Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nX=10\nY=10\nW=10\nH=10\nKEY=K\n");
    IO_StartFrame();
    struct Step
    {
        const char* name;
        int touch;  // 1 down at x, 0 up, -1 no change
        int x;
        bool pressed, down, released;
    };
    // The button spans 10 up to but not including 20, so x = 20 misses and x = 15 hits. Pressed
    // holds for one frame and down starts on the next one, so no step expects two of the states
    // together. The first touch is lifted before the second so that the second counts as a new
    // touch.
    const Step steps[] = {
        {"touch at the right edge misses", 1, 20, false, false, false},
        {"lifted", 0, 20, false, false, false},
        {"touch inside", 1, 15, true, false, false},
        {"held", -1, 15, false, true, false},
        {"still held", -1, 15, false, true, false},
        {"lifted", 0, 15, false, false, true},
        {"nothing", -1, 15, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        IO_MouseMove(s.x, 15);
        if (s.touch == 1) IO_MouseDown(1, s.x, 15);
        if (s.touch == 0) IO_MouseUp(1, s.x, 15);
        // Mouse events reach the key states at the start of a frame, so this has to run between
        // the events and the checks.
        IO_StartFrame();
        EXPECT_EQ(IO_KeyIsPressed('K'), s.pressed);
        EXPECT_EQ(IO_KeyIsDown('K'), s.down);
        EXPECT_EQ(IO_KeyIsReleased('K'), s.released);
    }
}

TEST_F(VirtualButtons, OnlyTheFirstThirtyTwoSlotsCanBeHitAndARoomEndFreesEverySlot)
{
    IO_Init();
    for (int i = 0; i < 41; ++i) {
        TVirtualButton* b = IO_FindFreeVirtualButton();
        ASSERT_NE(b, nullptr);
        // Nonzero flags claim the slot; without this the next search would return the same button
        // again.
        b->flags = 1;
        b->right = b->bottom = 100;
        b->width = b->height = 100;
        // Of the 41 overlapping buttons only the last, in slot 40, has a key, so P could be
        // pressed only if slots past the first 32 were tested for hits.
        b->key = i == 40 ? 'P' : 0;
    }
    IO_StartFrame();
    IO_MouseMove(5, 5);
    IO_MouseDown(1, 5, 5);
    IO_StartFrame();
    EXPECT_FALSE(IO_KeyIsPressed('P'));
    IO_ClearVirtualButtons();
    EXPECT_EQ(IO_GetVirtualButton(40)->flags, 0);
    EXPECT_NE(IO_FindFreeVirtualButton(), nullptr);
}

TEST_F(VirtualButtons, TheSavedSectionReadsBackAndRefusesAnotherVersionOrABadCount)
{
    IO_Init();
    Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nX=3\nY=4\nW=5\nH=6\nU=7\nV=8\nKEY=Q\n");
    CTestBuffer saved;
    IO_WriteVirtualButtons(&saved);
    // Emptied before reading, so what is checked below can only have come from the saved section.
    IO_ClearVirtualButtons();
    saved.Seek(0, 0);
    ASSERT_TRUE(IO_ReadVirtualButtons(&saved));
    const TVirtualButton* b = IO_GetVirtualButton(0);
    EXPECT_EQ(b->flags, 1);
    // The edges are 3, 4, 3 + 5 = 8 and 4 + 6 = 10.
    EXPECT_EQ(b->left + b->top + b->right + b->bottom, 3 + 4 + 8 + 10);
    // Multiplying u by 10 keeps the two apart: 7 and 8 give 78, swapped they would give 87.
    EXPECT_EQ(b->u * 10 + b->v, 78);
    EXPECT_EQ(b->key, 'Q');

    struct Case
    {
        const char* name;
        int32_t version, count;
    };
    // The section starts with a version and a count. The bad counts carry version 852, so the
    // version is not the reason they are refused.
    const Case refused[] = {{"version 851", 851, 0}, {"count 129", 852, 129}, {"count -1", 852, -1}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        uint8_t bytes[8];
        std::memcpy(&bytes[0], &c.version, 4);
        std::memcpy(&bytes[4], &c.count, 4);
        CTestBuffer section(bytes, sizeof bytes);
        EXPECT_FALSE(IO_ReadVirtualButtons(&section));
    }
    // A section cut short changes nothing.
    std::vector<uint8_t> whole = saved.Bytes();
    whole.resize(whole.size() - 2);
    CTestBuffer cut(whole.data(), whole.size());
    // Slot 0 starts out free, so a flag set after the failed read would reveal a button stored
    // from the incomplete section.
    IO_ClearVirtualButtons();
    EXPECT_FALSE(IO_ReadVirtualButtons(&cut));
    EXPECT_EQ(IO_GetVirtualButton(0)->flags, 0);
}

namespace {
// Runs against the null GPU, which records draws instead of showing them, so that vertices can be
// inspected. Input is shut down before the base class takes the engine down.
class VirtualButtonsNull : public GpuNullEngineTest
{
protected:
    void TearDown() override
    {
        IO_End();
        GpuNullEngineTest::TearDown();
    }
};
}  // namespace

TEST_F(VirtualButtonsNull, VisibleButtonsAreDrawnAsTwoWhiteTrianglesInWindowPixels)
{
    IO_Init();
    TVirtualButton* hidden = IO_FindFreeVirtualButton();
    // A flags value of 1 registers the button without showing it. It must be set before the next
    // search, or both pointers would name one slot.
    hidden->flags = 1;
    TVirtualButton* shown = IO_FindFreeVirtualButton();
    shown->flags = 3;
    shown->left = 64;
    shown->top = 48;
    shown->right = 128;
    shown->bottom = 96;
    GR_D3D_StartFrame();
    // Drops whatever the frame start recorded, leaving only the buttons' draw to count.
    ClearRecord();
    IO_DrawVirtualButtons();
    // The triangles wait in a batch until it is flushed, and the record is read right after this.
    GR_D3D_FlushBatch();
    // One draw of six vertices is a single rectangle, so the hidden button added nothing.
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    const TNullGpuDraw& d = m_gpu->m_draws[0];
    ASSERT_EQ(d.draw.vertexCount, 6);
    // The copy below reads six whole vertices, so the size is settled first.
    ASSERT_EQ(d.vertices.size(), 6 * sizeof(VertexPosColourTex));
    VertexPosColourTex v[6];
    std::memcpy(v, d.vertices.data(), sizeof v);
    // The GUI size is the 640 x 480 back buffer here, so GUI and window pixels agree.
    const float want[6][2] = {{64, 48}, {128, 48}, {128, 96}, {128, 96}, {64, 96}, {64, 48}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].x, want[i][0]);
        EXPECT_EQ(v[i].y, want[i][1]);
        EXPECT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    GR_D3D_EndFrame(false);
}
