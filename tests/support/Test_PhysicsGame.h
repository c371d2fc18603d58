#pragma once

#include "support/Test_Console.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class CPhysicsWorld;

// A game composed for physics tests and run in this process through the runner's own start-up,
// headless: a legacy header, one 16 x 16 sprite (index 0), the body's objects and rooms, and
// bytecode events from an assembly text (which kTestPhysicsGameAsm starts). Frames are stepped
// by hand; what the game prints ($PRINT) is kept.
class CPhysicsGame
{
public:
    CPhysicsGame(const std::string& name, const std::string& body, const std::string& asmText = "");
    ~CPhysicsGame();
    CPhysicsGame(const CPhysicsGame&) = delete;
    CPhysicsGame& operator=(const CPhysicsGame&) = delete;

    bool Loaded() const { return m_loaded; }
    const std::string& Why() const { return m_why; }
    // The errors reported while the game started.
    const std::vector<std::string>& StartErrors() const { return m_startErrors; }
    // Runs frames; the errors reported meanwhile (which an error recorder the test has made
    // does not see; it records again afterwards).
    std::vector<std::string> Step(int frames = 1);
    CInstance* Instance(int32_t id) const;
    CPhysicsWorld* World() const;
    // A built-in variable of an instance (a real; NaN when it is not one).
    double Real(CInstance* instance, const char* name, int32_t index = -1) const;
    bool Set(CInstance* instance, const char* name, double value) const;
    // What the game printed on the debug console since the last call.
    std::string TakePrinted();

private:
    bool m_loaded = false;
    std::string m_why;
    std::vector<std::string> m_startErrors;
    std::unique_ptr<CConsoleRecorder> m_console;
};

// The sprite every physics object of a composed game uses.
extern const char* const kTestPhysicsGameSprite;
// Bytecode helpers every game gets: "say" prints a value as text, "sayf" a number with six
// decimals, "noop" does nothing, and "hit" prints a Collision event: "hit", self's id, other's
// id, phy_collision_points, then x, y, normal x and normal y of each of the first 4 points.
extern const char* const kTestPhysicsGameAsm;

// The Collision events "hit" printed, in order.
struct TPhysicsHit
{
    int32_t self = 0, other = 0, points = 0;
    std::vector<double> x, y, nx, ny;
};
std::vector<TPhysicsHit> Test_ParsePhysicsHits(const std::string& printed);
