/*
 * Reads sprite, background and font lines whose pictures come from files, and later places those
 * pictures on texture pages. A line is split in two: the keys used here, and the rest, which goes
 * to DataFile_AssetLine first so that the asset is there to be filled. The picture is then queued
 * in TPackedImages with the asset's index. DataFile_PlacePackedImages works on the whole queue at
 * once and writes the page entry numbers back through those indices, so the asset lists must keep
 * their order in between.
 */
#include "datafile/DataFile_Packed.h"

#include "datafile/DataFile_FontRaster.h"

#include <cstdlib>

namespace {
// A path that starts with a slash is used as it stands; any other, an empty one included, is
// joined to baseDir.
std::string Packed_Path(const std::string& baseDir, const std::string& path)
{
    return !path.empty() && path[0] == '/' ? path : baseDir + "/" + path;
}

bool Packed_Int(const std::string& v, int& out)
{
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 0);
    // An empty text would pass as 0 without its own test. The range is 0 to 1048576, so the cast
    // to int loses nothing, and out keeps its old value on failure.
    if (v.empty() || *end != 0 || n < 0 || n > 1 << 20) return false;
    out = int(n);
    return true;
}

// Takes the keys this file reads out of the line; the rest go to the asset line's reader.
std::vector<std::string> Packed_Split(const std::vector<std::string>& tokens,
                                      const std::vector<std::string>& own,
                                      std::vector<std::pair<std::string, std::string>>& taken, bool& boxGiven,
                                      bool& masksGiven)
{
    std::vector<std::string> rest;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const size_t eq = tokens[i].find('=');
        // The first two tokens get an empty key even when they contain '=', so they match nothing
        // in own and go to rest.
        const std::string key = i < 2 || eq == std::string::npos ? std::string() : tokens[i].substr(0, eq);
        bool mine = false;
        for (const std::string& k : own) mine = mine || key == k;
        if (mine)
            taken.emplace_back(key, tokens[i].substr(eq + 1));
        else
            rest.push_back(tokens[i]);
        // These keys are only noted and stay in rest for the asset line's reader. The flags later
        // keep Packed_Sprite from replacing what they set.
        boxGiven = boxGiven || key == "bbox";
        masksGiven = masksGiven || key == "maskbits" || key == "masks";
    }
    return rest;
}

bool Packed_Sprite(TAssetManifest& a, TPackedImages& p,
                   const std::vector<std::pair<std::string, std::string>>& keys, const std::string& baseDir,
                   bool boxGiven, bool masksGiven, std::string& why)
{
    std::string path;
    int count = 1, tolerance = 0;
    for (const auto& [k, v] : keys) {
        // A repeated key replaces the earlier value. The refusal uses the comma operator to set
        // why and return false at once; a count of 0 is refused because the strip's width is
        // divided by it below.
        if (k == "image")
            path = v;
        else if ((k == "count" && (!Packed_Int(v, count) || count < 1)) ||
                 (k == "tolerance" && !Packed_Int(v, tolerance)))
            return why = "bad " + k + "=" + v, false;
    }
    TImage strip;
    if (!DataFile_ReadImageFile(Packed_Path(baseDir, path), strip, why)) return false;
    // A strip 96 pixels wide with count=4 gives frames of 24; one of 98 leaves a remainder of 2
    // and is refused.
    if (strip.width % count != 0) {
        why = path + ": " + std::to_string(strip.width) + " pixels do not split into " +
              std::to_string(count) + " frames";
        return false;
    }
    TSpriteDesc& s = a.sprites.back();
    s.width = strip.width / count, s.height = strip.height;
    std::vector<TImage> frames;
    // The box starts inside out, so the first frame that reports a box sets all four sides, and
    // right is still -1 if no frame did.
    int left = s.width, top = s.height, right = -1, bottom = -1;
    for (int f = 0; f < count; ++f) {
        frames.push_back(DataFile_CropImage(strip, f * s.width, 0, s.width, s.height));
        int l, t, r, b;
        // The sides grow to the union of the frames' boxes: columns 4 to 10 in one frame and 2 to
        // 8 in another give 2 to 10.
        if (DataFile_AlphaBox(frames.back(), tolerance, l, t, r, b))
            left = std::min(left, l), top = std::min(top, t), right = std::max(right, r),
            bottom = std::max(bottom, b);
    }
    // A sprite with only clear pixels gets the whole frame as its box. The edges are inclusive,
    // hence the - 1.
    if (right < 0) left = 0, top = 0, right = s.width - 1, bottom = s.height - 1;
    if (!boxGiven) s.bboxLeft = left, s.bboxTop = top, s.bboxRight = right, s.bboxBottom = bottom;
    // Has to follow the box, because the single mask is built from the sprite's own bbox fields,
    // whether given or computed. Three frames with collisionKind 1 make three masks, any other
    // kind makes one.
    if (!masksGiven) {
        s.maskBits.clear();
        if (s.collisionKind == 1)
            for (const TImage& f : frames) s.maskBits.push_back(DataFile_MaskFromAlpha(f, tolerance));
        else
            s.maskBits.push_back(
                DataFile_MaskFromBox(s.width, s.height, s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom));
        s.masks = int32_t(s.maskBits.size());
    }
    // Placeholders until DataFile_PlacePackedImages stores the page entries. It indexes this list
    // by frame number, so the list needs its full length now.
    s.frames.assign(size_t(count), -1);
    // The frames are moved away here, so this has to come after the masks, which still read them.
    for (int f = 0; f < count; ++f)
        p.items.push_back({std::move(frames[size_t(f)]), 0, a.sprites.size() - 1, size_t(f)});
    return true;
}

bool Packed_Font(TAssetManifest& a, TPackedImages& p,
                 const std::vector<std::pair<std::string, std::string>>& keys, const std::string& baseDir,
                 std::string& why)
{
    std::string path;
    int px = 0, columns = 16;
    for (const auto& [k, v] : keys) {
        if (k == "raster")
            path = v;
        else if ((k == "px" && !Packed_Int(v, px)) || (k == "columns" && !Packed_Int(v, columns)))
            return why = "bad " + k + "=" + v, false;
    }
    TFontDesc& f = a.fonts.back();
    TFontRaster r;
    // A negative last is raised to 0 before the cast, since -1 would become 4294967295 and ask for
    // a huge range of characters.
    if (!DataFile_RasteriseFont(Packed_Path(baseDir, path), px, f.first, uint32_t(std::max(f.last, 0)),
                                columns, r, why))
        return false;
    f.glyphs.clear();
    // Glyph positions are copied as the raster gives them. The raster is queued as one image
    // below, so packing moves it as a whole and these numbers stay as they are.
    for (const TFontRasterGlyph& g : r.glyphs) {
        TFontGlyphDesc d;
        d.character = uint16_t(g.character);
        d.x = int16_t(g.x), d.y = int16_t(g.y), d.w = int16_t(g.w), d.h = int16_t(g.h);
        d.shift = int16_t(g.shift), d.offset = int16_t(g.offset);
        f.glyphs.push_back(d);
    }
    TImage image;
    image.width = r.width, image.height = r.height;
    // Each pixel is white with the coverage in the top byte: an alpha of 0x80 becomes 0x80FFFFFF.
    for (uint8_t alpha : r.alpha) image.pixels.push_back(0x00FFFFFFu | (uint32_t(alpha) << 24));
    p.items.push_back({std::move(image), 2, a.fonts.size() - 1, 0});
    return true;
}
}  // namespace

bool DataFile_PackedAssetLine(TAssetManifest& a, TPackedImages& p, const std::vector<std::string>& t,
                              const std::string& baseDir, bool& handled, std::string& why)
{
    // False with handled still false means that the line is for another reader; false with handled
    // true is an error explained in why.
    handled = false;
    if (t.size() < 2 || (t[0] != "sprite" && t[0] != "bgnd" && t[0] != "font")) return false;
    const std::vector<std::string> own =
        t[0] == "sprite" ? std::vector<std::string>{"image", "count", "tolerance"}
        : t[0] == "bgnd" ? std::vector<std::string>{"image"}
                         : std::vector<std::string>{"raster", "px", "columns"};
    std::vector<std::pair<std::string, std::string>> keys;
    bool boxGiven = false, masksGiven = false;
    const std::vector<std::string> rest = Packed_Split(t, own, keys, boxGiven, masksGiven);
    if (keys.empty()) return false;
    bool main = false;
    for (const auto& kv : keys) main = main || kv.first == "image" || kv.first == "raster";
    // count, px and the like do not claim a line by themselves. Without image or raster it is
    // handed back before any asset has been touched.
    if (!main) return false;
    handled = true;
    uint32_t tag = 0;
    bool asset = false;
    // Has to run before the picture code, which takes the last asset of the list as the one this
    // line describes.
    if (!DataFile_AssetLine(a, rest, baseDir, tag, asset) || !asset) {
        why = "cannot read the " + t[0] + "'s other keys";
        return false;
    }
    if (t[0] == "sprite") return Packed_Sprite(a, p, keys, baseDir, boxGiven, masksGiven, why);
    if (t[0] == "font") return Packed_Font(a, p, keys, baseDir, why);
    TImage image;
    // For a bgnd line image is the only key that can be in keys, so the first pair holds the path.
    if (!DataFile_ReadImageFile(Packed_Path(baseDir, keys[0].second), image, why)) return false;
    p.items.push_back({std::move(image), 1, a.backgrounds.size() - 1, 0});
    return true;
}

bool DataFile_PlacePackedImages(TPackedImages& p, TAssetManifest& a, std::vector<TTexturePageDesc>& pages,
                                std::vector<TTextureDesc>& textures, std::string& why, bool encodePages)
{
    if (p.items.empty()) return true;
    std::vector<std::pair<int, int>> sizes;
    for (const auto& item : p.items) sizes.emplace_back(item.image.width, item.image.height);
    std::vector<TPackPlacement> places;
    int pageCount = 0;
    if (!DataFile_PackImages(sizes, p.pageSize, p.padding, places, pageCount, why)) return false;
    // The packer counts its pages from 0, so they are shifted past the textures already there:
    // page 1 after three existing textures is texture 4.
    const size_t firstTexture = textures.size();
    std::vector<TImage> sheets(static_cast<size_t>(pageCount));
    // With no sheets, both loops over them do nothing, while the entries below are still made from
    // the placements.
    if (!encodePages) sheets.clear();
    for (TImage& sheet : sheets) {
        sheet.width = sheet.height = p.pageSize;
        sheet.pixels.assign(size_t(p.pageSize) * size_t(p.pageSize), 0);
    }
    for (size_t i = 0; i < p.items.size(); ++i) {
        const TImage& img = p.items[i].image;
        const TPackPlacement& at = places[i];
        if (encodePages) {
            TImage& sheet = sheets[size_t(at.page)];
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    sheet.pixels[size_t(at.y + y) * size_t(sheet.width) + size_t(at.x + x)] = img.At(x, y);
        }
        const int16_t w = int16_t(img.width), h = int16_t(img.height);
        // The number counts the entries already in pages, so it is taken before the new one is
        // added.
        const int32_t entry = int32_t(pages.size());
        // The picture is stored whole and at its own scale, so one width and height serve for all
        // three size pairs.
        pages.push_back(
            {int16_t(at.x), int16_t(at.y), w, h, 0, 0, w, h, w, h, int16_t(firstTexture + size_t(at.page))});
        const TPackedImages::TItem& item = p.items[i];
        if (item.kind == 0)
            a.sprites[item.asset].frames[item.frame] = entry;
        else if (item.kind == 1)
            a.backgrounds[item.asset].page = entry;
        else
            a.fonts[item.asset].page = entry;
    }
    // One empty texture per page keeps the texture numbers in the entries within the list.
    for (int page = 0; !encodePages && page < pageCount; ++page) textures.emplace_back();
    for (const TImage& sheet : sheets) {
        TTextureDesc tex;
        if (!DataFile_EncodePNG(sheet, tex.data, why)) return false;
        textures.push_back(std::move(tex));
    }
    return true;
}
