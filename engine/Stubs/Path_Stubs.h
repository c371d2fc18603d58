#pragma once

#include <vector>

// Test helpers kept from before the path registry existed, now made on the real registry.
// TODO(issue 6): the tests that use them call Path_Add and CPath::AddPoint; these then go.
struct TPathStubPoint
{
    float x, y, speed;
};
// A new straight path through the points at the next index; answers the index.
int PathStubs_Add(const std::vector<TPathStubPoint>& points, bool closed);
void PathStubs_Clear();
