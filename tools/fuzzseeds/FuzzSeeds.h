#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The seed maker of the fuzz targets: for a target, every manifest in
// tests/fuzz/manifests/TARGET becomes a data file of the same stem, and the target's own maker
// (if it has one) writes the files of its format through our writers. Seeds that pick a mode
// by their first byte get that byte in front.

struct TFuzzSeedRun
{
    std::string sourceDir;  // the source tree
    std::string outDir;     // the target's seed folder (exists)
    // Writes OUTDIR/name; false with the reason when it cannot.
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes, std::string& why) const;
    bool WriteText(const std::string& name, const std::string& text, std::string& why) const;
};

// Makes the seeds of one target; false with the reason (an unknown target, a manifest that
// does not build, a file that cannot be written).
bool FuzzSeeds_Make(const std::string& target, const TFuzzSeedRun& run, std::string& why);

// The makers of the formats outside the data file (FuzzSeeds_Formats.cpp).
bool FuzzSeeds_Playback(const TFuzzSeedRun& run, std::string& why);
bool FuzzSeeds_Zip(const TFuzzSeedRun& run, std::string& why);
bool FuzzSeeds_Http(const TFuzzSeedRun& run, std::string& why);
bool FuzzSeeds_Fonts(const TFuzzSeedRun& run, std::string& why);
bool FuzzSeeds_GamepadMappings(const TFuzzSeedRun& run, std::string& why);
bool FuzzSeeds_VirtualButtons(const TFuzzSeedRun& run, std::string& why);
