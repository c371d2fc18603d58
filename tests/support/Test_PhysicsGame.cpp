/*
 * Assembles a small game from text, writes it to a temporary directory, loads it through the
 * harness and lets a test step it and read its variables. Collision results travel as printed
 * text: the bytecode prints one value per line, the console recorder keeps the lines, and the
 * parser at the end turns them back into records. The printing code and the parser must therefore
 * agree on the order of values and on the limit of four points.
 */
#include "support/Test_PhysicsGame.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "harness/Harness_Call.h"
#include "support/Support_Runner.h"
#include "support/Test_Values.h"

#include <cmath>
#include <sstream>

const char* const kTestPhysicsGameSprite =
    "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
    "txtr raw=16x16 fill=0xFFFFFFFF\n"
    "sprite spr width=16 height=16 bbox=0,0,15,15 frames=0\n";

namespace {
std::string TestPhysicsGame_HitAsm()
{
    std::string text =
        ".code hit\n"
        "    push.s \"hit\"\n    pop.i.s global.t\n    push.v global.t\n    call.i say 1\n    popz.v\n"
        "    push.v self.id\n    call.i say 1\n    popz.v\n"
        "    push.v other.id\n    call.i say 1\n    popz.v\n"
        "    push.v self.phy_collision_points\n    call.i say 1\n    popz.v\n";
    for (int i = 0; i < 4; ++i) {
        // Each block has a label of its own, SKIP0 to SKIP3, so that a point that is not there
        // prints no lines at all.
        const std::string n = std::to_string(i), skip = "SKIP" + n;
        text += "    push.v self.phy_collision_points\n    push.d " + n + "\n    set.d.v 6\n    bf " + skip +
                "\n";
        for (const char* v : {"phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y"})
            text += "    push.i " + n + "\n    push.v self." + v + "[]\n    call.i sayf 1\n    popz.v\n";
        text += skip + ":\n";
    }
    return text;
}
}  // namespace

// Call arguments are pushed last first: sayf pushes dec (6), tot (0) and then the number, which
// string_format receives as number, 0, 6.
const char* const kTestPhysicsGameAsm =
    ".builtin id phy_collision_points phy_collision_x phy_collision_y phy_col_normal_x phy_col_normal_y\n"
    ".code say args=1\n    push.v arg.#0\n    call.i string 1\n    call.i $PRINT 1\n    popz.v\n"
    ".code sayf args=1\n"
    "    push.d 6\n    pop.i.d global.dec\n    push.d 0\n    pop.i.d global.tot\n"
    "    push.v global.dec\n    push.v global.tot\n    push.v arg.#0\n    call.i string_format 3\n"
    "    call.i $PRINT 1\n    popz.v\n"
    ".code noop\n    push.d 0\n    pop.i.d global.unused\n";

CPhysicsGame::CPhysicsGame(const std::string& name, const std::string& body, const std::string& asmText)
{
    const std::string dir = Test_TempDir("physics_" + name);
    const std::string asmPath = dir + "/game.asm", game = dir + "/game.win";
    const std::string code = std::string(kTestPhysicsGameAsm) + TestPhysicsGame_HitAsm() + asmText;
    // The assembly is read as the data file is built.
    if (!Test_WriteText(asmPath, code)) {
        m_why = "the assembly could not be written";
        return;
    }
    // The sprite text goes ahead of the body, so the sprite keeps index 0 whatever the body adds.
    const std::vector<uint8_t> bytes = Test_DataFile(
        "gen8 bv=15 major=1 name=Physics display=Physics width=320 height=240 flags=0 rooms=0\n"
        "bytecode " +
        asmPath + "\nscript say say\nscript sayf sayf\n" + kTestPhysicsGameSprite + body);
    if (bytes.empty() || !Test_WriteFile(game, bytes)) {
        m_why = "the game could not be built";
        return;
    }
    m_loaded = Harness_LoadGame(game.c_str(), m_why);
    bool fatal = false;
    // Taken whether or not the load succeeded, so a failed start can still be looked into; the
    // fatal flag is not kept.
    m_startErrors = Harness_TakeStartErrors(fatal);
    // Created only after the start, so text printed while loading does not turn up in TakePrinted.
    // It stays null when the constructor returned early.
    m_console = std::make_unique<CConsoleRecorder>();
}

CPhysicsGame::~CPhysicsGame()
{
    // The recorder goes first; left to the member's own destruction, it would outlive the game and
    // record its ending too.
    m_console.reset();
    Harness_EndGame();
}

std::vector<std::string> CPhysicsGame::Step(int frames)
{
    // The step collects its own errors; a recorder the test has installed records again after it.
    const ErrorTrapFn before = Error_GetTrap();
    std::vector<std::string> errors = Harness_Step(frames).errors;
    if (before) Error_SetTrap(before);
    return errors;
}

CInstance* CPhysicsGame::Instance(int32_t id) const
{
    return Instance_FindById(id);
}

CPhysicsWorld* CPhysicsGame::World() const
{
    CRoom* room = Room_Current();
    return room ? room->m_physicsWorld : nullptr;
}

double CPhysicsGame::Real(CInstance* instance, const char* name, int32_t index) const
{
    CValueHolder out;
    // A negative index stands for a plain, unindexed read. A null instance, a failed read and a
    // value of another kind all give NaN, which equals nothing, so a comparison in a test fails
    // instead of passing on a made-up 0.
    if (!instance || !Variable_BuiltIn_Get(Variable_BuiltIn_Find(name), instance,
                                           index < 0 ? kArrayNoIndex : index, out.Get()))
        return std::nan("");
    return out.Get()->Kind() == VALUE_REAL ? out.Get()->m_real : std::nan("");
}

bool CPhysicsGame::Set(CInstance* instance, const char* name, double value) const
{
    CValueHolder v = Test_Real(value);
    return instance && Variable_BuiltIn_Set(Variable_BuiltIn_Find(name), instance, kArrayNoIndex, v.Get());
}

std::string CPhysicsGame::TakePrinted()
{
    if (!m_console) return "";
    std::string text = m_console->Text();
    m_console->Clear();
    return text;
}

std::vector<TPhysicsHit> Test_ParsePhysicsHits(const std::string& printed)
{
    std::vector<std::string> lines;
    std::stringstream in(printed);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<TPhysicsHit> hits;
    // A record needs its marker and three more lines, so one cut off before its point count is
    // skipped.
    for (size_t i = 0; i + 3 < lines.size(); ++i) {
        if (lines[i] != "hit") continue;
        TPhysicsHit h;
        h.self = std::stoi(lines[i + 1]);
        h.other = std::stoi(lines[i + 2]);
        // Keeps the reported count even above four: with 6 points, points is 6 while x, y, nx and
        // ny hold 4 entries each.
        h.points = std::stoi(lines[i + 3]);
        size_t at = i + 4;
        // Takes four lines per point and stops at an incomplete group, so the vectors always have
        // equal lengths.
        for (int p = 0; p < std::min(h.points, 4) && at + 3 < lines.size(); ++p, at += 4) {
            h.x.push_back(std::stod(lines[at]));
            h.y.push_back(std::stod(lines[at + 1]));
            h.nx.push_back(std::stod(lines[at + 2]));
            h.ny.push_back(std::stod(lines[at + 3]));
        }
        hits.push_back(h);
        i = at - 1;
    }
    return hits;
}
