#pragma once

#include "Files/Code/Code_Value.h"
#include "Platform/Hash.h"

#include <cstdint>

class ZVObjectBase;

// Cell operations of the single-cell, region, disk and grid-region forms.
constexpr int kDSGridSet = 1;
constexpr int kDSGridAdd = 2;
constexpr int kDSGridMultiply = 3;

void DS_GridCellOp(int op, RValue* cell, const RValue* value);

// The script grid: width x height owned values stored row by row (cell x + y * width).
// Regions (x1, y1, x2, y2) take their corners in any order and are clipped; disks
// (xm, ym, r) keep the cells with (x - xm)^2 + (y - ym)^2 <= r^2. Both visit x outer, y inner.
class CDS_Grid
{
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Every cell becomes the real 0 at the new size (no storage for an empty size). False,
    // and an empty grid, when the size is negative or too large to hold.
    bool Allocate(int32_t width, int32_t height);
    void Destroy() { Allocate(0, 0); }
    bool InRange(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    RValue* Cell(int32_t x, int32_t y) { return &m_cells[x + static_cast<int64_t>(y) * m_width]; }
    const RValue* Cell(int32_t x, int32_t y) const { return &m_cells[x + static_cast<int64_t>(y) * m_width]; }
    void SetCell(int32_t x, int32_t y, const RValue* value);
    void Clear(const RValue* value);
    // Outside the grid: the out-of-bounds line with the grid's id, and no change.
    void ApplyAt(int32_t id, int op, int32_t x, int32_t y, const RValue* value);
    void ApplyRegion(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void ApplyDisk(int op, double xm, double ym, double r, const RValue* value);
    void ApplyGridRegion(int op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t xpos, int32_t ypos);

    // The result is left unchanged when the region holds no cell.
    void GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(RValue* result, double xm, double ym, double r) const;
    void GetDiskMin(RValue* result, double xm, double ym, double r) const;
    double GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double GetDiskSum(double xm, double ym, double r) const;
    double GetDiskMean(double xm, double ym, double r) const;
    double ValueExists(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    double ValueX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    double ValueY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    double ValueDiskExists(double xm, double ym, double r, const RValue* value) const;
    double ValueDiskX(double xm, double ym, double r, const RValue* value) const;
    double ValueDiskY(double xm, double ym, double r, const RValue* value) const;

    void Copy(const CDS_Grid* source);
    void Resize(int32_t width, int32_t height);
    // Rows reordered by the values in one column; a column outside the grid does nothing.
    void Sort(int32_t column, bool ascending);
    void Shuffle();

    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    void MarkObjectRefs(void* marker, int generation) const;
    void CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
