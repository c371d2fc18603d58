// TODO(issue 6): the path registry and the path's own point computation replace this.
#include "Stubs/Path_Stubs.h"

#include "Files/Path/Path_Class.h"

#include <cmath>
#include <map>
#include <memory>

namespace {
struct TPathStubData
{
    std::vector<TPathStubPoint> points;  // closed paths repeat the first point at the end
    std::vector<float> at;               // length from the start to each point
    float length = 0;
};
// data is keyed by the address of a CPath that paths owns, so the two are filled and cleared
// together.
struct TPathStubState
{
    std::vector<std::unique_ptr<CPath>> paths;
    std::map<const CPath*, TPathStubData> data;
};
TPathStubState& PathStubs_State()
{
    // Allocated once and not deleted, so it can still be used while static objects are destroyed
    // at exit.
    static auto* state = new TPathStubState();
    return *state;
}
const TPathStubData* PathStubs_Find(const CPath* path)
{
    auto& data = PathStubs_State().data;
    const auto it = data.find(path);
    return it == data.end() ? nullptr : &it->second;
}
// Finds the segment that holds the wanted length and blends its two ends. For points (0,0),
// (10,0), (10,10) with speeds 100, 100, 50, at is 0, 10, 20; t = 0.75 wants 15, stops at i = 2
// with f = 0.5 and gives (10, 5) at speed 75.
TPathStubPoint PathStubs_At(const CPath* path, float t)
{
    const TPathStubData* d = PathStubs_Find(path);
    // An unknown or empty path answers the origin at full speed.
    if (!d || d->points.empty()) return {0, 0, 100};
    if (d->points.size() == 1 || d->length <= 0) return d->points.front();
    // Values outside 0 to 1 stop at the ends of the path; a NaN becomes 0, since fmax returns its
    // other argument.
    const float want = std::fmin(std::fmax(t, 0.0f), 1.0f) * d->length;
    // Starts at 1 so that i - 1 is valid; the loop bound keeps i on the last point at most.
    size_t i = 1;
    while (i + 1 < d->points.size() && d->at[i] < want) ++i;
    const float span = d->at[i] - d->at[i - 1];
    // Two equal neighbouring points make a segment of no length, which must not be divided by.
    const float f = span > 0 ? (want - d->at[i - 1]) / span : 0;
    const TPathStubPoint& a = d->points[i - 1];
    const TPathStubPoint& b = d->points[i];
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.speed + (b.speed - a.speed) * f};
}
}  // namespace

float CPath::GetLength() const
{
    const TPathStubData* d = PathStubs_Find(this);
    return d ? d->length : 0;
}

void CPath::GetPosition(float t, float& x, float& y, float& speed) const
{
    const TPathStubPoint p = PathStubs_At(this, t);
    x = p.x;
    y = p.y;
    speed = p.speed;
}

float CPath::GetX(float t) const
{
    return PathStubs_At(this, t).x;
}

float CPath::GetY(float t) const
{
    return PathStubs_At(this, t).y;
}

CPath* Path_Data(int index)
{
    auto& paths = PathStubs_State().paths;
    return index >= 0 && size_t(index) < paths.size() ? paths[size_t(index)].get() : nullptr;
}

bool Path_Exists(int index)
{
    return Path_Data(index) != nullptr;
}

int PathStubs_Add(const std::vector<TPathStubPoint>& points, bool closed)
{
    TPathStubState& s = PathStubs_State();
    s.paths.push_back(std::make_unique<CPath>());
    TPathStubData& d = s.data[s.paths.back().get()];
    d.points = points;
    // Three points become four, so the closing segment counts towards the length.
    if (closed && !points.empty()) d.points.push_back(points.front());
    d.at.assign(d.points.size(), 0);
    for (size_t i = 1; i < d.points.size(); ++i)
        d.at[i] = d.at[i - 1] + std::hypot(d.points[i].x - d.points[i - 1].x, d.points[i].y - d.points[i - 1].y);
    d.length = d.at.empty() ? 0 : d.at.back();
    return int(s.paths.size()) - 1;
}

void PathStubs_Clear()
{
    PathStubs_State().paths.clear();
    PathStubs_State().data.clear();
}
