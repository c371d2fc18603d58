// The buffer's file, encoding, digest, compression and surface operations.
#include "Files/Buffer/IBuffer.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_Base64.h"
#include "Files/Support/Support_MD5.h"
#include "Files/Support/Support_SHA1.h"
#include "Platform/MemoryManager.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Handed with the line number to the memory manager for the blocks allocated here.
constexpr const char* kBufferFile_Source = "Files/Buffer/Buffer_File";
// Decompressed data never grows past this, nor past what deflate can make of the input
// (at most 1032 bytes out per byte in), so a crafted stream cannot exhaust memory.
constexpr int64_t kBufferFile_InflateCap = int64_t(512) << 20;
constexpr int64_t kBufferFile_InflateRatio = 1032;

// The digest input: offset and count as each kind reads them, fed through visit in runs.
template <typename Visit>
void BufferFile_DigestRuns(const IBuffer& b, int32_t offset, int32_t count, Visit visit)
{
    // The size must be above zero: the wrap branch takes a remainder by it, and the clamp below
    // would otherwise give -1. Md5 and Sha1 return early on an empty buffer for this reason.
    const int64_t size = b.Size();
    // A negative count stands for the whole buffer, whatever the offset.
    int64_t n = count < 0 ? size : count;
    int64_t at = offset;
    if (b.Kind() == BUFFER_WRAP) {
        // Around the end, more than once for a count above the size.
        at %= size;
        // The remainder keeps the sign of the offset: with size 10, offset -3 stays -3 and becomes
        // 7 here.
        if (at < 0) at += size;
        // With size 10, start 7 and count 15, visit gets 3 bytes from 7, then 10 from 0, then 2
        // from 0.
        while (n > 0) {
            const int64_t piece = n < size - at ? n : size - at;
            visit(b.Data() + at, size_t(piece));
            n -= piece;
            at = 0;
        }
        return;
    }
    // The other kinds clamp instead: with size 10, offset 20 becomes 9, and a count of 5 is then
    // cut to 1.
    at = at < 0 ? 0 : at >= size ? size - 1 : at;
    if (n > size - at) n = size - at;
    if (n > 0) visit(b.Data() + at, size_t(n));
}

void BufferFile_SetString(RValue* out, const std::string& text)
{
    // out must hold a valid value on entry, since that value is released before the string
    // replaces it.
    RValue_Free(out);
    RValue_CreateString(out, text.c_str());
}

bool BufferFile_IsUrl(const char* name)
{
    // The comparison is exact, so a scheme in capitals counts as a plain file name.
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

GPUTexture* BufferFile_SurfaceTexture(int surface, int& width, int& height)
{
    // Null covers a missing surface, one without area and one without a texture. For a missing
    // surface width and height keep the caller's values.
    if (!GR_Surface_Exists(surface)) return nullptr;
    width = GR_Surface_GetWidth(surface);
    height = GR_Surface_GetHeight(surface);
    if (width <= 0 || height <= 0) return nullptr;
    return GR_Texture_GetGPUTexture(GR_Surface_GetTexture(surface));
}
}  // namespace

bool IBuffer::SaveToFile(const char* name, int32_t offset, int32_t count)
{
    if (!name) return false;
    uint8_t* block = nullptr;
    int32_t n = 0;
    // GetData hands over a separate block that this method must free. The null and 0 set above
    // stand if it supplies nothing.
    GetData(&block, &n, offset, count, false);
    const bool ok = LoadSave_WriteSaveFileOrSay("File", name, block, size_t(n));
    if (block) MemoryManager::Free(block);
    return ok;
}

int IBuffer::LoadFromFile(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset)
{
    if (!name || BufferFile_IsUrl(name)) return 0;
    size_t size = 0;
    char* block = nullptr;
    // A file in the save area hides one of the same name in the bundle. If it exists but cannot be
    // read, the bundle is not tried and the result is 0.
    if (LoadSave_SaveFileExists(name))
        block = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        block = LoadSave_ReadBundleFile(name, &size);
    if (!block) return 0;
    // The copy below takes int32 sizes, so a larger file is refused before the cast could turn its
    // size negative.
    if (size > size_t(INT32_MAX)) {
        MemoryManager::Free(block);
        return 0;
    }
    // An empty file copies nothing: there is no byte to start from.
    if (size > 0) CopyFromMemoryAt(block, int32_t(size), sourceOffset, count, destinationOffset);
    MemoryManager::Free(block);
    // An empty file also gives 1: it was found and read, and the buffer stays as it was.
    return 1;
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count)
{
    uint8_t* block = nullptr;
    int32_t n = 0;
    // The range is settled by GetData, as in SaveToFile, and the encoder sees one continuous
    // block.
    GetData(&block, &n, offset, count, false);
    BufferFile_SetString(out, Base64_EncodeToString(block, n));
    if (block) MemoryManager::Free(block);
}

int IBuffer::Base64Decode(const char* text, int32_t offset, int32_t count)
{
    if (!text) return 0;
    const int32_t length = Base64_DecodedLength(text);
    // Text that decodes to nothing gives 0 and leaves the buffer unchanged.
    if (length <= 0) return 0;
    auto* block =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(length), kBufferFile_Source, __LINE__, true));
    if (!block) return 0;
    Base64_Decode(text, length, block, false);
    // Here offset is the place in this buffer. The decoded bytes are read from their start, with
    // count as the limit passed on.
    CopyFromMemoryAt(block, length, 0, count, offset);
    MemoryManager::Free(block);
    return 1;
}

void IBuffer::Md5(RValue* out, int32_t offset, int32_t count)
{
    // An empty buffer leaves out untouched, so the caller must set it beforehand if it needs a
    // defined result.
    if (m_size <= 0) return;
    MD5Context context;
    MD5_Init(&context);
    // The context carries over between runs, so a wrapped range gives the digest of its bytes
    // joined together.
    BufferFile_DigestRuns(*this, offset, count,
                          [&](const uint8_t* p, size_t n) { MD5_Update(&context, p, n); });
    MD5_Final(&context);
    BufferFile_SetString(out, MD5_DigestText(context));
}

void IBuffer::Sha1(RValue* out, int32_t offset, int32_t count)
{
    // The same rule as Md5: without bytes there is no digest and out keeps its value.
    if (m_size <= 0) return;
    SHA1Context context;
    SHA1_Reset(&context);
    BufferFile_DigestRuns(*this, offset, count,
                          [&](const uint8_t* p, size_t n) { SHA1_Input(&context, p, n); });
    SHA1_Result(&context);
    BufferFile_SetString(out, SHA1_DigestText(context));
}

void IBuffer::GetSurface(int surface, int, int32_t offset, int32_t rowGap)
{
    int width = 0, height = 0;
    GPUTexture* texture = BufferFile_SurfaceTexture(surface, width, height);
    if (!texture || offset < 0) return;
    const int64_t row = int64_t(width) * 4;
    // The last row's end, so a row gap cannot carry the copy past the buffer.
    const int64_t end = offset + (int64_t(height) - 1) * (row + rowGap) + row;
    // Two rows of 40 bytes with a gap of 8 at offset 0 end at 48 + 40 = 88, so 88 bytes are
    // enough: no gap is needed after the last row. A surface that does not fit is not copied in
    // part.
    if (rowGap < 0 || end > m_size) return;
    TPixelBlock pixels;
    if (!GR_D3D_ReadTextureRegion(texture, 0, 0, width, height, pixels)) return;
    // The row copies below read width * height pixels, so a shorter result must stop here.
    if (pixels.pixels.size() < size_t(width) * size_t(height)) return;
    int64_t at = offset;
    for (int y = 0; y < height; ++y) {
        std::memcpy(m_data + at, pixels.pixels.data() + size_t(y) * size_t(width), size_t(row));
        // Marked up to the row's end, which leaves the gap after the last row out of the used
        // size.
        MarkUsed(at + row);
        at += row + rowGap;
    }
}

void IBuffer::SetSurface(int surface, int32_t offset, int)
{
    int width = 0, height = 0;
    GPUTexture* texture = BufferFile_SurfaceTexture(surface, width, height);
    if (!texture || offset < 0) return;
    // Widened before multiplying: 30000 by 30000 pixels need 3600000000 bytes, more than an int32
    // holds.
    const int64_t bytes = int64_t(width) * height * 4;
    // The limit is the buffer's size and not its used size. A buffer too short for the whole
    // surface changes nothing.
    if (offset + bytes > m_size) return;
    // The pixels are copied out first: the buffer's bytes need not be 4-byte aligned.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::memcpy(pixels.data(), m_data + offset, size_t(bytes));
    GR_D3D_WriteTextureRegion(pixels.data(), texture, 0, 0, width, height);
}

// Returns a block from the engine allocator that the caller must free, or null with *outSize at 0.
uint8_t* IBuffer::Compress(int32_t offset, int32_t count, int32_t* outSize)
{
    *outSize = 0;
    uint8_t* block = nullptr;
    int32_t n = 0;
    GetData(&block, &n, offset, count, false);
    if (!block) return nullptr;
    // Room for the worst case, where the data does not shrink: 1000 bytes give 1000 + 10 + 12 =
    // 1022 here, and zlib's own bound replaces that when it is larger.
    uLong capacity = uLong(n) + uLong(n) / 100 + 12;
    if (capacity < compressBound(uLong(n))) capacity = compressBound(uLong(n));
    auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, kBufferFile_Source, __LINE__, false));
    // compress2 reads the available room from produced and leaves the number of bytes written
    // there.
    uLongf produced = capacity;
    const int rc = out ? compress2(out, &produced, block, uLong(n), Z_DEFAULT_COMPRESSION) : Z_MEM_ERROR;
    // Freed before the result is looked at, so success and failure both release the input copy.
    MemoryManager::Free(block);
    if (rc != Z_OK) {
        if (out) MemoryManager::Free(out);
        return nullptr;
    }
    *outSize = int32_t(produced);
    return out;
}

// Inflates the used bytes from the buffer's start, whatever the current position. The caller must
// free the returned block.
uint8_t* IBuffer::Decompress(int32_t* outSize)
{
    *outSize = 0;
    if (!m_data || m_usedSize <= 0) return nullptr;
    z_stream z{};
    z.next_in = m_data;
    z.avail_in = uInt(m_usedSize);
    // zlib compares the first character of this version with its own, and the structure size, so a
    // 1.x library accepts it.
    int rc = inflateInit_(&z, "1.2.3", int(sizeof(z_stream)));
    if (rc != Z_OK) {
        g_debugConsole->Output("inflateInit failed with error:%d\n", rc);
        return nullptr;
    }
    // 100 used bytes allow 100 * 1032 + 1024 = 104224 bytes of output. Large inputs meet the fixed
    // cap instead.
    int64_t limit = int64_t(m_usedSize) * kBufferFile_InflateRatio + 1024;
    if (limit > kBufferFile_InflateCap) limit = kBufferFile_InflateCap;
    // The first block and each growth use this amount: 100 used bytes give 8192, 10000 give 20000.
    const int64_t step = int64_t(m_usedSize) * 2 < 8192 ? 8192 : int64_t(m_usedSize) * 2;
    int64_t capacity = step < limit ? step : limit;
    auto* out =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(capacity), kBufferFile_Source, __LINE__, false));
    const char* failure = nullptr;
    while (out) {
        // Worked out again on each pass, because growing may have moved the block.
        z.next_out = out + z.total_out;
        z.avail_out = uInt(capacity - int64_t(z.total_out));
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR goes on to the checks below, which tell a full output block from input that
        // has run out.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (z.avail_out > 0) {
            // No more input and room left: the stream stops short of its end.
            rc = Z_BUF_ERROR;
            failure = "the data ends before the end of the stream";
            break;
        }
        if (capacity >= limit) {
            rc = Z_BUF_ERROR;
            failure = "the data would inflate past the size limit";
            break;
        }
        // Growth only once the output is full, and never past the limit.
        const int64_t grown = capacity + step < limit ? capacity + step : limit;
        auto* bigger =
            static_cast<uint8_t*>(MemoryManager::ReAlloc(out, size_t(grown), kBufferFile_Source, __LINE__));
        // out still names the old block here, and the failure path below frees it.
        if (!bigger) {
            rc = Z_MEM_ERROR;
            failure = "out of memory";
            break;
        }
        out = bigger;
        capacity = grown;
    }
    // Only a stream that reached its end counts, so partial output is thrown away. A null out
    // means the first allocation failed.
    if (rc != Z_STREAM_END || !out) {
        const char* message = failure ? failure : z.msg ? z.msg : "";
        g_debugConsole->Output("inflate failed with error:%d %s\n", out ? rc : Z_MEM_ERROR, message);
        inflateEnd(&z);
        if (out) MemoryManager::Free(out);
        return nullptr;
    }
    *outSize = int32_t(z.total_out);
    inflateEnd(&z);
    return out;
}
