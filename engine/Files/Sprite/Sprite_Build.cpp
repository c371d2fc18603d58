// Sprites built while the game runs: from image files and decoded pixels, cut from strips,
// taken from bitmaps, extended, merged, copied and given another sprite's alpha.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/TBitmap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace {
// The whole file from the save area, else the program folder; null when in neither.
char* SpriteBuild_ReadFile(const char* path, size_t& size)
{
    size = 0;
    if (char* bytes = LoadSave_ReadSaveFile(path, &size)) return bytes;
    if (char* bytes = LoadSave_ReadBundleFile(path, &size)) return bytes;
    return LoadSave_ReadWholeFile(path, &size);
}

bool SpriteBuild_EndsWithJson(const char* path)
{
    const size_t n = std::strlen(path);
    // The tail starts five characters before the end, so a shorter path must leave here or the
    // pointer would fall before the string. A path of just ".json" passes.
    if (n <= 4) return false;
    const char* tail = path + n - 5;
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (int i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ".json"[i]) return false;
    return true;
}

// The pixels the frame bitmaps of every stored sprite but one hold.
uint64_t SpriteBuild_HeldPixels(const CSprite* except)
{
    // Sizes are widened before they are multiplied, and negative ones count as 0, since a negative
    // value cast to unsigned would become a huge one.
    uint64_t held = 0;
    for (int i = 0; i < Sprite_Count(); ++i) {
        const CSprite* s = Sprite_Data(i);
        if (!s || s == except) continue;
        for (int f = 0; f < s->BitmapCount(); ++f)
            if (const CBitmap32* b = s->GetBitmap(f))
                held += uint64_t(std::max(b->GetWidth(), 0)) * uint64_t(std::max(b->GetHeight(), 0));
    }
    return held;
}

// A frame bitmap from an image by the keep-alpha choice.
std::unique_ptr<CBitmap32> SpriteBuild_Frame(const IBitmap& image, bool transparent, bool smooth,
                                             bool keepAlpha)
{
    return std::make_unique<CBitmap32>(image, transparent, smooth, keepAlpha);
}
}  // namespace

// Gives other code the same file lookup that LoadFromFile uses. The caller owns the returned bytes
// and releases them with MemoryManager::Free.
char* Sprite_ReadFile(const char* path, size_t& size)
{
    return SpriteBuild_ReadFile(path, size);
}

// The textures must come before the page entries, because each entry stores the id of its frame's
// texture. Callers set the size, frame count, bitmaps, origin and mask settings first.
void CSprite::FinishBuild()
{
    CreateTextures();
    CreateTPageEntries();
    ComputeBoundingBox();
    BuildMasks();
}

bool CSprite::LoadFromFile(const char* path, int frames, bool precise, bool transparent, bool smooth,
                           bool preload, int xorigin, int yorigin, bool keepAlpha)
{
    if (!path) return false;
    if (SpriteBuild_EndsWithJson(path)) {
        // A valid skeleton file makes a kind-2 sprite; anything else is tried as an image.
        auto skeleton = std::make_shared<CSkeletonSprite>(path);
        if (skeleton->IsValid()) {
            // Reset clears the index and the name, so both are carried across it. The new skeleton
            // stays in its local pointer until the old state is gone, and an invalid one leaves
            // the sprite untouched for the image attempt.
            const int32_t index = m_index;
            const char* name = m_name;
            Reset();
            m_index = index, m_name = name;
            m_kind = kSpriteKindSkeletal;
            m_numFrames = kSpriteSkeletonFrames;
            m_precise = precise, m_transparent = transparent, m_smooth = smooth, m_preload = preload;
            m_xorigin = xorigin, m_yorigin = yorigin;
            m_skeleton = std::move(skeleton);
            return true;
        }
    }
    size_t size = 0;
    char* bytes = SpriteBuild_ReadFile(path, size);
    if (!bytes) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    // Set only while the load runs, so that LoadFromPixels can name the file in its messages. It
    // borrows the caller's string and therefore has to be cleared before returning.
    m_loadingFrom = path;
    const bool ok =
        LoadFromImageBytes(data, size, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
    m_loadingFrom = nullptr;
    MemoryManager::Free(bytes);
    return ok;
}

// A refusal by LoadFromPixels counts as a decoder failure too, so a JPEG that is too large is
// still offered to the later decoders before false comes back. PNG has no signature test here and
// serves as the last resort.
bool CSprite::LoadFromImageBytes(const uint8_t* bytes, size_t size, int frames, bool precise,
                                 bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    // Each decoder that fails hands the bytes on: JPEG to GIF to PNG.
    if (JPEG_IsJPEG(bytes, size) &&
        LoadJPEG(bytes, size, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha))
        return true;
    if (GIF_IsGIF(bytes, size) &&
        LoadGIF(bytes, size, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha))
        return true;
    return LoadPNG(bytes, size, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
}

bool CSprite::LoadJPEG(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent,
                       bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    int w = -1, h = -1;
    const std::vector<uint32_t> px = JPEG_Decode(bytes, size, w, h);
    // An empty pixel list means the decode failed; the sprite has not been changed at that point.
    return !px.empty() &&
           LoadFromPixels(px.data(), w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
}

bool CSprite::LoadGIF(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent,
                      bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    int w = -1, h = -1;
    const std::vector<uint32_t> px = GIF_Decode(bytes, size, w, h);
    return !px.empty() &&
           LoadFromPixels(px.data(), w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
}

bool CSprite::LoadPNG(const uint8_t* bytes, size_t size, int frames, bool precise, bool transparent,
                      bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    int w = -1, h = -1;
    const uint32_t* px = PNG_Decode(bytes, size, w, h, false);
    const bool ok =
        px && LoadFromPixels(px, w, h, frames, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
    // The decoded pixels are only borrowed from the PNG reader, so the sprite has to be built
    // before this call. It runs after a failed decode as well.
    PNG_Release();
    return ok;
}

// A frame larger than the device's largest texture is refused before anything changes.
bool CSprite::LoadFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise,
                             bool transparent, bool smooth, int xorigin, int yorigin, bool keepAlpha)
{
    if (!pixels || width <= 0 || height <= 0) return false;
    const int limit = GR_D3D_GetMaxTextureSize();
    // The limit applies to one frame, not to the strip: a strip 8000 wide with 8 frames has
    // 1000-wide frames and passes a limit of 4096. A frame count below 1 is taken as 1, and a
    // limit of 0 or less turns the test off.
    const int frameWidth = width / std::max(frames, 1);
    if (limit > 0 && (frameWidth > limit || height > limit)) {
        const char* what = m_loadingFrom ? m_loadingFrom : m_name ? m_name : "";
        g_debugConsole->Output("Sprite %s: a %d x %d frame is larger than the largest texture (%d)\n", what,
                               frameWidth, height, limit);
        return false;
    }
    // Images loaded while the game runs share the textures' pixel caps: one image, and all the
    // data file's texture pages and the sprites' images together (the one this sprite holds now
    // is replaced, so it does not count).
    const TTexturePixelLimits caps = TXTR_PixelLimits();
    const uint64_t count = uint64_t(width) * uint64_t(height);
    const uint64_t held = TXTR_PixelsHeld() + SpriteBuild_HeldPixels(this);
    // Compares with the room left instead of adding to held. The min keeps the unsigned
    // subtraction from wrapping: with a total of 100 and 120 held the room is 0, so any image is
    // refused; with 70 held, an image of 30 still fits.
    if (count > caps.perTexture || count > caps.total - std::min(held, caps.total)) {
        const char* what = m_loadingFrom ? m_loadingFrom : m_name ? m_name : "";
        g_debugConsole->Output(
            "Sprite %s: a %d x %d image brings the sprites to %llu pixels, more than the %llu "
            "one image (%llu) or all of them may have\n",
            what, width, height, (unsigned long long)(held + count), (unsigned long long)caps.total,
            (unsigned long long)caps.perTexture);
        return false;
    }
    const std::unique_ptr<IBitmapLoader> loader(BitmapLoader_Create(pixels, width, height));
    // LoadStrip begins with Reset, which clears the name. For the same reason the mask and origin
    // settings are stored after it; set earlier, they would be lost.
    const char* name = m_name;
    LoadStrip(loader.get(), transparent, smooth, frames, keepAlpha);
    m_name = name;
    m_precise = precise;
    m_xorigin = xorigin;
    m_yorigin = yorigin;
    m_bboxMode = 0;
    m_preload = true;
    FinishBuild();
    return true;
}

void CSprite::LoadStrip(const IBitmapLoader* loader, bool transparent, bool smooth, int frames,
                        bool keepAlpha)
{
    // The old contents go before the image is checked, so a loader without an image leaves an
    // empty sprite with no frames and the default 1 x 1 size.
    Reset();
    m_transparent = transparent;
    m_smooth = smooth;
    const std::unique_ptr<TBitmap> image(loader && loader->GetImageCount() > 0 ? loader->GetImage(0)
                                                                               : nullptr);
    if (!image) {
        g_debugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    if (frames < 1) frames = 1;
    // The division drops the remainder: a strip 100 wide with 3 frames gives frames 33 wide, and
    // the last column belongs to none of them.
    const int frameWidth = image->GetWidth() / frames;
    m_width = frameWidth;
    m_height = image->GetHeight();
    // The whole strip is converted once with the transparency, smoothing and alpha choices, and
    // the frames are then cut from the result at multiples of the frame width.
    const std::unique_ptr<CBitmap32> whole = SpriteBuild_Frame(*image, transparent, smooth, keepAlpha);
    m_numFrames = frames;
    for (int i = 0; i < frames; ++i)
        m_bitmaps.push_back(std::make_unique<CBitmap32>(*whole, i * frameWidth, 0, frameWidth, m_height));
}

// A null path and a missing file both return false before the sprite is touched. The file bytes
// are freed right after the parse, so nothing the sprite keeps may point into them.
bool CSprite::LoadVectorFile(const char* path, int xorigin, int yorigin)
{
    size_t size = 0;
    char* bytes = path ? SpriteBuild_ReadFile(path, size) : nullptr;
    if (!bytes) return false;
    const bool ok = LoadVectorData(reinterpret_cast<const uint8_t*>(bytes), size, xorigin, yorigin);
    MemoryManager::Free(bytes);
    return ok;
}

// Replaces the sprite with a single frame, keeping only its name. The source is read after Reset,
// so it must not be anything that Reset frees.
void CSprite::CreateFromBitmap(const IBitmap& source, bool precise, bool transparent, bool smooth,
                               bool preload, int xorigin, int yorigin, bool keepAlpha)
{
    const char* name = m_name;
    Reset();
    m_name = name;
    m_numFrames = 1;
    m_width = source.GetWidth();
    m_height = source.GetHeight();
    m_transparent = transparent, m_smooth = smooth, m_preload = preload, m_precise = precise;
    m_xorigin = xorigin, m_yorigin = yorigin;
    m_bboxMode = 0;
    m_bitmaps.push_back(SpriteBuild_Frame(source, transparent, smooth, keepAlpha));
    FinishBuild();
}

void CSprite::AddFromBitmap(const IBitmap& source, bool transparent, bool smooth, bool keepAlpha)
{
    // The first frame sets the sprite's size; each later one is resized to it below.
    if (m_numFrames <= 0) {
        m_width = source.GetWidth();
        m_height = source.GetHeight();
    }
    // Brings the list to exactly the old frame count, filling gaps with null, so that the new
    // bitmap lands at the new last index: with 3 frames it becomes index 3.
    m_bitmaps.resize(size_t(std::max(m_numFrames, 0)));
    ++m_numFrames;
    m_bitmaps.push_back(SpriteBuild_Frame(source, transparent, smooth, keepAlpha));
    FreeOwnedEntries();
    m_bitmaps.back()->Resize(m_width, m_height);
    FinishBuild();
}

// Appends copies of the other sprite's frames, resized to this sprite's size. Both sprites need
// bitmaps of their own; a sprite that only refers to texture pages has none, and that is reported
// as an error.
bool CSprite::Merge(const CSprite& other)
{
    if (m_numFrames <= 0) {
        m_width = other.m_width;
        m_height = other.m_height;
    }
    if (m_bitmaps.empty()) {
        Error_ReportFatal("sprite_merge() requires the destination sprite to have been duplicated", false);
        return false;
    }
    if (other.m_bitmaps.empty()) {
        Error_ReportFatal("sprite_merge() requires the source sprite to have been duplicated", false);
        return false;
    }
    for (const auto& b : other.m_bitmaps) {
        // A missing source frame becomes a 1 x 1 bitmap rather than being skipped, so the frames
        // after it keep their positions.
        m_bitmaps.push_back(b ? std::make_unique<CBitmap32>(*b) : std::make_unique<CBitmap32>(1, 1, 0));
        m_bitmaps.back()->Resize(m_width, m_height);
    }
    m_numFrames += other.m_numFrames;
    // Makes the list match the frame count, adding nulls or trimming where the bitmaps and the
    // counts disagreed: 3 frames plus 2 gives 5 slots.
    m_bitmaps.resize(size_t(m_numFrames));
    FinishBuild();
    return true;
}

void CSprite::Assign(const CSprite& source)
{
    // Assigning a sprite to itself has to stop here, since Reset would wipe the source. Vector and
    // skeletal sources are ignored and leave the sprite as it was.
    if (&source == this || source.m_kind != kSpriteKindBitmap) return;
    const int32_t index = m_index;
    const char* name = m_name;
    Reset();
    m_index = index, m_name = name;
    m_width = source.m_width, m_height = source.m_height;
    m_bboxLeft = source.m_bboxLeft, m_bboxTop = source.m_bboxTop;
    m_bboxRight = source.m_bboxRight, m_bboxBottom = source.m_bboxBottom;
    m_transparent = source.m_transparent, m_smooth = source.m_smooth, m_preload = source.m_preload;
    m_bboxMode = source.m_bboxMode, m_precise = source.m_precise;
    m_xorigin = source.m_xorigin, m_yorigin = source.m_yorigin;
    m_numFrames = source.m_numFrames, m_cullRadius = source.m_cullRadius;
    // Entries of the data file are shared, never owned; a run-time sprite's are made anew.
    if (!source.m_ownsEntries) m_pageOffsets = source.m_pageOffsets;
    for (const auto& b : source.m_bitmaps) m_bitmaps.push_back(b ? std::make_unique<CBitmap32>(*b) : nullptr);
    // The steps of FinishBuild are not run as a whole because the bounding box was copied from the
    // source and must not be computed again. With shared page offsets CreateTextures makes
    // nothing, as the frames are drawn from the data file's pages.
    CreateTextures();
    if (m_pageOffsets.empty()) CreateTPageEntries();
    BuildMasks();
}

bool CSprite::SetAlphaFromSprite(const CSprite& other)
{
    // A source without frames fails quietly, while the missing bitmaps tested below raise an
    // error.
    if (other.m_numFrames <= 0) return false;
    if (!OwnsFrames() || m_bitmaps.empty()) {
        Error_ReportFatal(
            "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
        return false;
    }
    if (!other.OwnsFrames() || other.m_bitmaps.empty()) {
        Error_ReportFatal("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated",
                          false);
        return false;
    }
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        // The source frames repeat when there are fewer of them: 5 frames taking alpha from 2 use
        // 0, 1, 0, 1, 0. Pairs with a null on either side are skipped.
        const CBitmap32* from = other.m_bitmaps[i % other.m_bitmaps.size()].get();
        if (m_bitmaps[i] && from) m_bitmaps[i]->SetAlphaFrom(*from);
    }
    // The changed pixels need new textures, and the entries must follow because they hold the old
    // texture ids. The bounding box and the masks are left as they were.
    CreateTextures();
    CreateTPageEntries();
    return true;
}
