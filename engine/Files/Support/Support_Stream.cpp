#include "Files/Support/Support_Stream.h"

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <zlib.h>

#include <cstring>

namespace {
constexpr const char* kStream_Source = "Files/Support/Support_Stream";

int Stream_HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A block of n bytes, the old bytes kept and the rest zero.
uint8_t* Stream_Resize(uint8_t* data, uint64_t oldSize, uint64_t newSize)
{
    uint8_t* block = static_cast<uint8_t*>(
        MemoryManager::ReAlloc(data, static_cast<size_t>(newSize), kStream_Source, __LINE__));
    if (block && newSize > oldSize) std::memset(block + oldSize, 0, static_cast<size_t>(newSize - oldSize));
    return block;
}
}  // namespace

MemoryStream::MemoryStream(uint64_t initialSize) : m_size(initialSize)
{
    if (initialSize) m_data = Stream_Resize(nullptr, 0, initialSize);
}

MemoryStream::~MemoryStream()
{
    FreeData();
}

void MemoryStream::FreeData()
{
    if (!m_external && m_data) MemoryManager::Free(m_data);
    m_data = nullptr;
    m_size = 0;
}

void MemoryStream::SetData(void* data, uint64_t size)
{
    m_data = static_cast<uint8_t*>(data);
    m_size = size;
    m_position = 0;
}

uint64_t MemoryStream::InitFrom(MemoryStream* source, uint64_t count, bool external)
{
    m_external = external;
    if (!source) return 0;
    if (count == 0) {
        source->m_position = 0;
        const int64_t n = Write(source->m_data, static_cast<int64_t>(source->m_size));
        source->m_position = source->m_size;
        return n > 0 ? static_cast<uint64_t>(n) : 0;
    }
    const uint64_t left = source->m_position < source->m_size ? source->m_size - source->m_position : 0;
    if (external) {
        // A view never reaches past the source's bytes.
        const uint64_t n = count < left ? count : left;
        m_data = source->m_data ? source->m_data + source->m_position : nullptr;
        m_size = n;
        m_position = n;
        source->m_position += n;
        return n;
    }
    const uint64_t n = count < left ? count : left;
    const int64_t written = n ? Write(source->m_data + source->m_position, static_cast<int64_t>(n)) : 0;
    source->m_position += n;
    return written > 0 ? static_cast<uint64_t>(written) : 0;
}

uint32_t MemoryStream::Seek(int64_t offset, int origin)
{
    switch (static_cast<int16_t>(origin)) {
        case 0:
            m_position = static_cast<uint64_t>(offset);
            break;
        case 1:
            m_position += static_cast<uint64_t>(offset);
            break;
        case 2:
            m_position = m_size + static_cast<uint64_t>(offset);
            break;
        default:
            break;
    }
    return static_cast<uint32_t>(m_position);
}

uint64_t MemoryStream::Read(void* destination, int64_t n)
{
    if (!destination || n <= 0 || m_position >= m_size || !m_data) return 0;
    uint64_t take = m_size - m_position;
    if (static_cast<uint64_t>(n) < take) take = static_cast<uint64_t>(n);
    std::memcpy(destination, m_data + m_position, static_cast<size_t>(take));
    m_position += take;
    return take;
}

// A value whose bytes are not all present reads as 0 and leaves the position, like a read
// at the end: nothing past the data is touched.
int32_t MemoryStream::ReadInt32()
{
    int32_t v = 0;
    if (m_position >= m_size || m_size - m_position < 4 || !m_data) return 0;
    std::memcpy(&v, m_data + m_position, 4);
    m_position += 4;
    return v;
}

int64_t MemoryStream::ReadInt64()
{
    int64_t v = 0;
    if (m_position >= m_size || m_size - m_position < 8 || !m_data) return 0;
    std::memcpy(&v, m_data + m_position, 8);
    m_position += 8;
    return v;
}

double MemoryStream::ReadDouble()
{
    double v = 0;
    if (m_position >= m_size || m_size - m_position < 8 || !m_data) return 0;
    std::memcpy(&v, m_data + m_position, 8);
    m_position += 8;
    return v;
}

int32_t MemoryStream::ReadString(char** text)
{
    *text = nullptr;
    const int32_t n = ReadInt32();
    if (n <= 0) return 0;
    // Only what is really there is allocated: a damaged length cannot ask for gigabytes.
    const uint64_t left = m_position < m_size ? m_size - m_position : 0;
    const uint64_t take = static_cast<uint64_t>(n) < left ? static_cast<uint64_t>(n) : left;
    char* block = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(take) + 1, kStream_Source, __LINE__, true));
    const uint64_t got = Read(block, static_cast<int64_t>(take));
    block[got] = 0;
    *text = block;
    return static_cast<int32_t>(got);
}

bool MemoryStream::Reserve(uint64_t n)
{
    if (m_position <= m_size && m_size - m_position >= n) return true;
    uint64_t newSize = m_size * 2;
    if (m_position + n >= newSize) newSize = m_position + n;
    if (m_external) {
        // A view of someone else's memory becomes a copy of its own before it grows.
        uint8_t* block = Stream_Resize(nullptr, 0, newSize);
        if (!block) return false;
        if (m_data && m_size) std::memcpy(block, m_data, static_cast<size_t>(m_size));
        m_data = block;
        m_external = false;
    } else {
        uint8_t* block = Stream_Resize(m_data, m_size, newSize);
        if (!block) return false;
        m_data = block;
    }
    m_size = newSize;
    return true;
}

int64_t MemoryStream::Write(const void* source, int64_t n)
{
    if (!source || n <= 0) return 0;
    if (!Reserve(static_cast<uint64_t>(n))) return 0;
    std::memmove(m_data + m_position, source, static_cast<size_t>(n));
    m_position += static_cast<uint64_t>(n);
    return n;
}

void MemoryStream::WriteInt32(int32_t v)
{
    Write(&v, 4);
}
void MemoryStream::WriteInt64(int64_t v)
{
    Write(&v, 8);
}
void MemoryStream::WriteDouble(double v)
{
    Write(&v, 8);
}

void MemoryStream::WriteString(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    WriteInt32(static_cast<int32_t>(n));
    if (n) Write(text, static_cast<int64_t>(n));
}

void MemoryStream::LoadHex(const char* text)
{
    if (!text || !*text) return;
    size_t pairs = 0;
    while (text[pairs * 2] && Stream_HexDigit(text[pairs * 2]) >= 0 && text[pairs * 2 + 1] &&
           Stream_HexDigit(text[pairs * 2 + 1]) >= 0) {
        ++pairs;
    }
    if (!m_external && m_data) MemoryManager::Free(m_data);
    m_external = false;
    m_data = pairs ? Stream_Resize(nullptr, 0, pairs) : nullptr;
    m_size = pairs;
    m_position = 0;
    for (size_t i = 0; i < pairs; ++i) {
        m_data[i] =
            static_cast<uint8_t>(Stream_HexDigit(text[i * 2]) << 4 | Stream_HexDigit(text[i * 2 + 1]));
    }
}

char* MemoryStream::ToHex() const
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (m_position == 0) return nullptr;
    const uint64_t n = m_position < m_size ? m_position : m_size;
    char* text = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(m_position * 2 + 1), kStream_Source, __LINE__, true));
    for (uint64_t i = 0; i < n; ++i) {
        text[i * 2] = kDigits[m_data[i] >> 4];
        text[i * 2 + 1] = kDigits[m_data[i] & 15];
    }
    // A position past the data counts zero bytes.
    for (uint64_t i = n; i < m_position; ++i) text[i * 2] = text[i * 2 + 1] = '0';
    text[m_position * 2] = 0;
    return text;
}

void MemoryStream::LoadFromFile(const char* name, int32_t skip)
{
    FreeData();
    m_external = false;
    size_t size = 0;
    char* whole = LoadSave_ReadSaveFile(name, &size);
    if (!whole) whole = LoadSave_ReadBundleFile(name, &size);
    if (!whole) return;
    if (skip < 0) skip = 0;
    if (static_cast<size_t>(skip) < size) {
        m_size = size - static_cast<size_t>(skip);
        m_data = Stream_Resize(nullptr, 0, m_size);
        std::memcpy(m_data, whole + skip, static_cast<size_t>(m_size));
    }
    MemoryManager::Free(whole);
}

void Support_ScrambleTable(uint32_t seed, uint8_t table[256])
{
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    const uint32_t step = seed % 253 + 1;
    uint32_t at = seed & 0xFF;
    for (int i = 0; i < 10000; ++i) {
        at = (at + step) & 0xFF;
        const uint32_t next = (at + 1) & 0xFF;
        const uint8_t t = table[at];
        table[at] = table[next];
        table[next] = t;
    }
}

void MemoryStream::Unscramble(uint32_t seed, int32_t start, int32_t count)
{
    uint8_t forward[256];
    uint8_t inverse[256];
    Support_ScrambleTable(seed, forward);
    for (int i = 0; i < 256; ++i) inverse[forward[i]] = static_cast<uint8_t>(i);
    if (start < 0 || static_cast<uint64_t>(start) >= m_size || !m_data) return;
    uint64_t end = m_size;
    if (count > 0 && static_cast<uint64_t>(start) + static_cast<uint64_t>(count) < end)
        end = static_cast<uint64_t>(start) + count;
    for (uint64_t i = static_cast<uint64_t>(start); i < end; ++i) m_data[i] = inverse[m_data[i]];
}

namespace {
voidpf Stream_ZAlloc(voidpf, uInt items, uInt size)
{
    return MemoryManager::Alloc(static_cast<size_t>(items) * size, kStream_Source, __LINE__, true);
}
void Stream_ZFree(voidpf, voidpf block)
{
    MemoryManager::Free(block);
}

// Inflates input from its position into result; 0 on success, else the error code.
int Stream_Inflate(MemoryStream& input, MemoryStream& result)
{
    constexpr uInt kChunk = 16384;
    z_stream z{};
    z.zalloc = Stream_ZAlloc;
    z.zfree = Stream_ZFree;
    if (inflateInit(&z) != Z_OK) return Z_MEM_ERROR;
    static thread_local unsigned char out[kChunk];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const uint64_t left = input.m_position < input.m_size ? input.m_size - input.m_position : 0;
        if (left == 0) {
            inflateEnd(&z);
            return Z_DATA_ERROR;  // the input ran out before the end of the zlib stream
        }
        const uInt n = left < kChunk ? static_cast<uInt>(left) : kChunk;
        z.next_in = input.m_data + input.m_position;
        z.avail_in = n;
        input.m_position += n;
        do {
            z.next_out = out;
            z.avail_out = kChunk;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
            if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                inflateEnd(&z);
                return rc;
            }
            const uInt produced = kChunk - z.avail_out;
            if (produced && result.Write(out, produced) != static_cast<int64_t>(produced)) {
                inflateEnd(&z);
                return -1;
            }
        } while (z.avail_out == 0 && rc != Z_STREAM_END);
        if (rc == Z_BUF_ERROR) rc = Z_OK;  // no progress possible without more input
    }
    inflateEnd(&z);
    return 0;
}
}  // namespace

MemoryStream* ZDecompressStream(MemoryStream* source)
{
    if (!source) return nullptr;
    int32_t length = 0;
    if (source->m_position < source->m_size) length = source->ReadInt32();
    MemoryStream input;
    input.InitFrom(source, length > 0 ? static_cast<uint64_t>(length) : 0, length > 0);
    if (length <= 0) input.m_external = false;  // the whole-source copy is owned
    input.m_position = 0;
    g_debugConsole->Output("ZDecompressStream %d\n", length);
    MemoryStream* result = new MemoryStream(0);
    if (Stream_Inflate(input, *result) != 0) {
        delete result;
        return nullptr;
    }
    g_debugConsole->Output("Done ZDecompressStream\n");
    // The size is what was inflated, not the room the doubling growth left behind.
    result->m_size = result->m_position;
    result->m_position = 0;
    return result;
}
