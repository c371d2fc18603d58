#include "Files/Support/Support_Events.h"

// TODO(networking): the network event map; only remembered so far.
namespace {
int32_t EventsStubs_networkMap = -1;
}  // namespace

void Network_SetEventMap(int32_t id)
{
    EventsStubs_networkMap = id;
}
