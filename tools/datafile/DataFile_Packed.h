#pragma once

#include "datafile/DataFile_Assets.h"
#include "datafile/DataFile_Chunks.h"
#include "datafile/DataFile_Images.h"

#include <string>
#include <vector>

// Asset lines of a manifest that take their pictures from image files (DataFile_Manifest.h):
// the images are kept until the file is written, then packed onto texture pages, and the
// assets' texture-page entries point at where they landed.
struct TPackedImages
{
    int pageSize = 2048;
    int padding = 2;
    struct TItem
    {
        TImage image;
        int kind = 0;  // 0 a sprite frame, 1 a background, 2 a font
        size_t asset = 0, frame = 0;
    };
    std::vector<TItem> items;
};

// A sprite, bgnd or font line with image=PATH (sprites: count=N frames side by side, and
// tolerance=N, the alpha at or below which a pixel is clear) or, for fonts, raster=PATH
// px=N [columns=N]. Sprites take their size from the frames and, unless given, their
// bounding box from the frames' opaque pixels and their masks from the pictures: one per
// frame for a precise sprite (collision=1), else one filling the box. handled is false when
// the line is none of these.
bool DataFile_PackedAssetLine(TAssetManifest& assets, TPackedImages& packed,
                              const std::vector<std::string>& tokens, const std::string& baseDir,
                              bool& handled, std::string& why);
// Packs the images and appends their texture-page entries and page images (PNG) after the
// given ones, pointing the assets at them; without encodePages the textures stay empty (for
// reading a manifest's contents). False, with the reason, when an image is larger than a page.
bool DataFile_PlacePackedImages(TPackedImages& packed, TAssetManifest& assets,
                                std::vector<TTexturePageDesc>& pages, std::vector<TTextureDesc>& textures,
                                std::string& why, bool encodePages = true);
