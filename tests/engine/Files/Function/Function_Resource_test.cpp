// The resource family's registration by data-file format, the texture-group queries and the
// tile colour of room_tile_add_ext.
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/TexturesM.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include "datafile/DataFile_Chunks.h"
#include "datafile/DataFile_Shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Declared here so that the tests can call these handlers directly, without looking their names up
// in the built-in table.
void F_texture_is_ready(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args);
void F_texturegroup_get_sprites(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args);
void F_texturegroup_get_textures(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args);
void F_texture_debug_messages(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args);

namespace {
// The argument count a topic table gives a name, or -2 when the name is not in it.
int ResourceTest_Count(TResourceTable table, const char* name)
{
    for (size_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.rows[i].name, name) == 0) return table.rows[i].argCount;
    // The value for a missing name has to be -2, because -1 is a count some rows really carry, as
    // script_execute does.
    return -2;
}

// One name with the count expected from each of three formats. The table is a function, since the
// rows it returns depend on the format passed to it; -2 in a column means the name must be absent
// there.
struct ResourceTest_CountCase
{
    const char* name;
    TResourceTable (*table)(const TResourceFormat&);
    int current, older, version2;  // format 800, older files, format 800 in a version-2 project
};
// The rows cover names whose count changes, such as sprite_add with 8 arguments in older files and
// 6 in format 800, names found in only some formats, and a few that stay the same, such as
// path_add.
const ResourceTest_CountCase kResourceCountCases[] = {
    {"sprite_add", ResourceSprite_Table, 6, 8, 6},
    {"sprite_replace", ResourceSprite_Table, 7, 9, 7},
    {"sprite_create_from_screen", ResourceSprite_Table, 8, 10, 8},
    {"sprite_add_from_screen", ResourceSprite_Table, 7, 5, 7},
    {"sprite_create_from_surface", ResourceSprite_Table, 9, 11, 9},
    {"sprite_add_from_surface", ResourceSprite_Table, 8, 6, 8},
    {"sprite_save_strip", ResourceSprite_Table, 2, -2, 2},
    {"sprite_add_sprite", ResourceSprite_Table, 1, -2, 1},
    {"sprite_add_alpha", ResourceSprite_Table, -2, 6, -2},
    {"sprite_replace_alpha", ResourceSprite_Table, -2, 7, -2},
    {"sprite_set_speed", ResourceSprite_Table, -2, -2, 3},
    {"sprite_collision_mask", ResourceSprite_Table, 9, 9, 9},
    {"background_add", ResourceBackground_Table, 3, 4, 3},
    {"background_create_gradient", ResourceBackground_Table, 5, 6, 5},
    {"background_create_from_screen", ResourceBackground_Table, 6, 7, 6},
    {"background_replace_alpha", ResourceBackground_Table, -2, 3, -2},
    {"background_replace_background", ResourceBackground_Table, 2, -2, 2},
    {"script_execute", ResourceScript_Table, -1, -1, -1},
    {"path_add", ResourcePath_Table, 0, 0, 0},
    {"object_get_depth", ResourceObject_Table, 1, 1, -2},
    {"room_set_view", ResourceRoom_Table, 16, 16, -2},
    {"room_get_viewport", ResourceRoom_Table, -2, -2, 2},
};

// The loader is handed pointers into this buffer, so it is kept at namespace scope and outlives
// the helper that fills it.
std::vector<uint8_t> g_resourceTestImage;

// Loads a texture-group chunk with a group of nothing and one of two sprites and a texture.
void ResourceTest_LoadGroups()
{
    CDataFileWriter w;
    // In the "Heroes" entry the first list is the textures, here 0, and the second the sprites,
    // here 3 and 5.
    DataFile_WriteTGIN(w, {{"Empty", {}, {}, {}, {}, {}}, {"Heroes", {0}, {3, 5}, {}, {}, {}}});
    std::string why;
    ASSERT_TRUE(w.Build(g_resourceTestImage, why)) << why;
    // The offset is that of the payload, and the chunk's 32-bit length sits in the 4 bytes before
    // it, which is why the copy below reads from at - 4.
    const uint32_t at = w.PayloadOffset(DataFile_Tag("TGIN"));
    uint32_t length = 0;
    std::memcpy(&length, g_resourceTestImage.data() + at - 4, 4);
    ASSERT_TRUE(TGIN_LoadChunk(g_resourceTestImage.data() + at, length, g_resourceTestImage.data(),
                               g_resourceTestImage.size(), why))
        << why;
}

// Runs a handler without an instance and gives its result as text. The holders in values stay
// alive during the call, because raw has only plain copies of what they hold.
std::string ResourceTest_Call(void (*fn)(RValue&, CInstance*, CInstance*, int, RValue*),
                              std::initializer_list<CValueHolder> args)
{
    std::vector<CValueHolder> values(args);
    std::vector<RValue> raw;
    for (CValueHolder& v : values) raw.push_back(*v.Get());
    CValueHolder result;
    // Set before the call, so a handler that writes no result prints as undefined.
    RValue_SetUndefined(result.Get());
    fn(*result.Get(), nullptr, nullptr, int(raw.size()), raw.data());
    return Test_Print(result.Get());
}
}  // namespace

TEST(ResourceRegistration, ArgumentCountsFollowTheDataFileFormat)
{
    for (const auto& c : kResourceCountCases) {
        SCOPED_TRACE(c.name);
        // The first flag stands for format 800 and the second for a version-2 project, so the
        // three calls match the three columns in order.
        EXPECT_EQ(ResourceTest_Count(c.table({true, false}), c.name), c.current);
        EXPECT_EQ(ResourceTest_Count(c.table({false, false}), c.name), c.older);
        EXPECT_EQ(ResourceTest_Count(c.table({true, true}), c.name), c.version2);
    }
}

TEST(ResourceTextureGroups, ReadinessAndListings)
{
    ResourceTest_LoadGroups();
    CConsoleRecorder console;
    // A group without textures is ready; an unknown one is not, with one console line.
    EXPECT_EQ(ResourceTest_Call(F_texture_is_ready, {Test_Str("Empty")}), "1");
    EXPECT_EQ(ResourceTest_Call(F_texture_is_ready, {Test_Str("Nobody")}), "0");
    // The whole text is compared, which also proves that the query for "Empty" printed nothing.
    EXPECT_EQ(console.Text(), "texture_is_ready(): Texture group Nobody not found\n");
    // The result is an array with one inner array for each matching group, so an unknown name
    // gives an empty outer array and not an error.
    EXPECT_EQ(ResourceTest_Call(F_texturegroup_get_sprites, {Test_Str("Heroes")}), "{ { 3,5 },  }");
    EXPECT_EQ(ResourceTest_Call(F_texturegroup_get_sprites, {Test_Str("Nobody")}), "{  }");
    EXPECT_EQ(ResourceTest_Call(F_texturegroup_get_textures, {Test_Str("Heroes")}), "{ { 0 },  }");
    CErrorRecorder errors;
    // With no argument the handler still returns a value, -1, along with the recorded error.
    EXPECT_EQ(ResourceTest_Call(F_texturegroup_get_sprites, {}), "-1");
    EXPECT_EQ(errors.Text(), "texturegroup_get_sprites() - needs the name of the texture group");
    // Loaded groups are global state and would otherwise carry over into the next test.
    TextureGroup_FreeAll();
}

TEST(ResourceTiles, AlphaGoesClampedIntoTheTopByte)
{
    struct Case
    {
        double alpha;
        uint32_t colour;
    };
    // Alpha is held to 0..1 and scaled by 255 with the fraction dropped: 0.5 gives 127.5, stored
    // as 0x7F. The low three bytes stay white in each case.
    for (const Case& c :
         {Case{1, 0xFFFFFFFFu}, Case{2, 0xFFFFFFFFu}, Case{-1, 0x00FFFFFFu}, Case{0.5, 0x7FFFFFFFu}}) {
        SCOPED_TRACE(c.alpha);
        EXPECT_EQ(Resource_TileColour(c.alpha), c.colour);
    }
}

TEST(ResourceTextureGroups, FlushAndUnpackLinesByGroupAndLevel)
{
    ResourceTest_LoadGroups();  // texture 0 is in "Heroes"
    CConsoleRecorder console;
    GPUTexture grouped, loose, none;
    // Slot 0 belongs to "Heroes", while slot 7, used next, is in no group.
    grouped.slotId = 0, grouped.width = 16, grouped.height = 8;
    loose.slotId = 7, loose.width = 4, loose.height = 4;
    Resource_TextureMessage(&grouped, true);
    Resource_TextureMessage(&loose, false);
    // A texture with its default fields and a null pointer are both accepted and print nothing.
    Resource_TextureMessage(&none, false);
    Resource_TextureMessage(nullptr, true);
    // Of the four messages only the one for the grouped texture appears; the loose one is silent
    // at this level.
    EXPECT_EQ(console.Text(), "Texture flushed - Group: \"Heroes\", Texture ID: 0, Width: 16, Height 8\n");
    console.Clear();
    ResourceTest_Call(F_texture_debug_messages, {Test_Real(2)});
    // The same call as before the level was raised, now printing a line with "None" as the group.
    Resource_TextureMessage(&loose, false);
    EXPECT_EQ(console.Text(), "Texture unpacked - Group: None, Texture ID: 7, Width: 4, Height 4\n");
    // The level outlives the test, so it is put back to 0 for those that run after it.
    ResourceTest_Call(F_texture_debug_messages, {Test_Real(0)});
    TextureGroup_FreeAll();
}
