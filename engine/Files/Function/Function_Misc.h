#pragma once

#include <cstddef>

struct TBuiltinReg;

// The miscellaneous family's registrar: its topic tables in registration order.
void Function_Misc_Init();

extern const TBuiltinReg kMiscDateBuiltins[];
extern const size_t kMiscDateBuiltinCount;
