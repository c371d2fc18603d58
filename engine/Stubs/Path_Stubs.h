#pragma once

#include <vector>

// Stand-in path table while the path registry does not exist: straight paths through the
// given points, each point with its speed factor in percent.
// TODO(issue 6): the path registry replaces it.
struct TPathStubPoint
{
    float x, y, speed;
};
// A new straight path at the next index; answers the index.
int PathStubs_Add(const std::vector<TPathStubPoint>& points, bool closed);
void PathStubs_Clear();
