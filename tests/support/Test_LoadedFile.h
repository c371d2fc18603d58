#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A data file written from a manifest and handed to the loader's state as the image that
// chunk readers patch and point into, as the loader would after reading the file. The
// loader's state is reset when it goes.
class CLoadedFile
{
public:
    explicit CLoadedFile(const std::string& manifest, bool newFormats = true);
    ~CLoadedFile();
    CLoadedFile(const CLoadedFile&) = delete;
    CLoadedFile& operator=(const CLoadedFile&) = delete;

    // The payload of the first chunk of that tag (null when absent) and its length.
    const uint8_t* Payload(const char* tag) const;
    uint32_t Length(const char* tag) const;
    const uint8_t* Image() const { return m_bytes.data(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    // The offset of the first chunk of that tag's payload in the image.
    size_t ChunkAt(const char* tag) const { return size_t(Payload(tag) - Image()); }
    // The little-endian word at an image offset, read and written in place.
    uint32_t Word(size_t at) const;
    void PutWord(size_t at, uint32_t value);

private:
    std::vector<uint8_t> m_bytes;
};

// One way to damage a loaded file, and the exact text its chunk reader must print.
struct TChunkDamage
{
    const char* name;
    std::function<void()> damage;
    const char* message;
};
// For each case: the file as written, damaged, then load() must fail printing exactly the
// case's message, and check() runs; the file is whole again afterwards.
void Test_EachDamage(CLoadedFile& file, const std::vector<TChunkDamage>& cases,
                     const std::function<bool()>& load, const std::function<void()>& check = {});

// The manifest line that names the compiled test functions (tests/fixtures/fixture.compiled).
std::string Test_FixtureCompiledLine();
// The source tree (ZV_SOURCE_DIR when set), for golden files.
std::string Test_SourceDir();
