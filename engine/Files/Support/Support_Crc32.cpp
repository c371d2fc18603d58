#include "Files/Support/Support_Crc32.h"

namespace {
uint32_t Crc32_table[256];
bool Crc32_built = false;

// The table is a pure function of the polynomial; a caller that hashes before start-up
// filled it (a worker thread, a test) gets the same values.
struct Crc32_AutoBuild
{
    Crc32_AutoBuild() { CRC32_BuildTable(); }
};
const Crc32_AutoBuild Crc32_autoBuild;
}  // namespace

void CRC32_BuildTable()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        Crc32_table[i] = c;
    }
    Crc32_built = true;
}

uint32_t Support_Crc32(const void* data, int32_t length)
{
    uint32_t c = 0xFFFFFFFFu;
    if (!data || length <= 0) return c;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (int32_t i = 0; i < length; ++i) c = (c >> 8) ^ Crc32_table[(c ^ p[i]) & 0xFF];
    return c;
}

uint32_t Support_Crc32String(const char* text)
{
    uint32_t c = 0xFFFFFFFFu;
    if (!text) return c;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        c = (c >> 8) ^ Crc32_table[(c ^ *p) & 0xFF];
    }
    return c;
}
