/*
 * Checks how a pad turns raw button and axis values into presses, half axes, dead zones and
 * vibration, and how connection changes affect it. Update feeds the values and the queries compare
 * them with the previous update, so the order of updates matters. Connection changes also queue
 * requests in a global list, which the tests that cause them free at the end.
 */
#include "Files/IO/Gamepad_Class.h"

#include "Files/Run/Run_Async.h"

#include <gtest/gtest.h>

namespace {
TEST(Gamepad, ThresholdEdgesAndHalfAxes)
{
    Gamepad pad(2, 2);
    pad.SetConnected(true);
    const float b1[2] = {0.49f, 0}, b2[2] = {0.5f, 0}, a[2] = {-0.75f, 0.25f};
    pad.Update(b1, a);
    pad.Update(b2, a);
    EXPECT_TRUE(pad.ButtonDown(0));
    EXPECT_TRUE(pad.ButtonPressed(0));  // 0.49 to 0.5 is a press
    // A null array leaves those values as they were: the axes read further down are still -0.75
    // and 0.25.
    pad.Update(b1, nullptr);
    EXPECT_TRUE(pad.ButtonReleased(0));
    EXPECT_FALSE(pad.ButtonDown(-1));
    EXPECT_FALSE(pad.ButtonDown(2));
    EXPECT_FLOAT_EQ(pad.ButtonValue(0x1000 | 0x2000 | 0), 0.75f);  // negative half of axis 0
    EXPECT_FLOAT_EQ(pad.ButtonValue(0x1000 | 0x4000 | 1), 0.25f);  // positive half of axis 1
    EXPECT_TRUE(pad.ButtonDown(0x1000 | 0x2000 | 0));
    EXPECT_FLOAT_EQ(pad.AxisValue(0x1000 | 0), 0.49f);  // button 0 read as an axis
    Async_FreeRequests();
}

TEST(Gamepad, DeadZoneStretchesTheLiveRange)
{
    struct
    {
        float zone, value;
        int ref;
        float expected;
    } const cases[] = {
        {0.2f, 0.1f, 0, 0}, {0.2f, 0.6f, 0, 0.5f}, {0.2f, -1, 0, -1}, {0.2f, 0.6f, 0x8000, -0.5f},
        {1, 1, 0, 1},       {1, -1, 0, -1},        {1, 0.99f, 0, 0},  {0, 0.3f, 0, 0.3f},
        {0, 0.3f, 5, 0},
    };
    // Beyond the zone the rest is stretched to full range: with zone 0.2, 0.6 gives (0.6 - 0.2) /
    // 0.8 = 0.5. Reference bit 0x8000 flips the sign, a zone of 1 passes only full deflection
    // without dividing by zero, and an axis out of range reads 0.
    for (const auto& c : cases) {
        Gamepad pad(1, 1);
        pad.m_axisDeadZone = c.zone;
        pad.Update(nullptr, &c.value);
        EXPECT_FLOAT_EQ(pad.AxisValue(c.ref), c.expected) << c.zone << " " << c.value << " " << c.ref;
    }
}

TEST(Gamepad, LossZeroesAndCountsFollowTheConnection)
{
    Gamepad pad(3, 2);
    EXPECT_EQ(pad.ButtonCount(), 0);
    pad.SetConnected(true);
    EXPECT_EQ(pad.ButtonCount(), 3);
    const float b[3] = {1, 1, 1}, a[2] = {1, 1};
    pad.Update(b, a);
    pad.SetConnected(false);
    EXPECT_EQ(pad.AxisCount(), 0);
    EXPECT_FALSE(pad.ButtonDown(0));  // read by number: the zeroed arrays
    EXPECT_EQ(pad.AxisValue(0), 0);
    pad.SetDescription(std::string(600, 'x').c_str());
    EXPECT_EQ(pad.Description().size(), 511u);
    pad.SetDescription(nullptr);
    // A null description is ignored, so the one cut to 511 characters stays.
    EXPECT_EQ(pad.Description().size(), 511u);
    // Vibration is clamped to the range 0 to 1.
    pad.SetVibration(-1, 2);
    EXPECT_EQ(pad.VibrationLeft(), 0);
    EXPECT_EQ(pad.VibrationRight(), 1);
    int queued = 0;
    for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) ++queued;
    EXPECT_EQ(queued, 2);  // discovered, then lost
    Async_FreeRequests();
}
}  // namespace
