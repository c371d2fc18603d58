/*
 * Builds a data file in memory and points the global loader state at its bytes, so chunk readers
 * can be run on it and damaged input tried. Chunk lookups read the directory anew on each call, so
 * they see whatever has been patched into the bytes since.
 */
#include "support/Test_LoadedFile.h"

#include "Main/Quillborn_Settings.h"
#include "Files/Runner/Runner_FormReader.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {
// The result points into the caller's vector and lasts only as long as that does; null means an
// unreadable directory as well as a missing tag.
const TChunkRef* LoadedFile_Find(const std::vector<uint8_t>& bytes, const char* tag,
                                 std::vector<TChunkRef>& chunks)
{
    std::string why;
    chunks.clear();
    if (!Form_ReadDirectory(bytes.data(), bytes.size(), chunks, why)) return nullptr;
    for (const TChunkRef& c : chunks)
        if (Form_TagText(c.tag) == tag) return &c;
    return nullptr;
}
}  // namespace

CLoadedFile::CLoadedFile(const std::string& manifest, bool newFormats) : m_bytes(Test_DataFile(manifest))
{
    // The loader keeps a bare pointer into m_bytes, so a test may change bytes in place but must
    // not make the vector reallocate.
    g_loader.image = m_bytes.data();
    g_loader.size = m_bytes.size();
    g_loader.newFormats = newFormats;
}

CLoadedFile::~CLoadedFile()
{
    Test_ResetLoader();
}

const uint8_t* CLoadedFile::Payload(const char* tag) const
{
    std::vector<TChunkRef> chunks;
    const TChunkRef* c = LoadedFile_Find(m_bytes, tag, chunks);
    return c ? m_bytes.data() + c->offset : nullptr;
}

uint32_t CLoadedFile::Length(const char* tag) const
{
    std::vector<TChunkRef> chunks;
    const TChunkRef* c = LoadedFile_Find(m_bytes, tag, chunks);
    return c ? c->length : 0;
}

std::string Test_SourceDir()
{
    const char* dir = std::getenv("ZV_SOURCE_DIR");
    return dir ? dir : ZV_TEST_SOURCE_DIR;
}

std::string Test_FixtureCompiledLine()
{
    const char* dir = std::getenv("ZV_SOURCE_DIR");
    return std::string("compiled ") + (dir ? dir : ZV_TEST_SOURCE_DIR) + "/tests/fixtures/fixture.compiled\n";
}

uint32_t CLoadedFile::Word(size_t at) const
{
    uint32_t v = 0;
    // Copied rather than cast, as the offset need not be aligned; the caller keeps at + 4 within
    // the image.
    std::memcpy(&v, m_bytes.data() + at, 4);
    return v;
}

void CLoadedFile::PutWord(size_t at, uint32_t value)
{
    std::memcpy(m_bytes.data() + at, &value, 4);
}

void Test_EachDamage(CLoadedFile& file, const std::vector<TChunkDamage>& cases,
                     const std::function<bool()>& load, const std::function<void()>& check)
{
    const std::vector<uint8_t> good = file.Bytes();
    for (const TChunkDamage& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy has the same length, so it goes into the existing buffer and the loader's
        // pointer stays good.
        file.Bytes() = good;
        c.damage();
        // Made after the damage is done, so the text compared is what load() printed.
        CConsoleRecorder log;
        EXPECT_FALSE(load());
        EXPECT_EQ(log.Text(), c.message);
        if (check) check();
    }
    file.Bytes() = good;
}
