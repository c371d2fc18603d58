// Assets made from image and font files: packing, boxes and masks computed from the pictures,
// shaders whose tables come from their sources, includes and values, and the file listing.
#include "datafile/DataFile_Packed.h"

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "datafile/DataFile_Dump.h"
#include "datafile/DataFile_Manifest.h"
#include "datafile/DataFile_Shaders.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
// Rows of '#' (opaque red), '+' (alpha 40) and '.' (clear), written as a PNG file.
std::string PackedTest_Image(const std::string& dir, const std::string& name,
                             const std::vector<std::string>& rows)
{
    // The width comes from the first row, so there must be at least one row and the others must be
    // as long.
    TImage image;
    image.width = int(rows[0].size()), image.height = int(rows.size());
    // Pixels hold alpha in the top byte and red in the lowest; 0x28 is the alpha of 40.
    for (const std::string& row : rows)
        for (char c : row) image.pixels.push_back(c == '#' ? 0xFF0000FFu : c == '+' ? 0x280000FFu : 0u);
    std::vector<uint8_t> png;
    std::string why;
    EXPECT_TRUE(DataFile_EncodePNG(image, png, why)) << why;
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(Test_WriteFile(path, png));
    return path;
}

uint32_t PackedTest_Word(const CLoadedFile& f, size_t at)
{
    return f.Word(at);
}
}  // namespace

// Builds two sprites from one strip, loads them through the game's own sprite code, and then looks
// at the texture chunks of the same file. The sprite pointers are used before Sprite_Free at the
// end.
TEST(PackedSprite, FramesGiveSizeBoxAndPerFrameMasks)
{
    const std::string dir = Test_TempDir("packed_sprite");
    // Two 5 x 3 frames; the faint pixel counts as clear at tolerance 50.
    const std::string strip =
        PackedTest_Image(dir, "crusher.png", {"#....+..##", ".#.....##.", "......#..."});
    // Both sprites use the same strip; crusher asks for precise collision with a tolerance, while
    // block leaves both out and so gets the plain box mask.
    CLoadedFile file(
        "gen8 bv=15\n"
        "sprite crusher image=" +
        strip +
        " count=2 collision=1 tolerance=50 xorigin=2\n"
        "sprite block image=" +
        strip + " count=2\n");
    ASSERT_NE(file.Payload("SPRT"), nullptr);
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    const CSprite* crusher = Sprite_Data(0);
    ASSERT_NE(crusher, nullptr);
    EXPECT_EQ(crusher->m_width, 5);
    EXPECT_EQ(crusher->m_height, 3);
    EXPECT_EQ(crusher->m_numFrames, 2);
    // The box spans the opaque pixels of both frames: x 0..4, y 0..2.
    EXPECT_EQ(crusher->m_bboxLeft, 0);
    // Frame 0 alone reaches only x 1 and y 1; the right and bottom edges come from frame 1, whose
    // pixels reach x 4 and y 2.
    EXPECT_EQ(crusher->m_bboxRight, 4);
    EXPECT_EQ(crusher->m_bboxTop, 0);
    EXPECT_EQ(crusher->m_bboxBottom, 2);
    crusher->UnpackMasks();
    ASSERT_TRUE(crusher->m_perFrameMasks);
    // An unpacked mask has one byte per pixel, row after row, so pixel (x, y) is at y * 5 + x.
    const uint8_t* f0 = crusher->GetMask(0);
    const uint8_t* f1 = crusher->GetMask(1);
    EXPECT_EQ(f0[0], 1);
    EXPECT_EQ(f0[1 * 5 + 1], 1);
    EXPECT_EQ(f0[0 * 5 + 4], 0);
    EXPECT_EQ(f1[0], 0);  // the faint pixel
    EXPECT_EQ(f1[0 * 5 + 3], 1);
    EXPECT_EQ(f1[2 * 5 + 1], 1);
    EXPECT_EQ(f1[2 * 5 + 2], 0);
    // Not precise: one mask filling the box.
    const CSprite* block = Sprite_Data(1);
    block->UnpackMasks();
    EXPECT_FALSE(block->m_perFrameMasks);
    // This pixel is clear in the picture, as the crusher mask showed, but lies inside the box.
    EXPECT_EQ(block->GetMask(1)[2 * 5 + 2], 1);

    // Each frame has its own texture-page entry on the packed page, which holds its pixels.
    const size_t tpag = file.ChunkAt("TPAG");
    // Two sprites of two frames give four entries, even though both come from the same image file.
    ASSERT_EQ(PackedTest_Word(file, tpag), 4u);
    const size_t first = PackedTest_Word(file, tpag + 4);
    const size_t second = PackedTest_Word(file, tpag + 8);
    // An entry is read as a row of 16-bit numbers: 0 is the x on the page, 2 and 3 are the width
    // and height.
    auto field = [&](size_t entry, int n) {
        int16_t v;
        std::memcpy(&v, file.Image() + entry + 2 * n, 2);
        return int(v);
    };
    EXPECT_EQ(field(first, 2), 5);
    EXPECT_EQ(field(first, 3), 3);
    EXPECT_NE(field(first, 0), field(second, 0));
    const size_t txtr = file.ChunkAt("TXTR");
    EXPECT_EQ(PackedTest_Word(file, txtr), 1u);
    // The sprites go with the test: a later one numbers its own sprites from 0.
    Sprite_Free();
}

// Each case fails at a different step, and its message must say which. The image names are given
// both as full paths and, for fake.png, relative to the folder passed to the builder.
TEST(PackedSprite, RefusesWhatItCannotRead)
{
    const std::string dir = Test_TempDir("packed_bad");
    const std::string strip = PackedTest_Image(dir, "three.png", {"###"});
    const std::string wide = PackedTest_Image(dir, "wide.png", {std::string(40, '#')});
    ASSERT_TRUE(Test_WriteText(dir + "/fake.png", "not an image"));
    struct Case
    {
        const char* name;
        std::string manifest;
        const char* message;
    };
    // Three pixels cannot be shared evenly by 2 frames, and an image 40 pixels wide cannot go on a
    // page of 32.
    const Case cases[] = {
        {"frames that do not divide the strip", "sprite s image=" + strip + " count=2\n",
         "do not split into 2"},
        {"a missing image", "sprite s image=" + dir + "/none.png\n", "cannot read"},
        {"not a PNG", "sprite s image=fake.png\n", "not a PNG"},
        {"an image larger than a page", "texturepages size=32\nsprite s image=" + wide + "\n",
         "does not fit"},
        {"an unknown key beside the image", "sprite s image=" + strip + " nosuch=1\n", "other keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out;
        std::string why;
        EXPECT_FALSE(DataFile_BuildFromManifest("gen8 bv=15\n" + c.manifest, dir, out, why));
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }
}

// Packs the same list twice and compares the results, then checks the page borders and each pair
// of items on a page.
TEST(PackImages, PlacesEveryItemInsideOnePageWithoutOverlapAndTheSameEachTime)
{
    // The fixed seed and the plain remainder give the same sizes on each platform; the standard's
    // distributions may differ between libraries.
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> sizes;
    // Sizes run from 1 to 90 by 1 to 70, so each item fits a page of 256 with its margins, while
    // 300 of them need several pages.
    for (int i = 0; i < 300; ++i) sizes.emplace_back(1 + int(random() % 90), 1 + int(random() % 70));
    std::vector<TPackPlacement> a, b;
    int pages = 0, pagesAgain = 0;
    std::string why;
    ASSERT_TRUE(DataFile_PackImages(sizes, 256, 2, a, pages, why)) << why;
    ASSERT_TRUE(DataFile_PackImages(sizes, 256, 2, b, pagesAgain, why)) << why;
    EXPECT_GT(pages, 1);
    EXPECT_EQ(pages, pagesAgain);
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(a[i].page, b[i].page);
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_GE(a[i].x, 2);
        EXPECT_GE(a[i].y, 2);
        // The margin of 2 holds at the far edges too: an item 90 wide may start at 164 at most.
        EXPECT_LE(a[i].x + sizes[i].first + 2, 256);
        EXPECT_LE(a[i].y + sizes[i].second + 2, 256);
        for (size_t j = 0; j < i; ++j) {
            // Items on different pages may have the same coordinates.
            if (a[j].page != a[i].page) continue;
            // A gap of 2 on one side is enough. An item at x 2 with width 10 lets its neighbour in
            // the same rows start at 14.
            const bool apart =
                a[i].x >= a[j].x + sizes[j].first + 2 || a[j].x >= a[i].x + sizes[i].first + 2 ||
                a[i].y >= a[j].y + sizes[j].second + 2 || a[j].y >= a[i].y + sizes[i].second + 2;
            ASSERT_TRUE(apart) << "overlaps item " << j;
        }
    }
}

// Reads GLSL text for a vertex and a pixel shader and compares the resulting tables with offsets
// worked out by the std140 rules.
TEST(ShaderFromSource, TablesFollowTheStd140LayoutOfItsBlocks)
{
    const std::string vs =
        "#version 330 core\n"
        "layout(std140) uniform VSConstants { mat4 qb_Matrices[5]; };\n"
        "layout(location = 0) in vec3 in_Position;\n"
        "layout(location = 1) in vec4 in_Colour; // tint\n"
        "layout(location = 2) in vec2 in_TextureCoord;\n"
        "void main() {}\n";
    const std::string ps =
        "#version 330 core\n"
        "layout(std140) uniform PSConstants { vec2 u_pixelSize; vec4 u_Uvs; float u_paletteId;"
        " vec2 u_list[3]; vec3 u_tail; };\n"
        "uniform sampler2D qb_BaseTexture;\n/* uniform sampler2D gone; */\n"
        "uniform sampler2D u_palTexture;\n"
        "void main() {}\n";
    TShaderBlobDesc v, p;
    std::vector<std::string> attributes;
    std::string why;
    ASSERT_TRUE(DataFile_ShaderBlobFromSource(vs, true, v, attributes, why)) << why;
    ASSERT_EQ(v.uniforms.size(), 1u);
    // A mat4 takes four columns of 16 bytes, 64 in all, and five of them take 320.
    EXPECT_EQ(v.uniforms[0].size, 320u);
    EXPECT_EQ(v.uniforms[0].elements, 5u);
    EXPECT_EQ(v.buffers[0].size, 320u);
    ASSERT_EQ(v.inputs.size(), 3u);
    // The semantic is derived from the input's name; the comment after the declaration must not
    // disturb it.
    EXPECT_EQ(v.inputs[1].semantic, "COLOR");
    EXPECT_EQ(attributes, (std::vector<std::string>{"in_Position", "in_Colour", "in_TextureCoord"}));
    ASSERT_TRUE(DataFile_ShaderBlobFromSource(ps, false, p, attributes, why)) << why;
    ASSERT_EQ(p.uniforms.size(), 5u);
    // The vec4 must start on a multiple of 16, so it skips from 8 to 16. The array also starts on
    // such a multiple, 48, and its elements lie 16 apart: the last begins at 80 and ends at 88,
    // which gives a size of 40. The vec3 is then aligned up to 96.
    const uint32_t offsets[] = {0, 16, 32, 48, 96};
    const uint32_t sizes[] = {8, 16, 4, 40, 12};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(p.uniforms[i].name);
        EXPECT_EQ(p.uniforms[i].offset, offsets[i]);
        EXPECT_EQ(p.uniforms[i].size, sizes[i]);
    }
    // The block ends with its last member, 96 + 12, and is not rounded up to 112.
    EXPECT_EQ(p.buffers[0].size, 108u);
    // The sampler inside the comment does not count, so u_palTexture takes slot 1, in order of
    // declaration.
    ASSERT_EQ(p.samplers.size(), 2u);
    EXPECT_EQ(p.samplers[1].name, "u_palTexture");
    EXPECT_EQ(p.samplers[1].slot, 1u);
    EXPECT_FALSE(
        DataFile_ShaderBlobFromSource("layout(std140) uniform B { int n; };", false, p, attributes, why));
    EXPECT_NE(why.find("int"), std::string::npos);
    // Matches the accepted in_Position declaration except for the name, from which no semantic can
    // be found.
    EXPECT_FALSE(
        DataFile_ShaderBlobFromSource("layout(location = 0) in vec3 in_Where;", true, p, attributes, why));
}

// Builds from a manifest that includes another and reads the result back through the listing, then
// checks how failures inside includes are reported.
TEST(ManifestFiles, IncludesAndValuesAndTheListingOfTheResult)
{
    const std::string dir = Test_TempDir("manifest_include");
    ASSERT_TRUE(Test_WriteText(dir + "/part.manifest", "object obj_a\nobject ${SECOND}\n"));
    std::vector<uint8_t> out;
    std::string why;
    // The value given for SECOND reaches the included file, and the sound named - keeps its place
    // as an unused index 1.
    ASSERT_TRUE(
        DataFile_BuildFromManifest("gen8 bv=15 name=Demo\ninclude part.manifest\nsound snd_one\n"
                                   "sound -\n",
                                   dir, out, why, {{"SECOND", "obj_b"}}))
        << why;
    std::string listing;
    ASSERT_TRUE(DataFile_Dump(out, listing, why)) << why;
    EXPECT_NE(listing.find("OBJT at "), std::string::npos) << listing;
    EXPECT_NE(listing.find(" entries 2\n  0 obj_a\n  1 obj_b\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" entries 2\n  0 snd_one\n  1 -\n"), std::string::npos) << listing;
    // Eight bytes of FORM header and eight of the chunk's own header come before the first
    // payload.
    EXPECT_NE(listing.find("GEN8 at 16 size "), std::string::npos) << listing;

    // Without values the placeholder is an error, reported at its line in the included file.
    EXPECT_FALSE(DataFile_BuildFromManifest("include part.manifest\n", dir, out, why));
    EXPECT_NE(why.find("part.manifest: line 2: no value for ${SECOND}"), std::string::npos) << why;
    EXPECT_FALSE(DataFile_BuildFromManifest("include nowhere.manifest\n", dir, out, why));
    EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
    // A file that includes itself is stopped by the limit on depth, so the read ends with an error
    // instead of running on.
    ASSERT_TRUE(Test_WriteText(dir + "/self.manifest", "include self.manifest\n"));
    EXPECT_FALSE(DataFile_BuildFromManifest("include self.manifest\n", dir, out, why));
    EXPECT_NE(why.find("nested too deep"), std::string::npos) << why;

    // A damaged container is refused, not listed.
    out.resize(out.size() / 2);
    EXPECT_FALSE(DataFile_Dump(out, listing, why));
}

// Builds the same assets twice, once with numbers and once with names, and requires identical
// bytes.
TEST(ManifestNames, AssetsNamedInPlaceOfIndicesWriteTheSameFile)
{
    const std::string byIndex =
        "gen8 bv=15\nsprite spr_a\nsprite spr_b\nobject obj_a\n"
        "object obj_b parent=0 sprite=1 mask=0\nevent 4 0 -\n"
        "room rm\nview 0 visible=1 object=1\ninstance 5 6 1 100001\n";
    // Names are looked up within their kind: obj_a and spr_a are both 0, and obj_b and spr_b are
    // both 1. The event's second field, the view's object and the instance's object accept names
    // too.
    const std::string byName =
        "gen8 bv=15\nsprite spr_a\nsprite spr_b\nobject obj_a\n"
        "object obj_b parent=obj_a sprite=spr_b mask=spr_a\nevent 4 obj_a -\n"
        "room rm\nview 0 visible=1 object=obj_b\ninstance 5 6 obj_b 100001\n";
    std::vector<uint8_t> a, b;
    std::string why;
    ASSERT_TRUE(DataFile_BuildFromManifest(byIndex, ".", a, why)) << why;
    ASSERT_TRUE(DataFile_BuildFromManifest(byName, ".", b, why)) << why;
    EXPECT_EQ(a, b);
    // With no object of that name the build fails; falling back to an index would silently attach
    // a wrong parent.
    EXPECT_FALSE(DataFile_BuildFromManifest("object obj_b parent=obj_none\n", ".", b, why));
    EXPECT_EQ(why, "no object named obj_none");
    EXPECT_FALSE(DataFile_BuildFromManifest("object obj_b sprite=spr_none\n", ".", b, why));
    EXPECT_EQ(why, "no sprite named spr_none");
}

// Damages copies of a good file and lists them. Both outcomes are accepted, since a changed byte
// may leave the file readable, but a refusal has to give a reason.
TEST(DataFileDump, DamagedFilesAreListedOrRefusedNeverReadPastTheEnd)
{
    std::vector<uint8_t> good;
    std::string why;
    ASSERT_TRUE(
        DataFile_BuildFromManifest("gen8 bv=15 name=Demo\nobject obj_a\nobject obj_b\nsound snd\n"
                                   "room rm\ninstance 1 2 0 100001\n",
                                   ".", good, why))
        << why;
    // The rounds share one generator, so repeating a reported round means running those before it
    // with the same seed.
    const unsigned seed = 20261217;
    std::mt19937 random(seed);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bad = good;
        // Every fourth round also cuts the file, to a length from 0 to one byte short of the
        // whole.
        if (round % 4 == 0) bad.resize(random() % bad.size());
        // Changes one to six bytes: round 5 changes six at full length. The check for an empty
        // file avoids a remainder by zero after a cut to nothing.
        for (int n = 0; n < 1 + round % 6; ++n)
            if (!bad.empty()) bad[random() % bad.size()] = uint8_t(random());
        std::string listing;
        if (!DataFile_Dump(bad, listing, why))
            EXPECT_FALSE(why.empty()) << "seed " << seed << " round " << round;
    }
}
