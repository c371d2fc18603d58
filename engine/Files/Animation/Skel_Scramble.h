#pragma once

#include <cstddef>
#include <cstdint>

// The scrambling of the skeleton texts in the data file, shared by the runner (which reads
// them) and the data-file writer (tools/datafile, which writes them). Each byte is raised by a
// running 8-bit key, which then becomes key x (key + 1), modulo 256. The key starts at 0x5A
// for each text: 0x5A is 2 modulo 4, so the running key never settles at 0.
constexpr uint8_t kSkeletonScrambleKey = 0x5A;

inline void SkeletonSprite_Scramble(uint8_t* bytes, size_t length)
{
    uint8_t key = kSkeletonScrambleKey;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = uint8_t(bytes[i] + key);
        key = uint8_t(key * (key + 1));
    }
}

inline void SkeletonSprite_Descramble(uint8_t* bytes, size_t length)
{
    uint8_t key = kSkeletonScrambleKey;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = uint8_t(bytes[i] - key);
        key = uint8_t(key * (key + 1));
    }
}
