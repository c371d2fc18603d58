// The terminal monitor: a table of ten screens of nine coded lines, the screen chosen by
// wording_block drawn on the GUI layer, each line in its colour, steady or flashing; and the
// credits line of screen 7, rebuilt from the ship's credits on every step.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
// Runs the text screen through GameMaker events that share their state on one instance. Create
// fills computer_block with the coded lines and works out the line positions. Alarm 0 flips the
// two flash flags, Step rewrites the credits entry and decodes the screen picked by wording_block
// into a text array and a colour array, and Draw prints those arrays. Create must therefore run
// before Step, and Step before the first Draw.
constexpr int kMonitorScreens = 10;
// Ten entries are stored for a screen, but Step and Draw go through nine lines, so entry 9 is
// filled and not shown.
constexpr int kMonitorEntries = 10;
constexpr int kMonitorLines = 9;
constexpr int kMonitorCreditsScreen = 7;
constexpr int kMonitorCreditsEntry = 4;
// A flag flips after 20 steps, so a flashing line is lit for 20, dark for 20, and repeats after
// 40.
constexpr int kMonitorFlashSteps = 20;
constexpr int kMonitorFont = 1;
constexpr double kMonitorLineX = 438;
constexpr double kMonitorTop = 124;
constexpr double kMonitorLineGap = 16;
// Where the GUI layer places the block: lines start at x 648, y 194.
constexpr double kMonitorGuiX = 210;
constexpr double kMonitorGuiY = 70;
constexpr double kMonitorWhite = Game_Rgb(255, 255, 255);

struct TMonitorLine
{
    int screen, entry;
    // Coded as a colour letter, a mode letter, one separator and then the text: "YS_PRESS" is a
    // yellow, steady "PRESS". A new entry needs the full prefix, because parsing cuts off three
    // characters without checking them.
    const char* text;
};

// Every stored line; the entries not listed are empty. Leading spaces indent the text.
constexpr TMonitorLine kMonitorTable[] = {
    {0, 0, "WS_BLANK"},        {1, 0, "WS_TERM0"},       {1, 2, "WS_WELCOME TO.."}, {1, 4, "WS_COMPUTABANK"},
    {1, 6, "RF_   PLEASE"},    {1, 7, "RF_   INSERT"},   {1, 8, "RF_  YOUR KARD"},  {2, 0, "WS_TERM1"},
    {2, 2, "WS_WELCOME TO.."}, {2, 4, "WS_COMPUTASHOP"}, {2, 7, "YS_PRESS"},        {2, 8, "YS_THE BUTTON"},
    {3, 0, "WS_TERM2"},        {3, 2, "WS_BONAZA PACK"}, {3, 4, "RF_ONLY  20 CR."}, {4, 0, "WS_TERM3"},
    {4, 4, "RF_PLEASE WAIT"},  {5, 0, "WS_TERM4"},       {5, 2, "YS_WHAT IS YOUR"}, {5, 4, "RF_SECRET"},
    {5, 6, "YS_KARD NUMBER"},  {6, 0, "WS_TERM5"},       {6, 2, "RF_INCORRECT"},    {7, 0, "WS_TERM6"},
    {7, 2, "GS_YOU HAVE"},     {7, 6, "YS_LEFT"},        {8, 0, "WS_TERM7"},        {8, 4, "RF_INVALID KARD"},
    {9, 0, "WS_TERM8"},        {9, 2, "BS_THIS IS...."}, {9, 4, "RF_THE BIG ONE"},  {9, 6, "BS_    INSERT"},
    {9, 7, "RV_     YOUR"},    {9, 8, "BS_     KARD"},
};

struct TMonitorColour
{
    const char* letter;
    double colour;
};

// Tested in this order; any other letter leaves the line white.
constexpr TMonitorColour kMonitorColours[] = {
    {"W", Game_Rgb(255, 255, 255)}, {"Y", Game_Rgb(255, 255, 0)}, {"R", Game_Rgb(255, 0, 0)},
    {"G", Game_Rgb(0, 255, 0)},     {"B", Game_Rgb(0, 0, 255)},   {"_", Game_Rgb(255, 255, 255)},
};

// Searches the table in order and returns the first row for the pair, so a second row with the
// same pair would have no effect. (1, 4) gives "WS_COMPUTABANK"; (1, 1) has no row and gives "",
// which Monitor_ParseLine leaves blank.
const char* Monitor_Stored(int screen, int entry)
{
    for (const TMonitorLine& line : kMonitorTable)
        if (line.screen == screen && line.entry == entry) return line.text;
    return "";
}

// The text a line draws in this step: its mode letter says when it is lit.
CValueHolder Monitor_Shown(CInstance* self, const CValueHolder& mode, const CValueHolder& text)
{
    if (Game_Eq(mode, "S")) return text;
    // F is lit while its flag is 1, V while its own flag is not 1. Both flags start at 0 and flip
    // together, so V lines show first and the two kinds take turns. An unlit line becomes "" so
    // that Draw still has a value to print.
    if (Game_Eq(mode, "F")) return Game_Eq(Game_Get<"flash_togglef">(self), 1) ? text : Game_Value("");
    if (Game_Eq(mode, "V")) return Game_Eq(Game_Get<"flash_togglev">(self), 1) ? Game_Value("") : text;
    return Game_Value("");
}

// Parses one shown line of the current screen into this step's text and colour.
void Monitor_ParseLine(CInstance* self, CInstance* other, int line)
{
    // Blanks the slot before the early return for an empty entry; otherwise text from the screen
    // shown before would stay in it.
    Game_Set<"realtime_line_of_text">(self, "", line);
    Game_Set<"realtime_line_of_text_colour">(self, kMonitorWhite, line);
    // Picks the row of computer_block; wording_block has to be 0 to 9, the screens that Create
    // fills.
    const int32_t screen = int32_t(Game_Real(Game_Get<"wording_block">(self)));
    const CValueHolder stored = Game_Get<"computer_block">(self, Game_Index2(screen, line));
    if (Game_Eq(stored, "")) return;
    Game_Set<"full_text">(self, stored);
    Game_Set<"length">(self, Game_Builtin<"string_length">(self, other, {stored}));
    Game_Set<"text_control">(self, Game_Builtin<"string_copy">(self, other, {stored, 1, 3}));
    // String positions count from 1, so the text begins at 4. "WS_TERM1" has length 8, which
    // leaves 5 characters: "TERM1".
    Game_Set<"remaining_length">(self, Game_Real(Game_Get<"length">(self)) - 3);
    Game_Set<"remaining_text">(
        self, Game_Builtin<"string_copy">(self, other, {stored, 4, Game_Get<"remaining_length">(self)}));
    const CValueHolder control = Game_Get<"text_control">(self);
    Game_Set<"colour">(self, Game_Builtin<"string_copy">(self, other, {control, 1, 1}));
    Game_Set<"static">(self, Game_Builtin<"string_copy">(self, other, {control, 2, 1}));
    Game_Set<"nullbyte">(self, Game_Builtin<"string_copy">(self, other, {control, 3, 1}));
    const CValueHolder colour = Game_Get<"colour">(self);
    for (const TMonitorColour& c : kMonitorColours) {
        if (!Game_Eq(colour, c.letter)) continue;
        Game_Set<"realtime_line_of_text_colour">(self, c.colour, line);
        break;
    }
    Game_Set<"realtime_line_of_text">(
        self, Monitor_Shown(self, Game_Get<"static">(self), Game_Get<"remaining_text">(self)), line);
}
}  // namespace

// Builds the credits line of screen 7 in the running instance from the ship's credits.
void qbs_Script_update_computa_credits(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_update_computa_credits");
    Game_Return(result, 0);
    frame.SetLine(1);
    // The line carries the same prefix as the stored ones, so it goes through the same parser: 150
    // credits give "BS_150 CREDITS", shown as a steady blue "150 CREDITS".
    Game_Set<"credit_left">(self, "BS_");
    frame.SetLine(2);
    Game_Set<"credit_middle">(
        self, Game_Builtin<"string">(self, other, {Game_GetOf<"credits">(Game_Obj<"obj_player">())}));
    frame.SetLine(3);
    Game_Set<"credit_right">(self, " CREDITS");
    frame.SetLine(4);
    Game_Set<"new_credits">(self,
                            Game_Add(Game_Add(Game_Get<"credit_left">(self), Game_Get<"credit_middle">(self)),
                                     Game_Get<"credit_right">(self)));
    frame.SetLine(5);
    Game_Set<"computer_block">(self, Game_Get<"new_credits">(self),
                               Game_Index2(kMonitorCreditsScreen, kMonitorCreditsEntry));
}

void qbs_Object_obj_computa_base_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computa_base_Create_0");
    frame.SetLine(1);
    Game_Set<"image_xscale">(self, 0.5);
    Game_Set<"image_yscale">(self, 0.5);
    frame.SetLine(2);
    Game_Set<"flash_togglef">(self, 0);
    Game_Set<"flash_togglev">(self, 0);
    Game_Set<"wording_block">(self, 0);
    Game_Set<"flashspeed">(self, kMonitorFlashSteps);
    Game_Set<"alarm">(self, Game_Get<"flashspeed">(self), 0);
    frame.SetLine(3);
    Game_Set<"terminal">(self, 0);
    // GameMaker skips the draw events of an invisible instance but still runs its Step and alarms,
    // so the text and flash flags are kept up to date while the monitor is hidden.
    Game_Set<"visible">(self, 0);
    frame.SetLine(4);
    for (int screen = 0; screen < kMonitorScreens; ++screen) {
        // Equals screen here, since terminal starts at 0 and goes up by one per pass. The credits
        // script ignores it and writes to its fixed index (7, 4).
        const int32_t t = int32_t(Game_Real(Game_Get<"terminal">(self)));
        for (int entry = 0; entry < kMonitorEntries; ++entry) {
            if (screen == kMonitorCreditsScreen && entry == kMonitorCreditsEntry)
                Game_CallScript(qbs_Script_update_computa_credits, self, other);
            else
                Game_Set<"computer_block">(self, Monitor_Stored(screen, entry), Game_Index2(t, entry));
        }
        Game_Set<"terminal">(self, t + 1);
    }
    frame.SetLine(5);
    Game_Set<"starty">(self, kMonitorTop);
    Game_Set<"yoffset">(self, kMonitorLineGap);
    const double top = Game_Real(Game_Get<"starty">(self)), gap = Game_Real(Game_Get<"yoffset">(self));
    for (int line = 0; line < kMonitorLines; ++line) {
        Game_Set<"linex">(self, kMonitorLineX, line);
        Game_Set<"liney">(self, top + gap * line, line);
    }
}

// The flash timer: F and V lines take turns every 20 steps.
void qbs_Object_obj_computa_base_Alarm_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computa_base_Alarm_0");
    frame.SetLine(1);
    Game_Set<"flash_togglef">(self, Game_True(Game_Get<"flash_togglef">(self)) ? 0 : 1);
    Game_Set<"flash_togglev">(self, Game_True(Game_Get<"flash_togglev">(self)) ? 0 : 1);
    frame.SetLine(2);
    // A GameMaker alarm fires once and stops, so it has to be set again here or the flashing would
    // end after one flip.
    Game_Set<"alarm">(self, Game_Get<"flashspeed">(self), 0);
}

// Every step, shown or not: the credits line, then the nine lines of the current screen.
void qbs_Object_obj_computa_base_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computa_base_Step_0");
    frame.SetLine(1);
    // Comes before the parsing so that screen 7 shows this step's amount and not the one from the
    // step before.
    Game_CallScript(qbs_Script_update_computa_credits, self, other);
    frame.SetLine(2);
    for (int line = 0; line < kMonitorLines; ++line) Monitor_ParseLine(self, other, line);
}

void qbs_Object_obj_computa_base_Draw_75(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computa_base_Draw_75");
    frame.SetLine(1);
    Game_Builtin<"draw_set_font">(self, other, {kMonitorFont});
    frame.SetLine(2);
    for (int line = 0; line < kMonitorLines; ++line) {
        // The drawing colour is global in GameMaker and holds until changed, so it is set again
        // before each line.
        Game_Builtin<"draw_set_colour">(self, other, {Game_Get<"realtime_line_of_text_colour">(self, line)});
        Game_Builtin<"draw_text">(self, other,
                                  {Game_Real(Game_Get<"linex">(self, line)) + kMonitorGuiX,
                                   Game_Real(Game_Get<"liney">(self, line)) + kMonitorGuiY,
                                   Game_Get<"realtime_line_of_text">(self, line)});
    }
}

void qbs_Object_obj_computa_base_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computa_base_PreCreate_0");
}
