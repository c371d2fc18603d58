#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Vector data: the shape data of kind-1 sprite records and of ".zvs" files (docs/vector-data.md
// gives the layout). A description below is written word for word as it stands; the helpers
// after it make its meshes from polygons and strokes. Coordinates are in twips (twentieths of
// a pixel); colours are words with red in the low byte and alpha on top.

// m00, m10, tx, m01, m11, ty: x' = x m00 + y m10 + tx, y' = x m01 + y m11 + ty.
struct TVectorMatrixDesc
{
    float m[6] = {1, 0, 0, 0, 1, 0};
};

struct TVectorFillDesc
{
    int32_t type = 1;  // 1 solid, 2 gradient, 3 bitmap; any other fills nothing
    uint32_t colour = 0xFFFFFFFFu;
    int32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t pageIndex = -1;    // gradient colours on a page entry (version 8 and later)
    // Shape space to the gradient square (-16384..16384 on both axes), or to bitmap pixels.
    TVectorMatrixDesc matrix;
    std::vector<std::pair<int32_t, uint32_t>> stops;  // ratio 0..255, colour
    int32_t repeat = 1;                               // bitmap: 0 and 2 clamp, anything else repeats
    int32_t bitmapId = 0;                             // bitmap: the id of its bitmap item
};

struct TVectorMeshDesc
{
    int32_t fill = -1, line = -1;  // style indices of the subshape, -1 none
    std::vector<float> points;     // x, y pairs
    std::vector<uint32_t> pairs, triangles;
    std::vector<float> linePoints;
    std::vector<uint32_t> lineTriangles;
    // Anti-aliased edges: point pairs of the outline, and per point the outward step (length
    // 0.5 fades the edge out over one pixel at the full level).
    std::vector<uint32_t> fillEdges;
    std::vector<float> fillOffsets;
    std::vector<uint32_t> lineEdges;
    std::vector<float> lineOffsets;
};

struct TVectorSubshapeDesc
{
    std::vector<TVectorFillDesc> fills;
    std::vector<uint32_t> lineColours;
    std::vector<TVectorMeshDesc> meshes;
};

// Bitmap formats: 0 JPEG without its tables (the data's common tables go in front), 1 JPEG,
// 2 JPEG with a deflated alpha plane, 3 PNG, 4 GIF, 5 and 8 one colour index a pixel (rows
// padded to 4 bytes) into a table of 4-byte entries, 6, 7 and 9 4-byte pixels; the 4-byte
// entries and pixels are stored blue, green, red, alpha.
struct TVectorBitmapDesc
{
    int32_t format = 6, width = 0, height = 0;
    int32_t pageIndex = 0;  // version 8 and later: the sprite's page entry that holds it
    std::vector<uint8_t> image, alpha, table;
};

struct TVectorItemDesc
{
    int32_t type = 1, id = 0;  // 1 shape, 2 bitmap, other: empty
    float bounds[4] = {};
    std::vector<TVectorSubshapeDesc> subshapes;
    TVectorBitmapDesc bitmap;
};

struct TVectorObjectDesc
{
    int32_t kind = 1, item = 0, depth = 1, clipDepth = 0;
    int32_t multiply[4] = {256, 256, 256, 256};  // red, green, blue, alpha (stored blue first)
    int32_t add[4] = {};
    float bounds[4] = {};
    TVectorMatrixDesc matrix;  // object space to sprite space
};

struct TVectorFrameDesc
{
    float bounds[4] = {};  // left, right, top, bottom
    std::vector<TVectorObjectDesc> objects;
};

struct TVectorDesc
{
    int32_t version = 8;  // 4 is written without a version word
    std::vector<uint8_t> jpegTables;
    std::vector<TVectorItemDesc> items;
    float bounds[4] = {};  // left, right, top, bottom
    std::vector<TVectorFrameDesc> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;  // maskWidth x maskHeight bytes of 0 and 1 each
};

std::vector<uint8_t> DataFile_WriteVector(const TVectorDesc& desc);
// The run-length bytes of a mask: each byte (value << 7) | (run - 1), runs of 1 to 128.
std::vector<uint8_t> DataFile_VectorMaskRuns(const std::vector<uint8_t>& mask);

// ---- making meshes ----

// A simple polygon (x, y pairs, either winding) cut into triangles, its outline given as
// anti-aliased edges; false when it has fewer than three points or cannot be cut.
bool DataFile_VectorPolygon(const std::vector<float>& outline, int32_t fill, TVectorMeshDesc& out);
// Adds a stroke of the given width along a path (x, y pairs) as the mesh's line triangles,
// with edges on both sides (and on the ends of an open path).
void DataFile_VectorStroke(const std::vector<float>& path, float width, bool closed, int32_t line,
                           TVectorMeshDesc& out);
std::vector<float> DataFile_VectorRectangle(float left, float top, float right, float bottom);
std::vector<float> DataFile_VectorEllipse(float cx, float cy, float rx, float ry, int segments);
// The matrix that takes the box onto the gradient square (a linear gradient runs left to right).
TVectorMatrixDesc DataFile_VectorGradientBox(float left, float top, float right, float bottom);
// The matrix that shows a bitmap's pixel (0, 0) at (x, y), each pixel scale twips wide.
TVectorMatrixDesc DataFile_VectorBitmapPlace(float x, float y, float scale);
TVectorMatrixDesc DataFile_VectorPlace(float x, float y, float xscale, float yscale, float degrees);

// Every frame's mask of width x height pixels: a pixel is set when its centre lies in a filled
// triangle of one of the frame's drawn objects, inside every clip object that holds it.
void DataFile_VectorRasteriseMasks(TVectorDesc& desc, int width, int height);

// The 4-byte stored form (blue, green, red, alpha) of colour words.
std::vector<uint8_t> DataFile_VectorStoredPixels(const std::vector<uint32_t>& pixels);
// The zlib stream of the bytes (for an alpha plane).
std::vector<uint8_t> DataFile_VectorDeflate(const std::vector<uint8_t>& bytes);
