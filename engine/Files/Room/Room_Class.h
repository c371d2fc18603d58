#pragma once

#include "Files/Asset/Asset_Registry.h"

#include <cstdint>
#include <string>
#include <vector>

class CCode;
class CInstance;

// An instance as the room's record places it.
struct TRoomInstance
{
    double x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t id = 0;
    CCode* creationCode = nullptr;  // owned by the template room
    CCode* preCreationCode = nullptr;
};

// A room: the registry holds the templates; the running room is a working copy that owns its
// instances (the active list, kept in ascending depth order).
class CRoom
{
public:
    CRoom() = default;
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // The template's settings and a fresh instance for every record (ids into newIds).
    void CopyFrom(const CRoom& source, std::vector<int32_t>& newIds);
    // Frees the instances marked destroyed, unlinking them from their objects.
    void RemoveDeadInstances();
    CInstance* FindInstance(int32_t id) const;
    // Makes an instance in this room (Create is the caller's business) and answers it.
    CInstance* AddInstance(double x, double y, int32_t objectIndex, int32_t id);
    void InsertByDepth(CInstance* instance);
    // A new instance made at run time with the next instance id, entered in the room's lists
    // and the collision tree (its events are the caller's business).
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    CInstance* CreateInstanceAtDepth(float x, float y, int32_t objectIndex, float depth);

    std::string m_name;
    int32_t m_width = 1024, m_height = 768;
    int32_t m_speed = 60;
    bool m_persistent = false;
    CCode* m_creationCode = nullptr;  // owned by the template
    std::vector<TRoomInstance> m_records;
    std::vector<CInstance*> m_active;  // owned by the working copy
    bool m_isTemplate = true;
};

extern CAssetRegistry<CRoom> g_rooms;
// The room order: indices into g_rooms.
extern std::vector<int32_t> g_roomOrder;
// The next id given to an instance made at run time.
extern int32_t g_roomNextInstanceId;

int32_t Room_First();
CRoom* Room_Current();  // null while no room runs
int32_t Room_CurrentIndex();
int Room_GetSpeed(CRoom* room);
void Room_SetSpeed(CRoom* room, int speed);
const char* Room_Name(int index);

// Game flow: the start and end of rooms and of the game.
void Room_StartRoom(int32_t room, bool first);
void Room_EndRoom(bool gameEnding);
void Room_SwitchRoom(int room);
void Game_Start();
void Game_End();
// One frame step; the counter counts completed steps since the game started.
void Main_Step();
extern int32_t g_stepCounter;
// Creates an instance in the running room at run time, with its Create event.
CInstance* Instance_Create(double x, double y, int32_t objectIndex);
// Frees every room and the rooms' working copies (shutdown and tests).
void Room_FreeAll();
// Counts an instance just marked destroyed; it waits in its lists until the dead are removed.
void Room_NoteDeadInstance(CInstance* instance);
// Instances marked destroyed since the dead were last removed.
int32_t Room_DeadCount();
