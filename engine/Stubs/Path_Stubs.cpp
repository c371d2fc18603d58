// TODO(issue 6): the tests that use these call the path registry themselves; these then go.
#include "Stubs/Path_Stubs.h"

#include "Files/Path/Path_Main.h"

int PathStubs_Add(const std::vector<TPathStubPoint>& points, bool closed)
{
    const int index = Path_Add();
    CPath* path = Path_Data(index);
    path->SetClosed(closed);
    for (const TPathStubPoint& p : points) path->AddPoint(p.x, p.y, p.speed);
    return index;
}

void PathStubs_Clear()
{
    Path_Free();
}
