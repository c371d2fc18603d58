/*
 * Holds the timelines in a registry and plays their moments on instances. Loading fills the
 * registry from the data file, preparing readies the moments, and game code may then add or delete
 * timelines by index. Once per call, Event_TimeLines walks the active instances of the current
 * room, moves each running timeline by its speed, runs the moments passed on the way and then
 * wraps a looping one. A moment is game code that may change the instance's timeline state or the
 * registry itself, so the stepping code copies what it needs first and looks timelines up again
 * afterwards.
 */
#include "Files/timeline/TimeLine_Main.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/timeline/TimeLine_Class.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// A name read from the data file points into its image; a name made at run time is owned.
struct TTimeLineName
{
    const char* image = nullptr;
    std::string owned;
    bool isOwned = false;
    // Null for an empty slot, whose name is neither owned nor set; callers check that the slot
    // holds a timeline before using the text.
    const char* Text() const { return isOwned ? owned.c_str() : image; }
};

// The two vectors are parallel: slot i of one belongs to slot i of the other, so they must grow,
// shrink and clear together. A null timeline marks an empty slot.
struct TTimeLineRegistry
{
    std::vector<std::unique_ptr<CTimeLine>> timelines;
    std::vector<TTimeLineName> names;
};
TTimeLineRegistry& TimeLineMain_Registry()
{
    static TTimeLineRegistry registry;
    return registry;
}

bool TimeLineMain_InRange(int index)
{
    return index >= 0 && size_t(index) < TimeLineMain_Registry().timelines.size();
}

// Each list entry is an offset from the start of the image to a record, whose first word is the
// offset of its name. On failure the registry is left half filled, and TimeLine_Load clears it.
bool TimeLineMain_ReadList(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t size,
                           std::string& why)
{
    TTimeLineRegistry& r = TimeLineMain_Registry();
    // The length is compared with the space left after the chunk's start, which the test before it
    // has shown not to be negative, so no sum can wrap.
    if (!chunk || !image || chunk < image || size_t(chunk - image) > size ||
        length > size - size_t(chunk - image)) {
        why = "the chunk lies outside the file";
        return false;
    }
    CByteReader list(image, size_t(chunk - image) + length);
    uint32_t count = 0;
    // Entries take 4 bytes each: with 8 bytes left after the count, a count of 3 is refused. This
    // also bounds the resizes below and lets the loop read its entries without checking.
    if (!list.Seek(size_t(chunk - image)) || !list.ReadU32(count) || count > list.Remaining() / 4) {
        why = "the entry count runs past the chunk";
        return false;
    }
    r.timelines.resize(count);
    r.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, nameOffset = 0;
        list.ReadU32(at);
        // A zero offset is an empty slot, kept so that later timelines retain their index.
        if (at == 0) continue;
        // Records are found by offset from the image's start, so this reader spans the whole file
        // and not just the chunk.
        CByteReader record(image, size);
        if (!record.Seek(at) || !record.ReadU32(nameOffset)) {
            why = "entry " + std::to_string(i) + " lies outside the file";
            return false;
        }
        auto timeline = std::make_unique<CTimeLine>();
        std::string codeWhy;
        const char* name = nameOffset != 0 ? record.StringAt(nameOffset) : "";
        // The name is tested only after this, so that a failure here can still be reported by
        // entry number when the name is unreadable.
        if (!timeline->LoadFromChunk(image, size, at, codeWhy)) {
            why = codeWhy.empty() ? "the moments of entry " + std::to_string(i) + " lie outside the file"
                  : name          ? "timeline " + std::string(name) + ": " + codeWhy
                                  : "entry " + std::to_string(i) + ": " + codeWhy;
            return false;
        }
        if (!name) {
            why = "the name of entry " + std::to_string(i) + " lies outside the file";
            return false;
        }
        r.names[i].image = name;
        r.timelines[i] = std::move(timeline);
    }
    return true;
}

// The moments a step of the timeline passes, run in the direction of its speed.
void TimeLineMain_Advance(CInstance* instance, PathTimelineState& state, const CTimeLine& timeline)
{
    const int index = state.timelineIndex;
    // Copies, because a moment may write to the state while the loops below run. The index bounds
    // are likewise worked out before the first moment runs.
    const float p = state.timelinePosition, s = state.timelineSpeed;
    if (s == 0) {
        // At speed 0 only game code moves the position; the moments from the previous position up
        // to, but not including, the new one run. Going from 3 to 7 runs those at 3 to 6, and a
        // move backwards runs none.
        const int from = timeline.FindFirstAtOrAfter(state.timelinePositionPrevious);
        const int to = timeline.FindFirstAtOrAfter(p);
        for (int i = from; i < to; ++i) TimeLine_PerformMoment(instance, instance, index, i);
        state.timelinePositionPrevious = p;
    } else if (s > 0) {
        // Covers p up to but not including p + s: from 4 at speed 2 the moments at 4 and 5 run,
        // and 6 is left for the next step.
        const int from = timeline.FindFirstAtOrAfter(p);
        const int to = timeline.FindFirstAtOrAfter(double(p) + s);
        for (int i = from; i < to; ++i) TimeLine_PerformMoment(instance, instance, index, i);
        // A position set by a moment wins over the normal step, so the position moves on only if
        // it still equals p.
        if (state.timelinePosition == p) state.timelinePosition = p + s;
        state.timelinePositionPrevious = p;
    } else {
        // The moments in (p + s, p], latest first: each runs once however the steps fall.
        const int from = timeline.FindLastAtOrBefore(p);
        const int to = timeline.FindLastAtOrBefore(double(p) + s);
        for (int i = from; i > to; --i) TimeLine_PerformMoment(instance, instance, index, i);
        if (state.timelinePosition == p) state.timelinePosition = p + s;
        state.timelinePositionPrevious = p;
    }
}

// A looping timeline wraps: past its last moment going forward, below 0 going back.
void TimeLineMain_Wrap(const CInstance* instance, PathTimelineState& state)
{
    if (!(instance->m_instanceFlags & kInstanceFlagTimelineLoops)) return;
    // Looked up afresh: a moment run just before may have switched or deleted the timeline.
    const CTimeLine* timeline = TimeLine_Data(state.timelineIndex);
    if (!timeline || timeline->GetMomentCount() == 0) return;
    const int last = timeline->GetMomentTime(timeline->GetMomentCount() - 1);
    if (state.timelineSpeed < 0) {
        if (state.timelinePosition < 0) state.timelinePosition = float(last);
    } else if (state.timelinePosition > float(last)) {
        // The overshoot is dropped: with the last moment at 30, a position of 33 restarts at 0,
        // not 3. Exactly 30 does not wrap, so that moment still gets its turn.
        state.timelinePosition = 0;
    }
}
}  // namespace

CTimeLine* TimeLine_Data(int index)
{
    return TimeLineMain_InRange(index) ? TimeLineMain_Registry().timelines[size_t(index)].get() : nullptr;
}

bool TimeLine_Exists(int index)
{
    return TimeLine_Data(index) != nullptr;
}

const char* TimeLine_Name(int index)
{
    return TimeLine_Exists(index) ? TimeLineMain_Registry().names[size_t(index)].Text() : "<undefined>";
}

int TimeLine_Find(const char* name)
{
    if (!name) return -1;
    const TTimeLineRegistry& r = TimeLineMain_Registry();
    // Empty slots are passed over before the comparison, as they have no text to compare.
    for (size_t i = 0; i < r.timelines.size(); ++i)
        if (r.timelines[i] && std::strcmp(r.names[i].Text(), name) == 0) return int(i);
    return -1;
}

int TimeLine_Count()
{
    return int(TimeLineMain_Registry().timelines.size());
}

int TimeLine_CountUsed()
{
    int n = 0;
    for (const auto& timeline : TimeLineMain_Registry().timelines) n += timeline != nullptr;
    return n;
}

bool TimeLine_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    TimeLine_Init();
    const size_t size = Loader_ImageSize(image);
    std::string why;
    if (!TimeLineMain_ReadList(chunk, length, image, size, why)) {
        g_debugConsole->Output("TMLN: %s\n", why.c_str());
        TimeLine_Init();
        return false;
    }
    return true;
}

// The index counts empty slots too, so deleted indices are not used again: with 12 slots the new
// timeline gets index 12 and the name "__newtimeline12".
int TimeLine_Add()
{
    TTimeLineRegistry& r = TimeLineMain_Registry();
    const int index = int(r.timelines.size());
    TTimeLineName name;
    name.owned = "__newtimeline" + std::to_string(index);
    name.isOwned = true;
    r.names.push_back(std::move(name));
    r.timelines.push_back(std::make_unique<CTimeLine>());
    return index;
}

bool TimeLine_Delete(int index)
{
    if (!TimeLine_Exists(index)) return false;
    // The slot is emptied in place: instances and game code hold timelines by index.
    TTimeLineRegistry& r = TimeLineMain_Registry();
    r.timelines[size_t(index)].reset();
    r.names[size_t(index)] = TTimeLineName();
    return true;
}

// Stops at the first timeline that fails; those after it stay unprepared. Each is told its own
// index.
bool TimeLine_Prepare()
{
    TTimeLineRegistry& r = TimeLineMain_Registry();
    for (size_t i = 0; i < r.timelines.size(); ++i)
        if (r.timelines[i] && !r.timelines[i]->Prepare(int32_t(i))) return false;
    return true;
}

void TimeLine_Init()
{
    TTimeLineRegistry& r = TimeLineMain_Registry();
    r.timelines.clear();
    r.names.clear();
}

void TimeLine_Free()
{
    TimeLine_Init();
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int timeline, int moment)
{
    // Tested for every moment, so a room change requested by one moment holds back the rest of the
    // step, although the position still advances.
    if (g_pendingRoomCode != kRoomNone) return;
    const CTimeLine* line = TimeLine_Data(timeline);
    const TTimeLineAction* action = line ? line->GetAction(moment) : nullptr;
    // An event takes precedence over a script; with no event, a negative script index means there
    // is nothing to run.
    if (!action || (!action->event && action->script < 0)) return;
    TEventContext& context = Event_CurrentContext();
    // The whole context is copied and put back at the end, so that code which triggered this
    // moment finds its own event details again.
    const TEventContext saved = context;
    context.eventType = 100000;
    context.objectIndex = context.timelineIndex = timeline;
    // The step reported is the moment's time, not its index in the list.
    context.eventSubtype = context.timelineStep = line->GetMomentTime(moment);
    // The moment may edit or delete its own timeline: nothing of it is read after this.
    TimeLine_BeginMoment();
    if (action->event) {
        action->event->Execute(self, other);
    } else {
        RValue result;
        RValue_InitUnset(&result);
        Script_Perform(action->script, self, other, 0, &result, nullptr);
        // The script's return value is not used, but whatever it holds must still be released.
        RValue_Free(&result);
    }
    TimeLine_EndMoment();
    context = saved;
}

void Event_TimeLines()
{
    CRoom* room = Room_Current();
    if (!room) return;
    const int64_t counter = g_eventCounter++;
    // Instances made by the moments join the list; the walk covers the ones present now.
    std::vector<CInstance*> snapshot;
    snapshot.reserve(size_t(room->m_active.count));
    for (CInstance* at = room->m_active.head; at; at = at->m_next) snapshot.push_back(at);
    for (CInstance* instance : snapshot) {
        // Checked when the instance's turn comes, not when the snapshot is taken, because an
        // earlier moment may have destroyed or deactivated it.
        if (instance->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceFlagDeactivated)) continue;
        if (instance->m_createCounter > counter) continue;
        if (!(instance->m_instanceFlags & kInstanceFlagTimelineRunning)) continue;
        PathTimelineState* state = instance->m_pathTimeline;
        if (!state || state->timelineIndex < 0) continue;
        const CTimeLine* timeline = TimeLine_Data(state->timelineIndex);
        // Without moments the position does not advance at all.
        if (!timeline || timeline->GetMomentCount() == 0) continue;
        TimeLineMain_Advance(instance, *state, *timeline);
        TimeLineMain_Wrap(instance, *state);
    }
}
