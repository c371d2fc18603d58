#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CRoom;

// A room for saved-game tests, with two objects ("a" 0, "b" 1): settings and backgrounds
// away from their defaults, a view at x 10.75, two tiles, two layers ("Scenery" with an
// element of every kind, "Instances" at depth 5), three active instances (one with path state
// and variables) and one deactivated instance; the first and the deactivated one are on the
// "Instances" layer. Frees the room, the objects and
// the room's instances when it goes, and sets the instance-id and tile-id counters back.
class CSavedRoomFixture
{
public:
    CSavedRoomFixture();
    ~CSavedRoomFixture();
    CSavedRoomFixture(const CSavedRoomFixture&) = delete;
    CSavedRoomFixture& operator=(const CSavedRoomFixture&) = delete;

    CRoom& Room() { return *m_room; }
    // A second, empty room to load into.
    CRoom& Other() { return *m_other; }

private:
    std::unique_ptr<CRoom> m_room;
    std::unique_ptr<CRoom> m_other;
    int32_t m_lastInstanceId;
    int32_t m_lastTileId;
};

// The room's whole saved state as bytes, for comparing two rooms.
std::vector<uint8_t> Test_RoomBytes(CRoom& room);
