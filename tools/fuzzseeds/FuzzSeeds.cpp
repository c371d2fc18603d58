/*
 * Looks a fuzz target up by name in a table, builds the data files its manifests describe, then
 * runs the target's own maker if the table gives one. Both steps put their files in the run's
 * outDir, and the first failure ends the work with its reason in why.
 */
#include "fuzzseeds/FuzzSeeds.h"

#include "datafile/DataFile_Manifest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {
struct TFuzzSeedMaker
{
    const char* target;
    bool (*make)(const TFuzzSeedRun& run, std::string& why);  // null: manifests only
};

// The targets whose seeds are made; the Ogg target's files come from the encoder in the build
// (tests/fuzz/ogg_streams.cmake).
const TFuzzSeedMaker kFuzzSeedMakers[] = {
    {"fuzz_options_chunk", nullptr},
    {"fuzz_texture_chunk", nullptr},
    {"fuzz_load_sequence", nullptr},
    {"fuzz_debug_file", nullptr},
    {"fuzz_bytecode_run", nullptr},
    {"fuzz_playback_files", FuzzSeeds_Playback},
    {"fuzz_zip_archives", FuzzSeeds_Zip},
    {"fuzz_http_responses", FuzzSeeds_Http},
    {"fuzz_font_files", FuzzSeeds_Fonts},
    {"fuzz_ogg_streams", nullptr},
    {"fuzz_gamepad_mappings", FuzzSeeds_GamepadMappings},
    {"fuzz_virtual_buttons", FuzzSeeds_VirtualButtons},
};

// Every MANIFEST.manifest of the target's folder as the data file MANIFEST, in name order.
bool FuzzSeeds_Manifests(const std::string& target, const TFuzzSeedRun& run, std::string& why)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(run.sourceDir) / "tests" / "fuzz" / "manifests" / target;
    std::error_code error;
    // A target without a manifest folder is not an error: there is nothing to build.
    if (!fs::is_directory(folder, error)) return true;
    std::vector<fs::path> manifests;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, error))
        if (e.path().extension() == ".manifest") manifests.push_back(e.path());
    // Directory iteration has no fixed order, so sorting makes the order of the writes, and which
    // failure comes first, repeatable.
    std::sort(manifests.begin(), manifests.end());
    for (const fs::path& m : manifests) {
        std::vector<uint8_t> bytes;
        if (!DataFile_BuildManifestFile(m.string(), bytes, why)) {
            why = m.string() + ": " + why;
            return false;
        }
        // The stem drops the extension, so a.manifest is written as a.
        if (!run.Write(m.stem().string(), bytes, why)) return false;
    }
    return true;
}
}  // namespace

bool TFuzzSeedRun::Write(const std::string& name, const std::vector<uint8_t>& bytes, std::string& why) const
{
    const std::string path = outDir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out.good()) return true;
    why = "cannot write " + path;
    return false;
}

bool TFuzzSeedRun::WriteText(const std::string& name, const std::string& text, std::string& why) const
{
    return Write(name, std::vector<uint8_t>(text.begin(), text.end()), why);
}

bool FuzzSeeds_Make(const std::string& target, const TFuzzSeedRun& run, std::string& why)
{
    for (const TFuzzSeedMaker& m : kFuzzSeedMakers) {
        if (target != m.target) continue;
        // Manifests go first, so a file from the maker replaces a manifest's file of the same
        // name.
        if (!FuzzSeeds_Manifests(target, run, why)) return false;
        // A null maker counts as success once the manifests are written.
        return !m.make || m.make(run, why);
    }
    why = "no seeds are made for " + target;
    return false;
}
