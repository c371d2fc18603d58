#pragma once

#include <cstddef>
#include <cstdint>

struct TBuiltinReg;

// The resource family's registrar: its topic tables in registration order.
void Resource_RegisterFunctions();
// The level texture_debug_messages set (0 at start): which texture flush and unpack messages
// the graphics back end prints.
int32_t Resource_TextureDebugLevel();

extern const TBuiltinReg kResourceTimeLineBuiltins[];
extern const size_t kResourceTimeLineBuiltinCount;
