#pragma once

#include "Files/Object/Object_Class.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One moment's action: an event read from the data file, or a script added while the game
// runs. A moment whose action was dropped holds neither.
struct TTimeLineAction
{
    std::unique_ptr<CEvent> event;
    int32_t script = -1;
};

// A timeline: moments, each a step number and an action, kept in strictly ascending step order.
// Main thread only.
class CTimeLine
{
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Reads a TMLN record at file offset at of the image [image, image + size): {name, moment
    // count N, N x {step, offset of the moment's event body}}. False, with the moments left
    // empty, when the record or a body lies outside the image.
    // why names the moment whose code index names no code entry (else it stays empty).
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, std::string& why);
    // Readies every moment's code, the error context naming the timeline and the step.
    bool Prepare(int32_t timelineIndex);

    int GetMomentCount() const { return int(m_steps.size()); }
    // The step of moment index; 0 outside the moments.
    int GetMomentTime(int index) const;
    // The action of moment index; null outside the moments.
    const TTimeLineAction* GetAction(int index) const;

    // The moment with exactly that step, or -1.
    int FindMoment(int step) const;
    // 0 for an empty timeline; the count beyond the last step; else the first moment whose
    // step is at or above the position.
    int FindFirstAtOrAfter(double position) const;
    // -1 when empty or below the first step; else the last moment at or below the position.
    int FindLastAtOrBefore(double position) const;

    // A new moment running the script, in step order; nothing when the step has one already.
    void AddMoment(int step, int script);
    // The existing moment at that step runs the script instead; a step without a moment
    // gets a new one.
    void SetMomentScript(int step, int script);
    // Removes the moment of exactly that step, if there is one.
    void DeleteMoment(int step);
    void Clear();

private:
    std::vector<int32_t> m_steps;
    std::vector<TTimeLineAction> m_actions;
};

// Events taken out of a timeline while one of its moments may be running are kept until the
// outermost moment has returned, so an action that edits its own timeline does not free the
// code that runs it.
void TimeLine_RetireEvent(std::unique_ptr<CEvent> event);
// Called around every moment that runs; the outermost end frees what was retired.
void TimeLine_BeginMoment();
void TimeLine_EndMoment();
