/*
 * Builds a room with known contents for save and load tests, and turns a room into bytes so that
 * two can be compared. The fixture registers its objects first, then fills the room in three
 * steps: settings, scenery layer, instances. Most values are set by hand to something distinctive,
 * so a field lost on the way through a save shows up as a difference. Objects and id counters are
 * global, so the destructor has to undo them in a fixed order.
 */
#include "support/Test_SavedRoom.h"

#include "support/Test_Buffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "support/Test_Values.h"

namespace {
// The room's own settings, backgrounds, view and tiles.
void SavedRoom_Settings(CRoom& r)
{
    r.m_caption = "Level one";
    r.m_width = 320;
    r.m_height = 240;
    r.m_speed = 45;
    r.m_persistent = true;
    r.m_colour = 0x112233;
    r.m_showColour = false;
    r.m_backgrounds[2] = {true, true, 5, 1.5f, 2.5f, false, true, 0.5f, -0.5f, 2, 3, 0x445566, 0.75f};
    r.m_viewsEnabled = true;
    TRoomView& view = r.m_views[1];
    view.visible = true;
    // The fraction is lost if a save or a load turns the position into a whole number.
    view.x = 10.75f;
    view.y = 20;
    view.width = 160;
    view.height = 120;
    view.portX = 4;
    view.angle = 15;
    view.object = 1;
    view.camera = 3;
    r.AddTileRecord({1, 2, 3, 0, 0, 16, 16, 100, 0, 1, 1, 0xFFFFFF, 1, true});
    r.AddTileRecord({5, 6, 3, 16, 0, 16, 16, -50, 0, -1, 2, 0x00FF00, 0.5f, false});
}

// A layer with an element of each saved kind (and one that is not saved).
void SavedRoom_Scenery(CRoom& r)
{
    // Only the id is kept from the creation; the layer is then looked up by it.
    const int32_t scenery = Layer_Create(&r, 200, "Scenery")->id;
    {
        CLayer& l = *Layer_GetFromID(&r, scenery);
        l.x = 4;
        l.y = -2;
        l.hspeed = 0.5f;
        l.vspeed = -1;
        l.visible = false;
        l.beginScript = 2;
        l.endScript = 3;
        l.shader = 1;
        // In list order: each at the end.
        const auto add = [&](auto* e) {
            e->id = Layer_NextElementId();
            Layer_LinkElement(&r, &l, e, true);
            return e;
        };
        TLayerBackground& back = add(Layer_NewElement<CLayerBackgroundElement>())->background;
        back.spriteIndex = 4;
        back.foreground = true;
        back.tileX = true;
        back.stretch = true;
        back.colour = 0x102030;
        back.alpha = 0.5f;
        back.imageIndex = 2;
        back.imageSpeed = 0.25f;
        back.speedType = 1;
        add(Layer_NewElement<CLayerParticleElement>())->particleSystem = 3;
        CLayerTilemapElement& map = *add(Layer_NewElement<CLayerTilemapElement>());
        map.name = "ground";
        map.tilesetIndex = 1;
        map.x = 8;
        map.width = 3;
        map.height = 2;
        // Six cells for a map of 3 x 2. The fourth is 4 with bit 29 set as well, so the high bits
        // of a cell have to survive too.
        map.cells = {1, 2, 3, 0x20000004u, 5, 6};
        map.animationFrame = 1.5f;
        map.mask = 77;
        CLayerSpriteElement& sprite = *add(Layer_NewElement<CLayerSpriteElement>());
        sprite.spriteIndex = 6;
        sprite.x = 12;
        sprite.y = 14;
        sprite.angle = 30;
        sprite.xscale = -1;
        sprite.colour = 0x0000FF;
        sprite.alpha = 1;
        CLayerTileElement& tile = *add(Layer_NewElement<CLayerTileElement>());
        tile.x = 32;
        tile.y = 48;
        tile.spriteIndex = 2;
        tile.sourceX = 16;
        tile.width = tile.height = 16;
        tile.spare = 200;
        tile.colour = 0xFFFFFF;
    }
}

// The layer the instances at depth 5 are on, and four instances: one with values, paths and
// alarms, one of the other object, and one deactivated.
void SavedRoom_Instances(CRoom& r)
{
    // The layer exists before any instance is created at its depth.
    Layer_Create(&r, 5, "Instances")->dynamic = true;
    const int32_t onLayer = Layer_GetFromName(&r, "Instances")->id;

    // The arguments are x, y, depth and object index; 0 and 1 are the objects the constructor
    // registered.
    CInstance* first = r.CreateInstanceAtDepth(10, 20, 5, 0);
    Layer_AddInstanceToLayer(&r, Layer_GetFromID(&r, onLayer), first);
    first->m_hspeed = 3;
    first->m_alarm[4] = 7;
    first->PathState().pathIndex = 1;
    first->PathState().pathPosition = 0.25f;
    // The temporary holder lives to the end of the statement, which is long enough for Assign to
    // read from it.
    RValue::Assign(first->GetSlot(0), Test_Str("hello").Get());
    // One row of two values, so they land at indices 0 and 1 of the array.
    RValue::Assign(first->GetSlot(3), Test_Array({{Test_Real(1), Test_Real(2)}}).Get());
    CInstance* second = r.CreateInstanceAtDepth(30, 40, -5, 1);
    second->m_imageBlend = 0xABCDEF;
    // It shares depth 5 with the first instance but, unlike it, is not put on the layer by a call
    // here.
    r.CreateInstanceAtDepth(50, 60, 5, 1);
    CInstance* asleep = r.CreateInstanceAtDepth(70, 80, 5, 0);
    Layer_AddInstanceToLayer(&r, Layer_GetFromID(&r, onLayer), asleep);
    // Deactivates the instance by hand. It leaves the active list before it joins the inactive
    // one, so it is never on both, and the flag is set to agree with the list it ends up on.
    r.m_active.Unlink(asleep);
    asleep->m_instanceFlags |= kInstanceFlagDeactivated;
    r.m_inactive.Append(asleep);
}
}  // namespace

CSavedRoomFixture::CSavedRoomFixture()
    : m_room(std::make_unique<CRoom>()),
      m_other(std::make_unique<CRoom>()),
      m_lastInstanceId(Room_LastInstanceId()),
      m_lastTileId(Room_LastTileId())
{
    Room_SetLastInstanceId(uint32_t(m_lastInstanceId));
    Room_SetLastTileId(uint32_t(m_lastTileId));
    // The order of registration gives the indices, "a" 0 and "b" 1, and the instances created
    // below refer to them.
    Object_Add("a", kObjectNoParent);
    Object_Add("b", kObjectNoParent);
    SavedRoom_Settings(*m_room);
    SavedRoom_Scenery(*m_room);
    SavedRoom_Instances(*m_room);
}

CSavedRoomFixture::~CSavedRoomFixture()
{
    // The rooms go while the objects their instances were made from still exist.
    m_room.reset();
    m_other.reset();
    // A room loaded from the saved layers made the layer scripts' instance, which points at an
    // object of ours: it goes before the objects do.
    Layer_FreeScriptInstance();
    Object_FreeAll();
    // The counters are set back last, after all the teardown that might still use them.
    Room_SetLastInstanceId(uint32_t(m_lastInstanceId));
    Room_SetLastTileId(uint32_t(m_lastTileId));
}

// Copies just the used part of the buffer, so spare capacity cannot make two equal rooms differ.
// The copy is needed because the buffer ends with this function.
std::vector<uint8_t> Test_RoomBytes(CRoom& room)
{
    CTestBuffer buffer;
    room.SaveToBuffer(&buffer);
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.UsedSize());
}
