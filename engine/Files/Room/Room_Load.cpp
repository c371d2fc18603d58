// The ROOM chunk: a list of room records with their backgrounds, views, instances and tiles.
#include "Files/Background/Background_Class.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Record.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_API.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
// The code entry an index of the file names (none for a negative index). False when the index
// names no code this program has: such a room would run nothing and a headless run would end
// at it as if its code had run.
bool RoomLoad_Code(int32_t index, std::shared_ptr<CCode>& out)
{
    if (index < 0) {
        out.reset();
        return true;
    }
    out = std::make_shared<CCode>(index, 0);
    if (out->IsBound()) return true;
    out.reset();
    return false;
}

// The reason for a code index that names no entry; what names the field.
bool RoomLoad_NoCode(const std::string& what, int32_t index, std::string& why)
{
    why = what + " " + std::to_string(index) + " names no code entry";
    return false;
}

// A list {count, count offsets}; the offsets of its entries into entries. An offset of 0
// names no list.
bool RoomLoad_List(const uint8_t* image, size_t size, uint32_t at, std::vector<uint32_t>& entries)
{
    entries.clear();
    if (at == 0) return true;
    CByteReader r(image, size);
    uint32_t count = 0;
    if (!r.Seek(at) || !r.ReadU32(count) || count > r.Remaining() / 4) return false;
    entries.resize(count);
    for (uint32_t& entry : entries) r.ReadU32(entry);
    return true;
}

// Reads n 32-bit words of an entry.
bool RoomLoad_Words(const uint8_t* image, size_t size, uint32_t at, uint32_t* words, int n)
{
    // The whole run is checked once: every room record, background, view and instance is one.
    CByteReader r(image, size);
    return r.Seek(at) && r.ReadU32s(words, size_t(n));
}

float RoomLoad_Float(uint32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// A float read as a whole number, truncated toward zero (and kept in range).
int32_t RoomLoad_Truncate(float f)
{
    if (!std::isfinite(f)) return 0;
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return int32_t(f);
}

bool RoomLoad_Backgrounds(CRoom& room, const uint8_t* image, size_t size, uint32_t at, std::string& why)
{
    std::vector<uint32_t> entries;
    if (!RoomLoad_List(image, size, at, entries))
        return why = "its background list lies outside the file", false;
    // Only the first eight entries are meaningful; the rest are ignored.
    for (size_t n = 0; n < entries.size() && n < size_t(kRoomBackgrounds); ++n) {
        uint32_t w[10];
        if (!RoomLoad_Words(image, size, entries[n], w, 10))
            return why = "background " + std::to_string(n) + " lies outside the file", false;
        TRoomBackground& b = room.m_backgrounds[n];
        b.visible = w[0] != 0;
        b.foreground = w[1] != 0;
        b.index = int32_t(w[2]);
        b.x = float(int32_t(w[3]));
        b.y = float(int32_t(w[4]));
        b.tileH = w[5] != 0;
        b.tileV = w[6] != 0;
        b.hspeed = float(int32_t(w[7]));
        b.vspeed = float(int32_t(w[8]));
        b.blend = 0xFFFFFF;
        b.alpha = 1;
        b.stretch = w[9] != 0;
    }
    return true;
}

bool RoomLoad_Views(CRoom& room, const uint8_t* image, size_t size, uint32_t at, std::string& why)
{
    std::vector<uint32_t> entries;
    if (!RoomLoad_List(image, size, at, entries)) return why = "its view list lies outside the file", false;
    for (size_t n = 0; n < entries.size() && n < size_t(kRoomViews); ++n) {
        uint32_t w[14];
        if (!RoomLoad_Words(image, size, entries[n], w, 14))
            return why = "view " + std::to_string(n) + " lies outside the file", false;
        TRoomView& v = room.m_views[n];
        v.visible = w[0] != 0;
        v.x = float(int32_t(w[1]));
        v.y = float(int32_t(w[2]));
        v.width = float(int32_t(w[3]));
        v.height = float(int32_t(w[4]));
        v.portX = int32_t(w[5]);
        v.portY = int32_t(w[6]);
        v.portWidth = int32_t(w[7]);
        v.portHeight = int32_t(w[8]);
        v.hborder = int32_t(w[9]);
        v.vborder = int32_t(w[10]);
        v.hspeed = int32_t(w[11]);
        v.vspeed = int32_t(w[12]);
        v.object = int32_t(w[13]);
        v.angle = 0;
        // The template's own camera: working copies of the room get clones of it.
        if (g_loader.version2) v.camera = g_CM.CreateFromView(v)->m_id;
    }
    return true;
}

bool RoomLoad_Instances(CRoom& room, const uint8_t* image, size_t size, uint32_t at, std::string& why)
{
    std::vector<uint32_t> entries;
    if (!RoomLoad_List(image, size, at, entries))
        return why = "its instance list lies outside the file", false;
    room.m_records.reserve(entries.size());
    for (size_t n = 0; n < entries.size(); ++n) {
        uint32_t w[12];
        if (!RoomLoad_Words(image, size, entries[n], w, 12))
            return why = "instance " + std::to_string(n) + " lies outside the file", false;
        const int32_t id = int32_t(w[3]);
        // New instances take ids above every record's: the last id would leave none for them.
        if (id == INT32_MAX)
            return why = "instance " + std::to_string(n) +
                         " has the id 2147483647, which leaves no ids for new instances",
                   false;
        // Made in place; a refused record takes its entry back out. The reason names the
        // instance by its id and is only put together for a refused record.
        TRoomInstance& r = room.m_records.emplace_back();
        const auto refuse = [&](const char* field, uint32_t index) {
            room.m_records.pop_back();
            return RoomLoad_NoCode("instance " + std::to_string(id) + ": its " + field, int32_t(index), why);
        };
        if (!RoomLoad_Code(int32_t(w[4]), r.creationCode)) return refuse("creation code", w[4]);
        if (!RoomLoad_Code(int32_t(w[11]), r.preCreationCode)) return refuse("pre-creation code", w[11]);
        r.x = int32_t(w[0]);
        r.y = int32_t(w[1]);
        r.objectIndex = int32_t(w[2]);
        r.id = id;
        r.xscale = RoomLoad_Float(w[5]);
        r.yscale = RoomLoad_Float(w[6]);
        r.imageSpeed = RoomLoad_Float(w[7]);
        r.imageIndex = int32_t(w[8]);
        r.colour = w[9];
        r.angle = RoomLoad_Float(w[10]);
    }
    return true;
}

bool RoomLoad_Tiles(CRoom& room, const uint8_t* image, size_t size, uint32_t at, std::string& why)
{
    std::vector<uint32_t> entries;
    if (!RoomLoad_List(image, size, at, entries)) return why = "its tile list lies outside the file", false;
    room.m_tileRecords.reserve(entries.size());
    for (size_t n = 0; n < entries.size(); ++n) {
        uint32_t w[12];
        if (!RoomLoad_Words(image, size, entries[n], w, 12))
            return why = "tile " + std::to_string(n) + " lies outside the file", false;
        TRoomTileRecord t;
        t.x = int32_t(w[0]);
        t.y = int32_t(w[1]);
        t.background = int32_t(w[2]);
        t.left = int32_t(w[3]);
        t.top = int32_t(w[4]);
        t.width = int32_t(w[5]);
        t.height = int32_t(w[6]);
        t.depth = int32_t(w[7]);
        t.id = int32_t(w[8]);
        if (t.id == INT32_MAX)
            return why = "tile " + std::to_string(n) +
                         " has the id 2147483647, which leaves no ids for new tiles",
                   false;
        t.xscale = RoomLoad_Float(w[9]);
        t.yscale = RoomLoad_Float(w[10]);
        t.colour = w[11];
        room.m_tileRecords.push_back(t);
    }
    return true;
}

const char* RoomLoad_String(const uint8_t* image, size_t size, uint32_t at)
{
    return at == 0 ? nullptr : CByteReader(image, size).StringAt(at);
}
// Puts the room's name in front of the reason its record was refused; returns false.
bool RoomLoad_Named(const uint8_t* image, size_t size, uint32_t nameOffset, std::string& why)
{
    const char* name = RoomLoad_String(image, size, nameOffset);
    why = std::string("room ") + (name ? name : "<unnamed>") + ": " + why;
    return false;
}
// The room's physics world, at the room's scale, stepped as often a second as the game (in
// version-2 projects) or the room runs. A scale that is not a positive number would turn every
// length into nothing or infinity: 0.1 is taken instead, with a line on the debug console.
void RoomLoad_MakeWorld(CRoom& room, const uint8_t* image, size_t size, uint32_t nameOffset)
{
    const char* name = RoomLoad_String(image, size, nameOffset);
    const std::string where = std::string("ROOM: room ") + (name ? name : "<unnamed>");
    room.m_pixelsToMetres = PhysicsWorld_CheckScale(room.m_pixelsToMetres, where.c_str());
    auto* world = new CPhysicsWorld(room.m_pixelsToMetres, PhysicsWorld_RoomRate(room));
    world->SetGravity(float(room.m_gravityX), float(room.m_gravityY));
    room.SetPhysicsWorld(world);
}
}  // namespace

bool CRoom::LoadFromChunk(const uint8_t* image, size_t size, uint32_t at, std::string& why)
{
    Clear();
    uint32_t w[23] = {};
    if (!RoomLoad_Words(image, size, at, w, 14)) return why = "its record lies outside the file", false;
    if (w[1] != 0) {
        const char* caption = RoomLoad_String(image, size, w[1]);
        if (!caption) return why = "its caption lies outside the file", false;
        m_caption = caption;
    }
    m_width = int32_t(w[2]);
    m_height = int32_t(w[3]);
    m_speed = int32_t(w[4]);
    m_persistent = w[5] != 0;
    m_colour = w[6];
    m_showColour = w[7] != 0;
    if (!RoomLoad_Code(int32_t(w[8]), m_creationCode)) {
        RoomLoad_NoCode("its creation code", int32_t(w[8]), why);
        return RoomLoad_Named(image, size, w[0], why);
    }
    const uint16_t flags = uint16_t(w[9] & 0xFFFF);
    m_roomVersion = int16_t(w[9] >> 16);
    m_viewsEnabled = (flags & 1) != 0;
    m_clearViewBackground = (flags & 2) != 0;
    m_clearDisplay = (flags & 4) == 0;
    if (g_loader.header.bv >= 6) {
        if (!RoomLoad_Words(image, size, at, w, 22))
            return why = "its physics fields lie outside the file", false;
        m_hasPhysicsWorld = w[14] != 0;
        m_gravityX = RoomLoad_Truncate(RoomLoad_Float(w[19]));
        m_gravityY = RoomLoad_Truncate(RoomLoad_Float(w[20]));
        m_pixelsToMetres = RoomLoad_Float(w[21]);
        if (m_hasPhysicsWorld) RoomLoad_MakeWorld(*this, image, size, w[0]);
    }
    if (!RoomLoad_Backgrounds(*this, image, size, w[10], why) ||
        !RoomLoad_Views(*this, image, size, w[11], why) ||
        !RoomLoad_Instances(*this, image, size, w[12], why) ||
        !RoomLoad_Tiles(*this, image, size, w[13], why))
        return RoomLoad_Named(image, size, w[0], why);
    if (m_roomVersion > 1) {
        if (!RoomLoad_Words(image, size, at, w, 23))
            return why = "its layer list lies outside the file", false;
        if (!Layer_BuildFromRoomRecord(this, image, size, w[22], why))
            return RoomLoad_Named(image, size, w[0], why);
    }
    return true;
}

bool Room_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image)
{
    const size_t size = Loader_ImageSize(image);
    std::string why, record;
    const bool ok = g_rooms.LoadList(
        chunk, length, image, size,
        [&](CRoom& room, uint32_t at) { return room.LoadFromChunk(image, size, at, record); }, why);
    if (!ok) {
        g_debugConsole->Output("ROOM: %s%s%s\n", why.c_str(), record.empty() ? "" : ": ", record.c_str());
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

void Room_Init()
{
    g_rooms.Clear();
    g_roomOrder.clear();
    // A new game's GUI layer has no size or maximise setting of its own yet.
    Display_GUISettings() = TGUISettings();
}

void Room_StretchBackgrounds()
{
    for (int i = 0; i < g_rooms.Count(); ++i) {
        CRoom* room = g_rooms.Data(i);
        if (!room) continue;
        for (TRoomBackground& b : room->m_backgrounds) {
            const CBackground* image = b.stretch ? Background_Data(b.index) : nullptr;
            if (!image) continue;
            if (image->GetWidth() > 0) b.xscale = float(room->m_width) / float(image->GetWidth());
            if (image->GetHeight() > 0) b.yscale = float(room->m_height) / float(image->GetHeight());
        }
    }
}

bool Room_Prepare()
{
    Room_KeepIdsAboveRecords();
    Room_StretchBackgrounds();
    return true;
}

void Room_Free()
{
    Room_FreeAll();
}
