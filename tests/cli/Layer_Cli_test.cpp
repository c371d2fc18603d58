// A room of deck layers run by the fixture runner: scripts find the decks by name, hide two of
// them (by id and by name), scroll the tiled backdrop, run begin and end scripts around a deck
// and draw tiles and a hidden layer's tilemap on demand; the log and a stored image show it.
// A second room holds every kind of layer and element, scrolling and animated, against a stored
// image of its own.
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {
// A 32 x 16 page. Left: the backdrop tile, dark blue with a light corner square, so scrolling
// shows. Right: the tileset's one tile, yellow with a magenta left edge, so mirroring shows.
std::vector<uint32_t> LayerCli_Page()
{
    std::vector<uint32_t> px(32 * 16, 0xFF402010u);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) px[size_t(y * 32 + x)] = x < 20 ? 0xFFFF00FFu : 0xFF00FFFFu;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px[size_t(y * 32 + x)] = 0xFFC0C0C0u;
    return px;
}

// The screen the grabber wrote: "W H", a line break and the pixel words.
bool LayerCli_ReadGrab(const std::string& path, int& w, int& h, std::vector<uint32_t>& pixels)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The line break is read on its own: a blank in the format would also eat pixel bytes that
    // look like blanks.
    bool ok = std::fscanf(f, "%d %d", &w, &h) == 2 && std::fgetc(f) == '\n' && w > 0 && h > 0 && w <= 4096 &&
              h <= 4096;
    if (ok) {
        pixels.resize(size_t(w) * size_t(h));
        ok = std::fread(pixels.data(), 4, pixels.size(), f) == pixels.size();
    }
    std::fclose(f);
    return ok;
}

std::string LayerCli_Game(const std::string& pagePath)
{
    return "gen8 bv=15 major=2 name=Decks display=Decks width=160 height=120 rooms=0\n"
           "optn layout=new\n"
           "glob\n"
           "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 0 0 32 16 0 0 32 16 32 16 0\n"
           "txtr file=" +
           pagePath +
           "\n"
           "sprite checker width=16 height=16 frames=0 extended=1 speed=0\n"
           // Tile 1 is the page's right half; tile 2's frame-table entry is empty.
           "bgnd tiles tpag=1 tilever=2 tilew=16 tileh=16 columns=2 frames=1 count=3 table=0,1,0\n"
           "script fixture_layers_begin qbs_Script_fixture_layers_begin\n"
           "script fixture_layers_end qbs_Script_fixture_layers_end\n"
           "object red\n"
           "event 8 0 qbs_Object_fixture_screen_square\n"
           "object green\n"
           "event 8 0 qbs_Object_fixture_screen_square\n"
           "object white\n"
           "event 8 0 qbs_Object_fixture_screen_square\n"
           "object director\n"
           "event 3 0 qbs_Object_fixture_layers_director\n"
           "object grabber\n"
           "event 8 75 qbs_Object_fixture_screen_grab\n"
           "object painter\n"
           "event 8 0 qbs_Object_fixture_layers_painter\n"
           "room deck width=160 height=120 colour=0x404040 showcolour=1 version=2\n"
           "instance 30 60 0 100001\n"
           "instance 60 60 1 100002\n"
           "instance 90 60 2 100003\n"
           "instance 120 60 0 100004\n"
           "instance 0 0 3 100005\n"
           "instance 0 0 4 100006\n"
           "instance 0 0 5 100007\n"
           "layer Backdrop id=1 type=background depth=1000 sprite=0 htile=1 vtile=1 colour=0xFFFFFFFF "
           "speed=0\n"
           "layer Deck1 id=2 type=instances depth=100 instances=100001\n"
           "layer Deck2 id=3 type=instances depth=90 instances=100002\n"
           "layer Deck3 id=4 type=instances depth=80 instances=100003\n"
           "layer Deck4 id=5 type=instances depth=70 instances=100004\n"
           "layer Controls id=6 type=instances depth=0 instances=100005,100006,100007\n"
           "layer Floor id=7 type=tiles depth=50 visible=0 tileset=0 w=2 h=1 cells=1,0x10000001\n";
}
// Runs a game made around a page image (w x h) for 30 frames under the fixture runner: its log
// holds every line given, and the grabbed 160 x 120 screen matches the stored image golden.
void LayerCli_RunAgainstImage(const char* dirName, const std::vector<uint32_t>& page, int w, int h,
                              std::string (*game)(const std::string& pagePath),
                              std::initializer_list<const char*> lines, const char* golden)
{
    const std::string dir = Test_TempDir(dirName);
    const std::string pagePath = dir + "/page.png";
    ASSERT_TRUE(GpuGolden_WritePng(pagePath, page, w, h));
    const std::string gamePath = dir + "/game.win";
    const std::string grab = dir + "/screen.raw";
    ASSERT_TRUE(Test_WriteFile(gamePath, Test_DataFile(Test_FixtureCompiledLine() + game(pagePath))));
    const auto r = Test_RunProgram("fixture_runner", {"-game", gamePath},
                                   "ZV_TEST_MAX_FRAMES=30 ZV_TEST_SCREEN_OUT='" + grab + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    int sw = 0, sh = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(LayerCli_ReadGrab(grab, sw, sh, pixels)) << r.output;
    ASSERT_EQ(sw, 160);
    ASSERT_EQ(sh, 120);
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "layers", golden, pixels, sw, sh, 2, message))
        << message;
}
}  // namespace

TEST(LayerRunner, DecksAreFoundByNameHiddenScrolledAndScriptedAsTheReferenceImageShows)
{
    LayerCli_RunAgainstImage("layer_decks", LayerCli_Page(), 32, 16, LayerCli_Game,
                             {
                                 "deck1 2 deck2 3 deck9 -1\n",
                                 "exists: deck2 1, id 99 0, name deck3 1\n",
                                 "depths: deck1 100 deck2 90 backdrop 1000\n",
                                 "visible: deck1 1 deck2 0 deck3 0\n",
                                 // The scripts run in the Draw event (8) of the frame's layer drawing.
                                 "step 1: layer begin script in event 8.0\n",
                                 "step 1: layer end script in event 8.0\n",
                                 "backdrop offset 6, 4\n",
                                 "draw_tile() - tile index outside tile set count\n",
                                 "screen grabbed at step 4\n",
                             },
                             "deck_room");
}

namespace {
// An 80 x 16 page of five 16 x 16 images: the strip's backdrop tile (dark blue, a light corner
// square), the box (yellow with a magenta left edge; the tileset's tile 1 too), the two frames
// of the animated sprite (red, then green) and a half-clear image (left half clear, right half
// orange) for the stretched layer.
std::vector<uint32_t> LayerCli_KindsPage()
{
    std::vector<uint32_t> px(80 * 16, 0xFF402010u);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 80; ++x) {
            uint32_t& p = px[size_t(y * 80 + x)];
            if (x < 32)
                p = x < 20 ? 0xFFFF00FFu : 0xFF00FFFFu;
            else if (x < 48)
                p = 0xFF0000FFu;
            else if (x < 64)
                p = 0xFF00FF00u;
            else
                p = x < 72 ? 0x00000000u : 0xFF0080FFu;
        }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px[size_t(y * 80 + x)] = 0xFFC0C0C0u;
    return px;
}

// Every kind of layer in one room, back to front: a colour-only background, a stretched one, a
// tiled strip scrolling right, an animated one, a tilemap scrolling down, assets (a sprite and a
// tile), and two walkers heading for each other, one of them on a hidden layer.
std::string LayerCli_KindsGame(const std::string& pagePath)
{
    return "gen8 bv=15 major=2 name=Kinds display=Kinds width=160 height=120 rooms=0\n"
           "optn layout=new\n"
           "glob\n"
           "tpag 0 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 16 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 32 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 48 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 64 0 16 16 0 0 16 16 16 16 0\n"
           "tpag 0 0 80 16 0 0 80 16 80 16 0\n"
           "txtr file=" +
           pagePath +
           "\n"
           "sprite backdrop width=16 height=16 frames=0 extended=1 speed=0\n"
           "sprite box width=16 height=16 bbox=0,0,15,15 frames=1\n"
           "sprite flash width=16 height=16 frames=2,3 extended=1 speed=0\n"
           "sprite half width=16 height=16 frames=4 extended=1 speed=0\n"
           "bgnd tiles tpag=5 tilever=2 tilew=16 tileh=16 columns=5 frames=1 count=2 table=0,1\n"
           "object walker sprite=1\n"
           "event 0 0 qbs_Object_fixture_collision_walker_create\n"
           "event 4 0 qbs_Object_fixture_collision_hit\n"
           "object grabber\n"
           "event 8 75 qbs_Object_fixture_screen_grab\n"
           "object watcher\n"
           "event 3 0 qbs_Object_fixture_layers_watcher\n"
           "room kinds width=160 height=120 colour=0x404040 showcolour=1 version=2\n"
           "instance 0 0 1 100001\n"
           "instance 0 0 2 100002\n"
           "instance 30 100 0 100010\n"
           "instance 62 100 0 100011\n"
           "layer Controls id=1 type=instances depth=0 instances=100001,100002\n"
           "layer Walkers id=2 type=instances depth=10 instances=100010\n"
           "layer Hidden id=3 type=instances depth=20 visible=0 instances=100011\n"
           "layer Assets id=4 type=assets depth=30\n"
           "layersprite green 2 100 80 xscale=2 index=1 speed=0 colour=0xFFFFFFFF\n"
           "layertile 130 8 2 0 0 16 8 30 5000 colour=0xFFFFFFFF\n"
           "layer Tiles id=5 type=tiles depth=40 y=80 vspeed=1 tileset=0 w=4 h=1 cells=1,0x10000001,0,1\n"
           "layer Animated id=6 type=background depth=500 x=8 y=8 sprite=2 speed=1 speedtype=1 "
           "colour=0xFFFFFFFF\n"
           "layer Strip id=7 type=background depth=600 y=40 hspeed=2 sprite=0 htile=1 speed=0 "
           "colour=0xFFFFFFFF\n"
           "layer Stretched id=8 type=background depth=700 sprite=3 stretch=1 speed=0 colour=0xFFFFFFFF\n"
           "layer Fill id=9 type=background depth=800 sprite=-1 colour=0xFF805020\n";
}
}  // namespace

TEST(LayerRunner, EveryKindOfLayerDrawsAsTheReferenceImageShowsAndHiddenInstancesStillCollide)
{
    LayerCli_RunAgainstImage("layer_kinds", LayerCli_KindsPage(), 80, 16, LayerCli_KindsGame,
                             {
                                 "step 0: strip x 2, tiles y 81, animated image 1\n",
                                 "step 1: strip x 4, tiles y 82, animated image 0\n",
                                 "step 2: strip x 6, tiles y 83, animated image 1\n",
                                 // The walker on the hidden layer is not drawn but meets the other
                                 // all the same.
                                 "step 2: walker@100010 hits walker@100011 at 42,100\n",
                                 "step 2: walker@100011 hits walker@100010 at 50,100\n",
                                 "screen grabbed at step 4\n",
                             },
                             "layer_kinds");
}

// A background added to the room's template through the target room is not in the running
// room, but is once the room starts again; a cell the running room changed is the data file's
// again.
TEST(LayerRunner, TemplateChangesShowWhenTheRoomNextStarts)
{
    const std::string dir = Test_TempDir("layer_template");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(
        game, Test_DataFile(Test_FixtureCompiledLine() +
                            "gen8 bv=15 major=2 name=Template display=Template width=64 height=64 rooms=0\n"
                            "optn layout=new\n"
                            "glob\n"
                            "object keeper\n"
                            "event 3 0 qbs_Object_fixture_layers_template\n"
                            "room hall width=64 height=64 version=2\n"
                            "instance 0 0 0 100001\n"
                            "layer Actors id=1 type=instances depth=0 instances=100001\n"
                            "layer Floor id=2 type=tiles depth=10 tileset=-1 w=2 h=1 cells=1,1\n")));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=20");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("template background 3, in the running room 0, cell 2\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("after the restart background 1, cell 1\n"), std::string::npos) << r.output;
}

// Instances made, moved by depth and destroyed while the game runs, followed step by step;
// then two persistent travellers, one from a named layer and one from a layer of its own,
// arrive in the next room; the persistent first room keeps a layer made in it.
TEST(LayerRunner, InstancesFollowTheirDepthAcrossLayersAndTravellersKeepTheirLayerName)
{
    const std::string dir = Test_TempDir("layer_instances");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(
        game, Test_DataFile(Test_FixtureCompiledLine() +
                            "gen8 bv=15 major=2 name=Probe display=Probe width=64 height=64 rooms=0,1\n"
                            "optn layout=new\n"
                            "glob\n"
                            "object prober\n"
                            "event 3 0 qbs_Object_fixture_layers_prober\n"
                            "object walker\n"
                            "object traveller persistent=1\n"
                            "room first width=64 height=64 version=2 persistent=1\n"
                            "instance 0 0 0 100001\n"
                            "instance 0 0 2 100002\n"
                            "layer Actors id=1 type=instances depth=0 instances=100001,100002\n"
                            "room second width=64 height=64 version=2\n"
                            "instance 0 0 0 100010\n"
                            "layer Actors id=1 type=instances depth=40 instances=100010\n")));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=40");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {
             "made: a layer 2 depth 300 dynamic, b layer 2 depth 300 dynamic, layers 3\n",
             "b left a shared layer: a layer 2 depth 300 dynamic, b layer 4 depth 310 dynamic\n",
             "a alone moved its layer: a layer 2 depth 305 dynamic\n",
             "a merged: a layer 4 depth 310 dynamic, b layer 4 depth 310 dynamic, layers 3\n",
             "a re-filed: a layer 5 depth 500 dynamic, b layer 4 depth 310 dynamic\n",
             "a destroyed: dynamic layer at 500 gone, layers 3\n",
             "after bulk changes invariants hold\n",
             "after clearing invariants hold, layers 2\n",
             "traveller 100002 at depth 40: layer 1 depth 40 named Actors\n",
             "next room invariants hold\n",
             "back in the persistent room: Kept at depth 777, invariants hold\n",
         })
        EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
    // The one from a layer of its own goes by its depth, onto a new layer of the next room.
    const size_t own = r.output.find("at depth 250: layer ");
    ASSERT_NE(own, std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" depth 250 dynamic\n", own), std::string::npos) << r.output;
}
