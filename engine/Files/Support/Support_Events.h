#pragma once

#include <cstdint>

// The map ids that asynchronous and network events hand to scripts (async_load and the
// networking event's map); -1 when none.
void Async_SetLoadMap(int32_t id);
void Network_SetEventMap(int32_t id);
