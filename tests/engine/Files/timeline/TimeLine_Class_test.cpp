// Moments of a timeline: kept in step order whatever order they are added in, replaced,
// removed, and looked up by exact step and by position.
#include "Files/timeline/TimeLine_Class.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<int> TimeLineClassTest_Steps(const CTimeLine& t)
{
    std::vector<int> steps;
    for (int i = 0; i < t.GetMomentCount(); ++i) steps.push_back(t.GetMomentTime(i));
    return steps;
}

// The action is dereferenced without a null check, which holds because i stays below the moment
// count.
std::vector<int> TimeLineClassTest_Scripts(const CTimeLine& t)
{
    std::vector<int> scripts;
    for (int i = 0; i < t.GetMomentCount(); ++i) scripts.push_back(t.GetAction(i)->script);
    return scripts;
}
}  // namespace

TEST(TimeLineMoments, AddKeepsStepOrderAndSetReplacesInPlace)
{
    CTimeLine t;
    // Each script is a tenth of its step, so comparing both lists shows that a script stays with
    // its step when the moments are put in order.
    t.AddMoment(30, 3);
    t.AddMoment(10, 1);
    t.AddMoment(20, 2);
    EXPECT_EQ(TimeLineClassTest_Steps(t), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(TimeLineClassTest_Scripts(t), (std::vector<int>{1, 2, 3}));
    // Adding at a step that has a moment does nothing; setting replaces its action.
    t.AddMoment(20, 7);
    EXPECT_EQ(TimeLineClassTest_Scripts(t), (std::vector<int>{1, 2, 3}));
    t.SetMomentScript(20, 9);
    EXPECT_EQ(TimeLineClassTest_Scripts(t), (std::vector<int>{1, 9, 3}));
    // A step without a moment gets one.
    t.SetMomentScript(25, 5);
    EXPECT_EQ(TimeLineClassTest_Steps(t), (std::vector<int>{10, 20, 25, 30}));
}

TEST(TimeLineMoments, DeleteRemovesOnlyAnExactStep)
{
    CTimeLine t;
    for (int step : {10, 20, 30}) t.AddMoment(step, step / 10);
    // The three misses lie between two moments, after the last one and before the first; a lookup
    // that settled for the nearest moment would remove one.
    t.DeleteMoment(25);
    t.DeleteMoment(35);
    t.DeleteMoment(5);
    EXPECT_EQ(TimeLineClassTest_Steps(t), (std::vector<int>{10, 20, 30}));
    t.DeleteMoment(20);
    EXPECT_EQ(TimeLineClassTest_Steps(t), (std::vector<int>{10, 30}));
    EXPECT_EQ(TimeLineClassTest_Scripts(t), (std::vector<int>{1, 3}));
    t.DeleteMoment(30);
    t.DeleteMoment(10);
    EXPECT_EQ(t.GetMomentCount(), 0);
    t.DeleteMoment(10);  // an empty timeline
    t.AddMoment(4, 4);
    t.Clear();
    EXPECT_EQ(t.GetMomentCount(), 0);
}

TEST(TimeLineMoments, LookupsByStepAndPosition)
{
    CTimeLine empty;
    // With no moments the answers are the count, 0, and -1, the same values that mean "nothing
    // found" in a filled timeline.
    EXPECT_EQ(empty.FindFirstAtOrAfter(3), 0);
    EXPECT_EQ(empty.FindLastAtOrBefore(3), -1);
    CTimeLine t;
    for (int step : {10, 20, 30}) t.AddMoment(step, 0);
    struct Case
    {
        double position;
        int firstAtOrAfter, lastAtOrBefore;
    };
    // Position 19.5 lies between steps 10 and 20, so the answers are index 1 and index 0. On an
    // exact step both lookups answer the same index; past the last step the first one answers the
    // count, 3.
    const Case cases[] = {{5, 0, -1}, {10, 0, 0}, {19.5, 1, 0}, {20, 1, 1}, {30, 2, 2}, {35, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(t.FindFirstAtOrAfter(c.position), c.firstAtOrAfter);
        EXPECT_EQ(t.FindLastAtOrBefore(c.position), c.lastAtOrBefore);
    }
    EXPECT_EQ(t.FindMoment(20), 1);
    EXPECT_EQ(t.FindMoment(21), -1);
    // An index outside the moments reads as step 0, which is also a valid step, so this result
    // alone does not tell the two apart.
    EXPECT_EQ(t.GetMomentTime(-1), 0);
    EXPECT_EQ(t.GetMomentTime(3), 0);
    EXPECT_EQ(t.GetAction(3), nullptr);
}
