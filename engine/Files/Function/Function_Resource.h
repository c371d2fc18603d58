#pragma once

#include <cstddef>

struct TBuiltinReg;

// The resource family's registrar: its topic tables in registration order.
void Resource_RegisterFunctions();

extern const TBuiltinReg kResourceTimeLineBuiltins[];
extern const size_t kResourceTimeLineBuiltinCount;
