#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The profiler: timed sections around the frame, its step, the engine phases, built-in calls
// and script calls, kept as a call tree. Every time is in microseconds with the profiler's own
// cost taken out. Main thread only.

// Section kinds: a built-in (id = its index in the built-in table), script code (id = code
// index) and an engine phase (id = one of the phases below).
constexpr int kProfileKindBuiltin = 0;
constexpr int kProfileKindCode = 1;
constexpr int kProfileKindPhase = 6;

// The engine phases, in number order; kProfilePhaseNames holds their report names.
enum EProfilePhase : int32_t {
    kPhaseHandleCollision,
    kPhaseCollisionInstance,
    kPhaseComputeBoundingBox,
    kPhasePreciseCollision,
    kPhaseHandleStep,
    kPhaseHandleInstanceMovement,
    kPhasePhysicsWorldUpdate,
    kPhaseUpdateActiveLists,
    kPhaseHandleAlarm,
    kPhaseHandleMouse,
    kPhaseHandleOther,
    kPhaseParticleSystemUpdateAll,
    kPhaseDrawRoom,
    kPhaseDrawTheRoom,
    kPhaseGraphicsFlush,
    kPhaseSpriteDraw,
    kPhaseSpriteDrawSimple,
    kPhaseSoundTick,
    kPhaseProcessMessages,
    kPhaseMainloopProcess,
    kPhaseRoomSpeedSync,
    kPhaseDoAStep,  // the frame step
    kPhaseRoundTrip,
    kPhaseProfileCode,
    kPhaseTickDebugger,
    kPhaseStartFrame,
    kPhaseEndFrame,
    kProfilePhaseCount
};
extern const char* const kProfilePhaseNames[kProfilePhaseCount];

// One node of the call tree; children hang from firstChild and run on through nextSibling.
struct ProfileNode
{
    uint32_t key;  // kind << 28 | (id & 0x0FFFFFFF); 0 for the root
    uint32_t reserved0;
    uint64_t calls;
    uint64_t total;      // microseconds
    int32_t firstChild;  // -1 none
    int32_t nextSibling;
    int32_t frameTime;  // this frame's microseconds, cleared when recorded for the debugger
    uint32_t reserved1;
};
static_assert(sizeof(ProfileNode) == 40, "the debugger reads nodes of 40 bytes");

struct SectionEntry
{
    int32_t kind;
    int32_t id;
    int32_t node;
    uint32_t reserved;
    uint64_t start;  // overhead-free microseconds
};

// On only while enabled, not suspended and inside a frame: callers test it before entering
// a section and leave only the sections they entered.
extern bool g_profilerActive;
// The profiler's overhead during the previous frame (microseconds), which the main loop takes
// out of its measured frame time.
extern int64_t g_profilerLastOverhead;

namespace Profiler {
// dumpPath empty: no report file; the debugger may switch the profiler on. Otherwise the
// profiler is on and writes the report to dumpPath, resolved through the save area (a name
// outside it is refused, and each dump then reports the failure), every intervalSeconds
// (0 or less: only at exit). A second call starts over.
void Init(const std::string& dumpPath, int intervalSeconds);
bool IsInitialised();
void FrameStart();
void FrameEnd();
void StepStart();
void StepEnd();
void EnterSection(int kind, int32_t id);
void LeaveSection();
void SetEnabled(bool flag);
void SetSuspended(bool flag);
// Appends the frame data for the debugger (little-endian) and starts the counts over.
void StreamToDebugger(std::vector<uint8_t>& reply);
void Reset();
// Rewrites the report file.
void Dump();
// The end of a run: the last report, when dumping and any frame was counted.
void EndRun();
void Free();
// The resolved report path (empty when refused or not dumping), the counted frames and the nodes.
const std::string& DumpPath();
int64_t FrameCount();
const std::vector<ProfileNode>& Nodes();
}  // namespace Profiler

// A section for the length of a scope, entered only when the profiler is active then.
class CProfileSection
{
public:
    CProfileSection(int kind, int32_t id) : m_entered(g_profilerActive)
    {
        if (m_entered) Profiler::EnterSection(kind, id);
    }
    explicit CProfileSection(EProfilePhase phase) : CProfileSection(kProfileKindPhase, phase) {}
    ~CProfileSection()
    {
        if (m_entered) Profiler::LeaveSection();
    }
    CProfileSection(const CProfileSection&) = delete;
    CProfileSection& operator=(const CProfileSection&) = delete;

private:
    bool m_entered;
};
