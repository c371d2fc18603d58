/*
 * Generates pseudo-random numbers from one shared 16-word state and supplies clock-based seeds for
 * it. Seeding fills the words with a linear congruential sequence, and the real and integer draws
 * then scale or reduce the outputs of a single step function. The order and number of draws
 * therefore decide what later callers get. Taking a clock seed does not reseed the state; the
 * caller passes it on.
 */
#include "Files/Support/Support_Random.h"

#include "Platform/Timing.h"
#include "os/Clock.h"
#include "os/Process.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {
constexpr uint32_t kRandomMask = 0xDA442D24u;
constexpr uint32_t kRandomOldMask = 0xDA442D20u;

struct TRandomState
{
    uint32_t words[16];
    uint32_t index;
    uint32_t seed;
    uint32_t mask;
};

TRandomState RandomState_Seeded(uint32_t s)
{
    TRandomState st{};
    st.seed = s;
    st.mask = kRandomMask;
    uint32_t x = s;
    for (uint32_t& w : st.words) {
        // The shift is arithmetic: the sign bit of the 32-bit product is copied down.
        const int32_t stepped = static_cast<int32_t>(x * 214013u + 2531011u);
        // The top bit is cleared and the result feeds the next step. Seed 1 gives 2745024, which
        // shifted by 16 makes the first word 41.
        x = static_cast<uint32_t>(stepped >> 16) & 0x7FFFFFFFu;
        w = x;
    }
    return st;
}

TRandomState Random_state = RandomState_Seeded(0);

// The raw start value of the clock: taken once, the first time randomize asks.
int64_t Random_ClockBase()
{
    static const int64_t base = Clock_MonotonicNanoseconds() / 1000 - Timing_NowMicroseconds();
    return base;
}
}  // namespace

uint32_t Random_SetSeed(uint32_t seed)
{
    // The mask is a mode, not part of the seed, so it is carried over; the index does go back to
    // 0.
    const uint32_t mask = Random_state.mask;
    Random_state = RandomState_Seeded(seed);
    Random_state.mask = mask;
    return seed;
}

uint32_t Random_GetSeed()
{
    return Random_state.seed;
}

uint32_t Random_Next()
{
    uint32_t* s = Random_state.words;
    uint32_t i = Random_state.index;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = b ^ c;
    s[i] = a;
    const uint32_t d = a ^ ((a << 5) & Random_state.mask);
    // Adding 15 modulo 16 moves the index back by one, so 0 is followed by 15.
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    Random_state.index = i;
    return s[i];
}

double Random_Real(double x)
{
    const double r = static_cast<double>(Random_Next()) * 2.3283064365386963e-10;
    return x == 1.0 ? r : r * x;
}

int32_t Random_Int(int32_t n)
{
    if (n == 0) return 0;
    // Negating as unsigned keeps the lowest int32_t value defined: its magnitude is 2147483648.
    const uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return static_cast<int32_t>(Random_Next() % m);
}

int64_t Random_Int64(int64_t m)
{
    // Both halves are drawn before the zero test, so m = 0 still advances the generator twice,
    // whereas Random_Int(0) leaves it alone.
    const uint64_t lo = Random_Next();
    const uint64_t hi = Random_Next() & 0x7FFFFFFFu;
    const uint64_t r = (hi << 32) | lo;
    if (m == 0) return 0;
    const uint64_t magnitude = m < 0 ? 0u - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    const int64_t v = static_cast<int64_t>(r % magnitude);
    return m < 0 ? -v : v;
}

void Random_SetOldVersion(bool on)
{
    Random_state.mask = on ? kRandomOldMask : kRandomMask;
}

namespace {
// Test runs (ZV_TEST_SEED=N): the clock seeds are N, N + 1, ... in the order they are taken
// since start, so a game that reseeds from the clock repeats. False when the switch is unset
// or is no whole number.
bool Random_TestSeed(uint32_t* seed)
{
    static const struct TRandomTestSeed
    {
        bool on = false;
        uint32_t first = 0;
        TRandomTestSeed()
        {
            const std::string text = Process_GetEnv("ZV_TEST_SEED");
            if (text.empty()) return;
            char* end = nullptr;
            errno = 0;
            const long long n = std::strtoll(text.c_str(), &end, 10);
            // Overflow or trailing characters leave the switch off. A negative number is accepted
            // and wraps, so -1 starts at 4294967295.
            if (errno != 0 || *end != '\0') return;
            on = true;
            first = static_cast<uint32_t>(n);
        }
    } pin;
    static uint32_t taken = 0;
    if (!pin.on) return false;
    *seed = pin.first + taken++;
    return true;
}
}  // namespace

uint32_t Random_ClockSeed()
{
    uint32_t pinned = 0;
    if (Random_TestSeed(&pinned)) return pinned;
    const uint64_t t = static_cast<uint64_t>(Timing_NowMicroseconds() + Random_ClockBase());
    const uint32_t lo = static_cast<uint32_t>(t);
    const uint32_t hi = static_cast<uint32_t>(t >> 32);
    // Folds the 64-bit time into 32 bits: 0x100020003 has lo 0x00020003 and hi 1, giving
    // 0x00010006.
    return (lo + hi) ^ (lo >> 16) ^ (lo << 16);
}
