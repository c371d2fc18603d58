// The ROOM chunk: a list of room records with their instance lists, and the room order.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Record.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"

#include <string>

namespace {
CCode* RoomLoad_Code(int32_t index)
{
    return index >= 0 ? new CCode(index, 0) : nullptr;
}

// The instance list: {count, count offsets} of 48-byte entries.
bool RoomLoad_Instances(CRoom& room, const uint8_t* image, size_t size, uint32_t at)
{
    CByteReader l(image, size);
    uint32_t count = 0;
    if (!l.Seek(at) || !l.ReadU32(count) || count > l.Remaining() / 4) return false;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t entry = 0;
        CByteReader r(image, size);
        uint32_t x = 0, y = 0, object = 0, id = 0, code = 0, preCode = 0;
        if (!l.ReadU32(entry) || !r.Seek(entry) || !r.ReadU32(x) || !r.ReadU32(y) || !r.ReadU32(object) ||
            !r.ReadU32(id) || !r.ReadU32(code) || !r.Skip(24) || !r.ReadU32(preCode))
            return false;
        TRoomInstance record;
        record.x = int32_t(x);
        record.y = int32_t(y);
        record.objectIndex = int32_t(object);
        record.id = int32_t(id);
        record.creationCode = RoomLoad_Code(int32_t(code));
        record.preCreationCode = RoomLoad_Code(int32_t(preCode));
        room.m_records.push_back(record);
    }
    return true;
}

bool RoomLoad_Record(CRoom& room, const uint8_t* image, size_t size, uint32_t at)
{
    CByteReader r(image, size);
    uint32_t name = 0, caption = 0, width = 0, height = 0, speed = 0, persistent = 0, colour = 0, show = 0,
             code = 0, flagsAndVersion = 0, backgrounds = 0, views = 0, instances = 0, tiles = 0;
    if (!r.Seek(at) || !r.ReadU32(name) || !r.ReadU32(caption) || !r.ReadU32(width) || !r.ReadU32(height) ||
        !r.ReadU32(speed) || !r.ReadU32(persistent) || !r.ReadU32(colour) || !r.ReadU32(show) ||
        !r.ReadU32(code) || !r.ReadU32(flagsAndVersion) || !r.ReadU32(backgrounds) || !r.ReadU32(views) ||
        !r.ReadU32(instances) || !r.ReadU32(tiles))
        return false;
    room.m_width = int32_t(width);
    room.m_height = int32_t(height);
    room.m_speed = int32_t(speed);
    room.m_persistent = persistent != 0;
    room.m_creationCode = RoomLoad_Code(int32_t(code));
    // TODO(issue 5, later steps): backgrounds, views, tiles and the version-2 layer list.
    return RoomLoad_Instances(room, image, size, instances);
}
}  // namespace

bool Room_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    const size_t size = image && image == g_loader.image ? g_loader.size : 0;
    std::string why;
    const bool ok = g_rooms.LoadList(
        chunk, length, image, size,
        [&](CRoom& room, uint32_t at) { return RoomLoad_Record(room, image, size, at); }, why);
    if (!ok) {
        g_debugConsole->Output("ROOM: %s\n", why.c_str());
        g_rooms.Clear();
        return false;
    }
    for (int i = 0; i < g_rooms.Count(); ++i)
        if (CRoom* room = g_rooms.Data(i)) room->m_name = g_rooms.Name(i);
    return true;
}

void Room_LoadOrder(const uint32_t* rooms, uint32_t count)
{
    g_roomOrder.assign(rooms, rooms + count);
}

void Room_SetLastInstanceId(uint32_t id)
{
    g_roomNextInstanceId = int32_t(id) + 1;
}
