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
//
// Bridge: 99 planks hung between two posts by 100 revolute joints carry 50 boxes dropped onto
// them (a Collision event between boxes and planks), 600 frames of the motion step, against the
// same bodies and joints in a world of the library's own. Aim: within 1.3 times the baseline.
//
// Joint values: physics_joint_get_value for the revolute joints' angle (code 8) and their first
// anchor (code 0), called a million times by number through the built-in table, against
// reading the same from the library joints directly. Aim: within 3 times the baseline.
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Families.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Bench_Clock.h"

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
    for (int i = 0; i < 500; ++i)
        places.push_back({float(20 + 20 * (i % 50)), float(-40 - 24 * (i / 50) - 3 * (i % 7))});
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
    object->m_physicsPoints = {{-halfWidth, -halfHeight},
                               {halfWidth, -halfHeight},
                               {halfWidth, halfHeight},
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
    state.counters["frame_us"] = benchmark::Counter(
        600.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
    state.counters["frame_us"] = benchmark::Counter(
        600.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
// ---- the bridge ----

// The planks' places (pixels): 99 of 20 x 4 from x 100 to 2080 at y 300; the posts at the ends;
// the joints at the planks' ends; the boxes above them.
constexpr int kPhysicsBench_Planks = 99;
float PhysicsBench_PlankX(int i)
{
    return float(110 + 20 * i);
}
float PhysicsBench_JointX(int i)
{
    return float(100 + 20 * i);
}
std::vector<TPhysicsBenchPlace> PhysicsBench_BridgeBoxes()
{
    std::vector<TPhysicsBenchPlace> places;
    for (int i = 0; i < 50; ++i) places.push_back({float(150 + 38 * i), float(200 - 30 * (i % 3))});
    return places;
}

// A running room with the bridge and the boxes, its joints made by the room's world; the joint
// ids in order.
std::vector<int32_t> PhysicsBench_StartBridge()
{
    Variable_InitNameTables(16, 16);
    Variable_CreateGlobalObject(16);
    const int sprite = Sprite_AddEmpty();
    Sprite_Data(sprite)->m_numFrames = 1;
    CObject* post = PhysicsBench_Object("post", sprite, 0, 4, 4);
    CObject* plank = PhysicsBench_Object("plank", sprite, 1, 10, 2);
    CObject* box = PhysicsBench_Object("box", sprite, 1, 8, 8);
    PhysicsBench_Event(box, plank->m_index);
    g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room_bridge")};
    g_pendingRoomCode = kRoomNone;
    Game_Start();
    CRoom* room = Room_Current();
    room->m_speed = 60;
    auto* world = new CPhysicsWorld(kPhysicsBench_Scale, 60);
    room->SetPhysicsWorld(world);
    std::vector<CPhysicsObject*> chain = {
        room->CreateInstance(PhysicsBench_JointX(0), 300, post->m_index)->m_physicsObject};
    CPhysicsObject* right =
        room->CreateInstance(PhysicsBench_JointX(kPhysicsBench_Planks), 300, post->m_index)->m_physicsObject;
    for (int i = 0; i < kPhysicsBench_Planks; ++i)
        chain.push_back(room->CreateInstance(PhysicsBench_PlankX(i), 300, plank->m_index)->m_physicsObject);
    chain.push_back(right);
    for (const TPhysicsBenchPlace& p : PhysicsBench_BridgeBoxes())
        room->CreateInstance(p.x, p.y, box->m_index);
    std::vector<int32_t> joints;
    for (int i = 0; i <= kPhysicsBench_Planks; ++i) {
        TPhysicsRevoluteJointArgs args;
        args.x = PhysicsBench_JointX(i);
        args.y = 300;
        joints.push_back(world->CreateRevoluteJoint(chain[size_t(i)], chain[size_t(i) + 1], args));
    }
    return joints;
}

// The baseline: the same bodies, shapes, collision words, order and joints.
struct CPhysicsBenchBridgeRaw : b2ContactListener
{
    CPhysicsBenchBridgeRaw() : world(b2Vec2(0, 10))
    {
        world.SetContactListener(this);
        std::vector<b2Body*> chain = {Add(PhysicsBench_JointX(0), 300, 4, 4, 0, 0, 0)};
        b2Body* right = Add(PhysicsBench_JointX(kPhysicsBench_Planks), 300, 4, 4, 0, 0, 0);
        for (int i = 0; i < kPhysicsBench_Planks; ++i)
            chain.push_back(Add(PhysicsBench_PlankX(i), 300, 10, 2, 1, 1, 2));
        chain.push_back(right);
        for (const TPhysicsBenchPlace& p : PhysicsBench_BridgeBoxes()) Add(p.x, p.y, 8, 8, 1, 2, 1);
        for (int i = 0; i <= kPhysicsBench_Planks; ++i) {
            b2RevoluteJointDef def;
            def.Initialize(chain[size_t(i)], chain[size_t(i) + 1],
                           b2Vec2(PhysicsBench_JointX(i) * kPhysicsBench_Scale, 300 * kPhysicsBench_Scale));
            joints.push_back(world.CreateJoint(&def));
        }
    }
    // A box of half sizes in pixels, as the room makes an instance's body.
    b2Body* Add(float x, float y, float hw, float hh, float density, uint16_t category, uint16_t mask)
    {
        b2BodyDef bd;
        bd.type = density > 0 ? b2_dynamicBody : b2_staticBody;
        bd.position.Set(x * kPhysicsBench_Scale, y * kPhysicsBench_Scale);
        b2Body* body = world.CreateBody(&bd);
        b2PolygonShape shape;
        const float w = hw * kPhysicsBench_Scale, h = hh * kPhysicsBench_Scale;
        const b2Vec2 points[4] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
        shape.Set(points, 4);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = density;
        fd.filter.categoryBits = category;
        fd.filter.maskBits = mask;
        body->CreateFixture(&fd);
        return body;
    }
    void PostSolve(b2Contact*, const b2ContactImpulse*) override { ++contacts; }
    b2World world;
    std::vector<b2Joint*> joints;
    int64_t contacts = 0;
};

void BM_PhysicsBridgeRoom(benchmark::State& state)
{
    int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PhysicsBench_StartBridge();
        PhysicsBench_events = 0;
        state.ResumeTiming();
        for (int frame = 0; frame < 600; ++frame) Motion_Step(false);
        state.PauseTiming();
        events = PhysicsBench_events;
        PhysicsBench_StopRoom();
        state.ResumeTiming();
    }
    state.counters["events"] = double(events);
    state.counters["frame_us"] = benchmark::Counter(
        600.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PhysicsBridgeRaw(benchmark::State& state)
{
    int64_t contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<CPhysicsBenchBridgeRaw>();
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
    state.counters["frame_us"] = benchmark::Counter(
        600.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- joint values ----

constexpr int kPhysicsBench_Reads = 1000000;

// The room's bridge after 60 steps, its joints read through physics_joint_get_value as the
// built-in table holds it. code is the code read: 8, the joint angle (the library's cheapest
// read), or 0, the first anchor's x in pixels (a virtual call and a transform).
struct TPhysicsBenchJointReads
{
    std::vector<int32_t> joints;
    TBuiltinFn call = nullptr;
    RValue args[2];
    RValue result;

    explicit TPhysicsBenchJointReads(int64_t code)
    {
        static bool registered = false;
        if (!registered) {
            registered = true;
            Variable_BuiltIn_Init();
            Code_RegisterBuiltinFamilies(nullptr);
        }
        joints = PhysicsBench_StartBridge();
        for (int frame = 0; frame < 60; ++frame) Motion_Step(false);
        int32_t fn = -1;
        Code_Function_Find("physics_joint_get_value", &fn);
        call = g_builtinTable[fn].m_function;
        args[1].m_kind = args[0].m_kind = VALUE_REAL;
        args[1].m_flags = args[0].m_flags = 0;
        args[1].m_real = double(code);
    }
    ~TPhysicsBenchJointReads() { PhysicsBench_StopRoom(); }

    double Read(int i)
    {
        args[0].m_real = joints[size_t(i) % joints.size()];
        call(result, nullptr, nullptr, 2, args);
        return result.m_real;
    }
};

// The same reads straight from the library's own bridge after 60 steps.
struct TPhysicsBenchDirectReads
{
    std::unique_ptr<CPhysicsBenchBridgeRaw> raw = std::make_unique<CPhysicsBenchBridgeRaw>();
    bool angle;

    explicit TPhysicsBenchDirectReads(int64_t code) : angle(code == 8)
    {
        for (int frame = 0; frame < 60; ++frame) raw->world.Step(1.0f / 60, 10, 10);
    }

    double Read(int i) const
    {
        b2Joint* joint = raw->joints[size_t(i) % raw->joints.size()];
        return angle ? static_cast<b2RevoluteJoint*>(joint)->GetJointAngle()
                     : joint->GetAnchorA().x / kPhysicsBench_Scale;
    }
};

void PhysicsBench_ReadRate(benchmark::State& state)
{
    state.counters["read_ns"] = benchmark::Counter(double(kPhysicsBench_Reads) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// state.range(0) is the code read.
void BM_PhysicsJointGetValue(benchmark::State& state)
{
    TPhysicsBenchJointReads reads(state.range(0));
    double sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kPhysicsBench_Reads; ++i) sum += reads.Read(i);
    benchmark::DoNotOptimize(sum);
    PhysicsBench_ReadRate(state);
}

void BM_PhysicsJointDirect(benchmark::State& state)
{
    const TPhysicsBenchDirectReads reads(state.range(0));
    double sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kPhysicsBench_Reads; ++i) sum += reads.Read(i);
    benchmark::DoNotOptimize(sum);
    PhysicsBench_ReadRate(state);
}

// The built-in on the room's bridge and the direct read on the library's own bridge in turn,
// 10,000 reads each, so that load from other processes falls on both alike: builtin/direct,
// also on the thread's processor time.
void BM_PhysicsJointRatio(benchmark::State& state)
{
    constexpr int kReads = 10000;
    TPhysicsBenchJointReads builtin(state.range(0));
    const TPhysicsBenchDirectReads direct(state.range(0));
    double sum = 0;
    TBenchPair pair;
    for (auto _ : state)
        pair.Run(
            [&] {
                for (int i = 0; i < kReads; ++i) sum += builtin.Read(i);
            },
            [&] {
                for (int i = 0; i < kReads; ++i) sum += direct.Read(i);
            });
    benchmark::DoNotOptimize(sum);
    const double n = double(state.iterations()) * kReads;
    state.counters["builtin_ns"] = pair.wall[0] / n * 1e9;
    state.counters["direct_ns"] = pair.wall[1] / n * 1e9;
    pair.SetRatio(state, "builtin/direct", 0, 1);
}
}  // namespace

BENCHMARK(BM_PhysicsFallingRoom)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsFallingRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsPileEventShare)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PhysicsBridgeRoom)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsBridgeRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsJointGetValue)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsJointDirect)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhysicsJointRatio)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_MAIN();
