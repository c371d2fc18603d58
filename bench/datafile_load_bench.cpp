// Loading a large data file: a generated file of about 80 MB (thousands of sprites, objects with
// events, rooms with instances, and sound waves that make up most of the bytes, as they do in
// real games) is written by our data-file writer into a temporary folder, then read and walked
// by the loader (pre-scan and every chunk reader). Baseline in the same run: reading the same
// file into fresh memory. The loader's own work is the ratio above 1.
#include "datafile/DataFile_Manifest.h"
#include "datafile/DataFile_Writer.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Crc32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr int kLoadBench_Sprites = 3000;
constexpr int kLoadBench_Objects = 3000;
constexpr int kLoadBench_Rooms = 2000;
constexpr int kLoadBench_InstancesPerRoom = 40;
constexpr int kLoadBench_Waves = 280;
constexpr size_t kLoadBench_WaveBytes = 256 * 1024;

// A console that keeps nothing: the loader's progress lines would otherwise be the work measured.
class CLoadBenchQuiet : public tagIConsole
{
public:
    void Output(const char*, ...) override {}
};

// waveName: a file in the manifest's folder.
std::string LoadBench_Manifest(const std::string& waveName)
{
    std::string m =
        "gen8 bv=15 major=1 name=Load display=Load width=640 height=480 flags=0\n"
        "optn layout=new flags=0x10\nglob\n"
        "txtr flags=0 raw=64x64 fill=0xFF00FF00\n"
        "tpag 0 0 32 32 0 0 32 32 32 32 0\n";
    for (int i = 0; i < kLoadBench_Sprites; ++i)
        m += "sprite spr_" + std::to_string(i) +
             " width=32 height=32 bbox=0,0,31,31 collision=1 frames=0,0,0,0 masks=1\n";
    for (int i = 0; i < kLoadBench_Objects; ++i) {
        m += "object obj_" + std::to_string(i) + " sprite=" + std::to_string(i % kLoadBench_Sprites) +
             (i > 0 && i % 10 ? " parent=" + std::to_string(i - i % 10) : std::string()) + "\n";
        m += "event 0 0 0\nevent 3 0 1\nevent 8 0 2\nevent 4 " +
             std::to_string((i + 1) % kLoadBench_Objects) + " 3\n";
    }
    for (int r = 0; r < kLoadBench_Rooms; ++r) {
        m += "room rm_" + std::to_string(r) + " width=1024 height=768\n";
        for (int k = 0; k < kLoadBench_InstancesPerRoom; ++k) {
            const int id = 100001 + r * kLoadBench_InstancesPerRoom + k;
            m += "instance " + std::to_string(k * 16) + " " + std::to_string(k * 8) + " " +
                 std::to_string((r + k) % kLoadBench_Objects) + " " + std::to_string(id) + "\n";
        }
    }
    for (int i = 0; i < kLoadBench_Waves; ++i) m += "wave file=" + waveName + "\n";
    return m;
}

// The folder, the file and its size; the folder goes when the program ends.
struct TLoadBenchFile
{
    std::filesystem::path folder;
    std::string path;
    size_t bytes = 0;
    std::string why;

    TLoadBenchFile()
    {
        std::random_device seed;
        folder = std::filesystem::temp_directory_path() / ("zv-load-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(folder);
        const std::string wave = (folder / "wave.bin").string();
        {
            std::mt19937 random(7);
            std::vector<char> noise(kLoadBench_WaveBytes);
            for (char& c : noise) c = char(random());
            std::ofstream(wave, std::ios::binary).write(noise.data(), std::streamsize(noise.size()));
        }
        std::vector<uint8_t> image;
        if (!DataFile_BuildFromManifest(LoadBench_Manifest("wave.bin"), folder.string(), image, why)) return;
        path = (folder / "data.win").string();
        if (!DataFile_WriteFile(path, image, why)) path.clear();
        bytes = image.size();
    }
    ~TLoadBenchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const TLoadBenchFile& LoadBench_File()
{
    static const TLoadBenchFile file;
    return file;
}

void LoadBench_Counters(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_LoadDataFile(benchmark::State& state)
{
    const TLoadBenchFile& file = LoadBench_File();
    if (file.path.empty()) {
        state.SkipWithError(("the data file could not be written: " + file.why).c_str());
        return;
    }
    CRC32_BuildTable();
    CLoadBenchQuiet quiet;
    tagIConsole* saved[3] = {g_startupConsole, g_debugConsole, g_outputConsole};
    g_startupConsole = g_debugConsole = g_outputConsole = &quiet;
    for (auto _ : state) {
        size_t size = 0;
        auto* image = reinterpret_cast<uint8_t*>(LoadSave_ReadWholeFile(file.path, &size));
        std::string why;
        const bool ok = image && Loader_PreScan(image, size, why) && Loader_ProcessChunks(image, size);
        state.PauseTiming();
        g_loader.image = image;  // freed with the tables
        // A first load finds the tables empty: what the walk would free of this run's load
        // goes here, outside the timing, with the rest of the freeing.
        Loader_ClearAssetTables();
        Loader_FreeTables();
        GR_Texture_FreeAll();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(("the loader refused the file: " + why).c_str());
            break;
        }
    }
    g_startupConsole = saved[0];
    g_debugConsole = saved[1];
    g_outputConsole = saved[2];
    LoadBench_Counters(state, file.bytes);
}

// The baseline: the same file read into fresh memory.
void BM_ReadFileIntoMemory(benchmark::State& state)
{
    const TLoadBenchFile& file = LoadBench_File();
    if (file.path.empty()) {
        state.SkipWithError(("the data file could not be written: " + file.why).c_str());
        return;
    }
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.path.c_str(), "rb");
        std::unique_ptr<uint8_t[]> memory(new uint8_t[file.bytes]);
        const size_t got = f ? std::fread(memory.get(), 1, file.bytes, f) : 0;
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(memory.get());
        state.PauseTiming();
        memory.reset();
        state.ResumeTiming();
        if (got != file.bytes) {
            state.SkipWithError("the file could not be read whole");
            break;
        }
    }
    LoadBench_Counters(state, file.bytes);
}
}  // namespace

BENCHMARK(BM_ReadFileIntoMemory)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
