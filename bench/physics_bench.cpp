// The room's physics world against the physics library driven directly.
//
// Falling: 500 dynamic 16 x 16 px boxes in 50 columns, staggered in height, fall onto a static
// floor for 600 frames of the frame's motion step (one sub-step each): the instances are
// written back and the box/floor contacts become Collision events (the one pair with an
// event; boxes pass through one another). Baseline in the same run: the same bodies built and
// stepped with the library (same shapes, order and filter), a plain listener counting contacts.
// Aim: within 1.3 times the baseline.
//
// Pile: 200 boxes stacked in 10 touching columns on the floor, with a Collision event between
// boxes and with the floor; the frame is timed in its halves (the step, and the contacts turned
// into events) to give the event processing's share of the frame.
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {
constexpr float kPhysicsBench_Scale = 0.1f;
int64_t PhysicsBench_events = 0;

void PhysicsBench_Hit(CInstance*, CInstance*, RValue*, int, RValue**)
{
    ++PhysicsBench_events;
}
const TCompiledFunction kPhysicsBench_HitFn = {"qbs_Object_bench_physics_hit", PhysicsBench_Hit};

struct TPhysicsBenchPlace
{
    float x, y;
};

// The falling boxes' places, in pixels.
std::vector<TPhysicsBenchPlace> PhysicsBench_Falling()
{
    std::vector<TPhysicsBenchPlace> places;
    for (int i = 0; i < 500; ++i) places.push_back({float(20 + 20 * (i % 50)), float(-40 - 24 * (i / 50) - 3 * (i % 7))});
    return places;
}

// The pile: 10 columns of 20 boxes, each resting on the one below.
std::vector<TPhysicsBenchPlace> PhysicsBench_Pile()
{
    std::vector<TPhysicsBenchPlace> places;
    for (int i = 0; i < 200; ++i) places.push_back({float(400 + 17 * (i % 10)), float(392 - 16 * (i / 10))});
    return places;
}

CObject* PhysicsBench_Object(const char* name, int sprite, float density, float halfWidth, float halfHeight)
{
    CObject* object = Object_Add(name, kObjectNoParent);
    object->m_sprite = sprite;
    object->m_usesPhysics = true;
    object->m_physicsShape = 1;
    object->m_density = density;
    object->m_physicsFriction = 0.2f;
    object->m_awake = true;
    object->m_physicsPoints = {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight},
                               {-halfWidth, halfHeight}};
    object->m_pointCount = 4;
    return object;
}

void PhysicsBench_Event(CObject* object, int32_t other)
{
    auto* code = new CCode(-1, 0);
    code->m_compiled = &kPhysicsBench_HitFn;
    object->AddEvent(EVENT_COLLISION, other, std::make_unique<CEvent>(object->m_index, code));
}

// A running room with its world: the floor (1200 x 16 px, top at y 400) and the boxes.
void PhysicsBench_StartRoom(const std::vector<TPhysicsBenchPlace>& boxes, bool boxesCollide)
{
    Variable_InitNameTables(16, 16);
    Variable_CreateGlobalObject(16);
    const int sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->m_numFrames = 1;
    CObject* floor = PhysicsBench_Object("floor", sprite, 0, 600, 8);
    CObject* box = PhysicsBench_Object("box", sprite, 1, 8, 8);
    PhysicsBench_Event(box, floor->m_index);
    if (boxesCollide) PhysicsBench_Event(box, box->m_index);
    g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room_physics")};
    g_pendingRoomCode = kRoomNone;
    Game_Start();
    CRoom* room = Room_Current();
    room->m_speed = 60;
    room->SetPhysicsWorld(new CPhysicsWorld(kPhysicsBench_Scale, 60));
    room->CreateInstance(600, 408, floor->m_index);
    for (const TPhysicsBenchPlace& p : boxes) room->CreateInstance(p.x, p.y, box->m_index);
}

void PhysicsBench_StopRoom()
{
    Room_FreeAll();
    Object_FreeAll();
    Object_BuildEventLists();
    Sprite_Free();
    PhysicsFixture_DeleteAll();
    Variable_FreeNameTables();
}

// The baseline's bodies: the same shapes, order and filter as the room makes.
struct CPhysicsBenchRaw : b2ContactListener
{
    explicit CPhysicsBenchRaw(const std::vector<TPhysicsBenchPlace>& boxes) : world(b2Vec2(0, 10))
    {
        world.SetContactListener(this);
        Add(600, 408, 60, 0.8f, 0, 1, 2);
        for (const TPhysicsBenchPlace& p : boxes) Add(p.x, p.y, 0.8f, 0.8f, 1, 2, 1);
    }
    void Add(float x, float y, float hw, float hh, float density, uint16_t category, uint16_t mask)
    {
        b2BodyDef bd;
        bd.type = density > 0 ? b2_dynamicBody : b2_staticBody;
        bd.position.Set(x * kPhysicsBench_Scale, y * kPhysicsBench_Scale);
        b2Body* body = world.CreateBody(&bd);
        b2PolygonShape shape;
        const b2Vec2 points[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        shape.Set(points, 4);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = density;
        fd.filter.categoryBits = category;
        fd.filter.maskBits = mask;
        body->CreateFixture(&fd);
    }
    void PostSolve(b2Contact*, const b2ContactImpulse*) override { ++contacts; }
    b2World world;
    int64_t contacts = 0;
};

void BM_PhysicsFallingRoom(benchmark::State& state)
{
    int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PhysicsBench_StartRoom(PhysicsBench_Falling(), false);
        PhysicsBench_events = 0;
        state.ResumeTiming();
        for (int frame = 0; frame < 600; ++frame) Motion_Step(false);
        state.PauseTiming();
        events = PhysicsBench_events;
        PhysicsBench_StopRoom();
        state.ResumeTiming();
    }
    state.counters["events"] = double(events);
    state.counters["frame_us"] = benchmark::Counter(600.0 * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PhysicsFallingRaw(benchmark::State& state)
{
    int64_t contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<CPhysicsBenchRaw>(PhysicsBench_Falling());
        state.ResumeTiming();
        for (int frame = 0; frame < 600; ++frame) {
            raw->world.Step(1.0f / 60, 10, 10);
            raw->world.ClearForces();
        }
        state.PauseTiming();
        contacts = raw->contacts;
        raw.reset();
        state.ResumeTiming();
    }
    state.counters["contacts"] = double(contacts);
    state.counters["frame_us"] = benchmark::Counter(600.0 * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The pile's frames, timed in halves; its bodies fall asleep after half a second, so only the
// first 30 frames (awake, every contact solved) are timed.
void BM_PhysicsPileEventShare(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double stepSeconds = 0, eventSeconds = 0;
    int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PhysicsBench_StartRoom(PhysicsBench_Pile(), true);
        CPhysicsWorld* world = Room_Current()->m_physicsWorld;
        PhysicsBench_events = 0;
        state.ResumeTiming();
        for (int frame = 0; frame < 30; ++frame) {
            const Clock::time_point start = Clock::now();
            const bool stepped = world->StepBodies(60, false);
            const Clock::time_point middle = Clock::now();
            if (stepped) world->ProcessContacts();
            const Clock::time_point end = Clock::now();
            stepSeconds += std::chrono::duration<double>(middle - start).count();
            eventSeconds += std::chrono::duration<double>(end - middle).count();
        }
        state.PauseTiming();
        events = PhysicsBench_events;
        PhysicsBench_StopRoom();
        state.ResumeTiming();
    }
    state.counters["events_per_frame"] = double(events) / 30;
    state.counters["event_share_pct"] = 100 * eventSeconds / (stepSeconds + eventSeconds);
    state.counters["frame_us"] = 1e6 * (stepSeconds + eventSeconds) / (30.0 * double(state.iterations()));
}
}  // namespace

BENCHMARK(BM_PhysicsFallingRoom)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsFallingRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsPileEventShare)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
