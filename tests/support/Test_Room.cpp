/*
 * Makes a new room the current one for the length of a scope. The constructor remembers the room
 * that was current before it installs its own, and Add links the caller's instances into that room
 * or into a pending list. The destructor takes out whatever is left, so that deleting the room
 * does not touch the instances, and then puts the remembered room back.
 */
#include "support/Test_Room.h"

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"

CTestRoom::CTestRoom() : m_room(new CRoom()), m_saved(Room_Current())
{
    RoomInstances_SetCurrent(m_room);
}

CTestRoom::~CTestRoom()
{
    // Unlinking the head brings the next instance forward, so each list is drained from the front
    // until its head is null.
    for (InstanceList* list : {&m_room->m_active, &m_room->m_inactive})
        while (CInstance* i = list->head) {
            list->Unlink(i);
            Room_UnmapInstance(i);
        }
    Room_ClearPendingLists();
    // The lists are processed while no room is current.
    RoomInstances_SetCurrent(nullptr);
    Room_ProcessPendingLists();  // empties the activation list
    RoomInstances_SetCurrent(m_saved);
    delete m_room;
}

void CTestRoom::Add(TInstanceList list, CInstance* instance)
{
    switch (list) {
        case TInstanceList::Active:
            m_room->m_active.Append(instance);
            Room_MapInstance(instance);
            break;
        case TInstanceList::Inactive:
            m_room->m_inactive.Append(instance);
            Room_MapInstance(instance);
            break;
        case TInstanceList::ChangedObject:
            Room_AddObjectChange(instance);
            break;
        case TInstanceList::PendingActivate:
            Room_AddActivationChange(instance);
            break;
        case TInstanceList::PendingCreate:
            Room_AddPendingCreate(instance);
            break;
        default:
            break;
    }
}
