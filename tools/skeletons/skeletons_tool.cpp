// skeletons: writes the test skeletons (skeleton JSON, atlas text and page images in the
// runner's own formats, docs/skeletons.md) that tests and fixtures load.
//   skeletons DIR           writes them into DIR
//   skeletons --check DIR   fails, naming the file, unless DIR holds exactly what it would write
#include "datafile/DataFile_Images.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {
using TFiles = std::map<std::string, std::vector<uint8_t>>;

uint32_t Skeletons_Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

void Skeletons_Fill(TImage& image, int x, int y, int w, int h, uint32_t colour)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) image.pixels[size_t(j) * size_t(image.width) + size_t(i)] = colour;
}

// A filled rectangle with a one-pixel border of another colour, so that turns and flips show.
void Skeletons_Box(TImage& image, int x, int y, int w, int h, uint32_t fill, uint32_t border)
{
    Skeletons_Fill(image, x, y, w, h, border);
    Skeletons_Fill(image, x + 1, y + 1, w - 2, h - 2, fill);
}

bool Skeletons_Png(const TImage& image, TFiles& files, const std::string& name)
{
    std::string why;
    if (!DataFile_EncodePNG(image, files[name], why)) {
        std::fprintf(stderr, "skeletons: %s: %s\n", name.c_str(), why.c_str());
        return false;
    }
    return true;
}

void Skeletons_Text(TFiles& files, const std::string& name, const std::string& text)
{
    files[name].assign(text.begin(), text.end());
}

// The stick figure's one page: the body, arm, flag, two hats and the plate.
bool Skeletons_StickPage(TFiles& files)
{
    TImage page;
    page.width = page.height = 64;
    page.pixels.assign(64 * 64, 0);
    Skeletons_Box(page, 0, 0, 12, 24, Skeletons_Rgba(40, 90, 230), Skeletons_Rgba(10, 20, 90));  // body
    Skeletons_Box(page, 16, 0, 16, 6, Skeletons_Rgba(40, 200, 60), Skeletons_Rgba(10, 80, 20));  // arm
    for (int j = 0; j < 16; ++j)                                                                 // flag
        for (int i = 0; i < 16; ++i)
            page.pixels[size_t(8 + j) * 64 + size_t(16 + i)] =
                ((i / 4 + j / 4) % 2) ? Skeletons_Rgba(250, 220, 30) : Skeletons_Rgba(30, 30, 30);
    Skeletons_Box(page, 36, 0, 12, 8, Skeletons_Rgba(250, 150, 30), Skeletons_Rgba(120, 60, 0));  // hat
    Skeletons_Box(page, 36, 8, 12, 8, Skeletons_Rgba(230, 30, 40), Skeletons_Rgba(90, 0, 10));    // hat_red
    for (int j = 0; j < 32; ++j)                                                                  // plate
        for (int i = 0; i < 32; ++i)
            page.pixels[size_t(32 + j) * 64 + size_t(i)] =
                Skeletons_Rgba(uint8_t(90 + i * 4), uint8_t(90 + j * 4), 110);
    return Skeletons_Png(page, files, "stick.png");
}

// "stick": a figure of four bones with every kind of attachment, two skins, three animations
// (one with an event) and a clipping polygon that the default skin has but no slot shows.
bool Skeletons_Stick(TFiles& files)
{
    if (!Skeletons_StickPage(files)) return false;
    Skeletons_Text(files, "stick.atlas",
                   "atlas 1\n"
                   "# the figure's images, all on one page\n"
                   "page stick.png 64 64\n"
                   "region body 0 0 12 24\n"
                   "region arm 16 0 16 6\n"
                   "region flag 16 8 16 16\n"
                   "region hat 36 0 12 8\n"
                   "region hat_red 36 8 12 8\n"
                   "region plate 0 32 32 32\n");

    Skeletons_Text(files, "stick.json", R"({
  "version": 1,
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "length": 24 },
    { "name": "arm", "parent": "body", "y": -20, "length": 16 },
    { "name": "tip", "parent": "arm", "x": 16 }
  ],
  "slots": [
    { "name": "plate", "bone": "root", "attachment": "plate", "color": "ffffffb0" },
    { "name": "clip", "bone": "root" },
    { "name": "body", "bone": "body", "attachment": "body" },
    { "name": "flag", "bone": "arm", "attachment": "flag", "dark": "202020" },
    { "name": "arm", "bone": "arm", "attachment": "arm" },
    { "name": "hat", "bone": "body", "attachment": "hat" },
    { "name": "hitbox", "bone": "body", "attachment": "hitbox" }
  ],
  "skins": [
    {
      "name": "default",
      "attachments": {
        "plate": { "plate": { "x": 0, "y": -16, "width": 32, "height": 32 } },
        "clip": { "window": { "type": "clipping", "end": "flag",
                              "vertices": [ 0, -34, 10, -12, 0, 10, -10, -12 ] } },
        "body": { "body": { "y": -12 } },
        "flag": { "flag": { "type": "mesh",
                            "uvs": [ 0, 0, 1, 0, 1, 1, 0, 1 ],
                            "triangles": [ 0, 1, 2, 2, 3, 0 ],
                            "weights": [
                              [ { "bone": "arm", "x": 4, "y": -14, "weight": 1 } ],
                              [ { "bone": "tip", "x": 0, "y": -14, "weight": 1 } ],
                              [ { "bone": "tip", "x": 0, "y": -2, "weight": 0.5 },
                                { "bone": "arm", "x": 16, "y": -2, "weight": 0.5 } ],
                              [ { "bone": "arm", "x": 4, "y": -2, "weight": 1 } ] ] } },
        "arm": { "arm": { "x": 8 } },
        "hitbox": { "hitbox": { "type": "boundingbox",
                                "vertices": [ -8, 2, 8, 2, 8, -30, -8, -30 ] } }
      }
    },
    {
      "name": "blue",
      "attachments": { "hat": { "hat": { "y": -28 } } }
    },
    {
      "name": "red",
      "attachments": { "hat": { "hat": { "region": "hat_red", "y": -28, "rotation": 20 } } }
    }
  ],
  "events": [
    { "name": "step", "int": 1, "float": 0.5, "string": "default" }
  ],
  "animations": [
    {
      "name": "wave",
      "duration": 1,
      "bones": {
        "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 0.5, "angle": -90 },
                             { "time": 1, "angle": 0 } ] }
      },
      "events": [ { "time": 0.5, "name": "step", "int": 7, "float": 1.5, "string": "half" } ]
    },
    {
      "name": "walk",
      "duration": 1,
      "bones": {
        "body": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 0.5, "x": 8, "y": 0 },
                                 { "time": 1, "x": 0, "y": 0 } ],
                  "rotate": [ { "time": 0, "angle": 0 }, { "time": 0.5, "angle": 15 },
                              { "time": 1, "angle": 0 } ] }
      },
      "slots": {
        "hat": { "attachment": [ { "time": 0, "name": "hat" }, { "time": 0.75, "name": null } ] }
      },
      "draworder": [ { "time": 0 },
                     { "time": 0.5, "order": [ "plate", "clip", "arm", "flag", "body", "hat", "hitbox" ] } ]
    },
    {
      "name": "pulse",
      "duration": 0.5,
      "bones": {
        "body": { "scale": [ { "time": 0, "x": 1, "y": 1 }, { "time": 0.25, "x": 1.5, "y": 1.25 },
                             { "time": 0.5, "x": 1, "y": 1 } ] }
      },
      "slots": {
        "body": { "color": [ { "time": 0, "color": "ffffffff" }, { "time": 0.25, "color": "ff4040ff", "curve": "stepped" },
                             { "time": 0.5, "color": "ffffffff" } ] }
      }
    }
  ]
}
)");
    return true;
}

// "pages": one region on each of three pages, for the data file's several-page records.
bool Skeletons_Pages(TFiles& files)
{
    const uint32_t colours[3] = {Skeletons_Rgba(220, 40, 40), Skeletons_Rgba(40, 200, 40),
                                 Skeletons_Rgba(40, 60, 220)};
    const char* names[3] = {"pages_a.png", "pages_b.png", "pages_c.png"};
    for (int p = 0; p < 3; ++p) {
        TImage page;
        page.width = page.height = 16;
        page.pixels.assign(16 * 16, 0);
        Skeletons_Box(page, 0, 0, 16, 16, colours[p], Skeletons_Rgba(0, 0, 0));
        if (!Skeletons_Png(page, files, names[p])) return false;
    }
    Skeletons_Text(files, "pages.atlas",
                   "atlas 1\n"
                   "page pages_a.png 16 16\n"
                   "region a 0 0 16 16\n"
                   "page pages_b.png 16 16\n"
                   "region b 0 0 16 16\n"
                   "page pages_c.png 16 16\n"
                   "region c 0 0 16 16\n");
    Skeletons_Text(files, "pages.json", R"({
  "version": 1,
  "bones": [ { "name": "root" } ],
  "slots": [
    { "name": "a", "bone": "root", "attachment": "a" },
    { "name": "b", "bone": "root", "attachment": "b" },
    { "name": "c", "bone": "root", "attachment": "c" }
  ],
  "skins": [
    { "name": "default", "attachments": {
        "a": { "a": { "x": -16 } }, "b": { "b": { "x": 0 } }, "c": { "c": { "x": 16 } } } }
  ],
  "animations": [ { "name": "still", "duration": 1 } ]
}
)");
    return true;
}

bool Skeletons_ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: skeletons DIR | skeletons --check DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[argc - 1]) + "/";
    TFiles files;
    if (!Skeletons_Stick(files) || !Skeletons_Pages(files)) return 1;
    int failures = 0;
    for (const auto& [name, bytes] : files) {
        if (check) {
            std::vector<uint8_t> stored;
            if (!Skeletons_ReadFile(dir + name, stored) || stored != bytes) {
                std::fprintf(stderr, "skeletons: %s%s differs from what the generator writes\n", dir.c_str(),
                             name.c_str());
                ++failures;
            }
            continue;
        }
        std::ofstream out(dir + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "skeletons: cannot write %s%s\n", dir.c_str(), name.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
