#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// A control point: a position and a speed in percent of the speed an instance follows at.
struct PathPoint
{
    float x, y, speed;
};
// A point of the computed polyline and its distance along it from the first point.
struct PathInternalPoint
{
    float x, y, speed, distance;
};

// A path of the game: control points, kind (0 straight, 1 smooth), closed flag and
// precision, and the polyline computed from them with its length and duration. Every change
// recomputes the polyline at once. Main thread only.
class CPath
{
public:
    CPath() = default;
    ~CPath() = default;
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Reads a PATH record at file offset at of the image [image, image + size): {name, kind,
    // closed, precision, point count n, n x {x, y, speed}}. False when it lies outside.
    bool LoadFromChunk(const uint8_t* image, size_t size, uint32_t at);
    // Copies kind, closed flag, precision and control points of another path.
    void Assign(const CPath& other);
    // Appends copies of the other path's control points (a path appended to itself doubles).
    void Append(const CPath* other);
    void Clear();
    // Replaces the control points with count points in one recompute (kind and closed flag
    // stay): the planners write long results this way instead of point by point.
    void SetPoints(const PathPoint* points, int count);

    int AddPoint(float x, float y, float speed);             // the new point's index
    void InsertPoint(int n, float x, float y, float speed);  // ignored outside 0..count
    void ChangePoint(int n, float x, float y, float speed);  // ignored outside the points
    void DeletePoint(int n);
    // Point n, or {0, 0, 1} outside the points.
    PathPoint GetPoint(int n) const;

    int GetCount() const { return int(m_points.size()); }
    int GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int GetPrecision() const { return m_precision; }
    float GetLength() const { return m_length; }
    float GetTime() const { return m_time; }
    int GetInternalCount() const { return int(m_internal.size()); }
    const PathInternalPoint& GetInternalPoint(int i) const { return m_internal[size_t(i)]; }

    void SetKind(int kind);  // any value but 0 and 1 becomes 0
    void SetClosed(bool closed);
    void SetPrecision(int precision);  // clamped to 0..8

    void Shift(float dx, float dy);
    void Reverse();
    // About the centre of the control points' bounding box; degrees, counter-clockwise on screen.
    void Rotate(float angle);
    void Scale(float sx, float sy);
    void Flip();    // negates y
    void Mirror();  // negates x

    // The point at fraction t of the length (t clamped to 0..1) and its speed factor in
    // percent (100: the path speed); (0, 0) and 100 for a path without points.
    void GetPosition(float t, float& x, float& y, float& speed) const;
    float GetX(float t) const;
    float GetY(float t) const;
    float GetSpeed(float t) const;

    // Draws the path as a line strip in the draw colour and alpha at the drawing depth, one
    // vertex per 4 pixels of length (a path of 2 pixels or less draws nothing): moved by
    // (x, y) when absolute, else with its start at (x, y).
    void Draw(float x, float y, bool absolute) const;

private:
    void Recompute();
    void ComputeStraight();
    void ComputeSmooth();
    void Subdivide(int depth, const PathPoint& a, const PathPoint& b, const PathPoint& c);
    void ComputeLength();
    template <typename Transform>
    void TransformAboutCentre(Transform transform);

    std::vector<PathPoint> m_points;
    std::vector<PathInternalPoint> m_internal;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0, m_time = 0;
};

// The length of the segment between two points, exactly as a path adds it to its length.
inline float Path_SegmentLength(float x1, float y1, float x2, float y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// The path at an index, or null outside the table or for an empty slot.
CPath* Path_Data(int index);
bool Path_Exists(int index);
