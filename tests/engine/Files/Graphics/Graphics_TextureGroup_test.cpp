/*
 * Checks the loading and lookup of texture groups and embedded images, along with some colour
 * arithmetic. Data files are built in memory by a writer, and the chunk loaders get the payload
 * together with the whole image, because records are found by their offset from the start of the
 * file. What they load is kept in global lists, so the tests that fill these free them at the end.
 */
#include "Files/Graphics/Graphics_TextureGroup.h"

#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Runner/Runner_Form.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"

#include "datafile/DataFile_Chunks.h"
#include "datafile/DataFile_Shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Builds a file of one chunk; the payload and its length come back through the out values.
struct TextureGroupTest_File
{
    // Owns the bytes that payload points into, so this object has to outlive each use of the
    // payload. A copy of the object would still point into the first one's image.
    std::vector<uint8_t> image;
    const uint8_t* payload = nullptr;
    uint32_t length = 0;

    void Build(CDataFileWriter& w, uint32_t tag)
    {
        std::string why;
        ASSERT_TRUE(w.Build(image, why)) << why;
        const uint32_t at = w.PayloadOffset(tag);
        // A chunk's length is stored in the four bytes just before its payload.
        std::memcpy(&length, image.data() + at - 4, 4);
        payload = image.data() + at;
    }
};
}  // namespace

TEST(TextureGroup, VersionsAndRemap)
{
    // Versions 0 and 1 load and version 2 is refused. The groups from the version 1 pass are still
    // loaded when version 2 is tried, so a count of 0 afterwards shows that a refused load does
    // not keep the old list.
    for (uint32_t version : {0u, 1u, 2u}) {
        SCOPED_TRACE(version);
        CDataFileWriter w;
        DataFile_WriteTGIN(w, {{"Default", {0, 1}, {3}, {}, {2}, {}}, {"Menus", {2}, {}, {}, {}, {5, 6}}},
                           version);
        TextureGroupTest_File f;
        f.Build(w, DataFile_Tag("TGIN"));
        std::string why;
        const bool ok = TGIN_LoadChunk(f.payload, f.length, f.image.data(), f.image.size(), why);
        if (version == 2) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(TextureGroup_Count(), 0);
            continue;
        }
        ASSERT_TRUE(ok) << why;
        ASSERT_EQ(TextureGroup_Count(), 2);
        const TextureGroup* menus = TextureGroup_FindByName("Menus");
        ASSERT_NE(menus, nullptr);
        EXPECT_EQ(menus->tilesetCount, 2u);
        // The last list given to the writer is the tilesets, {5, 6} for this group, so entry 1 is
        // 6.
        EXPECT_EQ(TextureGroup_ListEntry(menus->tilesets, 1), 6u);
        // Names are matched with their case, and a null name finds nothing.
        EXPECT_EQ(TextureGroup_FindByName("menus"), nullptr);
        EXPECT_EQ(TextureGroup_FindByName(nullptr), nullptr);
        // Data-file texture numbers become the texture ids the texture chunk made.
        const int ids[] = {10, 11, 12};
        TGIN_RemapTextures(ids, 3);
        EXPECT_EQ(TextureGroup_Get(0)->textures, (std::vector<int32_t>{10, 11}));
        EXPECT_EQ(TextureGroup_FindByTexture(12), menus);
        // The number 2 was this texture's place in the data file. After the remap the groups hold
        // ids, here 12, so the old number finds no group.
        EXPECT_EQ(TextureGroup_FindByTexture(2), nullptr);
    }
    TextureGroup_FreeAll();
}

TEST(TextureGroup, DamagedListIsRefused)
{
    CDataFileWriter w;
    DataFile_WriteTGIN(w, {{"Default", {0, 1}, {}, {}, {}, {}}});
    TextureGroupTest_File f;
    f.Build(w, DataFile_Tag("TGIN"));
    // The first list's count grows past the end of the file.
    uint32_t record = 0, list = 0;
    // Follows two offsets, both counted from the start of the image: the payload holds the first
    // group's record at byte 8, and the record holds its first list at byte 4. That list opens
    // with its count, which is overwritten below.
    std::memcpy(&record, f.payload + 8, 4);
    std::memcpy(&list, f.image.data() + record + 4, 4);
    // Taken as four-byte entries this count comes to 0x100000000 bytes, which is 0 in 32-bit
    // arithmetic, so a bounds check that wrapped would let it through.
    const uint32_t huge = 0x40000000u;
    std::memcpy(f.image.data() + list, &huge, 4);
    std::string why;
    EXPECT_FALSE(TGIN_LoadChunk(f.payload, f.length, f.image.data(), f.image.size(), why));
    EXPECT_EQ(why, "TGIN: a group record runs past the end of the file");
}

TEST(EmbeddedImages, FindByNameOrPart)
{
    CDataFileWriter w;
    DataFile_WriteEMBI(w, {{"my_pt_shape_disk_big", DataFile_MakeRawImage(2, 2, 0xFFFFFFFFu)},
                           {"pt_shape_star", DataFile_MakeRawImage(1, 1, 0xFF0000FFu)}});
    TextureGroupTest_File f;
    f.Build(w, DataFile_Tag("EMBI"));
    std::string why;
    ASSERT_TRUE(EMBI_LoadChunk(f.payload, f.length, f.image.data(), f.image.size(), why)) << why;
    // With true, a name that merely contains the text is a match; with false, as further down, the
    // whole name has to be equal.
    const TEmbeddedImageEntry* disk = EMBI_FindImage("pt_shape_disk", true);
    ASSERT_NE(disk, nullptr);
    EXPECT_STREQ(disk->name, "my_pt_shape_disk_big");
    EXPECT_EQ(std::memcmp(disk->image, "RAW ", 4), 0);
    EXPECT_EQ(EMBI_FindImage("pt_shape_disk", false), nullptr);
    EXPECT_NE(EMBI_FindImage("pt_shape_star", false), nullptr);
    EXPECT_EQ(EMBI_FindImage(nullptr, true), nullptr);
    // Only version 1 is read.
    CDataFileWriter w2;
    DataFile_WriteEMBI(w2, {}, 2);
    TextureGroupTest_File f2;
    f2.Build(w2, DataFile_Tag("EMBI"));
    EXPECT_FALSE(EMBI_LoadChunk(f2.payload, f2.length, f2.image.data(), f2.image.size(), why));
    EMBI_Free();
}

TEST(ColourRoutines, MergeAndByteConversion)
{
    EXPECT_EQ(GR_Colour_Merge(0x0000FFu, 0xFF0000u, 0.5), 0x800080u);    // 127.5 rounds to even
    EXPECT_EQ(GR_Colour_Merge(0xFF102030u, 0x000000u, 0.0), 0x102030u);  // alpha byte 0
    EXPECT_EQ(GR_Colour_FloatToByte(1.5), 255);
    // Values outside 0 to 1 are clamped. In between the fraction is cut off, so 0.5 * 255 = 127.5
    // gives 127, where the merge above rounds the same value to 128.
    EXPECT_EQ(GR_Colour_FloatToByte(-0.2), 0);
    EXPECT_EQ(GR_Colour_FloatToByte(0.5), 127);
    EXPECT_EQ(GR_Colour_WithAlphaByte(0xAB123456u, 0x80), 0x80123456u);
}

namespace {
// Adds nothing to its base, but gives the test below a suite of its own with the null device that
// texture creation runs on.
class EmbeddedImageNull : public GpuNullEngineTest
{
};
}  // namespace

TEST_F(EmbeddedImageNull, RunnerImagesMakeTextures)
{
    EmbeddedImage_Init();
    GPUTexture* disk = EmbeddedImage_CreateTexture(1);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->width, 64);
    EXPECT_EQ(disk->height, 64);
    // The last element of the table still counts as inside, while the address of a local variable
    // does not.
    EXPECT_TRUE(EmbeddedImage_Contains(EmbeddedImage_Table().data() + EmbeddedImage_Table().size() - 1));
    EXPECT_FALSE(EmbeddedImage_Contains(&disk));
    GR_D3D_FreeTexture(disk);
    GPUTexture* font = EmbeddedImage_CreateTexture(15);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->width, 256);
    GR_D3D_FreeTexture(font);
}

TEST(GraphicsChunks, TheChunkWalkReadsShadersGroupsAndImages)
{
    CDataFileWriter w;
    DataFile_WriteGEN8(w, TGen8Desc{});
    TShaderDesc shader;
    shader.name = "sh_message";
    // The vertex data is the text "bad" with its closing zero. The chunk walk still succeeds, and
    // the text turns up as the shader's error.
    shader.vertex = {'b', 'a', 'd', 0};
    DataFile_WriteSHDR(w, {shader});
    DataFile_WriteTGIN(w, {{"Default", {0}, {}, {}, {}, {}}});
    DataFile_WriteEMBI(w, {{"pt_shape_disk", DataFile_MakeRawImage(1, 1, 0xFFFFFFFFu)}});
    std::vector<uint8_t> file;
    std::string why;
    ASSERT_TRUE(w.Build(file, why)) << why;
    {
        // The captured console text is used just to explain a failure, so the capture ends with
        // this block. The scan comes before the chunks are processed, on the same bytes.
        CConsoleCapture capture;
        ASSERT_TRUE(Loader_PreScan(file.data(), file.size(), why)) << why;
        ASSERT_TRUE(Loader_ProcessChunks(file.data(), file.size())) << capture.Text();
    }
    ASSERT_EQ(Shader_Count(), 1);
    EXPECT_EQ(Shader_Get(0)->m_error, "bad");
    EXPECT_NE(TextureGroup_FindByName("Default"), nullptr);
    EXPECT_NE(EMBI_FindImage("pt_shape_disk", false), nullptr);
    Shader_FreeAll();
    TextureGroup_FreeAll();
    EMBI_Free();
    Test_ResetLoader();
}
