/*
 * Times nested sections of a frame and adds them up in a tree that ends as a text report or as a
 * byte stream for the debugger. FrameStart opens a frame, EnterSection and LeaveSection move down
 * and up the tree through a stack of open sections, and FrameEnd adds the frame to the totals and
 * may record items or write the report. Everything works on one shared state without locks. Init
 * has to run before any section is entered, because it creates the root node that the search for
 * children starts from.
 */
#include "Files/Debug/Profiler.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Record.h"
#include "Files/IO/LoadSave.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_Zuvo.h"
#include "Platform/Timing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

// Indexed by the phase number, so the order here has to match EProfilePhase entry for entry.
const char* const kProfilePhaseNames[kProfilePhaseCount] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

bool g_profilerActive = false;
int64_t g_profilerLastOverhead = 0;

namespace {
constexpr size_t kProfilerFirstNodes = 128;
constexpr size_t kProfilerStackGrowth = 10;
constexpr size_t kProfilerFirstItems = 32768;
constexpr size_t kProfilerLineSize = 1022;

// The platform names of the operating-system types 0 to 18.
const char* const kProfilerOSNames[] = {
    "Win32", "MacOS", "PSP",    "iOS",  "Android", "Symbian", "Linux", "WinPhone", "Tizen", "Win8Native",
    "WiiU",  "3DS",   "PSVita", "BB10", "PS4",     "XboxOne", "PS3",   "Xbox360",  "UWP",
};

// The default values are also the cleared state: Free assigns a fresh object over the old one.
struct TProfilerState
{
    uint64_t overhead = 0;  // this frame's, microseconds
    std::vector<SectionEntry> stack;
    std::vector<ProfileNode> nodes;
    // Index in nodes of the innermost open section, 0 (the root) when none is open.
    int32_t current = 0;
    bool initialised = false, enabled = false, suspended = false, inFrame = false;
    bool recordItems = false, dump = false;
    std::string dumpPath;  // resolved; empty when the name was refused
    std::string dumpName;  // as given
    uint64_t lastDump = 0;
    int32_t intervalSeconds = 0;
    bool lastDumpSet = false;
    // Indexed by code index; an empty text marks an index without a name.
    std::vector<std::string> codeNames;
    bool codeNamesMade = false;
    int64_t frameCount = 0;
    uint64_t frameStart = 0;  // 0: no frame started yet
    // The second total runs from one frame start to the next, so it includes the frames
    // themselves.
    uint64_t totalFrame = 0, totalBetweenFrames = 0;
    uint64_t stepStart = 0, lastStep = 0, totalStep = 0;
    int32_t builtinCount = 0;
    std::vector<int32_t> items;  // per-frame items for the debugger
};
TProfilerState Profiler_state;

uint64_t Profiler_Now()
{
    return uint64_t(Timing_FastMicroseconds());
}

// The root takes index 0 and its key 0 equals that of built-in 0, so the report tells them apart
// by position and starts at index 1.
void Profiler_AddRoot()
{
    Profiler_state.nodes.clear();
    Profiler_state.nodes.push_back(ProfileNode{0, 0, 0, 0, -1, -1, 0, 0});
    Profiler_state.current = 0;
}

void Profiler_Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void Profiler_PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Profiler_Put32(out, v);
}

// Turns a packed key into a decimal-friendly number: phase 21 (kind 6) becomes 600021, code 5
// (kind 1) becomes 100005. Kinds stay apart as long as ids are below 100000.
uint32_t Profiler_NodeId(uint32_t key)
{
    return (key & 0x0FFFFFFFu) + (key >> 28) * 100000u;
}

// Appends one frame record: frame time, step time and node count, then three values per node
// unless the root is alone. With 5 nodes that is 3 + 15 = 18 values. Records pile up until
// StreamToDebugger or Free empties the list.
void Profiler_RecordItems(uint64_t frameTime)
{
    TProfilerState& p = Profiler_state;
    const size_t need = p.items.size() + 3 + 3 * p.nodes.size();
    if (need > p.items.capacity()) {
        size_t capacity = std::max(p.items.capacity(), kProfilerFirstItems);
        while (capacity < need) capacity *= 2;
        p.items.reserve(capacity);
    }
    p.items.push_back(int32_t(frameTime));
    p.items.push_back(int32_t(p.lastStep));
    p.items.push_back(int32_t(p.nodes.size()));
    if (p.nodes.size() <= 1) return;
    for (ProfileNode& n : p.nodes) {
        p.items.push_back(int32_t(Profiler_NodeId(n.key)));
        p.items.push_back(n.frameTime);
        // Cleared here so the next record holds only the time spent after this one.
        n.frameTime = 0;
        // Two links share one value, the sibling in the high half and the child in the low half;
        // -1 becomes 0xFFFF. Sibling 5 without a child gives 0x0005FFFF.
        p.items.push_back(int32_t(uint32_t(n.nextSibling) << 16 | (uint32_t(n.firstChild) & 0xFFFFu)));
    }
}

// Built at the first dump and kept until Free. The names are copied, so the table does not depend
// on the code entries afterwards.
void Profiler_MakeCodeNames()
{
    TProfilerState& p = Profiler_state;
    if (p.codeNamesMade) return;
    p.codeNamesMade = true;
    // Sections name code by its index: every entry of the code list, wherever it was made.
    for (const CCode* code = g_codeList; code; code = code->m_next) {
        if (code->m_index < 0 || !code->m_name) continue;
        if (size_t(code->m_index) >= p.codeNames.size()) p.codeNames.resize(size_t(code->m_index) + 1);
        p.codeNames[size_t(code->m_index)] = code->m_name;
    }
}

// Splits the key back into kind and id: 0x60000015 is kind 6, id 21, and gives "[DoAStep]". An id
// outside its table, or an unnamed one, gives "<?>".
std::string Profiler_Name(uint32_t key)
{
    const TProfilerState& p = Profiler_state;
    const uint32_t kind = key >> 28, id = key & 0x0FFFFFFFu;
    const char* name = nullptr;
    if (kind == kProfileKindPhase) {
        if (id < uint32_t(kProfilePhaseCount)) return std::string("[") + kProfilePhaseNames[id] + "]";
    } else if (kind == kProfileKindCode) {
        if (id < p.codeNames.size() && !p.codeNames[id].empty()) name = p.codeNames[id].c_str();
    } else if (kind == kProfileKindBuiltin) {
        // Bounded by both the count noted at Init and the present one, so a table that changed
        // size in between is not read past either.
        if (id < uint32_t(std::min(p.builtinCount, g_builtinCount)) && g_builtinTable[id].m_name[0])
            name = g_builtinTable[id].m_name;
    }
    return name ? name : "<?>";
}

// One report line of at most kProfilerLineSize characters and its newline.
void Profiler_DumpLine(std::string& out, const char* format, ...)
{
    char line[kProfilerLineSize + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have had, which can exceed the buffer, so
    // the copy is capped at what was really written.
    out.append(line, std::min(size_t(n), kProfilerLineSize));
    out += '\n';
}

// One report row: a section reached through several parents has several nodes but a single key.
struct TProfilerMerged
{
    uint32_t key;
    uint64_t calls, total;
};

bool Profiler_CompareByTotal(const TProfilerMerged& a, const TProfilerMerged& b)
{
    // Strictly greater, as the sort requires; equal totals must not order before each other.
    return a.total > b.total;
}

double Profiler_Per(double value, double count)
{
    return count > 0 ? value / count : 0.0;
}

// Merges the nodes by key, then sorts by total time, largest first. A node's time includes its
// children, so rows overlap and do not add up to the frame total: a function taking 1000
// microseconds that calls itself for 300 of them is listed with 1300.
std::string Profiler_Report()
{
    TProfilerState& p = Profiler_state;
    std::vector<TProfilerMerged> merged;
    std::map<uint32_t, size_t> row;
    for (size_t i = 1; i < p.nodes.size(); ++i) {
        const ProfileNode& n = p.nodes[i];
        const auto [it, fresh] = row.emplace(n.key, merged.size());
        if (fresh) merged.push_back({n.key, 0, 0});
        merged[it->second].calls += n.calls;
        merged[it->second].total += n.total;
    }
    // Stable, so rows with equal totals keep the order in which their keys were first met.
    std::stable_sort(merged.begin(), merged.end(), Profiler_CompareByTotal);

    const int32_t os = Zuvo_GetOSType();
    const char* osName = os >= 0 && os <= 18 ? kProfilerOSNames[os] : "?";
    const double frames = double(p.frameCount);
    std::string out;
    Profiler_DumpLine(out, "%s (%s)", g_runnerSettings.gameFileName.c_str(), osName);
    Profiler_DumpLine(out, "%-30s %d", "Frame Count:", int(p.frameCount));
    Profiler_DumpLine(out, "%-30s %d", "Frame total ms:", int(p.totalFrame / 1000));
    Profiler_DumpLine(out, "%-30s %.2f",
                      "Average frame time(ms):", Profiler_Per(double(p.totalFrame) / 1000, frames));
    Profiler_DumpLine(out, "%-30s %.2f",
                      "Average step time(ms):", Profiler_Per(double(p.totalStep) / 1000, frames));
    Profiler_DumpLine(out, "%s", "");
    Profiler_DumpLine(out, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const TProfilerMerged& m : merged) {
        const double ms = double(m.total) / 1000;
        Profiler_DumpLine(out, "%-50s %-12.3f %-12.3f %.3f", Profiler_Name(m.key).c_str(),
                          Profiler_Per(ms, frames), Profiler_Per(ms, double(m.calls)),
                          Profiler_Per(double(m.calls), frames));
    }
    return out;
}
}  // namespace

namespace Profiler {
void Init(const std::string& dumpPath, int intervalSeconds)
{
    // Drops the nodes, totals and flags of an earlier run before anything is set.
    Free();
    TProfilerState& p = Profiler_state;
    p.initialised = true;
    p.dump = !dumpPath.empty();
    // Items are gathered only for a debugger session, never alongside a report file.
    p.recordItems = !p.dump && !g_loader.version2;
    p.intervalSeconds = intervalSeconds;
    p.stack.reserve(kProfilerStackGrowth);
    p.nodes.reserve(kProfilerFirstNodes);
    g_profilerActive = false;
    Profiler_AddRoot();
    p.builtinCount = g_builtinCount;
    if (p.recordItems) p.items.reserve(kProfilerFirstItems);
    if (p.dump) {
        p.enabled = true;
        p.dumpName = dumpPath;
        // Every name goes through the save area's write policy: a bare name lands in the save
        // area, and a path outside it is refused rather than written anywhere.
        p.dumpPath = LoadSave_MakeSavePath(dumpPath);
    }
}

bool IsInitialised()
{
    return Profiler_state.initialised;
}

void FrameStart()
{
    TProfilerState& p = Profiler_state;
    if (!p.enabled || p.suspended) {
        g_profilerActive = false;
        // Forgetting the last start keeps the time spent switched off out of the between-frames
        // total.
        p.frameStart = 0;
        return;
    }
    g_profilerActive = true;
    p.inFrame = true;
    // Published before the counter is zeroed, or the previous frame's overhead would be lost.
    g_profilerLastOverhead = int64_t(p.overhead);
    p.overhead = 0;
    // Sections still open from before are dropped; a late LeaveSection for one finds an empty
    // stack and does nothing.
    p.stack.clear();
    p.current = 0;
    const uint64_t now = Profiler_Now();
    // Start to start: frames beginning at 1000 and 17667 add 16667.
    if (p.frameStart) p.totalBetweenFrames += now - p.frameStart;
    p.frameStart = now;
}

// Finds the current node's child with this key or appends one, then makes it current. Links are
// indexes rather than pointers because the node list moves when it grows.
void EnterSection(int kind, int32_t id)
{
    TProfilerState& p = Profiler_state;
    const uint64_t t0 = Profiler_Now();
    const uint32_t key = uint32_t(kind) << 28 | (uint32_t(id) & 0x0FFFFFFFu);
    int32_t found = -1, last = -1;
    for (int32_t c = p.nodes[size_t(p.current)].firstChild; c >= 0; c = p.nodes[size_t(c)].nextSibling) {
        if (p.nodes[size_t(c)].key == key) {
            found = c;
            break;
        }
        // Remembers the tail of the child list, where a new node is linked, so siblings stay in
        // first-entered order.
        last = c;
    }
    if (found < 0) {
        found = int32_t(p.nodes.size());
        if (p.nodes.size() == p.nodes.capacity()) p.nodes.reserve(p.nodes.capacity() * 2);
        p.nodes.push_back(ProfileNode{key, 0, 0, 0, -1, -1, 0, 0});
        if (last < 0)
            p.nodes[size_t(p.current)].firstChild = found;
        else
            p.nodes[size_t(last)].nextSibling = found;
    }
    p.current = found;
    if (p.stack.size() == p.stack.capacity()) p.stack.reserve(p.stack.capacity() + kProfilerStackGrowth);
    p.stack.push_back(SectionEntry{kind, id, found, 0, 0});
    const uint64_t t1 = Profiler_Now();
    p.overhead += t1 - t0;
    // The start is kept on a clock that excludes overhead. With 40 of overhead and a lookup from
    // 1000 to 1005, overhead becomes 45 and the start 960. If a child's lookup then costs 3,
    // leaving at 1105 gives 1105 - 48 - 960 = 97: the 100 that passed less those 3.
    p.stack.back().start = t1 - p.overhead;
}

void LeaveSection()
{
    TProfilerState& p = Profiler_state;
    if (p.stack.empty()) return;
    const SectionEntry entry = p.stack.back();
    p.stack.pop_back();
    const uint64_t elapsed = Profiler_Now() - p.overhead - entry.start;
    ProfileNode& node = p.nodes[size_t(entry.node)];
    ++node.calls;
    node.total += elapsed;
    node.frameTime += int32_t(elapsed);
    // Back to the enclosing section, or to the root once the outermost one closes.
    p.current = p.stack.empty() ? 0 : p.stack.back().node;
}

// Enters its section without testing g_profilerActive, so that test belongs to the caller, who
// also pairs it with StepEnd.
void StepStart()
{
    TProfilerState& p = Profiler_state;
    p.stepStart = Profiler_Now() - p.overhead;
    p.lastStep = 0;
    EnterSection(kProfileKindPhase, kPhaseDoAStep);
}

void StepEnd()
{
    TProfilerState& p = Profiler_state;
    LeaveSection();
    p.lastStep = Profiler_Now() - p.overhead - p.stepStart;
    p.totalStep += p.lastStep;
}

void FrameEnd()
{
    TProfilerState& p = Profiler_state;
    // Cleared before the active test, so a profiler switched off in mid-frame does not leave
    // StreamToDebugger believing a frame is still open.
    p.inFrame = false;
    if (!g_profilerActive) return;
    ++p.frameCount;
    // Read before items are recorded or a report is written, so that work is not counted in this
    // frame.
    const uint64_t frameTime = Profiler_Now() - p.overhead - p.frameStart;
    p.totalFrame += frameTime;
    if (p.recordItems) Profiler_RecordItems(frameTime);
    if (p.dump && p.intervalSeconds > 0) {
        const uint64_t now = Profiler_Now();
        // The first counted frame only starts the clock; with an interval of 5 the first report
        // follows at the first frame end more than 5000000 microseconds later.
        if (!p.lastDumpSet) {
            p.lastDump = now;
            p.lastDumpSet = true;
        } else if (now - p.lastDump > uint64_t(p.intervalSeconds) * 1000000u) {
            Dump();
            // Uses the time from before the dump, so writing the report counts towards the next
            // interval.
            p.lastDump = now;
        }
    }
}

// Switching off acts at once, switching on only from the next FrameStart. Sections already entered
// can still be left.
void SetEnabled(bool flag)
{
    Profiler_state.enabled = flag;
    if (!flag) g_profilerActive = false;
}

void SetSuspended(bool flag)
{
    Profiler_state.suspended = flag;
    if (flag) g_profilerActive = false;
}

// Writes the frame count, three float totals in milliseconds, the node count, five values per node
// unless the root is alone, then a flag and any recorded items. Two nodes without items take 4 +
// 12 + 4 + 40 + 4 = 64 bytes. Inside a frame, or with none counted, a single 0 is sent and the
// counts are kept.
void StreamToDebugger(std::vector<uint8_t>& reply)
{
    TProfilerState& p = Profiler_state;
    if (p.inFrame || p.frameCount == 0) {
        Profiler_Put32(reply, 0);
        return;
    }
    Profiler_Put32(reply, uint32_t(p.frameCount));
    Profiler_PutFloat(reply, float(double(p.totalFrame) / 1000));
    Profiler_PutFloat(reply, float(double(p.totalStep) / 1000));
    Profiler_PutFloat(reply, float(double(p.totalBetweenFrames) / 1000));
    Profiler_Put32(reply, uint32_t(p.nodes.size()));
    if (p.nodes.size() > 1) {
        for (const ProfileNode& n : p.nodes) {
            Profiler_Put32(reply, Profiler_NodeId(n.key));
            Profiler_Put32(reply, uint32_t(n.calls));
            Profiler_Put32(reply, uint32_t(n.total));
            Profiler_Put32(reply, uint32_t(n.firstChild));
            Profiler_Put32(reply, uint32_t(n.nextSibling));
        }
    }
    if (p.recordItems) {
        Profiler_Put32(reply, 1);
        for (int32_t v : p.items) Profiler_Put32(reply, uint32_t(v));
        // Emptied here because Reset leaves the items alone.
        p.items.clear();
    } else {
        Profiler_Put32(reply, 0);
    }
    Reset();
}

void Reset()
{
    TProfilerState& p = Profiler_state;
    p.frameCount = 0;
    p.totalFrame = p.totalBetweenFrames = p.totalStep = p.lastStep = 0;
    // Open entries hold node indexes, so they have to go together with the nodes.
    p.stack.clear();
    Profiler_AddRoot();
}

// The counts are not cleared, so each report covers everything since Init or the last Reset and
// replaces the one before.
void Dump()
{
    TProfilerState& p = Profiler_state;
    g_outputConsole->Output("Dumping profile data to %s\n",
                            (p.dumpPath.empty() ? p.dumpName : p.dumpPath).c_str());
    Profiler_MakeCodeNames();
    const std::string report = Profiler_Report();
    std::string why;
    // An empty path means the name was refused: nothing is written and the failure is reported.
    if (p.dumpPath.empty() || !LoadSave_WriteSaveFile(p.dumpPath.c_str(), report.data(), report.size(), why))
        g_outputConsole->Output("...FAILED to open file\n");
}

void EndRun()
{
    if (Profiler_state.dump && Profiler_state.frameCount > 0) Dump();
}

void Free()
{
    // Leaves the node list without even a root, so Init or Reset has to run before the next
    // EnterSection.
    Profiler_state = TProfilerState();
    g_profilerActive = false;
    g_profilerLastOverhead = 0;
}

const std::string& DumpPath()
{
    return Profiler_state.dumpPath;
}

int64_t FrameCount()
{
    return Profiler_state.frameCount;
}

// Refers to the live list: entering a section can move its elements, and Reset discards them.
const std::vector<ProfileNode>& Nodes()
{
    return Profiler_state.nodes;
}
}  // namespace Profiler
