#pragma once

#include <vector>

class CInstance;

// What the room-flow stand-ins recorded, for tests. TODO(issue 5): the instance manager.
std::vector<CInstance*>& RoomFlowStubs_PendingDepth();
