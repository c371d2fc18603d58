#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Images of the asset sources: 8-bit RGBA pixels, red in the low byte, top row first.
struct TImage
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t Alpha(int x, int y) const { return uint8_t(At(x, y) >> 24); }
};

// Largest side of a source image or texture page.
constexpr int kDataFileImageMaxSide = 8192;

bool DataFile_DecodePNG(const std::vector<uint8_t>& bytes, TImage& out, std::string& why);
bool DataFile_ReadImageFile(const std::string& path, TImage& out, std::string& why);
// PNG bytes of the image; the same pixels always give the same bytes.
bool DataFile_EncodePNG(const TImage& image, std::vector<uint8_t>& out, std::string& why);

// The part of an image at (x, y), w x h; pixels outside the image are clear.
TImage DataFile_CropImage(const TImage& image, int x, int y, int w, int h);
// The smallest box holding every pixel whose alpha is above alphaTolerance; false when there is none.
bool DataFile_AlphaBox(const TImage& image, int alphaTolerance, int& left, int& top, int& right, int& bottom);
// A collision mask in the sprite record's layout (rows of (width + 7) / 8 bytes, the leftmost
// pixel in the top bit): set where alpha is above alphaTolerance.
std::vector<uint8_t> DataFile_MaskFromAlpha(const TImage& image, int alphaTolerance);
// The same layout, set inside the box (L, T, R, B inclusive) alone.
std::vector<uint8_t> DataFile_MaskFromBox(int width, int height, int left, int top, int right, int bottom);

// Places items of the given sizes on square pages of pageSize, padding pixels apart and from
// the edges. The same items always land in the same places: taller items first, then by order.
struct TPackPlacement
{
    int page = 0, x = 0, y = 0;
};
bool DataFile_PackImages(const std::vector<std::pair<int, int>>& sizes, int pageSize, int padding,
                         std::vector<TPackPlacement>& out, int& pageCount, std::string& why);
