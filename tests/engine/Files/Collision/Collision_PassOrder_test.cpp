#include "Files/Collision/Collision_Tree.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {
bool CollisionPassOrderTest_Collect(CInstance* item, void* context)
{
    static_cast<std::vector<CInstance*>*>(context)->push_back(item);
    return true;
}

bool CollisionPassOrderTest_HasEvent(const CInstance* a, const CInstance* b)
{
    const CObject* object = Object_Find(a->m_objectIndex);
    return object && object->GetEvent(EVENT_COLLISION, b->m_objectIndex) != nullptr;
}

// The events the pass must fire, worked out the plain way: each live candidate in list order
// searches the tree, and takes every instance found that is not itself, not a candidate
// searched before it, and has an event either way; then the pairs fire in that order.
std::string CollisionPassOrderTest_Expected()
{
    std::vector<CInstance*> list;
    Collision_TakeCandidates(&list);
    for (auto at = list.rbegin(); at != list.rend(); ++at) Collision_AddCandidate(*at);  // to the head
    Collision_UpdateDirty();
    std::vector<std::pair<CInstance*, CInstance*>> pairs;
    std::unordered_set<const CInstance*> searched;
    for (CInstance* a : list) {
        if (!a->IsActive()) continue;
        int min[2], max[2];
        Collision_InstanceRect(a, min, max);
        std::vector<CInstance*> found;
        int counter = 0;
        Collision_Tree()->Search(min, max, counter, CollisionPassOrderTest_Collect, &found);
        for (CInstance* b : found)
            if (b != a && !searched.count(b) &&
                (CollisionPassOrderTest_HasEvent(a, b) || CollisionPassOrderTest_HasEvent(b, a)))
                pairs.emplace_back(a, b);
        searched.insert(a);
    }
    std::string log;
    for (const auto& [a, b] : pairs) {
        if (!a->CollideInstance(b, true)) continue;
        if (CollisionPassOrderTest_HasEvent(a, b))
            log += std::to_string(a->m_id) + "-" + std::to_string(b->m_id) + " ";
        if (CollisionPassOrderTest_HasEvent(b, a))
            log += std::to_string(b->m_id) + "-" + std::to_string(a->m_id) + " ";
    }
    return log;
}

// Runs passes, each checked against the plain list-order searches, calling moved(pass) after
// each to change the world for the next.
void CollisionPassOrderTest_Passes(CCollisionWorld& w, int passes, const std::function<void(int)>& moved)
{
    for (int pass = 0; pass < passes; ++pass) {
        SCOPED_TRACE(pass);
        const std::string expected = CollisionPassOrderTest_Expected();
        w.Log().clear();
        Collision_StepPass();
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(w.Log(), expected);
        moved(pass);
    }
}

// count instances of the kinds in turn, at places drawn from place.
std::vector<CInstance*> CollisionPassOrderTest_Scatter(CCollisionWorld& w, int count,
                                                       const std::vector<CObject*>& kinds,
                                                       std::mt19937& random,
                                                       std::uniform_real_distribution<float>& place)
{
    std::vector<CInstance*> all;
    for (int i = 0; i < count; ++i)
        all.push_back(w.Add(kinds[size_t(i) % kinds.size()], place(random), place(random)));
    return all;
}
}  // namespace

// However the pass orders its own searches, the events come out in the order the candidate
// list gives: for a few hundred instances and for thousands, over steps in which they all move.
TEST(CollisionPass, EventsFollowTheCandidateListAtEverySize)
{
    for (int count : {300, 3000}) {
        SCOPED_TRACE(count);
        CCollisionWorld w(true);
        const int box = w.AddSprite(24, 24);
        CObject* ship = w.AddObject("ship", box);
        CObject* rock = w.AddObject("rock", box);
        CObject* dust = w.AddObject("dust", box);
        w.OnCollision(ship, rock->m_index);
        w.OnCollision(rock, ship->m_index);
        w.OnCollision(ship, ship->m_index);
        w.OnCollision(dust, rock->m_index);  // one way only
        w.Ready();
        std::mt19937 random(7);
        const float side = float(count) * 0.9f;  // dense enough for many pairs a step
        std::uniform_real_distribution<float> place(0, side), step(-6, 6);
        const std::vector<CInstance*> all =
            CollisionPassOrderTest_Scatter(w, count, {ship, rock, dust}, random, place);
        CollisionPassOrderTest_Passes(w, 4, [&](int) {
            for (CInstance* instance : all)
                instance->SetPosition(instance->m_x + step(random), instance->m_y + step(random));
        });
    }
}

// The same when only some instances move each step, so that the searches also meet instances
// that are not candidates, and when instances leave and others take their places in the tree.
TEST(CollisionPass, EventsFollowTheCandidateListWhenFewMove)
{
    for (int count : {300, 3000}) {
        SCOPED_TRACE(count);
        CCollisionWorld w(true);
        const int box = w.AddSprite(24, 24);
        CObject* ship = w.AddObject("ship", box);
        CObject* rock = w.AddObject("rock", box);
        w.OnCollision(ship, rock->m_index);
        w.OnCollision(rock, ship->m_index);
        w.OnCollision(rock, rock->m_index);
        w.Ready();
        std::mt19937 random(11);
        const float side = float(count) * 0.9f;
        std::uniform_real_distribution<float> place(0, side), step(-6, 6);
        std::vector<CInstance*> all = CollisionPassOrderTest_Scatter(w, count, {ship, rock}, random, place);
        CollisionPassOrderTest_Passes(w, 5, [&](int pass) {
            for (size_t i = size_t(pass) % 3; i < all.size(); i += 3)
                all[i]->SetPosition(all[i]->m_x + step(random), all[i]->m_y + step(random));
            for (int k = 0; k < 4; ++k) {
                const size_t at = size_t(random()) % all.size();
                w.Free(all[at]);
                all[at] = w.Add(k % 2 ? rock : ship, place(random), place(random));
            }
        });
    }
}

// The candidate list hands its instances over last added first, however often they were
// added again, whichever left it, and after it was emptied by a reset.
TEST(CollisionPass, CandidatesLeaveLastAddedFirst)
{
    CCollisionWorld w(true);
    const int box = w.AddSprite(8, 8);
    CObject* ship = w.AddObject("ship", box);
    w.OnCollision(ship, ship->m_index);
    w.Ready();
    std::vector<CInstance*> all;
    for (int i = 0; i < 60; ++i) all.push_back(w.Add(ship, float(i * 10), 0));
    std::vector<CInstance*> model(all.rbegin(), all.rend());  // the list's order, head first
    auto add = [&](CInstance* instance) {
        Collision_AddCandidate(instance);
        model.erase(std::remove(model.begin(), model.end(), instance), model.end());
        model.insert(model.begin(), instance);
    };
    std::mt19937 random(3);
    // Hundreds of additions between takes: the order's empty entries are squeezed out meanwhile.
    for (int round = 1; round <= 3000; ++round) {
        const size_t at = size_t(random()) % all.size();
        if (random() % 10 < 8) {
            add(all[at]);
        } else {
            model.erase(std::remove(model.begin(), model.end(), all[at]), model.end());
            w.Free(all[at]);
            all[at] = w.Add(ship, float(at * 10), 0);
            model.insert(model.begin(), all[at]);
        }
        if (round == 1500) {
            Collision_ResetTree();
            model.clear();
        }
        ASSERT_EQ(Collision_CandidateCount(), int(model.size())) << "round " << round;
        // An instance taken off the list keeps nothing that says it is still on it.
        if (round % 100 == 0)
            for (CInstance* instance : all)
                ASSERT_EQ(Collision_IsCandidate(instance),
                          std::find(model.begin(), model.end(), instance) != model.end())
                    << "round " << round;
        if (round % 400 == 0) {
            std::vector<CInstance*> list;
            Collision_TakeCandidates(&list);
            ASSERT_EQ(list, model) << "round " << round;
            if (round % 800 == 0) {
                model.clear();
            } else {
                for (auto it = list.rbegin(); it != list.rend(); ++it) Collision_AddCandidate(*it);
            }
        }
    }
}

// A visit that adds an instance to the list has it visited next, as the list's new head.
TEST(CollisionPass, ACandidateAddedDuringTheVisitsComesNext)
{
    CCollisionWorld w(true);
    const int box = w.AddSprite(8, 8);
    CObject* ship = w.AddObject("ship", box);
    w.OnCollision(ship, ship->m_index);
    w.Ready();
    CInstance* d = w.Add(ship, 30, 0);
    Collision_TakeCandidates(nullptr);
    CInstance* c = w.Add(ship, 20, 0);
    CInstance* b = w.Add(ship, 10, 0);
    CInstance* a = w.Add(ship, 0, 0);
    struct TVisits
    {
        CInstance* first;
        CInstance* added;
        std::vector<CInstance*> seen;
    } visits{a, d, {}};
    Collision_VisitCandidates(
        [](CInstance* instance, void* context) {
            auto& v = *static_cast<TVisits*>(context);
            v.seen.push_back(instance);
            if (instance == v.first) Collision_AddCandidate(v.added);
        },
        &visits);
    EXPECT_EQ(visits.seen, (std::vector<CInstance*>{a, d, b, c}));
    EXPECT_EQ(Collision_CandidateCount(), 0);
    Collision_AddCandidate(b);
    Collision_AddCandidate(a);
    std::vector<CInstance*> list;
    Collision_TakeCandidates(&list);
    EXPECT_EQ(list, (std::vector<CInstance*>{a, b}));
}
