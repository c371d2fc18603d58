/*
 * Exercises the stack, queue and priority structures directly through their own methods. The cases
 * pin down how storage is reused: the stack hands back a pointer into its own slot, the queue
 * moves its start position back once enough has been taken, and the priority list closes a gap
 * with its last entry, which changes the order that settles ties. They also fix what an empty
 * structure answers.
 */
#include "Files/Support/Support_DS_Stack.h"

#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>

TEST(DSStack, PopHandsBackTheSlotUntilTheNextPush)
{
    CDS_Stack s;
    s.Push(Test_Str("a").Get());
    s.Push(Test_Str("b").Get());
    RValue* popped = s.Pop();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(Test_Print(popped), "b");
    s.Push(Test_Str("c").Get());
    EXPECT_EQ(Test_Print(popped), "c");  // the same slot, overwritten
    EXPECT_EQ(s.Size(), 2);
    CDS_Stack copy;
    copy.Copy(&s);
    EXPECT_EQ(Test_Print(copy.Top()), "c");
    // Copying from null empties the target, which held a and c until here.
    copy.Copy(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.Pop(), nullptr);
}

TEST(DSQueue, CompactsOnceMoreThanHalfLiesBeforeTheHead)
{
    CDS_Queue q;
    for (int i = 1; i <= 17; ++i) q.Enqueue(Test_Real(i).Get());
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(q.Dequeue()->m_real, i);
    EXPECT_EQ(q.m_start, 16);
    // Sixteen removals only advanced the start; the seventeenth also resets both positions to 0,
    // as nothing is left.
    RValue* last = q.Dequeue();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_real, 17);  // still answered after the compaction
    EXPECT_EQ(q.m_start, 0);
    EXPECT_EQ(q.m_end, 0);
    EXPECT_EQ(q.Dequeue(), nullptr);
    q.Enqueue(Test_Str("x").Get());
    EXPECT_EQ(Test_Print(q.Head()), "x");
    EXPECT_EQ(Test_Print(q.Tail()), "x");
    q.Clear();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.Head(), nullptr);
}

TEST(DSPriority, TiesGoToTheLowestIndexAndRemovalsReorder)
{
    CDS_Priority p;
    for (const char* v : {"A", "B", "C"}) p.Add(Test_Str(v).Get(), Test_Real(1).Get());
    CValueHolder out = Test_Undef();
    p.DeleteMax(out.Get());
    EXPECT_EQ(Test_Print(out.Get()), "A");
    p.DeleteMax(out.Get());
    EXPECT_EQ(Test_Print(out.Get()), "C");  // C moved into A's place
    p.DeleteMin(out.Get());
    EXPECT_EQ(Test_Print(out.Get()), "B");
    // Nothing is left to remove, so the out value is overwritten with the real 0 instead of
    // keeping B.
    p.DeleteMin(out.Get());
    EXPECT_EQ(out.Get()->m_kind, VALUE_REAL);
    EXPECT_EQ(out.Get()->m_real, 0);
    EXPECT_EQ(p.FindMax(), nullptr);
}

TEST(DSPriority, PrioritiesCompareAcrossKinds)
{
    CDS_Priority p;
    p.Add(Test_Str("five").Get(), Test_Real(5).Get());
    p.Add(Test_Str("three").Get(), Test_Str("3").Get());
    p.Add(Test_Str("one").Get(), Test_Real(1).Get());
    EXPECT_EQ(Test_Print(p.FindMin()), "one");
    EXPECT_EQ(Test_Print(p.FindMax()), "five");
    // Values need not be unique: this second entry keeps priority 0 and stays the minimum when the
    // first is raised to 9.
    p.Add(Test_Str("one").Get(), Test_Real(0).Get());
    p.ChangePriority(Test_Str("one").Get(), Test_Real(9).Get());  // only the first
    EXPECT_EQ(Test_Print(p.FindPriority(Test_Str("one").Get())), "9");
    EXPECT_EQ(Test_Print(p.FindMin()), "one");
    p.DeleteValue(Test_Str("five").Get());
    EXPECT_EQ(p.Size(), 3);
    EXPECT_EQ(Test_Print(&p.m_values[0]), "one");  // the last entry filled the hole
    EXPECT_EQ(p.FindPriority(Test_Str("none").Get()), nullptr);
    // The order is now one (0), three ("3"), one (9), so the copy's maximum is its last entry.
    CDS_Priority copy;
    copy.Copy(&p);
    EXPECT_EQ(Test_Print(copy.FindMax()), "one");
}
