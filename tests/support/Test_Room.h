#pragma once

#include "Files/Object/Instance_Class.h"

class CRoom;

// A running room for tests that own their instances: Add links an instance into one of the
// room's lists (the active and inactive lists with the id map, or a pending list). Freed
// instances leave by themselves; the room lets go of the rest when it goes.
class CTestRoom
{
public:
    CTestRoom();
    ~CTestRoom();
    CTestRoom(const CTestRoom&) = delete;
    CTestRoom& operator=(const CTestRoom&) = delete;

    void Add(TInstanceList list, CInstance* instance);
    CRoom* Room() const { return m_room; }

private:
    CRoom* m_room;
    CRoom* m_saved;
};
