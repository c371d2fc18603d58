/*
 * Creates instances on layers, by layer id and by layer name, and checks what the events see,
 * which lookups fail and what stays on a layer when an instance goes. The fixture builds a world
 * with one object, binds logging functions to its PreCreate and Create events and adds two layers
 * to the running room. Error reports and event notes go into one shared log, so comparing that
 * string checks the order of events and that nothing else was reported. The log is cleared before
 * each test, and the error trap is taken off after it.
 */
#include "Files/Command/Command_Instance.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "support/Test_CollisionWorld.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string CommandInstanceTest_log;
// Reports are appended rather than replaced, with the severity in front, so an expected string
// pins down the number, the order and the kind of the reports.
void CommandInstanceTest_Trap(const char* text, bool fatal)
{
    CommandInstanceTest_log += std::string(fatal ? "fatal: " : "error: ") + text + "\n";
}

// Each event notes what the instance looks like when it runs.
void CommandInstanceTest_Note(const char* event, CInstance* self)
{
    // The suffix " created" appears only if the created flag is already set while the event runs.
    // The expected logs lack it, though the flag is set once the command returns, so it must be
    // set after Create has run.
    CommandInstanceTest_log += std::string(event) + " layer " + std::to_string(self->m_layerId) + " depth " +
                               std::to_string(int(self->m_depth)) +
                               ((self->m_instanceFlags & kInstanceFlagCreated) ? " created" : "") + "\n";
}
void CommandInstanceTest_PreCreate(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CommandInstanceTest_Note("precreate", self);
}
void CommandInstanceTest_Create(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CommandInstanceTest_Note("create", self);
}
const TCompiledFunction kCommandInstanceTest_PreCreateFn = {"qbs_Object_layer_precreate",
                                                            CommandInstanceTest_PreCreate};
const TCompiledFunction kCommandInstanceTest_CreateFn = {"qbs_Object_layer_create",
                                                         CommandInstanceTest_Create};

// Counts instead of answering yes or no, so an instance put on the same layer twice shows up as 2.
// Layer_As gives null for an element of another kind, and such elements are skipped.
size_t CommandInstanceTest_InstanceElements(const CLayer& layer, const CInstance* instance)
{
    size_t n = 0;
    for (const CLayerElement& e : layer.elements)
        if (const auto* ie = Layer_As<CLayerInstanceElement>(&e)) n += ie->instance == instance;
    return n;
}

class CommandInstance : public ::testing::Test
{
protected:
    // The world is built without collision tracking; nothing here asks a collision query.
    CommandInstance() : m_world(false) {}
    void SetUp() override
    {
        CommandInstanceTest_log.clear();
        Error_SetTrap(CommandInstanceTest_Trap);
        m_object = m_world.AddObject("walker", m_world.AddSprite(8, 8));
        // The functions are compiled C++ functions attached to a CCode record, so the events run
        // without any script. Both are bound before Ready starts the room.
        for (auto [kind, fn] : {std::pair{EVENT_PRECREATE, &kCommandInstanceTest_PreCreateFn},
                                std::pair{EVENT_CREATE, &kCommandInstanceTest_CreateFn}}) {
            auto* code = new CCode(-1, 0);
            code->m_compiled = fn;
            m_object->AddEvent(kind, 0, std::make_unique<CEvent>(m_object->m_index, code));
        }
        m_world.Ready();
        // The room is fetched after Ready, and the layers need it. Their ids are kept, not their
        // pointers, and the tests look a layer up again by id.
        m_room = Room_Current();
        m_backId = Layer_Create(m_room, 100, "Background")->id;
        m_frontId = Layer_Create(m_room, -50, "Instances")->id;
    }
    // The trap is global; left in place, it would go on collecting reports from tests that follow.
    void TearDown() override { Error_SetTrap(nullptr); }

    CCollisionWorld m_world;
    CObject* m_object = nullptr;
    CRoom* m_room = nullptr;
    int32_t m_backId = 0, m_frontId = 0;
};
}  // namespace

TEST_F(CommandInstance, CreateOnLayerRunsTheEventsWithTheInstanceAlreadyOnIt)
{
    CInstance* byId = Command_CreateInstanceLayer(m_object->m_index, 5, 6, m_frontId);
    // The name is written in another case than "Background" and must still find that layer.
    CInstance* byName = Command_CreateInstanceLayerName(m_object->m_index, 7, 8, "bACKGROUND");
    ASSERT_NE(byId, nullptr);
    ASSERT_NE(byName, nullptr);
    const std::string front = std::to_string(m_frontId), back = std::to_string(m_backId);
    // The layer id and the layer's depth are already on the instance in PreCreate: -50 for the
    // front layer, 100 for the back one. The first instance finishes both events before the second
    // begins.
    EXPECT_EQ(CommandInstanceTest_log, "precreate layer " + front + " depth -50\ncreate layer " + front +
                                           " depth -50\nprecreate layer " + back +
                                           " depth 100\ncreate layer " + back + " depth 100\n");
    for (CInstance* made : {byId, byName}) {
        EXPECT_TRUE(made->m_instanceFlags & kInstanceFlagCreated);
        EXPECT_TRUE(made->m_instanceFlags & kInstanceFlagOnLayer);
        EXPECT_EQ(CommandInstanceTest_InstanceElements(*Layer_GetFromID(m_room, made->m_layerId), made), 1u);
    }
    EXPECT_EQ(byId->m_x, 5);
    EXPECT_EQ(byName->m_y, 8);
}

// The two ways in report differently: an unknown id gives a console line, an unknown name an error
// report. In both cases the answer is null, no event runs and the room's active count stays as it
// was.
TEST_F(CommandInstance, CreateOnAMissingLayerMakesNothing)
{
    CConsoleRecorder console;
    const int before = m_room->m_active.count;
    EXPECT_EQ(Command_CreateInstanceLayer(m_object->m_index, 0, 0, 4242), nullptr);
    EXPECT_EQ(console.Text(), "Specified layer does not exist\n");
    EXPECT_EQ(CommandInstanceTest_log, "");  // console only, no error report
    EXPECT_EQ(Command_CreateInstanceLayerName(m_object->m_index, 0, 0, "Nowhere"), nullptr);
    EXPECT_EQ(CommandInstanceTest_log,
              "error: instance_create_layer :: specified layer \"Nowhere\" does not exist\n");
    // A layer on its way out is not found by name.
    CommandInstanceTest_log.clear();
    // The flag is set by hand, so the layer is still in the room and has its name; the lookup by
    // name has to skip it because of the flag alone.
    Layer_GetFromID(m_room, m_backId)->destroying = true;
    EXPECT_EQ(Command_CreateInstanceLayerName(m_object->m_index, 0, 0, "Background"), nullptr);
    EXPECT_EQ(CommandInstanceTest_log,
              "error: instance_create_layer :: specified layer \"Background\" does not exist\n");
    EXPECT_EQ(m_room->m_active.count, before);
}

// The layer exists here, so it is the object that stops the creation. The world holds a single
// object, which makes 99 an unknown index, and both ways in give the same report.
TEST_F(CommandInstance, CreateOnLayerOfAMissingObject)
{
    EXPECT_EQ(Command_CreateInstanceLayer(99, 0, 0, m_frontId), nullptr);
    EXPECT_EQ(Command_CreateInstanceLayerName(99, 0, 0, "Instances"), nullptr);
    EXPECT_EQ(CommandInstanceTest_log,
              "error: Creating instance for non-existing object: 99\n"
              "error: Creating instance for non-existing object: 99\n");
}

// Covers two ways for an instance to go: destroyed and then swept with the dead, or freed directly
// without being destroyed first. Either must take its layer element along.
TEST_F(CommandInstance, InstancesThatGoLeaveNoElementBehind)
{
    CInstance* dead = Command_CreateInstanceLayer(m_object->m_index, 0, 0, m_frontId);
    CInstance* freed = Command_CreateInstanceLayer(m_object->m_index, 0, 0, m_frontId);
    ASSERT_NE(dead, nullptr);
    ASSERT_NE(freed, nullptr);
    Command_DestroyInstance(dead);
    m_room->RemoveDeadInstances();
    m_world.Free(freed);
    // Drawing walks the elements: a freed instance left on the layer would be drawn.
    EXPECT_TRUE(Layer_GetFromID(m_room, m_frontId)->elements.empty());
}
