#include "Files/Support/Support_Events.h"

// TODO(async request issue): async_load is a built-in variable of the asynchronous
// phase; TODO(networking issue): the network event map. Both only remember the id so far.
namespace {
int32_t EventsStubs_asyncLoad = -1;
int32_t EventsStubs_networkMap = -1;
}  // namespace

void Async_SetLoadMap(int32_t id)
{
    EventsStubs_asyncLoad = id;
}
void Network_SetEventMap(int32_t id)
{
    EventsStubs_networkMap = id;
}
