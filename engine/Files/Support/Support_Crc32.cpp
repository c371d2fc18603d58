#include "Files/Support/Support_Crc32.h"

#include <cstring>

namespace {
// Eight tables: the first is the byte-at-a-time table; table k carries a byte's CRC on past
// k more zero bytes, so that eight bytes fold in with eight independent look-ups.
uint32_t Crc32_tables[8][256];
bool Crc32_built = false;

// The tables are a pure function of the polynomial; a caller that hashes before start-up
// filled them (a worker thread, a test) gets the same values.
struct Crc32_AutoBuild
{
    Crc32_AutoBuild() { CRC32_BuildTable(); }
};
const Crc32_AutoBuild Crc32_autoBuild;

inline uint32_t Crc32_Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The CRC c carried over n bytes at p.
inline uint32_t Crc32_Update(uint32_t c, const unsigned char* p, size_t n)
{
    const auto& t = Crc32_tables;
    for (; n >= 8; n -= 8, p += 8) {
        const uint32_t one = Crc32_Load32(p) ^ c;
        const uint32_t two = Crc32_Load32(p + 4);
        c = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
            t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    if (n >= 4) {
        const uint32_t one = Crc32_Load32(p) ^ c;
        c = t[3][one & 0xFF] ^ t[2][(one >> 8) & 0xFF] ^ t[1][(one >> 16) & 0xFF] ^ t[0][one >> 24];
        p += 4;
        n -= 4;
    }
    for (; n > 0; --n, ++p) c = (c >> 8) ^ t[0][(c ^ *p) & 0xFF];
    return c;
}
}  // namespace

void CRC32_BuildTable()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        Crc32_tables[0][i] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t c = Crc32_tables[k - 1][i];
            Crc32_tables[k][i] = (c >> 8) ^ Crc32_tables[0][c & 0xFF];
        }
    Crc32_built = true;
}

uint32_t Support_Crc32(const void* data, int32_t length)
{
    if (!data || length <= 0) return 0xFFFFFFFFu;
    return Crc32_Update(0xFFFFFFFFu, static_cast<const unsigned char*>(data), size_t(length));
}

uint32_t Support_Crc32String(const char* text)
{
    if (!text) return 0xFFFFFFFFu;
    return Crc32_Update(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}
