#include "Files/IO/Gamepad_Mapping.h"

#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {
struct TValueCase
{
    const char* value;
    int32_t kind, number, hatMask, modifiers;
    bool reported;
};

// A control starts as {none, -1, -1}; a value that cannot be read leaves it so.
TEST(GamepadMapping, ParseValueReadsAxesButtonsAndHatsAndRejectsTheRest)
{
    const TValueCase cases[] = {
        {"a10~", kGamepadControlAxis, 10, -1, 0, false},  // the mark counts behind one digit only
        {"a1~", kGamepadControlAxis, 1, -1, 4, false},
        {"-a2", kGamepadControlAxis, 2, -1, 2, false},
        {"+a3", kGamepadControlAxis, 3, -1, 1, false},
        {"b11", kGamepadControlButton, 11, -1, 0, false},
        {"h0.1", kGamepadControlHat, 0, 1, 0, false},
        {"h1.4", kGamepadControlHat, 1, 4, 0, false},
        {"x5", kGamepadControlNone, -1, -1, 0, true},
        // Short or broken values never read past their end.
        {"a", kGamepadControlNone, -1, -1, 0, true},
        {"b", kGamepadControlNone, -1, -1, 0, true},
        {"h0", kGamepadControlNone, -1, -1, 0, true},
        {"h0.", kGamepadControlNone, -1, -1, 0, true},
        {"h", kGamepadControlNone, -1, -1, 0, true},
        {"-", kGamepadControlNone, -1, -1, 0, true},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.value);
        CConsoleRecorder console;
        // Exactly the value's bytes, so a read past the end shows under the sanitizers.
        const size_t n = std::strlen(c.value) + 1;
        std::unique_ptr<char[]> text(new char[n]);
        std::memcpy(text.get(), c.value, n);
        GamepadControl control;
        GamepadMapping_ParseValue(control, text.get());
        EXPECT_EQ(control.kind, c.kind);
        EXPECT_EQ(control.number, c.number);
        EXPECT_EQ(control.hatMask, c.hatMask);
        if (c.kind != kGamepadControlNone) EXPECT_EQ(control.modifiers, c.modifiers);
        EXPECT_EQ(console.Text(),
                  c.reported ? "Unable to parse gamepad mapping value - " + std::string(c.value) : "");
    }
}

TEST(GamepadMapping, ParseStringFieldsItemsAndWritingBack)
{
    CConsoleRecorder console;
    EXPECT_EQ(GamepadMapping_ParseString("guidonly,name"), nullptr);
    EXPECT_EQ(GamepadMapping_ParseString(nullptr), nullptr);

    std::unique_ptr<GamepadMapping> m(GamepadMapping_ParseString(
        "0300aabb,Some Pad,a:b1,guide:,A:b2,lefty:-a2,dpup:h0.1,bogus:b3,x:x5,start b9,back:b4,"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->guid, "0300aabb");
    EXPECT_EQ(m->name, "Some Pad");
    EXPECT_EQ(m->platform, GamepadMapping_SystemPlatform());  // no platform item: this system
    EXPECT_EQ(m->controls[0].number, 2);                      // a later item replaces, any case
    EXPECT_EQ(m->controls[8].kind, kGamepadControlNone);      // empty guide
    EXPECT_EQ(m->controls[2].kind, kGamepadControlNone);      // "x5" reported
    EXPECT_EQ(m->controls[20].kind, kGamepadControlNone);     // after the item without a colon
    EXPECT_EQ(console.Text(), "Unable to parse gamepad mapping value - x5");
    EXPECT_EQ(GamepadMapping_ToString(*m), "0300aabb,Some Pad,platform:linux,a:b2,dpup:h0.1,lefty:a2,");

    std::unique_ptr<GamepadMapping> w(GamepadMapping_ParseString("g,n,platform:Mac OS X,"));
    EXPECT_EQ(w->platform, 1);
    EXPECT_EQ(GamepadMapping_ToString(*w), "g,n,platform:Mac OS X,");
}

class GamepadDatabase : public ::testing::Test
{
protected:
    // Each test reads its rows into an empty database, whatever a gamepad call before it read.
    void SetUp() override { GamepadMapping_FreeDatabase(); }
    void TearDown() override { GamepadMapping_FreeDatabase(); }
    static std::string NameOf(const char* guidHex)
    {
        uint8_t bytes[16];
        for (int i = 0; i < 16; ++i)
            bytes[i] = uint8_t(std::stoi(std::string(guidHex + 2 * i, 2), nullptr, 16));
        const GamepadMapping* m = GamepadMapping_Find(bytes);
        return m ? m->name : "(none)";
    }
};

TEST_F(GamepadDatabase, LaterRowsAndLaterSourcesWin)
{
    GamepadMapping_ParseDatabase(kGamepadBuiltinDatabase, std::strlen(kGamepadBuiltinDatabase));
    EXPECT_EQ(NameOf("ff113133000000000000504944564944"), "Gembird JPD-DualForce");
    EXPECT_EQ(NameOf("79000600000000000000504944564944"), "NGS Phantom");
    EXPECT_EQ(NameOf("8f0e1200000000000000504944564944"), "Acme");

    // A database file's row, or the environment's, read later, hides the built-in one; a
    // row for another system is invisible here.
    const char file[] =
        "# user rows\r\n8f0e1200000000000000504944564944,My Acme,a:b3,platform:Linux,\n"
        "2509e803000000000000504944564944,Elsewhere,a:b0,platform:Windows,";
    EXPECT_EQ(GamepadMapping_ParseDatabase(file, sizeof file - 1), 2);
    EXPECT_EQ(NameOf("8f0e1200000000000000504944564944"), "My Acme");
    EXPECT_EQ(NameOf("2509e803000000000000504944564944"), "Mayflash Wii Classic Controller");
}

TEST_F(GamepadDatabase, BuiltInRowsAsWritten)
{
    GamepadMapping_ParseDatabase(kGamepadBuiltinDatabase, std::strlen(kGamepadBuiltinDatabase));
    int rows = 0;
    for (const GamepadMapping* m = GamepadMapping_DatabaseHead(); m; m = m->next) ++rows;
    EXPECT_EQ(rows, 47);
    uint8_t wii[16] = {0x25, 0x09, 0xe8, 0x03, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    const GamepadMapping* m = GamepadMapping_Find(wii);
    ASSERT_NE(m, nullptr);
    // The d-pad named twice ends on the buttons.
    EXPECT_EQ(m->controls[12].kind, kGamepadControlButton);
    EXPECT_EQ(m->controls[12].number, 11);
    EXPECT_EQ(m->controls[15].number, 14);
}

TEST_F(GamepadDatabase, BadLinesAreReportedAndSkipped)
{
    CConsoleRecorder console;
    const char text[] = "\nno commas here\ng,n,a:b1\n";
    EXPECT_EQ(GamepadMapping_ParseDatabase(text, sizeof text - 1), 1);
    EXPECT_EQ(console.Text(),
              "Unable to parse mapping string - \nUnable to parse mapping string - no commas here\n");
}
}  // namespace
