#pragma once

#include <cstdint>

// A path of the game: control points, kind (straight or smooth), closed flag and precision,
// and the points computed from them. What instances following a path read is here; the path
// registry completes it.
// TODO(issue 6): points, kinds, loading and copying.
class CPath
{
public:
    CPath() = default;
    ~CPath() = default;
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    float GetLength() const;
    // The point at fraction t of the length and its speed factor in percent (100: the path speed).
    void GetPosition(float t, float& x, float& y, float& speed) const;
    float GetX(float t) const;
    float GetY(float t) const;
};

// The path at an index, or null outside the table or for an empty slot.
CPath* Path_Data(int index);
bool Path_Exists(int index);
