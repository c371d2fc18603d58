#include "Files/Math/Math_Random.h"

#include <cstdlib>

// TODO(script library issue): the WELL512a generator with its seed; a fixed-seed xorshift
// stands in so that shuffles are repeatable until then.
namespace {
uint32_t RandomStubs_state = 0x9E3779B9u;
}  // namespace

int32_t Random_Int(int32_t n)
{
    RandomStubs_state ^= RandomStubs_state << 13;
    RandomStubs_state ^= RandomStubs_state >> 17;
    RandomStubs_state ^= RandomStubs_state << 5;
    const uint32_t m = static_cast<uint32_t>(std::abs(static_cast<int64_t>(n)));
    return m ? static_cast<int32_t>(RandomStubs_state % m) : 0;
}
