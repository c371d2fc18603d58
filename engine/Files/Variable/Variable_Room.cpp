// The game-wide variables of the current room: its size, caption, speed, persistence, colour,
// backgrounds and views. Without a running room they read 0 and ignore writes.
#include "Files/Background/Background_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Value.h"

namespace {

// Each variable here is a getter and setter pair of one shared shape: an instance these routines
// ignore, an array index that only backgrounds and views use, and a value to fill or read. A call
// looks up the current room afresh, so nothing is cached across a room change. Setters convert
// through the VarValue rules before they store, and a write dropped for want of a room still
// answers true. Backgrounds and views go through templates that take the record field as a
// compile-time argument. Variable_Room_Register at the end ties the routines to their script
// names.
bool VariableRoom_GetWidth(CInstance*, int32_t, RValue* out)
{
    const CRoom* room = Room_Current();
    return VarValue_Real(out, room ? room->m_width : 0);
}
bool VariableRoom_SetWidth(CInstance*, int32_t, RValue* v)
{
    // Halves go to the even neighbour: 640.5 stores 640 and 641.5 stores 642. Without a room the
    // value is not converted at all.
    if (CRoom* room = Room_Current()) room->m_width = VarValue_Rounded(v);
    return true;
}
bool VariableRoom_GetHeight(CInstance*, int32_t, RValue* out)
{
    const CRoom* room = Room_Current();
    return VarValue_Real(out, room ? room->m_height : 0);
}
bool VariableRoom_SetHeight(CInstance*, int32_t, RValue* v)
{
    if (CRoom* room = Room_Current()) room->m_height = VarValue_Rounded(v);
    return true;
}
bool VariableRoom_GetSpeed(CInstance*, int32_t, RValue* out)
{
    // With version2 set the speed belongs to the frame timer rather than the room, so this read
    // does not depend on a current room.
    if (g_loader.version2) return VarValue_Real(out, g_FrameTimer.GetFPS());
    const CRoom* room = Room_Current();
    return VarValue_Real(out, room ? room->m_speed : 0);
}
bool VariableRoom_SetSpeed(CInstance*, int32_t, RValue* v)
{
    // Rounding comes before the test, so 0.5 becomes 0 and is refused while 0.6 becomes 1 and
    // passes. NaN rounds to the smallest int32 and is refused too. The test also runs before any
    // room lookup, so a bad speed is reported even when no room is current.
    const int32_t speed = VarValue_Rounded(v);
    if (speed < 1) {
        Error_ReportFatal("Trying to set the room speed to a value <= 0.", false);
        // The one place in these routines that answers false; every other path answers true,
        // dropped writes included.
        return false;
    }
    if (g_loader.version2) {
        // The timer is handed the unrounded number: 59.94 goes in as 59.94, where the room branch
        // below would store 60.
        g_FrameTimer.SetFPS(v->Real());
    } else if (CRoom* room = Room_Current()) {
        room->m_speed = speed;
    }
    return true;
}
bool VariableRoom_GetCaption(CInstance*, int32_t, RValue* out)
{
    const CRoom* room = Room_Current();
    // Without a room the answer is an empty string rather than 0, so a script reads a string here
    // in either case.
    RValue_AssignString(out, room ? room->m_caption.c_str() : "");
    return true;
}
// A string's text becomes the caption; anything else leaves no caption.
bool VariableRoom_SetCaption(CInstance*, int32_t, RValue* v)
{
    CRoom* room = Room_Current();
    if (!room) return true;
    // Numbers are not turned into text: writing 42 clears the caption instead of showing "42". A
    // string value whose pointer is null ends the same way, through the test on the next line.
    const char* text = v->Kind() == VALUE_STRING ? RValue_GetStringPtr(v) : nullptr;
    room->m_caption = text ? text : "";
    return true;
}
bool VariableRoom_GetPersistent(CInstance*, int32_t, RValue* out)
{
    const CRoom* room = Room_Current();
    return VarValue_Real(out, (room && room->m_persistent) ? 1 : 0);
}
bool VariableRoom_SetPersistent(CInstance*, int32_t, RValue* v)
{
    // The flag rule rounds first, so 0.6 counts as true and reads back as 1.
    if (CRoom* room = Room_Current()) room->m_persistent = VarValue_Flag(v);
    return true;
}

bool VariableRoom_GetColour(CInstance*, int32_t, RValue* out)
{
    const CRoom* room = Room_Current();
    return VarValue_Real(out, room ? room->m_colour : 0u);
}
bool VariableRoom_SetColour(CInstance*, int32_t, RValue* v)
{
    // The value passes through a signed integer and is then reinterpreted: -1 is stored as
    // 4294967295, and the getter, which works unsigned, reads it back as that positive number.
    if (CRoom* room = Room_Current()) room->m_colour = static_cast<uint32_t>(VarValue_Rounded(v));
    return true;
}
bool VariableRoom_GetShowColour(CInstance*, int32_t, RValue* out)
{
    const CRoom* room = Room_Current();
    return VarValue_Real(out, (room && room->m_showColour) ? 1 : 0);
}
bool VariableRoom_SetShowColour(CInstance*, int32_t, RValue* v)
{
    if (CRoom* room = Room_Current()) room->m_showColour = VarValue_Flag(v);
    return true;
}
bool VariableRoom_GetViewsEnabled(CInstance*, int32_t, RValue* out)
{
    const CRoom* room = Room_Current();
    return VarValue_Real(out, (room && room->m_viewsEnabled) ? 1 : 0);
}
bool VariableRoom_SetViewsEnabled(CInstance*, int32_t, RValue* v)
{
    if (CRoom* room = Room_Current()) room->m_viewsEnabled = VarValue_Flag(v);
    return true;
}
bool VariableRoom_GetViewCurrent(CInstance*, int32_t, RValue* out)
{
    // Taken from the common state and not from the room, so it needs no room check.
    return VarValue_Real(out, g_common.currentView);
}

// Kept on purpose: a background or view index outside 0..7 means the first one.
int VariableRoom_Slot(int32_t index)
{
    // Index 3 stays 3, while 8 and -1 both become 0. The view routines use this same bound, so the
    // view array must hold at least kRoomBackgrounds records.
    return (index >= 0 && index < kRoomBackgrounds) ? index : 0;
}
// What a written value becomes follows the field: a flag, a rounded integer or a float.
void VariableRoom_Store(bool& field, RValue* v)
{
    // The overload is picked by the type of the field, and a reference binds to no other type. A
    // record field of a new type therefore fails to compile until it gets an overload of its own.
    field = VarValue_Flag(v);
}
void VariableRoom_Store(int32_t& field, RValue* v)
{
    field = VarValue_Rounded(v);
}
void VariableRoom_Store(float& field, RValue* v)
{
    // Narrowing loses digits: 0.1 is stored as the nearest float and reads back as about
    // 0.1000000015.
    field = VarValue_Float(v);
}

// Member is a pointer to a field of the background record. Each field gives a separate plain
// function, which is what the registration needs, as there is no argument at run time to say which
// field is meant. The cast to double lets one body serve flags (1 or 0), integers and floats.
template <auto Member>
bool VariableRoom_GetBackground(CInstance*, int32_t index, RValue* out)
{
    const CRoom* room = Room_Current();
    return VarValue_Real(out, room ? double(room->m_backgrounds[VariableRoom_Slot(index)].*Member) : 0.0);
}
template <auto Member>
bool VariableRoom_SetBackground(CInstance*, int32_t index, RValue* v)
{
    // An index out of range still writes: setting element 9 changes background 0.
    if (CRoom* room = Room_Current())
        VariableRoom_Store(room->m_backgrounds[VariableRoom_Slot(index)].*Member, v);
    return true;
}
// The size of the background image the record shows, or 0.
bool VariableRoom_GetBackgroundSize(int32_t index, RValue* out, bool width)
{
    const CRoom* room = Room_Current();
    // Without a room the image number is -1 and takes the same existence check as a stored one, so
    // Background_Data is asked only about images that exist.
    const int32_t image = room ? room->m_backgrounds[VariableRoom_Slot(index)].index : -1;
    const CBackground* b = Background_Exists(image) ? Background_Data(image) : nullptr;
    // This is the image's own size; the xscale and yscale of the record are not applied.
    return VarValue_Real(out, b ? (width ? b->m_width : b->m_height) : 0);
}
// The registered signature has no room for the width flag, so two thin wrappers supply it.
bool VariableRoom_GetBackgroundWidth(CInstance*, int32_t index, RValue* out)
{
    return VariableRoom_GetBackgroundSize(index, out, true);
}
bool VariableRoom_GetBackgroundHeight(CInstance*, int32_t index, RValue* out)
{
    return VariableRoom_GetBackgroundSize(index, out, false);
}

// The counterpart of VariableRoom_GetBackground for view records, with the same index rule and the
// same 0 without a room.
template <auto Member>
bool VariableRoom_GetView(CInstance*, int32_t index, RValue* out)
{
    const CRoom* room = Room_Current();
    return VarValue_Real(out, room ? double(room->m_views[VariableRoom_Slot(index)].*Member) : 0.0);
}
// The area, port and angle change what the view shows, so the culling rectangle goes stale.
template <auto Member, bool Culls>
bool VariableRoom_SetView(CInstance*, int32_t index, RValue* v)
{
    CRoom* room = Room_Current();
    // Leaving here also skips the invalidation, since nothing was stored.
    if (!room) return true;
    VariableRoom_Store(room->m_views[VariableRoom_Slot(index)].*Member, v);
    // Done after the store, so a rectangle worked out from here on sees the new value. It happens
    // for whichever view was written, current or not, and even when the value did not change.
    if (Culls) GR_D3D_InvalidateCullRect();
    return true;
}

}  // namespace

// Outside the unnamed namespace, so other source files can link to it. The answer is null without
// a room and also when the room's own pointer is null, so callers must test it.
CPhysicsWorld* Variable_CurrentPhysicsWorld()
{
    CRoom* room = Room_Current();
    return room ? room->m_physicsWorld : nullptr;
}
int64_t Variable_DeltaTime()
{
    return g_deltaTime;
}

// Getters and setters have the same function type, so swapping the two arguments, or pairing
// fields that differ, compiles without complaint. Check the order and the field name by eye when
// adding an entry.
void Variable_Room_Register()
{
    Variable_BuiltIn_Add("room_width", VariableRoom_GetWidth, VariableRoom_SetWidth);
    Variable_BuiltIn_Add("room_height", VariableRoom_GetHeight, VariableRoom_SetHeight);
    Variable_BuiltIn_Add("room_caption", VariableRoom_GetCaption, VariableRoom_SetCaption);
    Variable_BuiltIn_Add("room_speed", VariableRoom_GetSpeed, VariableRoom_SetSpeed);
    Variable_BuiltIn_Add("room_persistent", VariableRoom_GetPersistent, VariableRoom_SetPersistent);
    Variable_BuiltIn_Add("background_color", VariableRoom_GetColour, VariableRoom_SetColour);
    Variable_BuiltIn_Add("background_showcolor", VariableRoom_GetShowColour, VariableRoom_SetShowColour);
    // Both spellings lead to the same routines and so to the same field: a write through one name
    // is seen through the other.
    Variable_BuiltIn_Add("background_colour", VariableRoom_GetColour, VariableRoom_SetColour);
    Variable_BuiltIn_Add("background_showcolour", VariableRoom_GetShowColour, VariableRoom_SetShowColour);
    using B = TRoomBackground;
    Variable_BuiltIn_Add("background_visible", VariableRoom_GetBackground<&B::visible>,
                         VariableRoom_SetBackground<&B::visible>);
    Variable_BuiltIn_Add("background_foreground", VariableRoom_GetBackground<&B::foreground>,
                         VariableRoom_SetBackground<&B::foreground>);
    // Writing this changes what background_width and background_height read next, as they look the
    // image up through it. The write itself does not check that the image exists.
    Variable_BuiltIn_Add("background_index", VariableRoom_GetBackground<&B::index>,
                         VariableRoom_SetBackground<&B::index>);
    Variable_BuiltIn_Add("background_x", VariableRoom_GetBackground<&B::x>,
                         VariableRoom_SetBackground<&B::x>);
    Variable_BuiltIn_Add("background_y", VariableRoom_GetBackground<&B::y>,
                         VariableRoom_SetBackground<&B::y>);
    // A null setter, because the size is worked out from the image and the record has no field to
    // store it in.
    Variable_BuiltIn_Add("background_width", VariableRoom_GetBackgroundWidth, nullptr);
    Variable_BuiltIn_Add("background_height", VariableRoom_GetBackgroundHeight, nullptr);
    Variable_BuiltIn_Add("background_htiled", VariableRoom_GetBackground<&B::tileH>,
                         VariableRoom_SetBackground<&B::tileH>);
    Variable_BuiltIn_Add("background_vtiled", VariableRoom_GetBackground<&B::tileV>,
                         VariableRoom_SetBackground<&B::tileV>);
    Variable_BuiltIn_Add("background_xscale", VariableRoom_GetBackground<&B::xscale>,
                         VariableRoom_SetBackground<&B::xscale>);
    Variable_BuiltIn_Add("background_yscale", VariableRoom_GetBackground<&B::yscale>,
                         VariableRoom_SetBackground<&B::yscale>);
    Variable_BuiltIn_Add("background_hspeed", VariableRoom_GetBackground<&B::hspeed>,
                         VariableRoom_SetBackground<&B::hspeed>);
    Variable_BuiltIn_Add("background_vspeed", VariableRoom_GetBackground<&B::vspeed>,
                         VariableRoom_SetBackground<&B::vspeed>);
    Variable_BuiltIn_Add("background_blend", VariableRoom_GetBackground<&B::blend>,
                         VariableRoom_SetBackground<&B::blend>);
    Variable_BuiltIn_Add("background_alpha", VariableRoom_GetBackground<&B::alpha>,
                         VariableRoom_SetBackground<&B::alpha>);
    using V = TRoomView;
    Variable_BuiltIn_Add("view_enabled", VariableRoom_GetViewsEnabled, VariableRoom_SetViewsEnabled);
    Variable_BuiltIn_Add("view_current", VariableRoom_GetViewCurrent, nullptr);
    // The second template argument says whether a write makes the culling rectangle stale. It is
    // true for the nine area, port and angle fields below and false for the rest; a new field that
    // alters what the view covers needs true.
    Variable_BuiltIn_Add("view_visible", VariableRoom_GetView<&V::visible>,
                         VariableRoom_SetView<&V::visible, false>);
    Variable_BuiltIn_Add("view_xview", VariableRoom_GetView<&V::x>, VariableRoom_SetView<&V::x, true>);
    Variable_BuiltIn_Add("view_yview", VariableRoom_GetView<&V::y>, VariableRoom_SetView<&V::y, true>);
    Variable_BuiltIn_Add("view_wview", VariableRoom_GetView<&V::width>,
                         VariableRoom_SetView<&V::width, true>);
    Variable_BuiltIn_Add("view_hview", VariableRoom_GetView<&V::height>,
                         VariableRoom_SetView<&V::height, true>);
    Variable_BuiltIn_Add("view_xport", VariableRoom_GetView<&V::portX>,
                         VariableRoom_SetView<&V::portX, true>);
    Variable_BuiltIn_Add("view_yport", VariableRoom_GetView<&V::portY>,
                         VariableRoom_SetView<&V::portY, true>);
    Variable_BuiltIn_Add("view_wport", VariableRoom_GetView<&V::portWidth>,
                         VariableRoom_SetView<&V::portWidth, true>);
    Variable_BuiltIn_Add("view_hport", VariableRoom_GetView<&V::portHeight>,
                         VariableRoom_SetView<&V::portHeight, true>);
    Variable_BuiltIn_Add("view_angle", VariableRoom_GetView<&V::angle>,
                         VariableRoom_SetView<&V::angle, true>);
    // From here down the fields leave the area, port and angle as they are at the moment of
    // writing, so the culling rectangle is left alone.
    Variable_BuiltIn_Add("view_hborder", VariableRoom_GetView<&V::hborder>,
                         VariableRoom_SetView<&V::hborder, false>);
    Variable_BuiltIn_Add("view_vborder", VariableRoom_GetView<&V::vborder>,
                         VariableRoom_SetView<&V::vborder, false>);
    Variable_BuiltIn_Add("view_hspeed", VariableRoom_GetView<&V::hspeed>,
                         VariableRoom_SetView<&V::hspeed, false>);
    Variable_BuiltIn_Add("view_vspeed", VariableRoom_GetView<&V::vspeed>,
                         VariableRoom_SetView<&V::vspeed, false>);
    // This entry and the two after it keep plain numbers: the setter converts and stores without
    // looking anything up, and a read gives the stored number back.
    Variable_BuiltIn_Add("view_object", VariableRoom_GetView<&V::object>,
                         VariableRoom_SetView<&V::object, false>);
    Variable_BuiltIn_Add("view_surface_id", VariableRoom_GetView<&V::surface>,
                         VariableRoom_SetView<&V::surface, false>);
    Variable_BuiltIn_Add("view_camera", VariableRoom_GetView<&V::camera>,
                         VariableRoom_SetView<&V::camera, false>);
}
