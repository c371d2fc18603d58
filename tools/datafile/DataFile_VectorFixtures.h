#pragma once

#include "datafile/DataFile_Vector.h"

#include <string>
#include <vector>

// The test vector data, made by code: "fills" (solid, linear and radial gradient and bitmap
// fills with lines, several subshapes), "bitmaps" (one bitmap of each stored encoding, 0 to
// 9), "timeline" (four frames with moving objects, colour transforms, a clip object and the
// frames' masks), "version4" (the oldest layout: no edges, no version word) and "pages" (a
// bitmap and a gradient held on the sprite's page entries 0 and 1; for sprite records only).
// vectorgen writes each as NAME.zvs; tests make them in place.
std::vector<std::string> DataFile_VectorFixtureNames();
// False for a name not listed above.
bool DataFile_VectorFixture(const std::string& name, TVectorDesc& out);
// The size in pixels each fixture's frames are drawn for (their bounds start at 0, 0).
bool DataFile_VectorFixtureSize(const std::string& name, int& width, int& height);
// The w x h picture of four coloured quadrants the bitmaps show (format k of "bitmaps" holds
// the 6 x 6 one of seed k, with a diagonal alpha unless k is 0 or 1).
std::vector<uint32_t> DataFile_VectorFixturePicture(int w, int h, uint32_t seed, bool alpha);
// The 8 x 8 picture the "pages" fixture expects on its first page entry, and the 32 x 1 one
// on its second (the gradient's colours).
std::vector<uint32_t> DataFile_VectorFixturePagePicture();
std::vector<uint32_t> DataFile_VectorFixturePageGradient();
