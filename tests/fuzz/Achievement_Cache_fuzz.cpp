// Reads arbitrary bytes as an achievement cache file: nothing may read past the data, a file
// the reader takes must hold only known kinds within the size limit, and writing its records
// again must give back the same bytes.
#include "Files/Support/Support_Achievement.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<TAchievementRequest> records;
    if (!AchievementCache_Parse(data, size, records)) return 0;
    if (size > kAchievementCacheMaxBytes) std::abort();
    for (const TAchievementRequest& r : records)
        if (r.kind < 1 || r.kind > 3) std::abort();
    if (AchievementCache_Encode(records) != std::string(reinterpret_cast<const char*>(data), size))
        std::abort();
    return 0;
}
