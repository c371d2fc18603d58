#pragma once

#include "Files/Graphics/Matrix_Class.h"

#include <cstdint>
#include <vector>

// The vector data of a kind-1 sprite as it is kept once read: a dictionary of items (shapes of
// pre-triangulated meshes, bitmaps) and a timeline of frames of placed objects. Coordinates
// are in twentieths of a pixel (twips) unless said otherwise. Every index held here was
// checked against its table when the data was read, so drawing never tests them again.

enum : int32_t { kVectorItemShape = 1, kVectorItemBitmap = 2 };
enum : int32_t { kVectorFillSolid = 1, kVectorFillGradient = 2, kVectorFillBitmap = 3 };

struct TVectorStop
{
    int32_t ratio;    // 0..255
    uint32_t colour;  // red in the low byte, alpha on top
};

struct TVectorFill
{
    int32_t type = 0;        // a type not listed above fills nothing
    uint32_t colour = 0;     // solid
    bool radial = false;     // gradient: radial, else linear
    int32_t pageIndex = -1;  // gradient or bitmap held on the sprite's page entry, -1 none
    Matrix matrix;           // shape space to gradient space, or to bitmap pixels
    std::vector<TVectorStop> stops;
    int32_t texture = -1;     // the gradient's own texture, made when the data is read
    bool repeat = false;      // bitmap: repeat, else clamp
    int32_t bitmapItem = -1;  // bitmap: the index of its bitmap item
};

struct TVectorMesh
{
    int32_t fillStyle = -1, lineStyle = -1;  // indices into the subshape's styles, -1 none
    std::vector<float> points;               // x, y pairs
    std::vector<uint32_t> triangles;         // three point indices each
    std::vector<float> linePoints;
    std::vector<uint32_t> lineTriangles;  // three line-point indices each
    std::vector<uint32_t> fillEdges;      // outline point pairs, for anti-aliased edges
    std::vector<float> fillOffsets;       // per point: the outward step of its edge
    std::vector<uint32_t> lineEdges;
    std::vector<float> lineOffsets;
};

struct TVectorSubshape
{
    std::vector<TVectorFill> fills;
    std::vector<uint32_t> lineColours;
    std::vector<TVectorMesh> meshes;
};

struct TVectorItem
{
    int32_t type = 0, id = 0;  // a type not listed above is an empty item
    float bounds[4] = {};
    std::vector<TVectorSubshape> subshapes;
    // A bitmap: its format, size and texture (made when read), or its page entry.
    int32_t format = 0, width = 0, height = 0;
    int32_t pageIndex = -1;
    int32_t texture = -1;
};

struct TVectorObject
{
    int32_t kind = 0, item = 0, depth = 0, clipDepth = 0;
    int32_t multiply[4] = {256, 256, 256, 256};  // red, green, blue, alpha; 256 is 1
    int32_t add[4] = {};
    float bounds[4] = {};
    Matrix matrix;  // object space to sprite space
};

struct TVectorFrame
{
    float bounds[4] = {};  // left, right, top, bottom (twips)
    std::vector<TVectorObject> objects;
};

struct TVectorData
{
    std::vector<TVectorItem> items;
    float bounds[4] = {};  // left, right, top, bottom in pixels (the stored twips x 0.05)
    std::vector<TVectorFrame> frames;
    uint32_t textureGeneration = 0;  // the texture table the textures above were made in
};
