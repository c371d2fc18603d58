#pragma once

#include <cstdint>

struct RValue;

// The debugger's side of breakpoints: a condition the client compiled (kept with its
// breakpoint) runs when the breakpoint is reached. True with out set to the value; false
// when it could not be run or reported an error (the breakpoint then stops, as if it were true).
bool Debug_EvaluateCondition(const uint8_t* condition, uint32_t length, RValue* out);

// Limits of a compiled expression from the client: its code size, and the counts of its
// fix-ups, references and strings (beyond them it is refused).
constexpr uint32_t kDebugMaxExpressionCode = 64 * 1024;
constexpr uint32_t kDebugMaxExpressionItems = 4096;

// Around each request from the client: its expressions share one bound of branches (past it,
// a watch is answered as one that cannot be evaluated).
void Debug_BeginRequestExpressions(bool inRequest);

// Fuzzing only: expressions are read, checked and patched but not run (off: as if each one
// reported an error). Their code is the interpreter's to check; the link's part is the reading.
void Debug_SetExpressionsRunForTest(bool run);
