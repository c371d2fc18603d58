// Making, changing and destroying instances on behalf of the built-ins.
#include "Files/Command/Command_Instance.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Run/Run_Events.h"

#include <cstdio>
#include <vector>

namespace {
// The shared last step of the four create routines. PreCreate runs before Create, and the created
// flag is set only once both have returned. A null from the room passes straight through, so
// callers need not test for it. The instance is returned even if its own events destroyed it.
CInstance* CommandInstance_Created(CInstance* instance)
{
    if (!instance) return nullptr;
    PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_PRECREATE, 0);
    PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CREATE, 0);
    instance->m_instanceFlags |= kInstanceFlagCreated;
    return instance;
}

// Reports the missing object and returns false, so the callers still have to stop by themselves if
// the report returns.
bool CommandInstance_ObjectExists(int32_t object, const char* message)
{
    if (Object_Find(object)) return true;
    Error_ReportFatal(Command_NumberMessage(message, object).c_str(), false);
    return false;
}

// The active instances whose shape holds the point, gathered before any of them changes.
std::vector<CInstance*> CommandInstance_At(float x, float y)
{
    // Carries the point in and the matches out through the single user pointer, as the visitor is
    // a plain function without captures.
    struct TAt
    {
        float x, y;
        std::vector<CInstance*> found;
    } at{x, y, {}};
    Instance_VisitList(
        TInstanceList::Active, 0,
        [](CInstance* instance, void* user) {
            auto& a = *static_cast<TAt*>(user);
            if (instance->IsActive() && instance->CollidePoint(a.x, a.y, true)) a.found.push_back(instance);
            return true;
        },
        &at);
    return at.found;
}
}  // namespace

// The message must bring its own trailing space, since the number is joined on directly.
std::string Command_NumberMessage(const char* message, int64_t number)
{
    return std::string(message) + std::to_string(number);
}

CInstance* Command_CreateInstance(int32_t object, float x, float y)
{
    CRoom* room = Room_Current();
    // The object is tested before the room, so a bad index is reported even when there is no
    // current room.
    if (!CommandInstance_ObjectExists(object, "Creating instance for non-existing object: ") || !room)
        return nullptr;
    return CommandInstance_Created(room->CreateInstance(x, y, object));
}

CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, float depth)
{
    CRoom* room = Room_Current();
    if (!CommandInstance_ObjectExists(object, "Creating instance for non-existing object: ") || !room)
        return nullptr;
    return CommandInstance_Created(room->CreateInstanceAtDepth(x, y, depth, object));
}

CInstance* Command_CreateInstanceLayer(int32_t object, float x, float y, int32_t layerId)
{
    CRoom* room = Room_Current();
    if (!CommandInstance_ObjectExists(object, "Creating instance for non-existing object: ") || !room)
        return nullptr;
    CLayer* layer = Layer_GetFromID(room, layerId);
    if (!layer) {
        // An unknown layer id only leaves a line in the console and yields null, whereas an
        // unknown layer name in Command_CreateInstanceLayerName goes through the error report.
        g_debugConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return CommandInstance_Created(room->CreateInstanceOnLayer(x, y, layer, object));
}

CInstance* Command_CreateInstanceLayerName(int32_t object, float x, float y, const char* layerName)
{
    CRoom* room = Room_Current();
    if (!CommandInstance_ObjectExists(object, "Creating instance for non-existing object: ") || !room)
        return nullptr;
    CLayer* layer = Layer_GetFromName(room, layerName);
    if (!layer) {
        char text[1024];
        // A null name is replaced because %s needs a valid string. A very long name is cut to fit
        // the buffer, terminator included.
        std::snprintf(text, sizeof text, "instance_create_layer :: specified layer \"%s\" does not exist",
                      layerName ? layerName : "");
        Error_ReportFatal(text, false);
        return nullptr;
    }
    return CommandInstance_Created(room->CreateInstanceOnLayer(x, y, layer, object));
}

void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents)
{
    if (!instance || !CommandInstance_ObjectExists(object, "Asking to change into non-existing object: "))
        return;
    // Changing into the object it already has does nothing, so no events run either.
    if (object == instance->m_objectIndex) return;
    // Command_DestroyInstance sets this flag before it runs Destroy and CleanUp. An instance
    // changed from within those events therefore does not start them again, but still gets the new
    // object's creation events below.
    if (performEvents && !(instance->m_instanceFlags & kInstanceFlagDestroying)) {
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_DESTROY, 0);
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CLEANUP, 0);
    }
    // Must stand between the two pairs of events: those above run for the old object, while those
    // below read m_objectIndex afresh to run for the new one.
    instance->ChangeObject(object);
    if (performEvents) {
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_PRECREATE, 0);
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CREATE, 0);
    }
}

void Command_ChangeAtPosition(float x, float y, int32_t object, bool performEvents)
{
    // Checked here as well as in Command_ChangeInstance, so that a bad index is reported even when
    // no instance lies at the point, and only once when several do.
    if (!CommandInstance_ObjectExists(object, "Asking to change into non-existing object: ")) return;
    for (CInstance* instance : CommandInstance_At(x, y))
        Command_ChangeInstance(instance, object, performEvents);
}

void Command_DestroyInstance(CInstance* instance)
{
    if (!instance || (instance->m_instanceFlags & kInstanceFlagDestroying)) return;
    // Set before the events, so a Destroy or CleanUp event that destroys its own instance again
    // returns at the guard above instead of recursing.
    instance->m_instanceFlags |= kInstanceFlagDestroying;
    PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_DESTROY, 0);
    PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CLEANUP, 0);
    // Marked destroyed only after both events, so the instance is not yet flagged as gone while
    // its own code runs. The guard lets each instance get here once, and so the room is notified
    // once for it.
    instance->m_instanceFlags |= kInstanceFlagDestroyed;
    Room_NoteInstanceDestroyed();
}

void Command_PositionDestroy(float x, float y)
{
    // Works on the list gathered beforehand. If an earlier instance's events have already put a
    // later one through Command_DestroyInstance, the second call returns at once.
    for (CInstance* instance : CommandInstance_At(x, y)) Command_DestroyInstance(instance);
}
