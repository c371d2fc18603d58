/*
 * Builds small vector sprite descriptions in code and hands them out by name through a fixed
 * table. Each maker fills a TVectorDesc from the bottom up: meshes and fills go into subshapes,
 * subshapes into items, and objects placing those items into frames. Makers think in pixels, and
 * the helpers scale to twips on the way in, so a direct call to a DataFile_Vector function must
 * scale its own lengths. Two kinds of reference are in play: an object names its item by position
 * in the items list, while a bitmap fill names its bitmap by item id.
 */
#include "datafile/DataFile_VectorFixtures.h"

#include "datafile/DataFile_Codecs.h"
#include "datafile/DataFile_Images.h"

#include <cmath>

namespace {
constexpr float kVF_Twips = 20.0f;

// Red sits in the lowest byte and alpha in the highest: (230, 40, 40) gives 0xFF2828E6. Each
// argument must be within 0 to 255, as a larger one would spill into the next channel.
constexpr uint32_t VectorFixtures_Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | g << 8 | b << 16 | a << 24;
}

// Pixels to twips, for outlines given in pixels.
std::vector<float> VectorFixtures_Twips(std::vector<float> v)
{
    for (float& f : v) f *= kVF_Twips;
    return v;
}

// The outline is a flat list of x, y pairs in pixels; fill is an index into the fills of the
// subshape that will own the mesh.
TVectorMeshDesc VectorFixtures_Polygon(const std::vector<float>& pixels, int32_t fill)
{
    TVectorMeshDesc m;
    DataFile_VectorPolygon(VectorFixtures_Twips(pixels), fill, m);
    return m;
}

TVectorFillDesc VectorFixtures_Solid(uint32_t colour)
{
    TVectorFillDesc f;
    f.type = 1;
    f.colour = colour;
    return f;
}

// Only the box corners are scaled to twips. Stop positions pass through as given, from 0 to 255 in
// these fixtures, and the list may be empty when the colours come from a page entry.
TVectorFillDesc VectorFixtures_Gradient(int kind, float l, float t, float r, float b,
                                        std::vector<std::pair<int32_t, uint32_t>> stops)
{
    TVectorFillDesc f;
    f.type = 2;
    f.gradientKind = kind;
    f.matrix = DataFile_VectorGradientBox(l * kVF_Twips, t * kVF_Twips, r * kVF_Twips, b * kVF_Twips);
    f.stops = std::move(stops);
    return f;
}

// The corner x, y and the size of one bitmap pixel are in output pixels: a 6 x 6 bitmap at
// pixelSize 2 covers 12 x 12. The id must match the bitmap item's id, not its place in the list.
TVectorFillDesc VectorFixtures_BitmapFill(int32_t id, float x, float y, float pixelSize, int32_t repeat)
{
    TVectorFillDesc f;
    f.type = 3;
    f.bitmapId = id;
    f.repeat = repeat;
    f.matrix = DataFile_VectorBitmapPlace(x * kVF_Twips, y * kVF_Twips, pixelSize * kVF_Twips);
    return f;
}

TVectorItemDesc VectorFixtures_Shape(int32_t id, std::vector<TVectorSubshapeDesc> subshapes)
{
    TVectorItemDesc item;
    item.type = 1;
    item.id = id;
    item.subshapes = std::move(subshapes);
    return item;
}

// Here item is a position in the items list, so reordering that list means changing these calls.
// Scale is a plain factor; only the position is turned into twips.
TVectorObjectDesc VectorFixtures_Object(int32_t item, int32_t depth, float x = 0, float y = 0,
                                        float scale = 1, float degrees = 0)
{
    TVectorObjectDesc o;
    o.item = item;
    o.depth = depth;
    o.matrix = DataFile_VectorPlace(x * kVF_Twips, y * kVF_Twips, scale, scale, degrees);
    return o;
}

void VectorFixtures_Frame(TVectorDesc& d, int w, int h, std::vector<TVectorObjectDesc> objects)
{
    TVectorFrameDesc f;
    // The order is left, right, top, bottom. Left and top are not set here and keep the defaults
    // of TVectorFrameDesc.
    f.bounds[1] = float(w) * kVF_Twips, f.bounds[3] = float(h) * kVF_Twips;
    f.objects = std::move(objects);
    d.frames.push_back(std::move(f));
}

void VectorFixtures_Bounds(TVectorDesc& d, int w, int h)
{
    d.bounds[0] = 0, d.bounds[1] = float(w) * kVF_Twips;
    d.bounds[2] = 0, d.bounds[3] = float(h) * kVF_Twips;
}

// A w x h picture of four coloured quadrants with a soft diagonal alpha, as colour words.
std::vector<uint32_t> VectorFixtures_Picture(int w, int h, uint32_t seed, bool alpha)
{
    const uint32_t colours[4] = {VectorFixtures_Rgba(230, 40, 40), VectorFixtures_Rgba(40, 200, 60),
                                 VectorFixtures_Rgba(50, 80, 230), VectorFixtures_Rgba(240, 220, 60)};
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The right half adds 1 and the bottom half 2, and the seed rotates the choice. With
            // seed 1 the top left is colour 1 (green) and the bottom right is (1 + 1 + 2) % 4 = 0
            // (red).
            const uint32_t c = colours[(seed + uint32_t(x * 2 >= w) + 2 * uint32_t(y * 2 >= h)) % 4];
            // Alpha falls from 255 at the top left to 95 at the bottom right: for 6 x 6 the last
            // pixel gets 255 - 10 * 160 / 10. With alpha on, w + h must be above 2 to keep the
            // divisor from being zero.
            const uint32_t a = alpha ? uint32_t(255 - (x + y) * 160 / (w + h - 2)) : 255;
            px[size_t(y * w + x)] = (c & 0xFFFFFFu) | a << 24;
        }
    return px;
}

// Three bytes a pixel, red first; alpha is dropped, so a format that needs it must store it
// separately.
std::vector<uint8_t> VectorFixtures_Rgb(const std::vector<uint32_t>& px)
{
    std::vector<uint8_t> out;
    for (uint32_t p : px) out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    return out;
}

// A bitmap item of the given stored format holding the picture.
TVectorItemDesc VectorFixtures_Bitmap(int32_t id, int32_t format, int w, int h,
                                      const std::vector<uint32_t>& px, std::vector<uint8_t>& jpegTables)
{
    TVectorItemDesc item;
    item.type = 2;
    item.id = id;
    TVectorBitmapDesc& b = item.bitmap;
    b.format = format, b.width = w, b.height = h;
    switch (format) {
        case 0:
            // Only this format passes jpegTables to the encoder; VectorFixtures_Bitmaps gives the
            // description's own vector for it.
            b.image = DataFile_EncodeJPEG(w, h, 3, VectorFixtures_Rgb(px), 100, &jpegTables);
            break;
        case 1:
            b.image = DataFile_EncodeJPEG(w, h, 3, VectorFixtures_Rgb(px));
            break;
        case 2: {
            b.image = DataFile_EncodeJPEG(w, h, 3, VectorFixtures_Rgb(px));
            // JPEG carries no alpha, so it is kept beside the image as one deflated byte a pixel,
            // in the same row order.
            std::vector<uint8_t> alpha;
            for (uint32_t p : px) alpha.push_back(uint8_t(p >> 24));
            b.alpha = DataFile_VectorDeflate(alpha);
            break;
        }
        case 3: {
            TImage image;
            image.width = w, image.height = h, image.pixels = px;
            std::string why;
            DataFile_EncodePNG(image, b.image, why);
            break;
        }
        case 4: {
            // Four colours and a clear one, from the picture's quadrants.
            std::vector<uint8_t> palette;
            std::vector<uint32_t> seen;
            TGifImageDesc frame;
            frame.width = w, frame.height = h, frame.transparent = 0;
            // Palette entry 0 is taken by the clear colour, matching frame.transparent, so real
            // colours start at entry 1.
            palette.insert(palette.end(), {0, 0, 0});
            for (uint32_t p : px) {
                size_t k = 0;
                while (k < seen.size() && seen[k] != (p & 0xFFFFFFu)) ++k;
                if (k == seen.size()) {
                    // Colours are compared without alpha, otherwise the diagonal fade would make a
                    // new entry for nearly every step.
                    seen.push_back(p & 0xFFFFFFu);
                    palette.insert(palette.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
                }
                // GIF pixels are either clear or solid, so alpha is cut at 128. In the 6 x 6
                // picture alpha is 255 - 16 * (x + y), which makes the pixels with x + y of 8 or
                // more clear.
                frame.raster.push_back(uint8_t((p >> 24) < 128 ? 0 : k + 1));
            }
            // GIF palettes have a power of two entries, so the five in use are padded to eight. A
            // picture with more than seven colours would lose some here.
            palette.resize(8 * 3, 0);
            b.image = DataFile_EncodeGIF(w, h, palette, {frame});
            break;
        }
        case 5:
        case 8: {
            // One index a pixel, rows padded to four bytes.
            std::vector<uint32_t> table;
            // Rounds the width up to a multiple of four: 6 becomes 8, and 8 stays 8. The padding
            // bytes keep the zero from assign.
            const size_t stride = (size_t(w) + 3) & ~size_t(3);
            b.image.assign(stride * size_t(h), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t p = px[size_t(y * w + x)];
                    size_t k = 0;
                    while (k < table.size() && table[k] != p) ++k;
                    // Whole words are compared, so one colour at two alphas takes two entries.
                    // Indices are single bytes, which limits a picture to 256 distinct words; a 6
                    // x 6 one has at most 36.
                    if (k == table.size()) table.push_back(p);
                    b.image[size_t(y) * stride + size_t(x)] = uint8_t(k);
                }
            b.table = DataFile_VectorStoredPixels(table);
            break;
        }
        default:
            // The remaining formats, 6, 7 and 9 among those used here, all start from the same
            // plain pixel words without a table.
            b.image = DataFile_VectorStoredPixels(px);
            break;
    }
    return item;
}

// Solid, linear and radial gradient and bitmap fills, lines, and a shape of two subshapes:
// 64 x 64 pixels.
TVectorDesc VectorFixtures_Fills()
{
    TVectorDesc d;
    d.version = 7;
    TVectorSubshapeDesc square;
    square.fills = {VectorFixtures_Solid(VectorFixtures_Rgba(220, 30, 30))};
    square.lineColours = {VectorFixtures_Rgba(30, 230, 60)};
    square.meshes = {VectorFixtures_Polygon(DataFile_VectorRectangle(6, 6, 28, 28), 0)};
    // The stroke joins the mesh that already holds the filled square. This call bypasses
    // VectorFixtures_Polygon, so both the points and the width are scaled here: 2 pixels become 40
    // twips.
    DataFile_VectorStroke(VectorFixtures_Twips(DataFile_VectorRectangle(6, 6, 28, 28)), 2 * kVF_Twips, true,
                          0, square.meshes[0]);
    TVectorSubshapeDesc linear;
    linear.fills = {VectorFixtures_Gradient(
        0, 34, 2, 62, 30, {{0, VectorFixtures_Rgba(40, 60, 240)}, {255, VectorFixtures_Rgba(250, 230, 40)}})};
    linear.meshes = {VectorFixtures_Polygon(DataFile_VectorRectangle(36, 4, 60, 28), 0)};
    TVectorSubshapeDesc radial;
    // The box has radius 13 round (16, 46), one pixel more than the ellipse below. From stop 120
    // outwards the colour stays the same and only its alpha fades.
    radial.fills = {VectorFixtures_Gradient(1, 3, 33, 29, 59,
                                            {{0, VectorFixtures_Rgba(255, 255, 255)},
                                             {120, VectorFixtures_Rgba(230, 40, 200)},
                                             {255, VectorFixtures_Rgba(230, 40, 200, 0)}})};
    radial.meshes = {VectorFixtures_Polygon(DataFile_VectorEllipse(16, 46, 12, 12, 32), 0)};
    TVectorSubshapeDesc tiles;
    // The 8 x 8 bitmap at 2 pixels each spans 16 pixels but the rectangle is 24 wide, so the
    // repeat setting decides what the rest shows.
    tiles.fills = {VectorFixtures_BitmapFill(9, 36, 36, 2, 1)};
    tiles.lineColours = {VectorFixtures_Rgba(250, 250, 250, 200)};
    tiles.meshes = {VectorFixtures_Polygon(DataFile_VectorRectangle(36, 36, 60, 60), 0)};
    DataFile_VectorStroke(VectorFixtures_Twips({38, 58, 48, 40, 58, 58}), 1.5f * kVF_Twips, false, 0,
                          tiles.meshes[0]);
    // Only format 0 touches this argument, and the checker is stored as format 6, so the vector
    // stays empty.
    std::vector<uint8_t> noTables;
    // An 8 x 8 board of 2 x 2 pixel cells. Pixel 18 is column 2, row 2, giving (1 + 1) % 2 = 0,
    // the light colour.
    std::vector<uint32_t> checker(64);
    for (int i = 0; i < 64; ++i)
        checker[size_t(i)] = ((i % 8) / 2 + (i / 8) / 2) % 2 ? VectorFixtures_Rgba(20, 20, 20)
                                                             : VectorFixtures_Rgba(90, 200, 220);
    // The objects below use positions 0, 1 and 3. Position 2 is the bitmap, which is drawn only
    // through the fill that names id 9.
    d.items = {VectorFixtures_Shape(1, {square, linear}), VectorFixtures_Shape(2, {radial}),
               VectorFixtures_Bitmap(9, 6, 8, 8, checker, noTables), VectorFixtures_Shape(3, {tiles})};
    VectorFixtures_Bounds(d, 64, 64);
    VectorFixtures_Frame(
        d, 64, 64, {VectorFixtures_Object(0, 1), VectorFixtures_Object(1, 2), VectorFixtures_Object(3, 3)});
    // Called last, when items and frames are both in place.
    DataFile_VectorRasteriseMasks(d, 64, 64);
    return d;
}

// One 6 x 6 bitmap of each stored format (0 to 9) at twice its size, five to a row: 80 x 32.
TVectorDesc VectorFixtures_Bitmaps()
{
    TVectorDesc d;
    d.version = 7;
    for (int format = 0; format < 10; ++format) {
        // Formats 0 and 1 are stored as JPEG alone and could not keep an alpha, so their pictures
        // are opaque.
        const bool alpha = format != 0 && format != 1;
        d.items.push_back(VectorFixtures_Bitmap(
            100 + format, format, 6, 6, VectorFixtures_Picture(6, 6, uint32_t(format), alpha), d.jpegTables));
        // Cells are 16 pixels with a 2 pixel margin before the 12 pixel picture: format 7 lands in
        // column 2, row 1, at (34, 18).
        const float x = float(format % 5) * 16 + 2, y = float(format / 5) * 16 + 2;
        TVectorSubshapeDesc sub;
        sub.fills = {VectorFixtures_BitmapFill(100 + format, x, y, 2, format % 3)};
        sub.meshes = {VectorFixtures_Polygon(DataFile_VectorRectangle(x, y, x + 12, y + 12), 0)};
        d.items.push_back(VectorFixtures_Shape(200 + format, {sub}));
    }
    VectorFixtures_Bounds(d, 80, 32);
    // Each format added a bitmap and then its shape, so the shape of format k is item 2 * k + 1:
    // format 3 shows item 7 at depth 4.
    std::vector<TVectorObjectDesc> objects;
    for (int format = 0; format < 10; ++format)
        objects.push_back(VectorFixtures_Object(2 * format + 1, format + 1));
    VectorFixtures_Frame(d, 80, 32, objects);
    return d;
}

// Four frames of 48 x 48: a circle that clips a turning square and a gradient disc (depths
// 2 and 3), and an unclipped triangle at depth 4, each frame with other colour transforms.
TVectorDesc VectorFixtures_Timeline()
{
    TVectorDesc d;
    d.version = 7;
    TVectorSubshapeDesc square, disc, mask, triangle;
    square.fills = {VectorFixtures_Solid(VectorFixtures_Rgba(250, 150, 30))};
    // The shapes are drawn round the origin, so an object's position is the shape's centre and the
    // square turns in place.
    square.meshes = {VectorFixtures_Polygon(DataFile_VectorRectangle(-8, -8, 8, 8), 0)};
    disc.fills = {VectorFixtures_Gradient(
        1, -11, -11, 11, 11,
        {{0, VectorFixtures_Rgba(255, 255, 255)}, {255, VectorFixtures_Rgba(30, 60, 220)}})};
    disc.meshes = {VectorFixtures_Polygon(DataFile_VectorEllipse(0, 0, 10, 10, 24), 0)};
    mask.fills = {VectorFixtures_Solid(VectorFixtures_Rgba(255, 255, 255))};
    mask.meshes = {VectorFixtures_Polygon(DataFile_VectorEllipse(0, 0, 14, 14, 24), 0)};
    triangle.fills = {VectorFixtures_Solid(VectorFixtures_Rgba(40, 220, 230))};
    triangle.meshes = {VectorFixtures_Polygon({0, -5, 5, 5, -5, 5}, 0)};
    d.items = {VectorFixtures_Shape(1, {square}), VectorFixtures_Shape(2, {disc}),
               VectorFixtures_Shape(3, {mask}), VectorFixtures_Shape(4, {triangle})};
    VectorFixtures_Bounds(d, 48, 48);
    for (int f = 0; f < 4; ++f) {
        TVectorObjectDesc clip = VectorFixtures_Object(2, 1, 24, 24);
        // Reaches depths 2 and 3 but not the triangle at 4. The clip circle ends at x = 38 while
        // the disc reaches 40, so the clipping is visible in every frame.
        clip.clipDepth = 3;
        // Over the four frames the square moves from x = 20 to 29 and turns from 0 to 45 degrees.
        TVectorObjectDesc turning = VectorFixtures_Object(0, 2, 20 + 3 * float(f), 24, 1.4f, 15 * float(f));
        // The factors start at 256 and the offsets below at 0, then move apart with f: this one
        // runs 256, 196, 136, 76.
        turning.multiply[1] = 256 - 60 * f;
        TVectorObjectDesc glow = VectorFixtures_Object(1, 3, 30, 30);
        glow.add[1] = 40 * f;
        glow.add[0] = -20 * f;
        TVectorObjectDesc free = VectorFixtures_Object(3, 4, 7 + 9 * float(f), 7);
        free.multiply[3] = 256 - 50 * f;
        VectorFixtures_Frame(d, 48, 48, {clip, turning, glow, free});
    }
    DataFile_VectorRasteriseMasks(d, 48, 48);
    return d;
}

// The oldest layout: no version word, no edges: a hexagon and a bar, 32 x 32.
TVectorDesc VectorFixtures_Version4()
{
    TVectorDesc d;
    d.version = 4;
    TVectorSubshapeDesc sub;
    sub.fills = {VectorFixtures_Solid(VectorFixtures_Rgba(160, 90, 240)),
                 VectorFixtures_Solid(VectorFixtures_Rgba(240, 240, 240))};
    // Both meshes share one subshape and pick their fill by index: 0 for the six-sided ellipse, 1
    // for the bar.
    sub.meshes = {VectorFixtures_Polygon(DataFile_VectorEllipse(16, 16, 14, 14, 6), 0),
                  VectorFixtures_Polygon(DataFile_VectorRectangle(4, 13, 28, 19), 1)};
    d.items = {VectorFixtures_Shape(1, {sub})};
    VectorFixtures_Bounds(d, 32, 32);
    VectorFixtures_Frame(d, 32, 32, {VectorFixtures_Object(0, 1)});
    return d;
}

// A bitmap on page entry 0 and a gradient on page entry 1: 48 x 24.
TVectorDesc VectorFixtures_Pages()
{
    TVectorDesc d;
    d.version = 8;
    // Filled in by hand because it has no stored image, only a size and a page entry. The size
    // must agree with DataFile_VectorFixturePagePicture.
    TVectorItemDesc bitmap;
    bitmap.type = 2, bitmap.id = 5;
    bitmap.bitmap.width = 8, bitmap.bitmap.height = 8, bitmap.bitmap.pageIndex = 0;
    TVectorSubshapeDesc tiles, ramp;
    tiles.fills = {VectorFixtures_BitmapFill(5, 2, 2, 2.5f, 0)};
    tiles.meshes = {VectorFixtures_Polygon(DataFile_VectorRectangle(2, 2, 22, 22), 0)};
    // The stops are left empty as the colours are those of page entry 1, set on the next line.
    ramp.fills = {VectorFixtures_Gradient(0, 24, 0, 48, 24, {})};
    ramp.fills[0].pageIndex = 1;
    ramp.meshes = {VectorFixtures_Polygon(DataFile_VectorRectangle(26, 2, 46, 22), 0)};
    d.items = {bitmap, VectorFixtures_Shape(6, {tiles, ramp})};
    VectorFixtures_Bounds(d, 48, 24);
    VectorFixtures_Frame(d, 48, 24, {VectorFixtures_Object(1, 1)});
    return d;
}

// The size repeats what the maker passes to VectorFixtures_Frame, so it can be read without
// building the fixture; change both together.
struct TVectorFixtureEntry
{
    const char* name;
    TVectorDesc (*make)();
    int width, height;
};
const TVectorFixtureEntry kVectorFixtures[] = {
    {"fills", VectorFixtures_Fills, 64, 64},       {"bitmaps", VectorFixtures_Bitmaps, 80, 32},
    {"timeline", VectorFixtures_Timeline, 48, 48}, {"version4", VectorFixtures_Version4, 32, 32},
    {"pages", VectorFixtures_Pages, 48, 24},
};
}  // namespace

std::vector<std::string> DataFile_VectorFixtureNames()
{
    std::vector<std::string> names;
    for (const TVectorFixtureEntry& f : kVectorFixtures) names.push_back(f.name);
    return names;
}

// Each call builds a fresh description. An unknown name leaves out untouched.
bool DataFile_VectorFixture(const std::string& name, TVectorDesc& out)
{
    for (const TVectorFixtureEntry& f : kVectorFixtures)
        if (name == f.name) {
            out = f.make();
            return true;
        }
    return false;
}

bool DataFile_VectorFixtureSize(const std::string& name, int& width, int& height)
{
    for (const TVectorFixtureEntry& f : kVectorFixtures)
        if (name == f.name) {
            width = f.width, height = f.height;
            return true;
        }
    return false;
}

std::vector<uint32_t> DataFile_VectorFixturePicture(int w, int h, uint32_t seed, bool alpha)
{
    return VectorFixtures_Picture(w, h, seed, alpha);
}

// Seed 2 puts blue at the top left, then yellow, red and green.
std::vector<uint32_t> DataFile_VectorFixturePagePicture()
{
    return VectorFixtures_Picture(8, 8, 2, false);
}

std::vector<uint32_t> DataFile_VectorFixturePageGradient()
{
    std::vector<uint32_t> px(32);
    // All channels stay within a byte up to the last pixel: i = 31 gives (7, 246, 248).
    for (uint32_t i = 0; i < 32; ++i) px[i] = VectorFixtures_Rgba(255 - i * 8, 60 + i * 6, i * 8);
    return px;
}
