// The desktop-capture wrappers around the capture extension: the measured rectangle in a
// global array, a 16-byte measurement block and a staging buffer handed to the library by
// address, and captures turned into buffers and surfaces. The game itself only measures.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <string>

namespace {
constexpr int kCaptureBufferFixed = 0;
constexpr int kCaptureBufferGrow = 1;
constexpr int kCaptureBufferS32 = 6;
constexpr int kCaptureSeekStart = 0;
// The largest capture taken: 512 MiB of pixels, past any real desktop. The library writes
// width x height x 4 bytes at the address it is given, so the size is checked before any
// buffer is made or grown for it.
constexpr double kCaptureMaxBytes = 512.0 * 1024 * 1024;

double Capture_Rect(int i)
{
    return Game_Real(Game_GetGlobal<"g_display_capture_rect">(i));
}

// Whether the current rectangle can be captured: both sides above 0 and the pixels within the
// bound. A refusal is said on the debug console; the wrapper then gives -1.
bool Capture_SizeAllowed(CInstance* self, CInstance* other)
{
    const double w = Capture_Rect(2), h = Capture_Rect(3);
    if (w > 0 && h > 0 && w * h * 4 <= kCaptureMaxBytes) return true;
    Game_Debug(self, other,
               "Desktop capture refused for a " + Game_String(self, other, w) + " x " +
                   Game_String(self, other, h) + " rectangle");
    return false;
}

CValueHolder Capture_Address(CInstance* self, CInstance* other, const TGameArg& buffer)
{
    return Game_Builtin<"buffer_get_address">(self, other, {buffer});
}

CValueHolder Capture_Impl(CInstance* self, CInstance* other, const TGameArg& buffer)
{
    return Game_CallScript(qbs_Script_display_capture_buffer_impl, self, other, {buffer});
}

bool Capture_BufferExists(CInstance* self, CInstance* other, const TGameArg& buffer)
{
    return Game_True(Game_Builtin<"buffer_exists">(self, other, {buffer}));
}

// The rectangle of the part wrappers: arguments 0 to 3, all required.
struct TCaptureRectArgs
{
    const RValue *x, *y, *w, *h;
};
TCaptureRectArgs Capture_RectArgs(int argc, RValue** args)
{
    return {Game_Arg(argc, args, 0), Game_Arg(argc, args, 1), Game_Arg(argc, args, 2),
            Game_Arg(argc, args, 3)};
}

// The surface wrappers' shape: capture into B with the buffer step, then show B on a surface.
CValueHolder Capture_ToSurface(CInstance* self, CInstance* other, const CValueHolder& captured,
                               const TGameArg& buffer, const CValueHolder& surface)
{
    if (Game_Lt(captured, 0)) return Game_Value(-1);
    return Game_CallScript(qbs_Script_display_capture_surface_impl, self, other, {buffer, surface});
}
}  // namespace

// Runs once at game start, before the first room: the block, the staging buffer, and the
// display at the origin as the rectangle until the first measurement.
void qbs_Script_display_capture_init(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_display_capture_init");
    frame.SetLine(1);
    Game_SetGlobal<"display_capture_mb">(
        Game_Builtin<"buffer_create">(self, other, {16, kCaptureBufferFixed, 1}));
    frame.SetLine(2);
    Game_SetGlobal<"display_capture_buf">(
        Game_Builtin<"buffer_create">(self, other, {8, kCaptureBufferGrow, 1}));
    frame.SetLine(3);
    if (!Game_True(Game_CallExtension(self, other, "display_capture_init_raw", {})))
        Game_Debug(self, other, "Desktop Screenshots DLL failed to load.");
    frame.SetLine(5);
    Game_SetGlobal<"g_display_capture_rect">(0, 0);
    Game_SetGlobal<"g_display_capture_rect">(0, 1);
    Game_SetGlobal<"g_display_capture_rect">(Game_Builtin<"display_get_width">(self, other), 2);
    Game_SetGlobal<"g_display_capture_rect">(Game_Builtin<"display_get_height">(self, other), 3);
}

void qbs_Script_display_capture_measure(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_display_capture_measure");
    frame.SetLine(1);
    const CValueHolder block = Game_GetGlobal<"display_capture_mb">();
    const CValueHolder ok =
        Game_CallExtension(self, other, "display_capture_measure_raw", {Capture_Address(self, other, block)});
    frame.SetLine(2);
    if (!Game_True(ok)) {
        Game_Return(result, 0);
        return;
    }
    for (int i = 0; i < 4; ++i)
        Game_SetGlobal<"g_display_capture_rect">(
            Game_Builtin<"buffer_peek">(self, other, {block, 4 * i, kCaptureBufferS32}), i);
    Game_Return(result, 1);
}

void qbs_Script_display_capture_rect_set(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_rect_set");
    frame.SetLine(1);
    const CValueHolder block = Game_GetGlobal<"display_capture_mb">();
    for (int i = 0; i < 4; ++i)
        Game_Builtin<"buffer_poke">(self, other, {block, 4 * i, kCaptureBufferS32, Game_Arg(argc, args, i)});
    // Read back: the rectangle holds the whole numbers the block holds.
    frame.SetLine(2);
    for (int i = 0; i < 4; ++i)
        Game_SetGlobal<"g_display_capture_rect">(
            Game_Builtin<"buffer_peek">(self, other, {block, 4 * i, kCaptureBufferS32}), i);
}

// Captures the current rectangle into the given buffer (grown when too small, never shrunk) or
// a new one; a failed capture deletes only a buffer made here.
void qbs_Script_display_capture_buffer_impl(CInstance* self, CInstance* other, RValue* result, int argc,
                                            RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_buffer_impl");
    frame.SetLine(1);
    CValueHolder buffer = Game_Value(Game_Arg(argc, args, 0));
    if (!Capture_SizeAllowed(self, other)) {
        Game_Return(result, -1);
        return;
    }
    const double size = Capture_Rect(2) * Capture_Rect(3) * 4;
    frame.SetLine(2);
    const bool existed = Capture_BufferExists(self, other, buffer);
    frame.SetLine(3);
    if (existed) {
        if (Game_Lt(Game_Builtin<"buffer_get_size">(self, other, {buffer}), size))
            Game_Builtin<"buffer_resize">(self, other, {buffer, size});
    } else {
        buffer = Game_Builtin<"buffer_create">(self, other, {size, kCaptureBufferGrow, 1});
    }
    frame.SetLine(5);
    const CValueHolder ok =
        Game_CallExtension(self, other, "display_capture_buffer_raw",
                           {Capture_Address(self, other, Game_GetGlobal<"display_capture_mb">()),
                            Capture_Address(self, other, buffer)});
    frame.SetLine(6);
    if (Game_True(ok)) {
        Game_Builtin<"buffer_seek">(self, other, {buffer, kCaptureSeekStart, size});
        Game_Return(result, buffer);
        return;
    }
    frame.SetLine(7);
    if (!existed) Game_Builtin<"buffer_delete">(self, other, {buffer});
    Game_Return(result, -1);
}

void qbs_Script_display_capture_buffer(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_buffer");
    frame.SetLine(1);
    const CValueHolder buffer = Game_ArgOr(argc, args, 0);
    if (!Game_True(Game_CallScript(qbs_Script_display_capture_measure, self, other))) {
        Game_Return(result, -1);
        return;
    }
    frame.SetLine(2);
    Game_Return(result, Capture_Impl(self, other, buffer));
}

void qbs_Script_display_capture_buffer_part(CInstance* self, CInstance* other, RValue* result, int argc,
                                            RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_buffer_part");
    frame.SetLine(1);
    const TCaptureRectArgs r = Capture_RectArgs(argc, args);
    const CValueHolder buffer = Game_ArgOr(argc, args, 4);
    Game_CallScript(qbs_Script_display_capture_rect_set, self, other, {r.x, r.y, r.w, r.h});
    frame.SetLine(2);
    Game_Return(result, Capture_Impl(self, other, buffer));
}

// Shows the buffer's pixels on the given surface (resized only when its size differs) or on a
// new one. A rectangle with a side of 0 or less makes no surface: -1.
void qbs_Script_display_capture_surface_impl(CInstance* self, CInstance* other, RValue* result, int argc,
                                             RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_surface_impl");
    frame.SetLine(1);
    const RValue* buffer = Game_Arg(argc, args, 0);
    CValueHolder surface = Game_Value(Game_Arg(argc, args, 1));
    if (!Capture_SizeAllowed(self, other)) {
        Game_Return(result, -1);
        return;
    }
    const double w = Capture_Rect(2), h = Capture_Rect(3);
    frame.SetLine(2);
    if (Game_True(Game_Builtin<"surface_exists">(self, other, {surface}))) {
        if (Game_Ne(Game_Builtin<"surface_get_width">(self, other, {surface}), w) ||
            Game_Ne(Game_Builtin<"surface_get_height">(self, other, {surface}), h))
            Game_Builtin<"surface_resize">(self, other, {surface, w, h});
    } else {
        frame.SetLine(3);
        surface = Game_Builtin<"surface_create">(self, other, {w, h});
    }
    frame.SetLine(4);
    Game_Builtin<"buffer_set_surface">(self, other, {buffer, surface, 0, 0, 0});
    Game_Return(result, surface);
}

void qbs_Script_display_capture_surface(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_surface");
    frame.SetLine(1);
    const CValueHolder staging = Game_GetGlobal<"display_capture_buf">();
    const CValueHolder captured = Game_CallScript(qbs_Script_display_capture_buffer, self, other, {staging});
    frame.SetLine(2);
    Game_Return(result, Capture_ToSurface(self, other, captured, staging, Game_ArgOr(argc, args, 0)));
}

void qbs_Script_display_capture_surface_part(CInstance* self, CInstance* other, RValue* result, int argc,
                                             RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_surface_part");
    frame.SetLine(1);
    const TCaptureRectArgs r = Capture_RectArgs(argc, args);
    const CValueHolder staging = Game_GetGlobal<"display_capture_buf">();
    const CValueHolder captured =
        Game_CallScript(qbs_Script_display_capture_buffer_part, self, other, {r.x, r.y, r.w, r.h, staging});
    frame.SetLine(2);
    Game_Return(result, Capture_ToSurface(self, other, captured, staging, Game_ArgOr(argc, args, 4)));
}

// The combined wrappers capture into the caller's buffer, which must exist: any other value
// gives -1 before anything is captured (the capture would go into a buffer nobody holds).
void qbs_Script_display_capture_combined(CInstance* self, CInstance* other, RValue* result, int argc,
                                         RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_combined");
    frame.SetLine(1);
    const RValue* buffer = Game_Arg(argc, args, 0);
    if (!Capture_BufferExists(self, other, buffer)) {
        Game_Return(result, -1);
        return;
    }
    const CValueHolder captured = Game_CallScript(qbs_Script_display_capture_buffer, self, other, {buffer});
    frame.SetLine(2);
    Game_Return(result, Capture_ToSurface(self, other, captured, buffer, Game_ArgOr(argc, args, 1)));
}

void qbs_Script_display_capture_combined_part(CInstance* self, CInstance* other, RValue* result, int argc,
                                              RValue** args)
{
    CStackFrameScope frame("qbs_Script_display_capture_combined_part");
    frame.SetLine(1);
    const TCaptureRectArgs r = Capture_RectArgs(argc, args);
    const RValue* buffer = Game_Arg(argc, args, 4);
    if (!Capture_BufferExists(self, other, buffer)) {
        Game_Return(result, -1);
        return;
    }
    const CValueHolder captured =
        Game_CallScript(qbs_Script_display_capture_buffer_part, self, other, {r.x, r.y, r.w, r.h, buffer});
    frame.SetLine(2);
    Game_Return(result, Capture_ToSurface(self, other, captured, buffer, Game_ArgOr(argc, args, 5)));
}
