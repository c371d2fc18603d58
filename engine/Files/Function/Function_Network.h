#pragma once

#include "Files/Code/Code_Function.h"

#include <cstddef>

// The networking family: clears the socket table, then registers the fifteen built-ins.
void Network_Register();

extern const TBuiltinReg kNetworkBuiltins[];
extern const size_t kNetworkBuiltinCount;
