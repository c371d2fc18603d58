/*
 * Runs the pad slots against virtual devices, from attachment through polling to the events a game
 * would receive. A test attaches a device, sets its raw inputs and calls IO_PollGamepads, which
 * finds new or lost devices and refreshes the pads; the events are then read from the global
 * request queue. In these tests console controllers appear from slot 0 and other joysticks from
 * slot 4. The mapping database, pads, queue and window focus are shared state, so set-up and
 * tear-down restore what they can.
 */
#include "Files/IO/Gamepad_Slots.h"

#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_DS_Map.h"
#include "os/Gamepad.h"
#include "os/Process.h"
#include "os/Window.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
constexpr int32_t kFace1 = 32769, kShoulderLB = 32775, kShoulderRB = 32776, kAxisLV = 32786;

// Pads over the system's controller service, driven by virtual devices.
class GamepadSlots : public ::testing::Test
{
protected:
    // Mappings are read before any device is attached because a pad takes its mapping when a
    // device is given to it. The last call empties the queue, so the first TakeEvents reports only
    // what the test caused.
    void SetUp() override
    {
        GamepadMapping_ParseDatabase(kGamepadBuiltinDatabase, std::strlen(kGamepadBuiltinDatabase));
        if (!Gamepad_Source().Available()) GTEST_SKIP() << "no controller service";
        Gamepad_CreatePads();
        Async_FreeRequests();
    }
    // Also runs after a skipped set-up, when m_attached is simply empty. Virtual devices are
    // detached first, so none is left for the next test to discover.
    void TearDown() override
    {
        for (int32_t id : m_attached) Gamepad_Source().DetachVirtual(id);
        Gamepad_Shutdown();
        GamepadMapping_FreeDatabase();
        Async_FreeRequests();
    }
    int32_t Attach(const TPadVirtualDesc& d)
    {
        const int32_t id = Gamepad_Source().AttachVirtual(d);
        EXPECT_GE(id, 0);
        m_attached.push_back(id);
        return id;
    }
    void Detach(int32_t id)
    {
        Gamepad_Source().DetachVirtual(id);
        // Forgotten here so that tear-down does not detach the same device twice.
        std::erase(m_attached, id);
    }
    // The ids appear low byte first in the GUID: vendor 0x0e8f and product 0x0012 give the leading
    // 8f0e and 1200, by which the mapping is found.
    static TPadVirtualDesc Acme()
    {
        TPadVirtualDesc d;
        d.vendor = 0x0e8f;
        d.product = 0x0012;  // the built-in "Acme" row
        d.axes = 4;
        d.buttons = 12;
        d.hats = 1;
        d.name = "virtual acme";
        return d;
    }
    // The queued system events as "type@slot" and clears them.
    static std::string TakeEvents()
    {
        // Calls each queued handler directly to get the map of event values it builds, in queue
        // order. The map is destroyed here, and the queue is freed afterwards, so a second call
        // returns only newer events.
        std::string out;
        for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) {
            int32_t map = -1;
            EXPECT_EQ(r->m_handler(r, r->m_data, &map), kAsyncSystemEvent);
            CDS_Map* m = DS_GetMap(map);
            if (!m) continue;
            const CValueHolder type = Test_Str("event_type"), slot = Test_Str("pad_index");
            out +=
                Test_Print(&m->Find(type.Get())->value) + "@" + Test_Print(&m->Find(slot.Get())->value) + " ";
            DS_DestroyMapById(map);
        }
        Async_FreeRequests();
        return out;
    }
    // Ids of the devices still attached, which tear-down has to detach.
    std::vector<int32_t> m_attached;
};

TEST_F(GamepadSlots, ListedJoystickIsDiscoveredReadThroughItsMappingAndLost)
{
    EXPECT_EQ(Gamepad_Count(), 12);
    const int32_t id = Attach(Acme());
    // Inputs are set before the first poll, so one poll has to both discover the device and read
    // it through its mapping.
    Gamepad_Source().SetVirtualButton(id, 0, true);  // Acme "a" is raw button 0
    Gamepad_Source().SetVirtualAxis(id, 1, -32767);  // stick pushed up
    Gamepad_Source().SetVirtualHat(id, 0, 1);
    IO_PollGamepads();
    EXPECT_EQ(TakeEvents(), "gamepad discovered@4 ");
    Gamepad* pad = Gamepad_Get(4);
    ASSERT_TRUE(pad->Connected());
    EXPECT_EQ(pad->Description(), "Acme");
    EXPECT_STREQ(pad->GetGUID(), "8f0e1200000000000000504944564944");
    EXPECT_TRUE(pad->ButtonDown(Gamepad_MapButtonRef(4, kFace1)));
    EXPECT_LT(pad->AxisValue(Gamepad_MapAxisRef(4, kAxisLV)), -0.99f);
    EXPECT_EQ(pad->ButtonValue(12), 1.0f);  // dpup on hat 0 up

    // Reports pads already connected once more, without any device change.
    Gamepad_AnnounceAll();  // a game restart
    EXPECT_EQ(TakeEvents(), "gamepad discovered@4 ");

    Detach(id);
    // The loss is noticed by the poll, not by the detach. The pad object stays with its slot, so
    // the pointer taken earlier can still be read.
    IO_PollGamepads();
    EXPECT_EQ(TakeEvents(), "gamepad lost@4 ");
    EXPECT_FALSE(pad->Connected());
    EXPECT_EQ(pad->ButtonValue(12), 0.0f);
}

// Two devices with equal ids must not be taken for one, so each gets a slot. With no mapping
// found, the counts and values are those of the raw device, and the name is the device's own.
TEST_F(GamepadSlots, UnlistedJoystickIsReadRawAndTwinsTakeTwoSlots)
{
    TPadVirtualDesc d;
    d.vendor = 0x1234;
    d.product = 0x5678;
    d.axes = 2;
    d.buttons = 3;
    d.hats = 1;
    d.name = "plain stick";
    const int32_t first = Attach(d);
    Attach(d);
    Gamepad_Source().SetVirtualButton(first, 2, true);
    // Two directions at once are combined bits: 2 | 4 is reported as 6.
    Gamepad_Source().SetVirtualHat(first, 0, 2 | 4);
    IO_PollGamepads();
    EXPECT_EQ(TakeEvents(), "gamepad discovered@4 gamepad discovered@5 ");
    Gamepad* pad = Gamepad_Get(4);
    EXPECT_EQ(pad->Description(), "plain stick");
    EXPECT_EQ(pad->Mapping(), nullptr);
    EXPECT_EQ(pad->ButtonCount(), 3);
    EXPECT_EQ(pad->HatCount(), 1);
    EXPECT_TRUE(pad->ButtonDown(2));
    // In a joystick slot the constant becomes raw button 0, and only button 2 is held.
    EXPECT_FALSE(pad->ButtonDown(Gamepad_MapButtonRef(4, kFace1)));  // raw button 0
    EXPECT_EQ(pad->HatValue(0), 6);
}

TEST_F(GamepadSlots, ConsolePadTakesOneSlotWithItsLayoutAndVibration)
{
    TPadVirtualDesc d;
    d.controller = true;
    d.vendor = 0x045e;
    d.product = 0x028e;
    d.name = "virtual console pad";
    const int32_t id = Attach(d);
    IPadSource& src = Gamepad_Source();
    // The pad is found by the rescan alone, before any poll has run.
    Gamepad_Rescan();  // the device change
    EXPECT_EQ(TakeEvents(), "gamepad discovered@0 ");
    IO_PollGamepads();
    src.SetVirtualButton(id, 0, true);  // A
    src.SetVirtualAxis(id, 1, -32768);  // left stick up
    // Triggers span the whole raw range: these give 128 and 127 of 255.
    src.SetVirtualAxis(id, 4, 130);
    // Scaling the 65536 raw values to 0 to 255 divides by 257: (130 + 32768) / 257 is just over
    // 128, and (126 + 32768) / 257 just under it, which is cut to 127.
    src.SetVirtualAxis(id, 5, 126);
    Gamepad* pad = Gamepad_Get(0);
    pad->SetVibration(0.5f, 1.0f);
    IO_PollGamepads();
    EXPECT_EQ(TakeEvents(), "");  // no second slot for the same device
    for (int slot = 4; slot < 12; ++slot) EXPECT_FALSE(Gamepad_Get(slot)->Connected()) << slot;
    EXPECT_EQ(pad->Description(), "XInput STANDARD GAMEPAD");
    EXPECT_TRUE(pad->ButtonDown(Gamepad_MapButtonRef(0, kFace1)));
    // The constant becomes 0x8001 here, axis 1 with its sign flipped: the slot holds up as
    // positive, and the flip makes it negative as on a joystick.
    EXPECT_LT(pad->AxisValue(Gamepad_MapAxisRef(0, kAxisLV)), -0.99f);
    EXPECT_TRUE(pad->ButtonDown(Gamepad_MapButtonRef(0, kShoulderLB)));   // 128/256
    EXPECT_FALSE(pad->ButtonDown(Gamepad_MapButtonRef(0, kShoulderRB)));  // 127/256
    // Although 127/256, about 0.496, is too low to count as down, the analogue value is still
    // reported.
    EXPECT_NEAR(pad->ButtonValue(Gamepad_MapButtonRef(0, kShoulderRB)), 0.5f, 0.01f);
    // Strengths are scaled to 16 bits: 0.5 * 65535 = 32767.5 is cut to 32767, and 1.0 gives 65535.
    uint16_t left = 0, right = 0;
    src.LastVirtualRumble(id, left, right);
    EXPECT_EQ(left, 32767);
    EXPECT_EQ(right, 65535);
}

// Uses one device of each slot kind, since both must ignore input without focus. Freezing keeps
// the last values and the connection, so no event is queued.
TEST_F(GamepadSlots, InTheBackgroundValuesFreeze)
{
    const int32_t stick = Attach(Acme());
    TPadVirtualDesc c;
    c.controller = true;
    c.vendor = 0x045e;
    c.product = 0x028e;
    const int32_t console = Attach(c);
    // Takes the discoveries out of the way while the window still has focus; otherwise they would
    // mix with the events checked later.
    IO_PollGamepads();
    TakeEvents();
    TWindowEvent e;
    e.kind = TWindowEvent::FocusLost;
    Window_HandleEvent(e);
    Gamepad_Source().SetVirtualButton(stick, 0, true);
    Gamepad_Source().SetVirtualButton(console, 0, true);
    IO_PollGamepads();
    EXPECT_FALSE(Gamepad_Get(4)->ButtonDown(0));
    EXPECT_FALSE(Gamepad_Get(0)->ButtonDown(12));
    EXPECT_TRUE(Gamepad_Get(4)->Connected());  // no event either way
    EXPECT_EQ(TakeEvents(), "");
    e.kind = TWindowEvent::FocusGained;
    Window_HandleEvent(e);
    IO_PollGamepads();
    // The buttons went down unseen, so the first poll with focus sees the change and reports a
    // fresh press.
    EXPECT_TRUE(Gamepad_Get(4)->ButtonPressed(0));
    EXPECT_TRUE(Gamepad_Get(0)->ButtonPressed(12));
}

// The environment's mapping, read last, is found first; a run-time mapping applies to a
// controller when it is next given a pad, not to one that has a pad already.
TEST_F(GamepadSlots, EnvironmentAndRunTimeMappingsApplyToLaterDevices)
{
    // Drops the rows read by set-up so that the initialisation below starts from an empty database
    // and includes the environment.
    GamepadMapping_FreeDatabase();
    ASSERT_TRUE(Process_SetEnv("SDL_GAMECONTROLLERCONFIG",
                               "8f0e1200000000000000504944564944,From The Environment,a:b5,"));
    GamepadMapping_InitDatabase();
    // The variable is needed only while the database is read; clearing it keeps it from later
    // tests.
    Process_SetEnv("SDL_GAMECONTROLLERCONFIG", nullptr);
    const int32_t first = Attach(Acme());
    IO_PollGamepads();
    EXPECT_EQ(Gamepad_Get(4)->Description(), "From The Environment");
    GamepadMapping_AddToDatabase(GamepadMapping_ParseString("8f0e1200000000000000504944564944,Newer,a:b1,"));
    EXPECT_EQ(Gamepad_Get(4)->Description(), "From The Environment");
    Detach(first);
    Attach(Acme());
    // One poll handles both changes: it releases the pad of the detached device and gives it to
    // the new one, which looks its mapping up again.
    IO_PollGamepads();
    EXPECT_EQ(Gamepad_Get(4)->Description(), "Newer");  // the freed pad, and its slot, again
}

// Needs no devices, as the translation depends on slot and constant alone. Small numbers such as 3
// pass through unchanged. A constant of the wrong kind, or an unknown one such as 40000, becomes 0
// in slot 0 but comes back unchanged in slot 4: asking for button 32786 gives 0 in the first and
// 32786 in the second.
TEST(GamepadRefs, ConstantsTranslatePerSlotKind)
{
    struct
    {
        int slot;
        int32_t constant, button, axis;
    } const cases[] = {
        {0, 32769, 12, 0},     {4, 32769, 0, 32769}, {0, 32777, 5, 0}, {4, 32777, 8, 32777},
        {0, 32786, 0, 0x8001}, {4, 32786, 32786, 1}, {0, 40000, 0, 0}, {4, 40000, 40000, 40000},
        {0, 3, 3, 3},          {7, 3, 3, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Gamepad_MapButtonRef(c.slot, c.constant), c.button) << c.slot << " " << c.constant;
        EXPECT_EQ(Gamepad_MapAxisRef(c.slot, c.constant), c.axis) << c.slot << " " << c.constant;
    }
}
}  // namespace
