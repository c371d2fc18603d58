/*
 * Checks which instances a with-statement visits, in what order, and that self and other come back
 * afterwards. WithIterator_Begin collects the instances for a target and moves self to the first,
 * WithIterator_Next steps on, and WithIterator_End restores both pointers. The fixture's Run
 * drives that sequence and returns the visited ids, which the tests compare with exact lists. The
 * last test covers the separate linked list that the interpreter fills and then empties into an
 * array.
 */
#include "Files/Code/Code_With.h"

#include "Files/Code/Code_VM.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "support/Test_Room.h"
#include "support/Test_Objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// Objects 0 base and 1 child of base; instances in the room's active list in making order.
class WithLoop : public ::testing::Test
{
protected:
    WithLoop() : m_world(false) {}
    void SetUp() override
    {
        Object_Add("base", -1);
        Object_Add("child", 0);
        Object_LinkAll();
        // Ids count up from 100001 in making order, so m_self is 100001 and m_other is 100002.
        m_self = Make(0, TInstanceList::Active);
        m_other = Make(1, TInstanceList::Active);
    }
    void TearDown() override
    {
        // The instances go before the objects they belong to; as members they would otherwise
        // outlive Object_FreeAll.
        m_instances.clear();
        Object_FreeAll();
    }
    // m_instances owns the instance, and the returned raw pointer stays valid as the vector grows
    // because just the unique_ptr moves. With joinObject false the instance is left out of its
    // object's own list, so a loop over the object can find it through a pending list alone.
    CInstance* Make(int32_t objectIndex, TInstanceList list, bool joinObject = true)
    {
        m_instances.push_back(std::make_unique<CInstance>(0.0f, 0.0f, 100001 + int32_t(m_instances.size()),
                                                          objectIndex, joinObject));
        m_room.Add(list, m_instances.back().get());
        return m_instances.back().get();
    }
    // Runs a with-statement over target; answers the ids visited, with other checked on each
    // pass and self and other checked after the end.
    std::vector<int32_t> Run(int32_t target, int* passes = nullptr)
    {
        std::vector<int32_t> ids;
        CInstance* self = m_self;
        CInstance* other = m_other;
        WithIterator it;
        const int n = WithIterator_Begin(&it, &self, &other, target);
        if (passes) *passes = n;
        if (n > 0) {
            // Begin has already put the first instance into self, so the body has to run before
            // the first Next.
            do {
                ids.push_back(self->m_id);
                EXPECT_EQ(other, m_self) << "other is the self the loop started with";
            } while (WithIterator_Next(&it, &self));
        }
        // Also reached when Begin gave 0 or -1, so both pointers have to be right after a loop
        // without a pass too.
        WithIterator_End(&it, &self, &other);
        EXPECT_EQ(self, m_self);
        EXPECT_EQ(other, m_other);
        return ids;
    }

    CObjectWorld m_world;
    CTestRoom m_room;
    std::vector<std::unique_ptr<CInstance>> m_instances;
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
};
}  // namespace

TEST_F(WithLoop, TargetsVisitTheirInstancesInOrder)
{
    CInstance* third = Make(1, TInstanceList::Active);
    CInstance* gone = Make(1, TInstanceList::Active);
    gone->m_instanceFlags |= kInstanceFlagDestroyed;
    const int32_t s = m_self->m_id, o = m_other->m_id, t = third->m_id;
    EXPECT_EQ(Run(-1), (std::vector<int32_t>{s}));
    EXPECT_EQ(Run(-2), (std::vector<int32_t>{o}));
    EXPECT_EQ(Run(-3), (std::vector<int32_t>{t, o, s}));  // the latest listed first
    EXPECT_EQ(Run(0), (std::vector<int32_t>{t, o, s}));   // an object and its children
    EXPECT_EQ(Run(1), (std::vector<int32_t>{t, o}));
    EXPECT_EQ(Run(t), (std::vector<int32_t>{t}));
    struct Row
    {
        const char* name;
        int32_t target;
        int passes;
    };
    // noone and global give -1 where the other rows give 0. Run treats both alike and makes no
    // pass.
    for (const Row& r : {Row{"destroyed instance", gone->m_id, 0},
                         {"no such instance", 199999, 0},
                         {"no such object", 7, 0},
                         {"noone", -4, -1},
                         {"global", -5, -1},
                         {"below -7", -8, 0}}) {
        SCOPED_TRACE(r.name);
        int passes = 99;
        EXPECT_TRUE(Run(r.target, &passes).empty());
        EXPECT_EQ(passes, r.passes);
    }
}

TEST_F(WithLoop, AnObjectWithoutInstancesRunsNothing)
{
    Object_Add("empty", -1);
    Object_LinkAll();
    int passes = 99;
    EXPECT_TRUE(Run(2, &passes).empty());
    EXPECT_EQ(passes, 0);
}

TEST_F(WithLoop, InstancesWaitingToBeAddedOrActivatedAreIncluded)
{
    CInstance* created = Make(1, TInstanceList::PendingCreate, false);
    CInstance* waking = Make(1, TInstanceList::PendingActivate, false);
    CInstance* listedAndWaking = Make(1, TInstanceList::PendingActivate);  // in both: visited once
    CInstance* asleep = Make(1, TInstanceList::PendingCreate, false);
    asleep->m_instanceFlags |= kInstanceFlagDeactivated;
    // Activating instances come first, then created ones, then the object's own list with the
    // latest first: 100004, 100003, 100005, 100002. asleep is skipped for its deactivated flag.
    EXPECT_EQ(Run(1),
              (std::vector<int32_t>{waking->m_id, created->m_id, listedAndWaking->m_id, m_other->m_id}));
    // The pending lists match the object exactly, not its children.
    EXPECT_EQ(Run(0), (std::vector<int32_t>{listedAndWaking->m_id, m_other->m_id, m_self->m_id}));
}

TEST_F(WithLoop, LoopsNest)
{
    std::vector<int32_t> pairs;
    CInstance* self = m_self;
    CInstance* other = m_other;
    WithIterator outer;
    if (WithIterator_Begin(&outer, &self, &other, 0) > 0) {
        do {
            WithIterator inner;
            CInstance* outerSelf = self;
            if (WithIterator_Begin(&inner, &self, &other, 1) > 0) {
                // Packs both loops into one number: outer 100002 with inner 100002 gives 1000020 +
                // 2 = 1000022, and outer 100001 gives 1000010 + 2 = 1000012.
                do pairs.push_back(outerSelf->m_id * 10 + self->m_id % 10);
                while (WithIterator_Next(&inner, &self));
            }
            // The inner loop has to end before the outer one steps on, since this call gives self
            // back to the outer pass.
            WithIterator_End(&inner, &self, &other);
            EXPECT_EQ(self, outerSelf);
        } while (WithIterator_Next(&outer, &self));
    }
    WithIterator_End(&outer, &self, &other);
    EXPECT_EQ(pairs, (std::vector<int32_t>{1000022, 1000012}));
}

TEST_F(WithLoop, TheInterpretersWithListMovesToTheEndAndEmptiesIntoAnArray)
{
    CInstance* a = Make(0, TInstanceList::Active);
    CInstance* b = Make(0, TInstanceList::Active);
    VMFrame frame;
    frame.m_self = m_self;
    CInstance* out[4] = {};
    // Collecting an empty list writes nothing and keeps self.
    EXPECT_EQ(VM_CollectWithList(out, &frame), out);
    EXPECT_EQ(frame.m_self, m_self);

    VM_AddToWithList(a);
    VM_AddToWithList(b);
    // The result tells whether the instance was listed before. m_other was not, so the next call
    // gives false but still appends it, and the list becomes b, a, m_other.
    EXPECT_TRUE(VM_MoveToWithListTail(a));  // listed before: moves behind b
    EXPECT_FALSE(VM_MoveToWithListTail(m_other));
    // The last instance listed becomes the frame's self and is not stored. The array gets a null
    // and then the others in order, so three listed instances fill three entries and the returned
    // pointer is out + 3.
    EXPECT_EQ(VM_CollectWithList(out, &frame), out + 3);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], b);
    EXPECT_EQ(out[2], a);
    EXPECT_EQ(frame.m_self, m_other);
    for (CInstance* i : {a, b, m_other}) {
        EXPECT_EQ(i->m_withLink.next, &i->m_withLink);
        EXPECT_EQ(i->m_withLink.owner, nullptr);
    }
}
