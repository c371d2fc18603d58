#include "gameassets/GameAssets_Deck.h"

#include "gameassets/GameAssets_Art.h"

#include <map>
#include <string>
#include <vector>

namespace {
struct TDeckInstance
{
    int x, y;
    std::string object;
    double xscale = 1, yscale = 1;
};

struct TDeckRoom
{
    std::map<std::string, std::vector<TDeckInstance>> layers;
    std::vector<std::string> layerOrder;

    void Add(const std::string& layer, TDeckInstance i)
    {
        if (!layers.count(layer)) layerOrder.push_back(layer);
        layers[layer].push_back(i);
    }
    // A mask instance covering the rectangle (x0, y0) to (x1, y1): the 16-pixel mask scaled.
    void Area(const std::string& layer, const std::string& object, int x0, int y0, int x1, int y1)
    {
        Add(layer, {x0, y0, object, (x1 - x0) / 16.0, (y1 - y0) / 16.0});
    }
};

// The deck bands on the ship's y, both bounds inside.
constexpr int kDeckTop[5] = {0, 1631, 3154, 4655, 6060};
constexpr int kDeckBottom[5] = {1630, 3143, 4610, 6059, 7305};
constexpr int kRoomWidth = 7370, kRoomHeight = 7380;

// The centres of the gate rectangles of decks 2 to 5.
struct TDeckGate
{
    int deck, x0, x1, y0, y1;
};
constexpr TDeckGate kDeckGates[] = {
    {2, 330, 390, 1857, 1912},   {2, 3528, 3588, 2729, 2785}, {3, 1932, 1988, 3370, 3425},
    {3, 2731, 2786, 3530, 3586}, {3, 6410, 6465, 3690, 3746}, {3, 5372, 5425, 4170, 4224},
    {3, 654, 705, 4330, 4383},   {3, 733, 784, 4331, 4382},   {3, 4171, 4226, 4489, 4542},
    {4, 7052, 7106, 4810, 4867}, {4, 5454, 5505, 4970, 5026}, {4, 1614, 1667, 5930, 5986},
    {4, 2330, 2388, 5930, 5987}, {4, 3052, 3107, 5930, 5987}, {4, 3690, 3750, 5930, 5986},
    {5, 1854, 1908, 6330, 6388}, {5, 171, 228, 7130, 7188},   {5, 6972, 7027, 7209, 7267},
};

const char* const kDeckCrushers[10] = {
    "obj_laser_crusher_Up_DownLSFixed",      "obj_laser_crusher_Up_DownRSFixed",
    "obj_laser_crusher_DownUpLSFixed",       "obj_laser_crusher_Down_UpRSFixed",
    "obj_laser_crusher_Down_Up_SingleShort", "obj_laser_crusher_Up_Down_SingleShort",
    "obj_laser_crusher_Up_Down_Single",      "obj_laser_crusher_Down_Up_Single",
    "obj_laser_crusher_Up_Down_SingleLong",  "obj_laser_crusher_Down_Up_SingleLong"};
const char* const kDeckFittings[5] = {"obj_1_down__mid_shooter", "obj_1_up__mid_shooter", "obj_flashy2",
                                      "obj_2_down_shooter", "obj_flashy"};
const char* const kDeckFloors[4] = {"obj_80by80floor", "obj_meteor_floor", "obj_dotty_square",
                                    "obj_5by5blocks"};

std::string Deck_Number(double v)
{
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

void Deck_Lay(TDeckRoom& room, int d)
{
    const std::string n = "0" + std::to_string(d + 1);
    const int top = kDeckTop[d], bottom = kDeckBottom[d];
    const int mid = (top + bottom) / 2;
    // Walls round the deck: the look-ahead bounces the ship off them.
    const std::string walls = "Walls_Level" + n, wallMask = "obj_walls_mask_" + n;
    room.Area(walls, wallMask, 0, top, kRoomWidth, top + 24);
    room.Area(walls, wallMask, 0, bottom - 24, kRoomWidth, bottom);
    room.Area(walls, wallMask, 0, top, 24, bottom);
    room.Area(walls, wallMask, kRoomWidth - 24, top, kRoomWidth, bottom);
    // A wall block in the middle of the deck, shown by the scenery walls.
    room.Area(walls, wallMask, 3600, mid - 300, 3664, mid + 300);
    room.Add("Deck_Art", {3600, mid - 300, "obj_leftside", 2, 600 / 32.0});
    for (const char* side : {"obj_top", "obj_bottom"})
        room.Add("Deck_Art", {0, side[4] == 't' ? top : bottom - 24, side, kRoomWidth / 32.0, 24 / 32.0});
    room.Add("Deck_Art", {0, top, "obj_left", 24 / 32.0, (bottom - top) / 32.0});
    room.Add("Deck_Art", {kRoomWidth - 24, top, "obj_right", 24 / 32.0, (bottom - top) / 32.0});
    // The pilot walks wherever the deck floor is; the ship lands on the runways.
    room.Area("Walking_Level" + n, "obj_walking_mask_" + n, 40, top + 40, kRoomWidth - 40, bottom - 40);
    const int runwayX[3] = {300, 2400, 5200};
    for (int r = 0; r < 3; ++r) {
        room.Area("Landing_Level" + n, "obj_landing_mask_" + n, runwayX[r], mid + 100, runwayX[r] + 512,
                  mid + 228);
        room.Add("Deck_Art", {runwayX[r], mid + 100, "obj_runway_top", 4, 4});
    }
    // Drop-through: W dives the ship under the deck here, S brings it back.
    room.Area("LevelDrops2Below_Level" + n, "obj_dropthrough_mask_" + n, 4200, top + 200, 4600, top + 500);
    room.Add("Deck_Art", {4200, top + 200, "obj_whole_in_deck", 5, 300 / 80.0});
    // Boosters: the launch pad throws the ship right at 12 pixels a step over open deck.
    room.Add("BoostersSpeedUP_Level" + n, {1200, mid - 400, "obj_deck_hole_boost_l2r"});
    room.Add("BoostersSlowDown_Level" + n, {6200, mid - 400, "obj_deck_hole_boost_r2l"});
    // Six huts of the deck's kind, each with its entrance: a strip two pixels wide down the
    // middle of the door (the hut's lower middle, 4 to 21 pixels below its centre). The pilot
    // goes in when he touches the strip, and comes out 10 pixels left of where he went in; his
    // box is 8 pixels wide, so there he is clear of a strip this narrow from whichever side he
    // came, and a wider trigger (the whole hut) would take him straight back in.
    const std::string hut =
        d == 0 ? "obj_scientist_hut_lvl1" : "obj_scientist_hut_lvl" + std::to_string(d + 1);
    for (int h = 0; h < 6; ++h) {
        const int hx = 700 + h * 1100 + (h >= 3 ? 150 : 0), hy = mid - 200 + (h % 2) * 420;
        room.Add("Deck_Art", {hx, hy, hut});
        room.Area("Entrance_Level" + n, "obj_sciencehut_mask_" + n, hx - 1, hy + 4, hx + 1, hy + 22);
    }
    // Crushers, fittings, floor pieces and decorations.
    room.Add("Deck_Art", {2000, mid + 500, kDeckCrushers[d * 2]});
    room.Add("Deck_Art", {6600, mid + 500, kDeckCrushers[d * 2 + 1]});
    for (int f = 0; f < 5; ++f) room.Add("Deck_Art", {900 + f * 1300, top + 120, kDeckFittings[f]});
    for (int f = 0; f < 4; ++f) room.Add("Deck_Art", {1700 + f * 1500, bottom - 200, kDeckFloors[f]});
    room.Add("Deck_Art", {3000, top + 300, "obj_dullhut"});
    room.Add("Deck_Art", {4900, bottom - 300, "obj_smallhutinmiddle"});
    // The warp gates of decks 2 to 5 cover their rectangles; deck 1 ends at its level block.
    for (const TDeckGate& g : kDeckGates)
        if (g.deck == d + 1) room.Add("Deck_Art", {(g.x0 + g.x1) / 2, (g.y0 + g.y1) / 2, "obj_warp_block1"});
    if (d == 0) {
        room.Add("Deck_Art", {6900, 1300, "obj_warp_block_level01"});
        room.Add("Deck_Art", {6900, 1300, "obj_warp_hole"});
    }
    if (d == 3) room.Add("Deck_Art", {5000, mid + 600, "obj_level4_river_sprinkles"});
    if (d == 4) room.Add("Deck_Art", {3700, bottom - 150, "obj_level5_end_of_game_LS"});
}
}  // namespace

bool GameAssets_WriteDeckRoom(const std::string& outDir, std::string& why)
{
    TDeckRoom room;
    // The per-deck layers first, in the order the game names them; they start hidden.
    const char* const kinds[7] = {
        "LevelDrops2Below_Level", "BoostersSlowDown_Level", "BoostersSpeedUP_Level", "Walls_Level",
        "Entrance_Level",         "Landing_Level",          "Walking_Level"};
    for (const char* k : kinds)
        for (int d = 1; d <= 5; ++d) room.layerOrder.push_back(k + std::string("0") + std::to_string(d));
    for (const std::string& l : room.layerOrder) room.layers[l];
    // The ship starts on deck 1, on a runway (landing) inside the walking area.
    room.Add("Actors", {556, 979, "obj_player"});
    for (int d = 0; d < 5; ++d) Deck_Lay(room, d);

    std::string m =
        "# Generated by gameassets: the deck room, room 1.\n"
        "room rm_game width=" +
        std::to_string(kRoomWidth) + " height=" + std::to_string(kRoomHeight) +
        " speed=60 views=1 version=2 colour=0\n"
        "# View 0 follows the ship on a camera of its own; the port is 800 x 600.\n"
        "view 0 visible=1 x=0 y=0 w=800 h=600 px=0 py=0 pw=800 ph=600 hborder=400 vborder=300 "
        "hspeed=-1 vspeed=-1 object=obj_player\n";
    int id = 100100, layerId = 10;
    std::string instances;
    for (const std::string& name : room.layerOrder) {
        const bool perDeck = name != "Actors" && name != "Deck_Art";
        const int depth = name == "Actors" ? -100 : name == "Deck_Art" ? 100 : 50;
        std::string ids;
        for (const TDeckInstance& i : room.layers[name]) {
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
            instances += "instance " + std::to_string(i.x) + " " + std::to_string(i.y) + " " + i.object +
                         " " + std::to_string(id) +
                         (i.xscale != 1 ? " xscale=" + Deck_Number(i.xscale) : "") +
                         (i.yscale != 1 ? " yscale=" + Deck_Number(i.yscale) : "") + "\n";
            ++id;
        }
        m += "layer " + name + " id=" + std::to_string(layerId++) +
             " type=instances depth=" + std::to_string(depth) + " visible=" + (perDeck ? "0" : "1") +
             (ids.empty() ? "" : " instances=" + ids) + "\n";
    }
    const int stars = GameAssets_SpriteIndex("spr_black_background");
    m += "layer Black_Background id=" + std::to_string(layerId) +
         " type=background depth=1000 sprite=" + std::to_string(stars) + " htile=1 vtile=1\n";
    m += instances;
    return GameAssets_WriteText(outDir + "/deck_room.manifest", m, why);
}
