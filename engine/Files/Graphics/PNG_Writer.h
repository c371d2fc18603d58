#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PNG images made from 32-bit pixels in memory: blue in the low byte, then green, red and
// alpha (the order the screen grab hands over), top row first.

// The PNG file of the pixels (8-bit RGBA) in out; false, with the reason, for an empty or
// oversized image or a failed encoding.
bool PNG_Encode(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out, std::string& why);
// Encodes the pixels and writes the file through the save-area file layer; false, with the
// reason, when either fails (nothing is written for a refused name).
bool write_png_file(const char* fileName, const uint32_t* pixels, int width, int height, std::string& why);
