/*
 * Turns atlas text into pages and regions whose texture coordinates are ready to hand to
 * attachments. Read splits the text into lines and words, lets SkelAtlas_Line append to the page
 * and region lists, and only then asks for textures and works out coordinates. MakeSingle builds
 * the same structure from values the caller already has, with no texture maker. A region refers to
 * its page by index, which Bind follows to get the texture slot. The texture maker is kept as a
 * plain pointer and used again by the destructor, so it must outlive the atlas.
 */
#include "Files/Animation/Skel_Atlas.h"

#include "Files/Animation/Skel_Types.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {
// Pages larger than the largest texture a device is asked for are refused.
constexpr int32_t kSkelAtlas_MaxSide = 16384;

// The words of one line: blanks separate them; a word in double quotes may hold blanks.
bool SkelAtlas_Words(std::string_view line, std::vector<std::string>& words)
{
    // The caller passes the same vector for each line, so the words of the line before have to go
    // first.
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Blanks at the end of a line lead here and add no empty word.
        if (i >= line.size()) break;
        // A quote opens a quoted word only at the start of a word; inside an unquoted word it is
        // an ordinary character. There is no escape, so a quoted word cannot hold a quote, but it
        // can be empty, which is why names are tested for that later.
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.emplace_back(line.substr(start, i - start));
    }
    return true;
}

// Accepts a decimal number only when the whole word is used up and the value lies from low to
// high, both included. "12x" is refused because parsing stops at the x. out is left as it was on
// failure.
bool SkelAtlas_Int(const std::string& word, int32_t low, int32_t high, int32_t& out)
{
    if (word.empty()) return false;
    char* end = nullptr;
    // strtol reports a value too large for long only through errno, so an older error must be
    // cleared before the call.
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || v < low || v > high) return false;
    out = int32_t(v);
    return true;
}

// Reads one line's words into the atlas; false with the reason.
bool SkelAtlas_Line(const std::vector<std::string>& w, std::vector<TSkelAtlasPage>& pages,
                    std::vector<TSkelAtlasRegion>& regions, std::string& why)
{
    if (w[0] == "page") {
        TSkelAtlasPage p;
        if (w.size() != 4 || w[1].empty() || !SkelAtlas_Int(w[2], 1, kSkelAtlas_MaxSide, p.declaredWidth) ||
            !SkelAtlas_Int(w[3], 1, kSkelAtlas_MaxSide, p.declaredHeight)) {
            why = "a page is written: page NAME WIDTH HEIGHT (sides 1 to 16384)";
            return false;
        }
        p.name = w[1];
        // width and height start as the declared sides and may be changed by the texture maker;
        // the declared pair stays fixed for the range checks and the coordinates.
        p.width = p.declaredWidth;
        p.height = p.declaredHeight;
        pages.push_back(std::move(p));
        return true;
    }
    if (w[0] == "region") {
        if (pages.empty()) {
            why = "a region comes before any page";
            return false;
        }
        // A region belongs to the page line most recently read, so the order of lines in the text
        // matters.
        const TSkelAtlasPage& p = pages.back();
        TSkelAtlasRegion r;
        // The tests run left to right, so r.x and r.y are already set when they limit the width
        // and height. On a page 100 wide, an X of 60 allows widths 1 to 40, which keeps x + width
        // within the page.
        if (w.size() != 6 || w[1].empty() || !SkelAtlas_Int(w[2], 0, p.declaredWidth - 1, r.x) ||
            !SkelAtlas_Int(w[3], 0, p.declaredHeight - 1, r.y) ||
            !SkelAtlas_Int(w[4], 1, p.declaredWidth - r.x, r.width) ||
            !SkelAtlas_Int(w[5], 1, p.declaredHeight - r.y, r.height)) {
            why = "a region is written: region NAME X Y WIDTH HEIGHT, inside its page";
            return false;
        }
        // Names must be unique over all pages, not just within one, because FindRegion looks them
        // up by name alone.
        for (const TSkelAtlasRegion& other : regions)
            if (other.name == w[1]) {
                why = "region '" + w[1] + "' is named twice";
                return false;
            }
        r.name = w[1];
        r.page = int32_t(pages.size()) - 1;
        regions.push_back(std::move(r));
        return true;
    }
    why = "unknown line '" + w[0] + "'";
    return false;
}
}  // namespace

std::unique_ptr<CSkelAtlas> CSkelAtlas::Read(const char* text, size_t length, const std::string& directory,
                                             ISkelPageTextures* textures, std::string& why)
{
    std::unique_ptr<CSkelAtlas> atlas(new CSkelAtlas());
    // A null text becomes an empty view whatever the length says, and then fails below for want of
    // a page.
    const std::string_view all(text ? text : "", text ? length : 0);
    std::vector<std::string> words;
    bool header = false;
    int line = 0;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view l = all.substr(at, end - at);
        // After a last line without a newline this steps past the end, which ends the loop. A
        // newline at the very end adds no extra line.
        at = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        // Numbers are parsed as C strings, which end at a NUL, so anything after one inside a word
        // would go unnoticed.
        if (l.find('\0') != std::string_view::npos) {
            why = "atlas line " + std::to_string(line) + ": a NUL byte";
            return nullptr;
        }
        if (!SkelAtlas_Words(l, words)) {
            why = "atlas line " + std::to_string(line) + ": a quote is not closed";
            return nullptr;
        }
        // Blank lines and comments may come before the header too; they are still counted, so the
        // line numbers in messages match the text.
        if (words.empty() || words[0][0] == '#') continue;
        std::string reason;
        if (!header) {
            if (words.size() != 2 || words[0] != "atlas" || words[1] != "1") {
                why = "atlas line " + std::to_string(line) + ": the text does not start with 'atlas 1'";
                return nullptr;
            }
            header = true;
        } else if (!SkelAtlas_Line(words, atlas->m_pages, atlas->m_regions, reason)) {
            why = "atlas line " + std::to_string(line) + ": " + reason;
            return nullptr;
        }
    }
    if (!header || atlas->m_pages.empty()) {
        why = "the atlas has no page";
        return nullptr;
    }
    // Textures are made once the whole text has been read, so a damaged text leaves none.
    atlas->m_textures = textures;
    if (textures)
        for (TSkelAtlasPage& p : atlas->m_pages) textures->CreatePageTexture(p, directory + p.name);
    // Texture coordinates follow the sides the text gives, whatever size the image has.
    for (TSkelAtlasRegion& r : atlas->m_regions) {
        // With a declared width of 256, a region at x 64 and 128 wide gets u 0.25 and u2 0.75,
        // even if the image loaded is 512 wide.
        const TSkelAtlasPage& p = atlas->m_pages[size_t(r.page)];
        r.u = float(r.x) / float(p.declaredWidth);
        r.v = float(r.y) / float(p.declaredHeight);
        r.u2 = float(r.x + r.width) / float(p.declaredWidth);
        r.v2 = float(r.y + r.height) / float(p.declaredHeight);
    }
    return atlas;
}

std::unique_ptr<CSkelAtlas> CSkelAtlas::MakeSingle(const std::string& pageName, int32_t texture,
                                                   int32_t pageWidth, int32_t pageHeight,
                                                   const std::string& regionName, int32_t x, int32_t y,
                                                   int32_t width, int32_t height)
{
    std::unique_ptr<CSkelAtlas> atlas(new CSkelAtlas());
    TSkelAtlasPage p;
    p.name = pageName;
    // Sides of zero or less become 1, so the divisions below have a valid divisor.
    p.width = p.declaredWidth = pageWidth > 0 ? pageWidth : 1;
    p.height = p.declaredHeight = pageHeight > 0 ? pageHeight : 1;
    p.texture = texture;
    TSkelAtlasRegion r;
    r.name = regionName;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    r.u = float(x) / float(p.width);
    r.v = float(y) / float(p.height);
    r.u2 = float(x + width) / float(p.width);
    r.v2 = float(y + height) / float(p.height);
    atlas->m_pages.push_back(std::move(p));
    atlas->m_regions.push_back(std::move(r));
    return atlas;
}

CSkelAtlas::~CSkelAtlas()
{
    // Goes through the pages whether or not they hold a texture slot, so the maker is also handed
    // pages whose texture is still -1.
    if (m_textures)
        for (TSkelAtlasPage& p : m_pages) m_textures->DisposePageTexture(p);
}

// The pointer leads into m_regions and holds only while that list is unchanged and the atlas
// lives. Null means no region has the name.
const TSkelAtlasRegion* CSkelAtlas::FindRegion(const std::string& name) const
{
    for (const TSkelAtlasRegion& r : m_regions)
        if (r.name == name) return &r;
    return nullptr;
}

// The texture slot is copied, so a page that later gets another slot needs its attachments bound
// again. The region must come from this atlas, since its page index is used unchecked.
void CSkelAtlas::Bind(const TSkelAtlasRegion& region, CSkelRegionAttachment& attachment) const
{
    attachment.m_texture = m_pages[size_t(region.page)].texture;
    attachment.SetUVs(region.u, region.v, region.u2, region.v2);
}

void CSkelAtlas::Bind(const TSkelAtlasRegion& region, CSkelMeshAttachment& attachment) const
{
    attachment.m_texture = m_pages[size_t(region.page)].texture;
    attachment.UpdateUVs(region.u, region.v, region.u2, region.v2);
}
