#include "Files/Path/Path_Motion.h"

#include "Files/Code/Code_Error.h"
#include "Files/Command/Command_Query.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {
constexpr double kPathMotion_DegToRad = 3.14159265358979323846 / 180.0;
// A path search gives up after this many steps: a goal millions of steps away, or a step too
// small to change a far position, would otherwise hold the game for minutes.
constexpr int kPathMotion_MaxSteps = 100000;
// A potential path fails once its length has not changed for more than this many steps.
constexpr int kPathMotion_MaxUnchanged = 100;

TMotionPotentialSettings PathMotion_settings = {30, 10, 3, true};

// The points of the path being searched, kept between searches; the path gets them at the end.
std::vector<PathPoint> PathMotion_points;
float PathMotion_length = 0;

// A goal that is not a finite position is never reached: no step is taken towards it (one at
// infinity could only be walked towards for ever).
bool PathMotion_Finite(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// Whether the instance would be free at (x, y). A position that is not a number (a goal at
// infinity, a step that overflowed) is never free, so no instance is moved there.
bool PathMotion_IsFree(CInstance* self, float x, float y, int32_t target, bool checkAll)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (target == -3) return checkAll ? Command_PlaceEmpty(self, x, y, -3) : Command_PlaceFree(self, x, y);
    return !Command_PlaceMeeting(self, x, y, target);
}

float PathMotion_Distance(const CInstance* self, float x, float y)
{
    const double dx = double(x) - self->m_x, dy = double(y) - self->m_y;
    return float(std::sqrt(dx * dx + dy * dy));
}

void PathMotion_MoveTo(CInstance* self, float x, float y)
{
    self->SetDirection(Motion_Direction(self->m_x, self->m_y, x, y));
    self->SetPosition(x, y);
}

float PathMotion_Normalise(float degrees)
{
    const float a = std::fmod(degrees, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

bool PathMotion_TryDirection(CInstance* self, float angle, float stepSize, int32_t target, bool checkAll)
{
    float turn = std::fabs(PathMotion_Normalise(angle) - PathMotion_Normalise(self->m_direction));
    if (turn > 180) turn = 360 - turn;
    if (turn > PathMotion_settings.maxRotation) return false;
    const double a = double(angle) * kPathMotion_DegToRad;
    const double c = std::cos(a), s = std::sin(a), ahead = double(PathMotion_settings.ahead) * stepSize;
    const float x = self->m_x, y = self->m_y;
    if (!PathMotion_IsFree(self, float(x + c * ahead), float(y - s * ahead), target, checkAll)) return false;
    const float sx = float(x + c * stepSize), sy = float(y - s * stepSize);
    if (!PathMotion_IsFree(self, sx, sy, target, checkAll)) return false;
    self->SetDirection(angle);
    self->SetPosition(sx, sy);
    return true;
}

// The instance's place and heading before a path search, put back afterwards.
class CPathMotionSaved
{
public:
    explicit CPathMotionSaved(CInstance* self)
        : m_self(self),
          m_x(self->m_x),
          m_y(self->m_y),
          m_direction(self->m_direction),
          m_hspeed(self->m_hspeed),
          m_vspeed(self->m_vspeed)
    {
    }
    ~CPathMotionSaved()
    {
        m_self->SetPosition(m_x, m_y);
        m_self->m_direction = m_direction;
        m_self->m_hspeed = m_hspeed;
        m_self->m_vspeed = m_vspeed;
    }
    CPathMotionSaved(const CPathMotionSaved&) = delete;
    CPathMotionSaved& operator=(const CPathMotionSaved&) = delete;

private:
    CInstance* m_self;
    float m_x, m_y, m_direction, m_hspeed, m_vspeed;
};

void PathMotion_Begin(const CInstance* self)
{
    PathMotion_points.clear();
    PathMotion_points.push_back({self->m_x, self->m_y, 100});
    PathMotion_length = 0;
}

// Adds a point of speed 100 and the length its segment adds, as the path will count it.
void PathMotion_Add(float x, float y)
{
    const PathPoint& last = PathMotion_points.back();
    PathMotion_length += Path_SegmentLength(last.x, last.y, x, y);
    PathMotion_points.push_back({x, y, 100});
}

// The path becomes a straight open path through the points searched (the whole way on
// success, the way so far on failure).
bool PathMotion_End(CPath* path, bool found)
{
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->SetPoints(PathMotion_points.data(), int(PathMotion_points.size()));
    return found;
}

bool PathMotion_TooLong(int steps, const char* text)
{
    if (steps < kPathMotion_MaxSteps) return false;
    Error_ReportFatal(text, false);
    return true;
}
}  // namespace

float Motion_Direction(float x1, float y1, float x2, float y2)
{
    if (x2 == x1) return y2 > y1 ? 270.0f : y2 < y1 ? 90.0f : 0.0f;
    const float a = float(std::atan2(double(y2) - y1, double(x2) - x1) / kPathMotion_DegToRad);
    return a <= 0 ? -a : 360.0f - a;
}

bool Motion_LinearStep(CInstance* self, float xgoal, float ygoal, float stepSize, int32_t target,
                       bool checkAll)
{
    if (!self || !PathMotion_Finite(xgoal, ygoal)) return false;
    if (self->m_x == xgoal && self->m_y == ygoal) return true;
    const double dx = double(xgoal) - self->m_x, dy = double(ygoal) - self->m_y;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Kept on purpose: a goal within one step answers true even when it is taken and the
    // instance stays where it is.
    const bool reached = stepSize >= d;
    const float x = reached ? xgoal : float(self->m_x + dx * stepSize / d);
    const float y = reached ? ygoal : float(self->m_y + dy * stepSize / d);
    if (PathMotion_IsFree(self, x, y, target, checkAll)) PathMotion_MoveTo(self, x, y);
    return reached;
}

bool Motion_PotentialStep(CInstance* self, float xgoal, float ygoal, float stepSize, int32_t target,
                          bool checkAll)
{
    if (!self || !PathMotion_Finite(xgoal, ygoal)) return false;
    if (self->m_x == xgoal && self->m_y == ygoal) return true;
    if (PathMotion_Distance(self, xgoal, ygoal) <= stepSize) {
        if (PathMotion_IsFree(self, xgoal, ygoal, target, checkAll)) PathMotion_MoveTo(self, xgoal, ygoal);
        return true;
    }
    const float direction = Motion_Direction(self->m_x, self->m_y, xgoal, ygoal);
    // Straight at the goal first, then turning away from it further and further on both sides.
    for (float s = 0; s < 180; s += PathMotion_settings.rotationStep) {
        if (PathMotion_TryDirection(self, direction - s, stepSize, target, checkAll) ||
            PathMotion_TryDirection(self, direction + s, stepSize, target, checkAll))
            return false;
    }
    if (PathMotion_settings.onSpot) self->SetDirection(self->m_direction + PathMotion_settings.maxRotation);
    return false;
}

bool Motion_LinearPath(CInstance* self, int32_t pathIndex, float xgoal, float ygoal, float stepSize,
                       int32_t target, bool checkAll)
{
    CPath* path = Path_Data(pathIndex);
    if (!self || !path || !(stepSize > 0) || !PathMotion_Finite(xgoal, ygoal)) return false;
    CPathMotionSaved saved(self);
    PathMotion_Begin(self);
    for (int steps = 1;; ++steps) {
        const float x = self->m_x, y = self->m_y;
        if (Motion_LinearStep(self, xgoal, ygoal, stepSize, target, checkAll)) {
            PathMotion_Add(xgoal, ygoal);
            return PathMotion_End(path, true);
        }
        if (self->m_x == x && self->m_y == y) return PathMotion_End(path, false);
        PathMotion_Add(self->m_x, self->m_y);
        if (PathMotion_TooLong(steps, "mp_linear_path() - no way to the goal within 100000 steps"))
            return PathMotion_End(path, false);
    }
}

bool Motion_PotentialPath(CInstance* self, int32_t pathIndex, float xgoal, float ygoal, float stepSize,
                          float factor, int32_t target, bool checkAll)
{
    CPath* path = Path_Data(pathIndex);
    if (!self || !path || !(factor >= 1) || !(stepSize > 0) || !PathMotion_Finite(xgoal, ygoal)) return false;
    CPathMotionSaved saved(self);
    const float maxLength = PathMotion_Distance(self, xgoal, ygoal) * factor;
    PathMotion_Begin(self);
    int unchanged = 0;
    for (int steps = 1;; ++steps) {
        if (Motion_PotentialStep(self, xgoal, ygoal, stepSize, target, checkAll)) {
            PathMotion_Add(xgoal, ygoal);
            return PathMotion_End(path, true);
        }
        const float before = PathMotion_length;
        PathMotion_Add(self->m_x, self->m_y);
        if (PathMotion_length > maxLength) return PathMotion_End(path, false);
        // An instance that only turns on the spot adds nothing to the length.
        unchanged = PathMotion_length == before ? unchanged + 1 : 0;
        if (unchanged > kPathMotion_MaxUnchanged ||
            PathMotion_TooLong(steps, "mp_potential_path() - no way to the goal within 100000 steps"))
            return PathMotion_End(path, false);
    }
}

void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot)
{
    // Infinity becomes the largest number, so that turning by it cannot make a direction that
    // is not a number.
    auto atLeastOne = [](float v) { return v >= 1 ? std::min(v, FLT_MAX) : 1.0f; };
    PathMotion_settings = {atLeastOne(maxRotation), atLeastOne(rotationStep), atLeastOne(ahead), onSpot};
}

TMotionPotentialSettings Motion_GetPotentialSettings()
{
    return PathMotion_settings;
}
