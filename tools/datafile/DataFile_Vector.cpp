/*
 * Turns a description of vector shapes, frames and hit masks into one packed byte stream, and
 * offers helpers that build such descriptions from outlines and paths. The writing half walks the
 * description from the top down, with each nested part appending to the same writer, and the
 * version number decides which fields appear. The mesh half cuts polygons into triangles, widens
 * paths into strips and works out the small outward steps used for edge fading; both share the
 * normal and miter helpers. Masks are drawn from finished items and frames, so rasterising comes
 * after those are filled in and before the stream is written.
 */
#include "datafile/DataFile_Vector.h"

#include "datafile/DataFile_Writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace {
// Pads the data with zeros to a multiple of four, so 5 bytes are followed by 3 zeros and 8 bytes
// by none. Callers write the unpadded length beforehand, so a reader has to round it up to find
// what follows.
void DataFileVector_Blob(CChunkWriter& w, const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty()) w.Raw(bytes.data(), bytes.size());
    w.Zeros((4 - bytes.size() % 4) % 4);
}

void DataFileVector_Matrix(CChunkWriter& w, const TVectorMatrixDesc& m)
{
    for (float v : m.m) w.F32(v);
}

void DataFileVector_Floats(CChunkWriter& w, const std::vector<float>& v)
{
    for (float f : v) w.F32(f);
}

void DataFileVector_Words(CChunkWriter& w, const std::vector<uint32_t>& v)
{
    for (uint32_t u : v) w.U32(u);
}

// The fields after the type word depend on the type; a type other than 1, 2 or 3 leaves just that
// word. The version matters only to gradients, which gain a page index from 8 on.
void DataFileVector_Fill(CChunkWriter& w, const TVectorFillDesc& f, int32_t version)
{
    w.I32(f.type);
    if (f.type == 1) {
        w.U32(f.colour);
    } else if (f.type == 2) {
        w.I32(f.gradientKind);
        if (version >= 8) w.I32(f.pageIndex);
        DataFileVector_Matrix(w, f.matrix);
        // With the six matrix floats before them, these zeros make a block of 36 bytes, the same
        // shape as an object's matrix in a frame.
        w.Zeros(12);
        w.U32(uint32_t(f.stops.size()));
        for (const auto& [ratio, colour] : f.stops) {
            w.I32(ratio);
            w.U32(colour);
        }
    } else if (f.type == 3) {
        w.I32(f.repeat);
        w.I32(f.bitmapId);
        DataFileVector_Matrix(w, f.matrix);
        w.Zeros(12);
    }
}

// All counts come first and the arrays follow in the same order, so the two lists must be changed
// together. Edge data for fills is present from version 5 and for lines from version 6.
void DataFileVector_Mesh(CChunkWriter& w, const TVectorMeshDesc& m, int32_t version)
{
    // Counts are in points, pairs or triangles, not in words: 8 floats of points count as 4. The
    // arrays are written whole, so each must hold complete groups, or the extra words would put
    // everything after them out of step.
    const size_t counts[] = {m.points.size() / 2,      m.pairs.size() / 2,         m.triangles.size() / 3,
                             m.linePoints.size() / 2,  m.lineTriangles.size() / 3, m.fillEdges.size() / 2,
                             m.fillOffsets.size() / 2, m.lineEdges.size() / 2,     m.lineOffsets.size() / 2};
    w.U32(0);
    w.I32(m.fill);
    w.I32(m.line);
    for (int i = 0; i < 5; ++i) w.U32(uint32_t(counts[i]));
    if (version >= 5) w.U32(uint32_t(counts[5])), w.U32(uint32_t(counts[6]));
    if (version >= 6) w.U32(uint32_t(counts[7])), w.U32(uint32_t(counts[8]));
    DataFileVector_Floats(w, m.points);
    DataFileVector_Words(w, m.pairs);
    DataFileVector_Words(w, m.triangles);
    DataFileVector_Floats(w, m.linePoints);
    DataFileVector_Words(w, m.lineTriangles);
    if (version < 5) return;
    DataFileVector_Words(w, m.fillEdges);
    DataFileVector_Floats(w, m.fillOffsets);
    if (version < 6) return;
    DataFileVector_Words(w, m.lineEdges);
    DataFileVector_Floats(w, m.lineOffsets);
}

// Type and id are written for every item; a type other than 1 or 2 has nothing after them.
void DataFileVector_Item(CChunkWriter& w, const TVectorItemDesc& item, int32_t version)
{
    w.I32(item.type);
    w.I32(item.id);
    if (item.type == 1) {
        for (float b : item.bounds) w.F32(b);
        w.U32(uint32_t(item.subshapes.size()));
        for (const TVectorSubshapeDesc& s : item.subshapes) {
            w.U32(uint32_t(s.fills.size()));
            w.U32(uint32_t(s.lineColours.size()));
            w.U32(uint32_t(s.meshes.size()));
            for (const TVectorFillDesc& f : s.fills) DataFileVector_Fill(w, f, version);
            DataFileVector_Words(w, s.lineColours);
            for (const TVectorMeshDesc& m : s.meshes) DataFileVector_Mesh(w, m, version);
        }
    } else if (item.type == 2) {
        const TVectorBitmapDesc& b = item.bitmap;
        w.I32(b.format);
        w.I32(b.width);
        w.I32(b.height);
        // From version 8 the pixels live on a page entry, so the record ends here and image, alpha
        // and table are not written even if filled.
        if (version >= 8) {
            w.I32(b.pageIndex);
            return;
        }
        w.U32(uint32_t(b.image.size()));
        w.U32(uint32_t(b.alpha.size()));
        w.U32(uint32_t(b.table.size()));
        DataFileVector_Blob(w, b.image);
        DataFileVector_Blob(w, b.alpha);
        DataFileVector_Blob(w, b.table);
    }
}

struct TDataFileVectorPoint
{
    float x, y;
};

TDataFileVectorPoint DataFileVector_At(const std::vector<float>& v, size_t i)
{
    return {v[i * 2], v[i * 2 + 1]};
}

// Twice the signed area of triangle a, b, c; the sign tells on which side of a -> b the point c
// lies. For (0,0), (1,0), (0,1) it is +1, which is a clockwise turn on a screen where y grows
// downwards.
float DataFileVector_Cross(TDataFileVectorPoint a, TDataFileVectorPoint b, TDataFileVectorPoint c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The point is inside when it is not on different sides of two edges, so either winding of the
// triangle works. A point exactly on an edge gives a zero there and still counts as inside.
bool DataFileVector_Inside(TDataFileVectorPoint p, TDataFileVectorPoint a, TDataFileVectorPoint b,
                           TDataFileVectorPoint c)
{
    const float d1 = DataFileVector_Cross(a, b, p), d2 = DataFileVector_Cross(b, c, p),
                d3 = DataFileVector_Cross(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// The unit normal of a -> b on the outer side of a polygon of that orientation.
TDataFileVectorPoint DataFileVector_Normal(TDataFileVectorPoint a, TDataFileVectorPoint b, float orientation)
{
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    // Two equal points have no direction; the zero vector avoids a division by zero.
    if (len <= 0) return {0, 0};
    // With positive orientation the edge (0,0) -> (1,0) gives (0,-1), which points away from a
    // polygon lying at y > 0.
    return orientation > 0 ? TDataFileVectorPoint{dy / len, -dx / len}
                           : TDataFileVectorPoint{-dy / len, dx / len};
}

// The step at a corner between two edge normals whose sides lie half a unit out, the miter
// held to four times that at sharp corners.
TDataFileVectorPoint DataFileVector_Miter(TDataFileVectorPoint n1, TDataFileVectorPoint n2, float half)
{
    TDataFileVectorPoint m = {n1.x + n2.x, n1.y + n2.y};
    const float len = std::sqrt(m.x * m.x + m.y * m.y);
    // Opposite normals, as where a path doubles straight back, cancel out and leave no bisector,
    // so the first normal is used.
    if (len < 1e-6f) return {n1.x * half, n1.y * half};
    m = {m.x / len, m.y / len};
    // c is the cosine between the bisector and an edge normal; dividing by it keeps both sides at
    // the distance half. Normals (0,-1) and (1,0) give c of about 0.707 and a step of (half,
    // -half). The floor of 0.25 is what sets the limit of four times.
    const float c = std::max(m.x * n1.x + m.y * n1.y, 0.25f);
    return {m.x * half / c, m.y * half / c};
}
}  // namespace

// The mask is treated as one flat sequence, so a run may pass from one row into the next. Any
// non-zero byte counts as set.
std::vector<uint8_t> DataFile_VectorMaskRuns(const std::vector<uint8_t>& mask)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < mask.size();) {
        const uint8_t v = mask[i] ? 1 : 0;
        size_t n = 1;
        while (n < 128 && i + n < mask.size() && (mask[i + n] ? 1 : 0) == v) ++n;
        // The seven low bits hold the run less one, hence the limit of 128: 130 set pixels become
        // 0xFF (128) and 0x81 (2).
        out.push_back(uint8_t(v << 7 | (n - 1)));
        i += n;
    }
    return out;
}

std::vector<uint8_t> DataFile_WriteVector(const TVectorDesc& d)
{
    CChunkWriter w(0);
    // The top bit of the first word says that a version word follows. Version 4 stores the bare
    // length, so the table size has to stay below 0x80000000 for the two forms to be told apart.
    if (d.version == 4) {
        w.U32(uint32_t(d.jpegTables.size()));
    } else {
        w.U32(0x80000000u | uint32_t(d.jpegTables.size()));
        w.I32(d.version);
    }
    DataFileVector_Blob(w, d.jpegTables);
    w.U32(uint32_t(d.items.size()));
    for (const TVectorItemDesc& item : d.items) DataFileVector_Item(w, item, d.version);
    w.U32(0);
    w.U32(uint32_t(d.frames.size()));
    for (float b : d.bounds) w.F32(b);
    // The mask count is taken from the masks themselves, not from the frames, and may be zero.
    w.U32(uint32_t(d.masks.size()));
    w.I32(d.maskWidth);
    w.I32(d.maskHeight);
    for (const TVectorFrameDesc& f : d.frames) {
        w.U32(uint32_t(f.objects.size()));
        for (float b : f.bounds) w.F32(b);
        for (const TVectorObjectDesc& o : f.objects) {
            for (int32_t v : {o.kind, o.item, o.depth, o.clipDepth}) w.I32(v);
            // Stored blue, green, red, alpha.
            for (const int32_t* t : {o.multiply, o.add})
                for (int c : {2, 1, 0, 3}) w.I32(t[c]);
            for (float b : o.bounds) w.F32(b);
            DataFileVector_Matrix(w, o.matrix);
            w.Zeros(12);
        }
    }
    for (const std::vector<uint8_t>& mask : d.masks) {
        const std::vector<uint8_t> runs = DataFile_VectorMaskRuns(mask);
        // This is the length of the run bytes before padding, not the number of pixels.
        w.U32(uint32_t(runs.size()));
        DataFileVector_Blob(w, runs);
    }
    return w.Bytes();
}

// Too few points leave out untouched, but a failed cut leaves it partly filled, so its contents
// count only when true is returned.
bool DataFile_VectorPolygon(const std::vector<float>& outline, int32_t fill, TVectorMeshDesc& out)
{
    const size_t n = outline.size() / 2;
    if (n < 3) return false;
    // Sums to twice the signed area. Only its sign is used, to tell the winding for the convexity
    // test and the outward normals.
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        const TDataFileVectorPoint a = DataFileVector_At(outline, i),
                                   b = DataFileVector_At(outline, (i + 1) % n);
        area += a.x * b.y - b.x * a.y;
    }
    // Everything already in the mesh is dropped, so a stroke that shares the mesh must be added
    // after this call.
    out = TVectorMeshDesc();
    out.fill = fill;
    out.points = outline;
    // Ear clipping: an ear is a convex corner with no other point inside its triangle.
    std::vector<uint32_t> left(n);
    for (size_t i = 0; i < n; ++i) left[i] = uint32_t(i);
    // Each pass removes one corner or returns false, so n - 3 passes finish the job and the n * n
    // limit is just a backstop.
    for (size_t guard = 0; left.size() > 3 && guard < n * n; ++guard) {
        bool cut = false;
        for (size_t i = 0; i < left.size() && !cut; ++i) {
            const uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                           ic = left[(i + 1) % left.size()];
            const TDataFileVectorPoint a = DataFileVector_At(outline, ia), b = DataFileVector_At(outline, ib),
                                       c = DataFileVector_At(outline, ic);
            // Multiplying by the area makes the test hold for both windings. Straight corners give
            // zero and are passed over too, so an outline of four or more points with zero area
            // finds no ear and fails.
            if (DataFileVector_Cross(a, b, c) * area <= 0) continue;
            bool empty = true;
            for (uint32_t k : left)
                if (k != ia && k != ib && k != ic &&
                    DataFileVector_Inside(DataFileVector_At(outline, k), a, b, c))
                    empty = false;
            if (!empty) continue;
            out.triangles.insert(out.triangles.end(), {ia, ib, ic});
            // Dropping the middle corner makes the line from ia to ic an edge of what remains. For
            // a square the first ear is {3, 0, 1}, which leaves {1, 2, 3} for the last triangle.
            left.erase(left.begin() + std::ptrdiff_t(i));
            cut = true;
        }
        if (!cut) return false;
    }
    if (left.size() == 3) out.triangles.insert(out.triangles.end(), {left[0], left[1], left[2]});
    out.fillOffsets.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        const TDataFileVectorPoint p = DataFileVector_At(outline, (i + n - 1) % n),
                                   a = DataFileVector_At(outline, i),
                                   b = DataFileVector_At(outline, (i + 1) % n);
        // Each point gets one step shared by its two edges, so neighbouring fade strips meet at
        // the corner. For the unit square from (0,0), listed clockwise on the screen, the first
        // corner gets (-0.5, -0.5).
        const TDataFileVectorPoint m =
            DataFileVector_Miter(DataFileVector_Normal(p, a, area), DataFileVector_Normal(a, b, area), 0.5f);
        out.fillOffsets[i * 2] = m.x, out.fillOffsets[i * 2 + 1] = m.y;
        out.fillEdges.insert(out.fillEdges.end(), {uint32_t(i), uint32_t((i + 1) % n)});
    }
    return true;
}

// Appends to the line arrays, so several strokes can share a mesh. They also share one line style:
// the latest call sets it for all of them. A path of fewer than two points changes nothing.
void DataFile_VectorStroke(const std::vector<float>& path, float width, bool closed, int32_t line,
                           TVectorMeshDesc& out)
{
    const size_t n = path.size() / 2;
    if (n < 2) return;
    out.line = line;
    // Points already present shift the new indices, since triangles and edges refer to the mesh's
    // whole point list.
    const uint32_t base = uint32_t(out.linePoints.size() / 2);
    // Left normals of each segment (the side a path turning left keeps inside).
    auto normal = [&](size_t i) {
        return DataFileVector_Normal(DataFileVector_At(path, i), DataFileVector_At(path, (i + 1) % n), 1.0f);
    };
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < n; ++i) {
        // An open end touches one segment only, so its normal is used for both sides and the miter
        // becomes a plain perpendicular. In a closed path the indices wrap round instead.
        const bool first = !closed && i == 0, last = !closed && i == n - 1;
        const TDataFileVectorPoint before = first ? normal(0) : normal((i + n - 1) % n);
        const TDataFileVectorPoint after = last ? normal(n - 2) : normal(i);
        const TDataFileVectorPoint side = DataFileVector_Miter(before, after, width / 2);
        // The same corner direction is worked out twice: side moves the point by half the stroke
        // width, while edge is the fading step, which does not depend on the width.
        const TDataFileVectorPoint edge = DataFileVector_Miter(before, after, 0.5f);
        const TDataFileVectorPoint p = DataFileVector_At(path, i);
        // Open ends also fade out along the path.
        TDataFileVectorPoint along = {0, 0};
        if (first || last) {
            const TDataFileVectorPoint q = DataFileVector_At(path, first ? 1 : n - 2);
            const float dx = p.x - q.x, dy = p.y - q.y, len = std::sqrt(dx * dx + dy * dy);
            if (len > 0) along = {dx / len * 0.5f, dy / len * 0.5f};
        }
        // Path point i gives mesh points base + 2i and base + 2i + 1, one on each side. The path
        // (0,0), (10,0) with width 4 gives (0,-2), (0,2), (10,-2), (10,2).
        out.linePoints.insert(out.linePoints.end(), {p.x + side.x, p.y + side.y, p.x - side.x, p.y - side.y});
        out.lineOffsets.insert(out.lineOffsets.end(),
                               {edge.x + along.x, edge.y + along.y, -edge.x + along.x, -edge.y + along.y});
    }
    for (size_t i = 0; i < segments; ++i) {
        const uint32_t a = base + uint32_t(i * 2), b = base + uint32_t(((i + 1) % n) * 2);
        // Two triangles fill the strip between neighbouring point pairs; with a = 0 and b = 2 they
        // are {0, 1, 2} and {2, 1, 3}. The wrap in b joins the last segment of a closed path to
        // its first pair.
        out.lineTriangles.insert(out.lineTriangles.end(), {a, a + 1, b, b, a + 1, b + 1});
        out.lineEdges.insert(out.lineEdges.end(), {a, b, a + 1, b + 1});
    }
    if (!closed) {
        const uint32_t end = base + uint32_t((n - 1) * 2);
        out.lineEdges.insert(out.lineEdges.end(), {base, base + 1, end, end + 1});
    }
}

std::vector<float> DataFile_VectorRectangle(float left, float top, float right, float bottom)
{
    return {left, top, right, top, right, bottom, left, bottom};
}

// The first point is not repeated at the end, because polygons and closed strokes join the last
// point to the first themselves. A polygon needs at least 3 segments.
std::vector<float> DataFile_VectorEllipse(float cx, float cy, float rx, float ry, int segments)
{
    std::vector<float> out;
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / segments;
        out.push_back(cx + rx * float(std::cos(a)));
        out.push_back(cy + ry * float(std::sin(a)));
    }
    return out;
}

TVectorMatrixDesc DataFile_VectorGradientBox(float left, float top, float right, float bottom)
{
    const float sx = 32768.0f / (right - left), sy = 32768.0f / (bottom - top);
    return {{sx, 0, -16384.0f - left * sx, 0, sy, -16384.0f - top * sy}};
}

// Fill matrices run from shape space to pixels, so this is the inverse of the placement: with x =
// 40 and scale 20, shape position 60 falls on pixel 1. The scale must not be zero.
TVectorMatrixDesc DataFile_VectorBitmapPlace(float x, float y, float scale)
{
    return {{1.0f / scale, 0, -x / scale, 0, 1.0f / scale, -y / scale}};
}

// At 90 degrees and scale 1, the point (10, 0) lands at (x, y - 10), which is upwards since y
// grows down the screen.
TVectorMatrixDesc DataFile_VectorPlace(float x, float y, float xscale, float yscale, float degrees)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    // Scale, then turn counter-clockwise on the screen, then move.
    return {{xscale * c, yscale * s, x, -xscale * s, yscale * c, y}};
}

// Replaces all earlier masks with one per frame. Pixel (0, 0) sits at the origin of sprite space;
// the bounds stored in the description play no part.
void DataFile_VectorRasteriseMasks(TVectorDesc& d, int width, int height)
{
    d.maskWidth = width, d.maskHeight = height;
    const size_t size = size_t(width) * size_t(height);
    d.masks.assign(d.frames.size(), std::vector<uint8_t>(size, 0));
    // The pixels whose centres an object's filled triangles hold.
    auto cover = [&](const TVectorObjectDesc& o) {
        std::vector<uint8_t> out(size, 0);
        // The item is looked up by its position in the list, not by its id. Kind 0 or an index out
        // of range covers nothing.
        if (o.kind == 0 || o.item < 0 || size_t(o.item) >= d.items.size()) return out;
        const float* m = o.matrix.m;
        for (const TVectorSubshapeDesc& s : d.items[size_t(o.item)].subshapes)
            for (const TVectorMeshDesc& mesh : s.meshes) {
                // A mesh without a fill is skipped, and line triangles are not looked at, so
                // strokes add nothing to a mask.
                if (mesh.fill < 0) continue;
                std::vector<TDataFileVectorPoint> p(mesh.points.size() / 2);
                for (size_t i = 0; i < p.size(); ++i) {
                    const TDataFileVectorPoint q = DataFileVector_At(mesh.points, i);
                    p[i] = {q.x * m[0] + q.y * m[1] + m[2], q.x * m[3] + q.y * m[4] + m[5]};
                }
                for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
                    const TDataFileVectorPoint a = p[mesh.triangles[t]], b = p[mesh.triangles[t + 1]],
                                               c = p[mesh.triangles[t + 2]];
                    // Positions are in twips, 20 to a pixel, so pixel 0 is tested at 10 and pixel
                    // 1 at 30. Every pixel is tested against every triangle, so the time grows
                    // with both.
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            if (DataFileVector_Inside({(float(x) + 0.5f) * 20, (float(y) + 0.5f) * 20}, a, b,
                                                      c))
                                out[size_t(y) * size_t(width) + size_t(x)] = 1;
                }
            }
        return out;
    };
    for (size_t f = 0; f < d.frames.size(); ++f) {
        // Clip objects hold back what they do not cover, up to their clip depth.
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> clips;
        for (const TVectorObjectDesc& o : d.frames[f].objects) {
            // A clip with depth limit 5 still holds an object at depth 5 and is dropped at depth
            // 6. It does not come back, so objects must be listed in rising depth.
            std::erase_if(clips, [&](const auto& c) { return c.first < o.depth; });
            std::vector<uint8_t> here = cover(o);
            // A clip object is not drawn into the mask itself. One that covers nothing hides
            // everything within its range.
            if (o.clipDepth > 0) {
                clips.emplace_back(o.clipDepth, std::move(here));
                continue;
            }
            for (size_t i = 0; i < size; ++i) {
                bool solid = here[i] != 0;
                // With several clips active, a pixel has to lie inside all of them.
                for (const auto& c : clips) solid = solid && c.second[i];
                if (solid) d.masks[f][i] = 1;
            }
        }
    }
}

// Colour words have red lowest, so 0xFF332211 is stored as 33 22 11 FF.
std::vector<uint8_t> DataFile_VectorStoredPixels(const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> out;
    for (uint32_t p : pixels)
        out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    return out;
}

// An empty result means failure, since even empty input gives a stream with a header.
std::vector<uint8_t> DataFile_VectorDeflate(const std::vector<uint8_t>& bytes)
{
    // The bound is the largest size the stream can need; compress2 then replaces it with the real
    // length, to which the buffer is cut.
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 9) != Z_OK) return {};
    out.resize(size);
    return out;
}
