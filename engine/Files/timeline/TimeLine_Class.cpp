/*
 * Loads timelines from the data file, lets scripts edit their moments at run time, and delays
 * freeing events that may still be executing. Steps and actions sit in two parallel vectors, so
 * every insertion or removal touches both at the same index. Editing methods locate a moment
 * through the Find functions, and events they displace go through TimeLine_RetireEvent. Retired
 * events wait in a list shared by all timelines until the nesting depth kept by
 * TimeLine_BeginMoment and TimeLine_EndMoment returns to zero.
 */
#include "Files/timeline/TimeLine_Class.h"

#include "Files/Code/Code_Record.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Runner/Runner_ByteReader.h"

#include <algorithm>

namespace {
// Counts nested moments, so a moment started inside another does not free events the outer one may
// be running. Each begin needs its matching end.
int TimeLineClass_momentDepth = 0;
std::vector<std::unique_ptr<CEvent>>& TimeLineClass_Retired()
{
    static std::vector<std::unique_ptr<CEvent>> retired;
    return retired;
}

// A moment's event body {action count, action record offset}; the record holds the code index
// at +32. Offset 0 (no body, or no action record) gives an event without code. A code index
// that names no code entry is refused (bound is then false), as an object event's is.
bool TimeLineClass_ReadEvent(const uint8_t* image, size_t size, uint32_t body, std::unique_ptr<CEvent>& out,
                             bool& bound, uint32_t& codeIndex)
{
    uint32_t action = 0;
    bound = true;
    if (body != 0) {
        CByteReader r(image, size);
        if (!r.Seek(body) || !r.Skip(4) || !r.ReadU32(action)) return false;
    }
    if (action != 0) {
        CByteReader a(image, size);
        if (!a.Seek(action) || !a.Skip(32) || !a.ReadU32(codeIndex)) return false;
    }
    std::unique_ptr<CCode> code(action != 0 ? new CCode(int32_t(codeIndex), 0) : nullptr);
    // A negative index skips this check and is accepted. Only a refused index clears bound, which
    // lets the caller tell it from a failed read.
    if (code && int32_t(codeIndex) >= 0 && !code->IsBound()) {
        bound = false;
        return false;
    }
    out = std::make_unique<CEvent>(-1, code.release());
    return true;
}
}  // namespace

void TimeLine_RetireEvent(std::unique_ptr<CEvent> event)
{
    // Moments that hold only a script pass null here, so callers need not check first.
    if (!event) return;
    if (TimeLineClass_momentDepth > 0) TimeLineClass_Retired().push_back(std::move(event));
    // Otherwise nothing runs it and it is freed on return.
}

void TimeLine_BeginMoment()
{
    ++TimeLineClass_momentDepth;
}

void TimeLine_EndMoment()
{
    if (--TimeLineClass_momentDepth == 0) TimeLineClass_Retired().clear();
}

CTimeLine::~CTimeLine()
{
    Clear();
}

bool CTimeLine::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, std::string& why)
{
    Clear();
    CByteReader r(image, size);
    uint32_t count = 0;
    // Each moment takes 8 bytes, so this bound stops a corrupt count from forcing a huge resize.
    // It also means the two reads per moment in the loop stay within the image, which is why their
    // results go unchecked.
    if (!r.Seek(at) || !r.Skip(4) || !r.ReadU32(count) || count > r.Remaining() / 8) return false;
    m_steps.resize(count);
    m_actions.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t step = 0, body = 0;
        r.ReadU32(step);
        r.ReadU32(body);
        // Steps keep the file's order; the ordered searches and AddMoment depend on it being
        // ascending.
        m_steps[i] = int32_t(step);
        bool bound = true;
        uint32_t codeIndex = 0;
        if (!TimeLineClass_ReadEvent(image, size, body, m_actions[i].event, bound, codeIndex)) {
            if (!bound)
                why = "moment " + std::to_string(int32_t(step)) + ": its code " + std::to_string(codeIndex) +
                      " names no code entry";
            // Drops the moments already read too, so a failed load never leaves a partial
            // timeline.
            Clear();
            return false;
        }
    }
    return true;
}

bool CTimeLine::Prepare(int32_t timelineIndex)
{
    // Compiled code is bound when a moment's code is made, so preparing cannot fail; the
    // context is set as for any moment so a report made now names the right one.
    TEventContext& context = Event_CurrentContext();
    const TEventContext saved = context;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        context.eventType = 100000;
        context.objectIndex = context.timelineIndex = timelineIndex;
        context.eventSubtype = context.timelineStep = m_steps[i];
    }
    context = saved;
    return true;
}

int CTimeLine::GetMomentTime(int index) const
{
    return index >= 0 && index < GetMomentCount() ? m_steps[size_t(index)] : 0;
}

const TTimeLineAction* CTimeLine::GetAction(int index) const
{
    return index >= 0 && index < GetMomentCount() ? &m_actions[size_t(index)] : nullptr;
}

int CTimeLine::FindMoment(int step) const
{
    for (int i = 0; i < GetMomentCount(); ++i)
        if (m_steps[size_t(i)] == step) return i;
    return -1;
}

int CTimeLine::FindFirstAtOrAfter(double position) const
{
    const int n = GetMomentCount();
    for (int i = 0; i < n; ++i)
        if (double(m_steps[size_t(i)]) >= position) return i;
    return n;
}

// Scans from the end, so the first hit is the nearest moment at or below the position.
int CTimeLine::FindLastAtOrBefore(double position) const
{
    for (int i = GetMomentCount() - 1; i >= 0; --i)
        if (double(m_steps[size_t(i)]) <= position) return i;
    return -1;
}

void CTimeLine::AddMoment(int step, int script)
{
    // With steps 10 and 30, adding 20 finds index 0 and inserts at 1. Below the first step the
    // search gives -1, so insertion happens at 0.
    const int before = FindLastAtOrBefore(step);
    if (before >= 0 && m_steps[size_t(before)] == step) return;
    const auto at = size_t(before + 1);
    m_steps.insert(m_steps.begin() + long(at), step);
    TTimeLineAction action;
    action.script = script;
    m_actions.insert(m_actions.begin() + long(at), std::move(action));
}

void CTimeLine::SetMomentScript(int step, int script)
{
    const int at = FindMoment(step);
    if (at < 0) {
        AddMoment(step, script);
        return;
    }
    TTimeLineAction& action = m_actions[size_t(at)];
    // The move leaves the action's event null, so the moment holds only the new script. The old
    // event may be the one making this call, hence retiring it instead of resetting it.
    TimeLine_RetireEvent(std::move(action.event));
    action.script = script;
}

void CTimeLine::DeleteMoment(int step)
{
    if (m_steps.empty()) return;
    // A step past the end yields the count, which is clamped to the last moment and then rejected
    // by the comparison. With steps 10 and 20, deleting 30 gives 2, clamped to 1, and 20 differs.
    // The empty check above keeps the clamp from producing -1.
    const int at = std::min(FindFirstAtOrAfter(step), GetMomentCount() - 1);
    if (m_steps[size_t(at)] != step) return;
    TimeLine_RetireEvent(std::move(m_actions[size_t(at)].event));
    m_steps.erase(m_steps.begin() + at);
    m_actions.erase(m_actions.begin() + at);
}

void CTimeLine::Clear()
{
    // Events are retired before the vectors are emptied, so a moment may clear or destroy its own
    // timeline while running.
    for (TTimeLineAction& action : m_actions) TimeLine_RetireEvent(std::move(action.event));
    m_steps.clear();
    m_actions.clear();
}
