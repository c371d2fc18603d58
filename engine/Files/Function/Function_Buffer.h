#pragma once

#include "Files/Code/Code_Function.h"

#include <cstddef>

// The buffer family: the buffer table's built-ins and the asynchronous save and load names,
// registered in that order by one registrar.
void Buffer_RegisterBuiltins();

extern const TBuiltinReg kBufferBuiltins[];
extern const size_t kBufferBuiltinCount;
