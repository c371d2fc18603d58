/*
 * Handles images as packed RGBA words: PNG bytes to pixels and back, cropping, bounding boxes,
 * one-bit masks and placement on pages. Decoding and encoding use libpng's simplified interface,
 * where a control struct must be zeroed and given its version before the first call. The remaining
 * functions are plain loops over pixels or sizes that share no state, so each can be called by
 * itself.
 */
#include "datafile/DataFile_Images.h"

#include "datafile/DataFile_Inputs.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <numeric>

bool DataFile_DecodePNG(const std::vector<uint8_t>& bytes, TImage& out, std::string& why)
{
    out = TImage{};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        why = std::string("not a PNG image (") + image.message + ")";
        return false;
    }
    // The size is checked before the pixels are allocated, which caps them at 8192 x 8192 x 4
    // bytes. Leaving here skips the finishing read, so the reader has to be freed by hand.
    if (image.width == 0 || image.height == 0 || image.width > uint32_t(kDataFileImageMaxSide) ||
        image.height > uint32_t(kDataFileImageMaxSide)) {
        png_image_free(&image);
        why = "image size out of range";
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width), out.height = int(image.height);
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
    // Row stride 0 means tightly packed rows, matching how At indexes the pixels. A failed read
    // may have filled some rows, so out is emptied again.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        why = std::string("damaged PNG image (") + image.message + ")";
        out = TImage{};
        return false;
    }
    return true;
}

bool DataFile_ReadImageFile(const std::string& path, TImage& out, std::string& why)
{
    std::vector<uint8_t> bytes;
    if (!DataFile_ReadInput(path, bytes)) {
        why = "cannot read " + path;
        return false;
    }
    if (DataFile_DecodePNG(bytes, out, why)) return true;
    why = path + ": " + why;
    return false;
}

bool DataFile_EncodePNG(const TImage& img, std::vector<uint8_t>& out, std::string& why)
{
    out.clear();
    // The pixel count must match the size, because libpng reads width x height pixels from the
    // bare pointer.
    if (img.width <= 0 || img.height <= 0 || img.pixels.size() != size_t(img.width) * size_t(img.height)) {
        why = "empty image";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(img.width), image.height = png_uint_32(img.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This is a libpng macro that takes the address of image and size itself. It runs the encoder
    // without storing anything, just to learn the size.
    if (!png_image_write_get_memory_size(image, size, 0, img.pixels.data(), 0, nullptr)) {
        why = std::string("PNG encoding failed (") + image.message + ")";
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, img.pixels.data(), 0, nullptr)) {
        why = std::string("PNG encoding failed (") + image.message + ")";
        out.clear();
        return false;
    }
    // The write call sets size to the bytes it produced, and out is cut to that.
    out.resize(size);
    return true;
}

TImage DataFile_CropImage(const TImage& image, int x, int y, int w, int h)
{
    TImage out;
    out.width = std::max(w, 0), out.height = std::max(h, 0);
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
    // Each source position is tested on its own, so the rectangle may hang over any edge: with x =
    // -2, columns 0 and 1 stay clear and column 2 takes image column 0.
    for (int j = 0; j < out.height; ++j)
        for (int i = 0; i < out.width; ++i)
            if (x + i >= 0 && y + j >= 0 && x + i < image.width && y + j < image.height)
                out.pixels[size_t(j) * size_t(out.width) + size_t(i)] = image.At(x + i, y + j);
    return out;
}

bool DataFile_AlphaBox(const TImage& image, int alphaTolerance, int& left, int& top, int& right, int& bottom)
{
    // The box starts inside out so that the first matching pixel sets all four sides. With no
    // match right stays -1, and such a box also makes DataFile_MaskFromBox set nothing.
    left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.Alpha(x, y) > alphaTolerance) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right >= 0;
}

std::vector<uint8_t> DataFile_MaskFromAlpha(const TImage& image, int alphaTolerance)
{
    // Rows round up to whole bytes: width 10 takes 2 bytes, and x = 10 - 1 = 9 is bit 0x40 of the
    // second.
    const size_t pitch = size_t(image.width + 7) / 8;
    std::vector<uint8_t> bits(pitch * size_t(image.height), 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.Alpha(x, y) > alphaTolerance)
                bits[size_t(y) * pitch + size_t(x / 8)] |= uint8_t(0x80u >> (x % 8));
    return bits;
}

std::vector<uint8_t> DataFile_MaskFromBox(int width, int height, int left, int top, int right, int bottom)
{
    const size_t pitch = size_t(std::max(width, 0) + 7) / 8;
    std::vector<uint8_t> bits(pitch * size_t(std::max(height, 0)), 0);
    // The box is clipped to the mask, so sides beyond it are allowed and an inverted box sets no
    // bits.
    for (int y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, width - 1); ++x)
            bits[size_t(y) * pitch + size_t(x / 8)] |= uint8_t(0x80u >> (x % 8));
    return bits;
}

bool DataFile_PackImages(const std::vector<std::pair<int, int>>& sizes, int pageSize, int padding,
                         std::vector<TPackPlacement>& out, int& pageCount, std::string& why)
{
    out.assign(sizes.size(), TPackPlacement{});
    pageCount = 0;
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorting indices leaves sizes untouched and lets results go back to the caller's order. The
    // stable sort keeps equal sizes in input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].second != sizes[b].second) return sizes[a].second > sizes[b].second;
        return sizes[a].first > sizes[b].first;
    });
    // Shelves: a row of items as tall as its first (tallest) item; a new page when none fits.
    int shelfX = padding, shelfY = padding, shelfH = 0;
    for (size_t i : order) {
        const int w = sizes[i].first, h = sizes[i].second;
        // An item that passes fits an empty page with padding on both sides, so one page change
        // below is enough.
        if (w <= 0 || h <= 0 || w + 2 * padding > pageSize || h + 2 * padding > pageSize) {
            why = "an image of " + std::to_string(w) + "x" + std::to_string(h) +
                  " does not fit a texture page of " + std::to_string(pageSize);
            return false;
        }
        if (pageCount == 0) pageCount = 1;
        // On a page of 64 with padding 2, a 30x20 item leaves shelfX at 34; another 30 wide would
        // need 66, so it opens a shelf at y = 2 + 20 + 2 = 24.
        if (shelfX + w + padding > pageSize) {
            shelfY += shelfH + padding;
            shelfX = padding, shelfH = 0;
        }
        if (shelfY + h + padding > pageSize) {
            ++pageCount;
            shelfX = padding, shelfY = padding, shelfH = 0;
        }
        out[i] = {pageCount - 1, shelfX, shelfY};
        shelfX += w + padding;
        // Heights only fall in this order, so the first item on a shelf sets its height.
        shelfH = std::max(shelfH, h);
    }
    return true;
}
