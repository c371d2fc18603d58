#pragma once

#include <cstdint>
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

private:
    std::vector<uint8_t> m_bytes;
};

// The manifest line that names the compiled test functions (tests/fixtures/fixture.compiled).
std::string Test_FixtureCompiledLine();
