#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
struct TBuiltinReg;
class CInstance;

// The miscellaneous family's registrar: its topic tables in registration order.
void Function_Misc_Init();

extern const TBuiltinReg kMiscDebugBuiltins[];
extern const size_t kMiscDebugBuiltinCount;
extern const TBuiltinReg kMiscEventBuiltins[];
extern const size_t kMiscEventBuiltinCount;
extern const TBuiltinReg kMiscDateBuiltins[];
extern const size_t kMiscDateBuiltinCount;
extern const TBuiltinReg kMiscAlarmBuiltins[];
extern const size_t kMiscAlarmBuiltinCount;
extern const TBuiltinReg kMiscExternalBuiltins[];
extern const size_t kMiscExternalBuiltinCount;
extern const TBuiltinReg kMiscShellBuiltins[];
extern const size_t kMiscShellBuiltinCount;

// ---- debug output and commands ----
// Prints the value on the debug console: a string as it is, anything else as the value printer
// writes it; a text over 1024 bytes goes out in pieces of 1023 bytes, the rest on the last line.
void Misc_ShowDebugMessage(const RValue* value);
// Runs a runner debug command by name ("DumpMemory", "VMTraceOn", "ResourceCounts", ...).
void Misc_DebugEvent(const char* command);
// The switch "VMBadRefsIgnore" and "VMBadRefsCrash" set (off at start).
bool Misc_IgnoreBadRefs();
// The debug display flags; kDebugDisplayOverlay shows the frame-rate and timing overlay.
constexpr uint32_t kDebugDisplayOverlay = 2;
extern uint32_t g_debugDisplayFlags;

// ---- events, for compiled code ----
void Misc_EventInherited(CInstance* self, CInstance* other);
void Misc_EventPerformObject(CInstance* self, CInstance* other, int32_t object, int32_t type,
                             int32_t subtype);
void Misc_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
void Misc_EventUser(CInstance* self, CInstance* other, int32_t n);

// ---- game speed: type 0 frames per second, 1 microseconds per frame ----
// 0 while no target is set.
double Misc_GameGetSpeed(int32_t type);
// A negative value is refused with an error; 0 clears the target; an unknown type changes nothing.
void Misc_GameSetSpeed(double value, int32_t type);
