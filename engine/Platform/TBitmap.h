#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class MemoryStream;

// Pixel formats of a bitmap: bits per pixel 1, 4, 8 (palette), 15, 16, 24 and 32.
enum : int32_t {
    kBitmapFormat1 = 1,
    kBitmapFormat4 = 2,
    kBitmapFormat8 = 3,
    kBitmapFormat15 = 4,
    kBitmapFormat16 = 5,
    kBitmapFormat24 = 6,
    kBitmapFormat32 = 7,
};
// A block made here: a 52-byte BMP-style header (the file header without "BM", then the
// 40-byte image header), then the pixel rows, top row first, without padding.
constexpr size_t kBitmapHeaderSize = 52;

// A general in-memory image behind which surfaces, the screen and decoded files are handed
// around. Main thread only.
class IBitmap
{
public:
    virtual ~IBitmap() = default;
    // Loads a Windows BMP image from the stream's position to its end; false (and no image)
    // when it is not a readable BMP.
    virtual bool LoadFromStream(MemoryStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() const = 0;
    // The first pixel row, making the block when there is none; with the out values, the
    // address of the given row and the pitch. Null when the size is not drawable.
    virtual uint8_t* Lock(int32_t row, uint8_t** rowAddress, int32_t* pitch) = 0;
    virtual void Unlock(uint8_t* lockValue) = 0;
    virtual void CopyFrom(const IBitmap& other) = 0;
    virtual void FreePixels() = 0;
    virtual uint32_t GetTag() const = 0;
    // Takes ownership of a block in the layout above (32-bit pixels); false, and the block
    // dropped, when its header does not fit its size.
    virtual bool Attach(std::vector<uint8_t>&& block) = 0;
};

class TBitmap : public IBitmap
{
public:
    TBitmap() = default;
    bool LoadFromStream(MemoryStream* stream) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() const override { return m_format; }
    uint8_t* Lock(int32_t row, uint8_t** rowAddress, int32_t* pitch) override;
    void Unlock(uint8_t*) override {}
    void CopyFrom(const IBitmap& other) override;
    void FreePixels() override;
    uint32_t GetTag() const override { return 0; }
    bool Attach(std::vector<uint8_t>&& block) override;

    int32_t GetPitch() const { return m_pitch; }
    int32_t GetChangeCount() const { return m_changeCount; }
    bool HasPixels() const { return !m_block.empty(); }
    // The pixel rows (pitch x height bytes), or null without a block.
    const uint8_t* Pixels() const { return m_block.empty() ? nullptr : m_block.data() + m_pixelOffset; }
    // Loads a BMP held in memory; the same as LoadFromStream.
    bool LoadFromBytes(const uint8_t* bytes, size_t size);

private:
    void Changed();

    std::vector<uint8_t> m_block;
    size_t m_pixelOffset = 0;
    int32_t m_format = kBitmapFormat32;
    int32_t m_width = 0, m_height = 0, m_pitch = 0;
    int32_t m_changeCount = -1;
};

// A new empty 32-bit bitmap.
TBitmap* TBitmap_Create();
// The pitch of a row of width pixels of a format; rows of under a byte are rounded up.
int32_t TBitmap_Pitch(int32_t format, int32_t width);
// A header for a width x height 32-bit image with its pixels right behind it.
void TBitmap_WriteHeader(uint8_t* header, int32_t width, int32_t height);

// Images handed to the sprite builders one frame at a time.
class IBitmapLoader
{
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsMultiImage() const = 0;
    virtual int32_t GetImageCount() const = 0;
    // A new bitmap the caller owns, or null at or past the count.
    virtual TBitmap* GetImage(int32_t index) const = 0;
};

// One decoded 32-bit image (red in the low byte), copied.
class BitmapLoader : public IBitmapLoader
{
public:
    BitmapLoader(const uint32_t* pixels, int32_t width, int32_t height);
    bool IsMultiImage() const override { return false; }
    int32_t GetImageCount() const override { return m_block.empty() ? 0 : 1; }
    TBitmap* GetImage(int32_t index) const override;

private:
    std::vector<uint8_t> m_block;
};
IBitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height);
