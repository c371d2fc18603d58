/*
 * Keeps the list of instances waiting for a depth change and sends one event to the active
 * instances. The sweep passes its event through Instance_VisitList to a callback, and both watch
 * g_pendingRoomCode.
 */
#include "Stubs/RoomFlow_Stubs.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"

#include <algorithm>

// TODO(issue 5): the room order, the pending lists and the event sweeps of the room code.
std::vector<CInstance*>& RoomFlowStubs_PendingDepth()
{
    static auto* list = new std::vector<CInstance*>();
    return *list;
}

void Room_AddPendingDepth(CInstance* instance)
{
    std::vector<CInstance*>& list = RoomFlowStubs_PendingDepth();
    // An instance is listed once however often it is added.
    if (std::find(list.begin(), list.end(), instance) == list.end()) list.push_back(instance);
}

int32_t Room_Last()
{
    return g_roomOrder.empty() ? -1 : g_roomOrder.back();
}

namespace {
bool RoomFlowStubs_Perform(CInstance* instance, void* user)
{
    const int32_t* event = static_cast<const int32_t*>(user);
    // Checked before each instance, so when an event asks for another room, the instances after it
    // do not get the event.
    if (g_pendingRoomCode != kRoomNone) return false;
    if (instance->IsActive()) PerformEvent(instance, instance, instance->m_objectIndex, event[0], event[1]);
    return true;
}
}  // namespace

void PerformEvent_All(int32_t kind, int32_t subtype)
{
    if (g_pendingRoomCode != kRoomNone) return;
    int32_t event[2] = {kind, subtype};
    Instance_VisitList(TInstanceList::Active, -1, RoomFlowStubs_Perform, event);
}
