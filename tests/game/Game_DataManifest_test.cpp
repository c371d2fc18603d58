// Checks of the game's data file against the facts its code relies on: fixed indices, parents,
// collision partners, the deck room's layout and the hut interior. None of these can be seen
// in the game's code; this is their only guard.
#include "datafile/DataFile_Manifest.h"

#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
// Parses the whole manifest once and lets the tests below query it: by name, up the parent chain,
// or as collision boxes in room pixels. The contents are read-only to the tests, so they may run
// in whatever order.
class GameData : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. Assertions are left to SetUp, so the result
    // and the reason are kept in statics here; the two pairs give the reader the directories that
    // go by the names GEN and FONTS.
    static void SetUpTestSuite()
    {
        std::string why;
        s_contents = new TManifestContents;
        s_ok = DataFile_ReadManifestContents(
            Test_SourceDir() + "/game/data.manifest", *s_contents, why,
            {{"GEN", Test_BinaryDir() + "/gamedata"}, {"FONTS", ZV_GAME_FONTS}});
        s_why = why;
    }
    static void TearDownTestSuite()
    {
        // The pointers that DeckInstances hands out point into these contents, so they must not
        // outlive the suite.
        delete s_contents;
        s_contents = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so a manifest that did not read
    // is reported with its reason in every test instead of being checked half filled.
    void SetUp() override { ASSERT_TRUE(s_ok) << s_why; }

    const TManifestContents& C() const { return *s_contents; }
    // Returns the position in the object list, the same number that parent fields, room instances
    // and collision subtypes hold. The first match wins and -1 means no such name.
    int Object(const std::string& name) const
    {
        for (size_t i = 0; i < C().objects.size(); ++i)
            if (C().objects[i].name == name) return int(i);
        return -1;
    }
    // Climbs the parent links, testing the object itself first, so an object counts as its own
    // descendant. An index outside the list, such as -1 for no parent, ends the climb with false.
    // The limit of 300 hops stops a cycle and is above the 274 objects the file must have, so it
    // cannot cut a real chain short.
    bool DescendsFrom(int object, int ancestor) const
    {
        for (int hops = 0; object >= 0 && object < int(C().objects.size()) && hops < 300; ++hops) {
            if (object == ancestor) return true;
            object = C().objects[size_t(object)].parent;
        }
        return false;
    }
    // Both names must exist: an unknown one gives false, since its -1 must not reach the climb as
    // if it were an object.
    bool DescendsFrom(const std::string& object, const std::string& ancestor) const
    {
        return Object(object) >= 0 && Object(ancestor) >= 0 && DescendsFrom(Object(object), Object(ancestor));
    }
    // The collision box of an instance in room pixels: its object's mask or sprite box,
    // scaled about the origin; right and bottom are exclusive.
    struct TBox
    {
        double l = 0, t = 0, r = 0, b = 0;
        // Left and top belong to the box, right and bottom do not: a box from 0 to 8 holds 7.5 but
        // not 8.
        bool Holds(double x, double y) const { return x >= l && x < r && y >= t && y < b; }
        // Boxes that only share an edge do not meet: one that ends at 10 and one that starts at 10
        // are apart. The door and entrance tests rely on this.
        bool Meets(const TBox& o) const { return l < o.r && o.l < r && t < o.b && o.t < b; }
    };
    // Places a sprite's bounding box at a position and scale. It returns false and leaves the box
    // untouched when the index is out of range or the sprite is empty, so the result must be
    // checked before the box is used.
    bool SpriteBox(int sprite, double x, double y, double xs, double ys, TBox& box) const
    {
        if (sprite < 0 || sprite >= int(C().assets.sprites.size()) ||
            C().assets.sprites[size_t(sprite)].empty)
            return false;
        const TSpriteDesc& s = C().assets.sprites[size_t(sprite)];
        // The sprite's right and bottom are its last covered pixels, so 1 is added to make them
        // exclusive. With bboxLeft 2, bboxRight 9, xorigin 4, x 100 and scale 1.5 the box runs
        // from 100 - 3 = 97 to 100 + 9 = 109.
        const double l = x + (s.bboxLeft - s.xorigin) * xs, r = x + (s.bboxRight + 1 - s.xorigin) * xs;
        const double t = y + (s.bboxTop - s.yorigin) * ys, b = y + (s.bboxBottom + 1 - s.yorigin) * ys;
        // A negative scale mirrors the box and swaps its edges: the same sprite at scale -1 gives
        // 102 and 94, which must be put back in order or Holds and Meets would never be true.
        box = {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
        return true;
    }
    // Uses position and scale only. The object index is not checked here, so it must be a valid
    // one.
    bool InstanceBox(const TRoomInstanceDesc& i, TBox& box) const
    {
        const TObjectDesc& o = C().objects[size_t(i.object)];
        // A mask takes precedence over the object's own sprite. The cast through int32_t turns an
        // all-ones sprite index into -1, which SpriteBox rejects as having no shape.
        return SpriteBox(o.mask >= 0 ? o.mask : int(int32_t(o.sprite)), i.x, i.y, i.xscale, i.yscale, box);
    }
    int Sprite(const std::string& name) const
    {
        for (size_t i = 0; i < C().assets.sprites.size(); ++i)
            if (C().assets.sprites[i].name == name) return int(i);
        return -1;
    }
    // The instances of room 1 that count as the named object (through parents), with their boxes.
    std::vector<std::pair<const TRoomInstanceDesc*, TBox>> DeckInstances(const std::string& object) const
    {
        // Pairs each match with its box so that callers need not compute it again. The pointers
        // refer to the shared contents, not to copies.
        std::vector<std::pair<const TRoomInstanceDesc*, TBox>> out;
        // An unknown name gives -1, which no instance descends from, so the result is an empty
        // list rather than an error; callers therefore check counts.
        const int target = Object(object);
        for (const TRoomInstanceDesc& i : C().rooms.at(1).instances) {
            TBox box;
            // Instances without a shape are dropped silently, so a count taken from this list
            // means instances that can really be hit.
            if (DescendsFrom(i.object, target) && InstanceBox(i, box)) out.emplace_back(&i, box);
        }
        return out;
    }
    // True when at least one box of that kind holds the point. The list is built again on every
    // call, which matters for tests that ask in a loop.
    bool DeckHas(const std::string& object, double x, double y) const
    {
        for (const auto& [i, box] : DeckInstances(object))
            if (box.Holds(x, y)) return true;
        return false;
    }

    // Static because the test framework makes a new fixture object for each test, while the parsed
    // manifest must last through the suite.
    static TManifestContents* s_contents;
    static bool s_ok;
    static std::string s_why;
};
TManifestContents* GameData::s_contents = nullptr;
bool GameData::s_ok = false;
std::string GameData::s_why;
}  // namespace

// Pins the header values and the size of each asset list. Indices are positions in these lists, so
// a changed count is a hint that later indices may have moved; the tables in the tests below then
// need checking too.
TEST_F(GameData, HeaderOptionsAndAssetCounts)
{
    EXPECT_EQ(C().gen8.majorVersion, 2);
    EXPECT_EQ(C().gen8.gameSpeed, 60);
    EXPECT_EQ(C().gen8.infoFlags & 0x8000u, 0u);
    EXPECT_EQ(C().gen8.steamAppId, 0u);
    EXPECT_EQ(C().optn.flags, 0x14u);
    EXPECT_EQ(C().objects.size(), 274u);
    // A lower bound is enough here: 239 is the highest sprite index that the sprite test below
    // looks up, and 240 entries make it valid. More sprites may be added after it.
    EXPECT_GE(C().assets.sprites.size(), 240u);
    EXPECT_EQ(C().assets.sounds.size(), 13u);
    EXPECT_EQ(C().assets.waves.size(), 13u);
    EXPECT_EQ(C().assets.audioGroups.size(), 1u);
    EXPECT_EQ(C().assets.fonts.size(), 5u);
    EXPECT_EQ(C().assets.paths.size(), 8u);
    EXPECT_EQ(C().shaders.size(), 4u);
    EXPECT_EQ(C().rooms.size(), 4u);
    EXPECT_EQ(C().scripts.size(), 62u);
    EXPECT_EQ(C().gen8.roomOrder, (std::vector<uint32_t>{0, 1, 2, 3}));
    // Every room runs at 60, the same as the game speed in the header, so step counts mean the
    // same time everywhere.
    for (size_t r = 0; r < C().rooms.size(); ++r) {
        SCOPED_TRACE(C().rooms[r].name);
        EXPECT_TRUE(C().roomCodes[r].empty()) << "a headless run would stop at a room's creation code";
        EXPECT_EQ(C().rooms[r].speed, 60);
    }
}

// Compares each name's position with the number expected for it. Inserting or removing an object
// shifts every object after it, so one such edit shows up here as a run of failures starting at
// the place of the change.
TEST_F(GameData, FixedObjectIndices)
{
    const std::pair<int, const char*> fixed[] = {
        {0, "myglobal"},
        {3, "obj_player"},
        {4, "obj_exitshipchoice"},
        {7, "obj_info_panel"},
        {8, "obj_player_bullet1"},
        {9, "obj_scientist_walk_hut"},
        {14, "obj_scientist_hut_lvl1"},
        {15, "obj_intro_startup"},
        {16, "obj_high_score_display"},
        {17, "obj_skyrondo_letters"},
        {18, "obj_s_skyrondo"},
        {19, "obj_k_skyrondo"},
        {20, "obj_y_skyrondo"},
        {21, "obj_r_skyrondo"},
        {22, "obj_o_skyrondo_one"},
        {23, "obj_n_skyrondo"},
        {24, "obj_d_skyrondo"},
        {25, "obj_o_skyrondo_two"},
        {26, "obj_presents_fade"},
        {27, "obj_cantorel_fade"},
        {28, "obj_mental_fade"},
        {29, "obj_visual_fade"},
        {30, "obj_aural_fade"},
        {31, "obj_clone_fade"},
        {32, "obj_in_fade"},
        {33, "obj_cheap_background"},
        {34, "obj_wavix_logo"},
        {35, "obj_star"},
        {36, "obj_player_shadow"},
        {37, "obj_player_bullet"},
        {39, "obj_ship_height"},
        {42, "obj_scientist_black_background"},
        {43, "obj_bullet_pop"},
        {44, "obj_computer_objects_del"},
        {45, "obj_alien_walk1"},
        {46, "obj_scientist_stunned"},
        {50, "obj_computer_objects"},
        {51, "obj_computabank_shadow"},
        {52, "obj_computabank"},
        {53, "obj_computashop_shadow"},
        {54, "obj_computashop"},
        {55, "obj_thebigone_shadow"},
        {56, "obj_thebigone"},
        {61, "obj_science_player_can_walk"},
        {62, "obj_floor_enemies_can_top_leg"},
        {63, "obj_floor_enemies_can_bottom_leg"},
        {64, "obj_floor_enemies_can_spawn"},
        {68, "obj_enemy_bullet_lr"},
        {69, "obj_enemy_explode_contact"},
        {70, "obj_enemy_wobbler"},
        {71, "obj_enemy_rotater"},
        {72, "obj_enemy_spinning_ex"},
        {73, "obj_enemy_wobbler_lvl2"},
        {74, "obj_enemy_orange_disc_lvl2"},
        {75, "obj_enemy_rotater_lvl2"},
        {76, "obj_enemy_floorwalker_lvl2"},
        {77, "obj_enemy_spinning_lvl2"},
        {78, "obj_explosion"},
        {80, "obj_all_objects_exceptwalls"},
        {81, "obj_laser_crusher_parent"},
        {85, "obj_laser_crusher_Up_DownLSFixed"},
        {86, "obj_laser_crusher_Up_DownRSFixed"},
        {87, "obj_laser_crusher_DownUpLSFixed"},
        {88, "obj_laser_crusher_Down_UpRSFixed"},
        {89, "obj_laser_crusher_Down_Up_SingleShort"},
        {90, "obj_laser_crusher_Up_Down_SingleShort"},
        {91, "obj_laser_crusher_Up_Down_Single"},
        {92, "obj_laser_crusher_Down_Up_Single"},
        {93, "obj_laser_crusher_Up_Down_SingleLong"},
        {94, "obj_laser_crusher_Down_Up_SingleLong"},
        {95, "obj_master_wall"},
        {119, "obj_master_floor"},
        {157, "obj_flashy_destroyed"},
        {161, "obj_1_down__mid_shooter"},
        {162, "obj_1_up__mid_shooter"},
        {193, "obj_scientist_hut_lvl2"},
        {194, "obj_scientist_hut_lvl3"},
        {195, "obj_scientist_hut_lvl4"},
        {196, "obj_scientist_hut_lvl5"},
        {197, "obj_flashy2"},
        {198, "obj_2_down_shooter"},
        {199, "obj_flashy"},
        {226, "obj_walk_land_parent_mask"},
        {227, "obj_wall_mask"},
        {228, "obj_walking_mask"},
        {229, "obj_landing_mask"},
        {271, "obj_pretendhut"},
    };
    // A missing object gives -1 and so fails as well, with its name in the message.
    for (const auto& [index, name] : fixed) EXPECT_EQ(Object(name), index) << name;
    // The behaviours that hang on depths and flags.
    const TObjectDesc& controller = C().objects[0];
    // Object 0 is myglobal, as the table above checks.
    EXPECT_TRUE(controller.persistent);
    EXPECT_GT(C().objects[size_t(Object("obj_intro_startup"))].depth, -400);
    // A smaller depth is drawn later and so on top: the high score display must come out over what
    // the controller draws.
    EXPECT_LT(C().objects[size_t(Object("obj_highscore"))].depth, controller.depth);
    // Draw events, GUI passes included, run only for visible instances.
    for (const TObjectDesc& o : C().objects)
        for (const TObjectEventDesc& e : o.events)
            if (e.kind == 8) EXPECT_TRUE(o.visible) << o.name << " draws but is invisible";
}

// Checks the match in both directions: every event and script must find its function by name, and
// no compiled function may be left without a user.
TEST_F(GameData, EveryEventAndScriptHasItsCompiledFunction)
{
    std::set<std::string> used;
    for (size_t o = 0; o < C().objects.size(); ++o) {
        const TObjectDesc& object = C().objects[o];
        bool preCreate = false;
        for (size_t e = 0; e < object.events.size(); ++e) {
            // The codes are kept in parallel with the events: entry [o][e] is the function name
            // for event e of object o.
            const std::string& code = C().eventCodes[o][e];
            EXPECT_GE(C().compiled.IndexOf(code), 0) << code;
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test: the function must carry the name of the very object that owns the event.
            EXPECT_EQ(code.rfind("qbs_Object_" + object.name + "_", 0), 0u) << code;
            used.insert(code);
            preCreate = preCreate || object.events[e].kind == 14;
        }
        // Kind 14 is the event looked for here, and each object needs one, even an object with no
        // other behaviour.
        EXPECT_TRUE(preCreate) << object.name;
    }
    for (const TScriptDesc& s : C().scripts) {
        EXPECT_GE(C().compiled.IndexOf("qbs_Script_" + s.name), 0) << s.name;
        used.insert("qbs_Script_" + s.name);
    }
    // Each name in the set was looked up among the compiled functions above, so equal sizes mean
    // that nothing is left over. The set is needed because a name used twice must count once.
    EXPECT_EQ(used.size(), C().compiled.functions.size()) << "a compiled function no event or script runs";
}

// Objects that make data structures free them in a Clean Up event (kind 12), which runs when
// the instance goes, its room ends or the game ends: each new ship makes a new panel.
TEST_F(GameData, ListOwnersFreeTheirListsInCleanUp)
{
    // An object that starts to own data structures belongs in this list.
    for (const char* owner : {"obj_info_panel"}) {
        SCOPED_TRACE(owner);
        const int o = Object(owner);
        ASSERT_GE(o, 0);
        bool cleanUp = false;
        // The subtype must be 0 and the bound function must be the owner's own, here
        // qbs_Object_obj_info_panel_CleanUp_0; an event that ran another function would not free
        // this object's lists.
        for (size_t e = 0; e < C().objects[size_t(o)].events.size(); ++e)
            if (C().objects[size_t(o)].events[e].kind == 12 && C().objects[size_t(o)].events[e].subtype == 0)
                cleanUp = C().eventCodes[size_t(o)][e] == "qbs_Object_" + std::string(owner) + "_CleanUp_0";
        EXPECT_TRUE(cleanUp);
    }
}

// Code that names a parent acts on its descendants too, so these links decide which instances a
// collision or a destroy reaches. The relations are checked across several levels, so an object
// may be put in between without breaking a pair.
TEST_F(GameData, ParentRelationsTheBehaviourDependsOn)
{
    // The first name must descend from the second. obj_blankroom appears with two ancestors; as an
    // object has a single parent, one of those two has to lie above the other in the same chain.
    const std::pair<const char*, const char*> chains[] = {
        {"obj_scientist_hut_lvl1", "obj_bounce_ofable"},
        {"obj_scientist_hut_lvl5", "obj_bounce_ofable"},
        {"obj_walls_mask_03", "obj_wall_mask"},
        {"obj_walking_mask_01", "obj_walking_mask"},
        {"obj_landing_mask_05", "obj_landing_mask"},
        {"obj_sciencehut_mask_02", "obj_sciencehut_mask"},
        {"obj_dropthrough_mask_04", "obj_dropthrough_mask"},
        {"obj_walking_mask_02", "obj_walk_land_parent_mask"},
        {"obj_landing_mask_02", "obj_walk_land_parent_mask"},
        {"obj_80by80floor", "obj_master_floor"},
        {"obj_scientist_hut", "obj_science_room"},
        {"obj_scientist_black_background", "obj_science_room"},
        {"obj_blankroom", "obj_science_player_can_walk"},
        {"obj_blankroom", "obj_science_room"},
        {"obj_top_door", "obj_exit_doors"},
        {"obj_bottom_door", "obj_exit_doors"},
        {"obj_exit_doors", "obj_science_room"},
        {"obj_computabank", "obj_computer_objects"},
        {"obj_computashop", "obj_computer_objects"},
        {"obj_thebigone", "obj_computer_objects"},
        {"obj_computa_base", "obj_science_room"},
        {"obj_player_walk_hut", "obj_science_room"},
        {"obj_alien_walk1", "obj_science_room"},
        {"obj_scientist_stunned", "obj_science_room"},
        {"obj_scientist_walk_hut_follower_inside", "obj_science_room"},
        {"obj_o_skyrondo_two", "obj_skyrondo_letters"},
        {"obj_enemy_spinning_lvl2", "obj_enemy_parent"},
        {"obj_laser_crusher_Down_Up_SingleLong", "obj_laser_crusher_parent"},
    };
    for (const auto& [child, ancestor] : chains)
        EXPECT_TRUE(DescendsFrom(child, ancestor)) << child << " -> " << ancestor;
    // The pilot on the deck must survive leaving a hut, which destroys the interior.
    EXPECT_FALSE(DescendsFrom("obj_player_walk", "obj_science_room"));
    // Everything on a deck but the walls counts for the spawner's avoidance test.
    for (const char* object : {"obj_scientist_hut_lvl3", "obj_flashy", "obj_laser_crusher_Up_Down_Single",
                               "obj_deck_hole_boost_l2r", "obj_80by80floor"})
        EXPECT_TRUE(DescendsFrom(object, "obj_all_objects_exceptwalls")) << object;
    // The walls must stay outside that group, or the avoidance test would count them as well.
    EXPECT_FALSE(DescendsFrom("obj_walls_mask_01", "obj_all_objects_exceptwalls"));
    // Every chain ends: no object is its own ancestor.
    for (size_t o = 0; o < C().objects.size(); ++o) {
        // Counts the hops itself, since DescendsFrom hides whether it ran out of chain or out of
        // hops. An object without a parent ends at 1; a cycle runs until the limit test fails and
        // leaves 301, which the check below rejects.
        int at = int(o), hops = 0;
        while (at >= 0 && at < int(C().objects.size()) && hops++ < 300) at = C().objects[size_t(at)].parent;
        EXPECT_LT(hops, 300) << C().objects[o].name;
    }
}

// A collision function is named after a GUID, which does not tell whom it collides with; the
// partner is the object index in the event's subtype. This ties the two together, so that a
// shifted object index cannot quietly bind a handler to the wrong partner.
TEST_F(GameData, CollisionEventsBindTheirPartners)
{
    // Keyed by the GUID at the end of the function name, with the partners that its event may
    // have. A GUID in neither this table nor the next is only counted and checked for a valid
    // index.
    const std::map<std::string, std::vector<std::string>> partners = {
        {"fcac19e2_d00b_4bc4_88a8_91b9eb25a7d4", {"obj_player"}},
        {"c67f5924_afc7_47b2_840b_4377594b9a3e",
         {"obj_1_down__mid_shooter", "obj_1_up__mid_shooter", "obj_flashy2", "obj_2_down_shooter",
          "obj_flashy"}},
        {"54bb43dc_0c2f_4420_87b0_6a2211899196",
         {"obj_1_down__mid_shooter", "obj_1_up__mid_shooter", "obj_flashy2", "obj_2_down_shooter",
          "obj_flashy"}},
        {"a30a507e_a952_4a01_8788_025d05c36144",
         {"obj_1_down__mid_shooter", "obj_1_up__mid_shooter", "obj_flashy2", "obj_2_down_shooter",
          "obj_flashy"}},
        {"8f67f5db_1339_4b95_b9ff_bf534fdee902",
         {"obj_1_down__mid_shooter", "obj_1_up__mid_shooter", "obj_flashy2", "obj_2_down_shooter",
          "obj_flashy"}},
        {"1a6de1f0_d08c_4ede_a4dc_69f346e3809a", {"obj_computer_objects"}},
        {"ca032dd3_9a00_4063_a719_ae8bbd865df3", {"obj_scientist_walk_hut"}},
        {"41818aaa_cc4c_4b9b_8bd6_b3f2bc349c11", {"obj_alien_walk1"}},
        {"a1103c85_7540_405a_bffe_f5834c4072f6", {"obj_scientist_stunned"}},
        {"5339889d_9bff_4e15_87bc_6e75b43bf7f6", {"obj_sciencehut_mask"}},
    };
    // The order matters: entry k must bind object 70 + k. The third entry, k = 2, has to bind 72,
    // obj_enemy_spinning_ex.
    const char* const enemyGuids[8] = {
        "f8d9a2cd_7e0c_4913_b08d_73148725048b", "84f9cf08_631a_4acc_927d_d5a49a139929",
        "ec4d07e2_e70e_4198_a0e0_e8b41df2d687", "37ebae1c_4e65_48fa_b51a_fb0217b794a3",
        "7acab3e5_99d2_4a0b_8b13_df334804fdad", "630f7960_0f5d_4a87_aa77_ebfb5a5221a7",
        "50988026_d607_4500_a5c6_dc76184b903e", "ce3400cb_9d31_4576_92df_2ee336cda100"};
    // Sets, so that two events bound to the same partner count once and leave the totals below
    // short.
    std::set<int> enemiesHit, fittingsHit;
    int collisions = 0;
    for (size_t o = 0; o < C().objects.size(); ++o)
        for (size_t e = 0; e < C().objects[o].events.size(); ++e) {
            const TObjectEventDesc& ev = C().objects[o].events[e];
            if (ev.kind != 4) continue;
            ++collisions;
            const std::string& code = C().eventCodes[o][e];
            SCOPED_TRACE(code);
            // The subtype is used as an index two lines further on, so a bad one has to end the
            // test here.
            ASSERT_GE(ev.subtype, 0);
            ASSERT_LT(ev.subtype, int(C().objects.size()));
            const std::string partner = C().objects[size_t(ev.subtype)].name;
            // 11 is the length of "_Collision_", so what remains is the GUID alone.
            const std::string guid = code.substr(code.find("_Collision_") + 11);
            if (partners.count(guid)) {
                const auto& allowed = partners.at(guid);
                EXPECT_NE(std::find(allowed.begin(), allowed.end(), partner), allowed.end()) << partner;
                // A list of five marks the fitting handlers. Adding or removing a fitting changes
                // that length, so this number has to change with the lists or these events are no
                // longer counted.
                if (allowed.size() == 5) fittingsHit.insert(ev.subtype);
            }
            for (int k = 0; k < 8; ++k)
                if (guid == enemyGuids[k]) {
                    EXPECT_EQ(ev.subtype, 70 + k);
                    enemiesHit.insert(ev.subtype);
                }
        }
    // Keeps the test from passing on nothing: if no collision events were found, the checks inside
    // the loop would never have run.
    EXPECT_GT(collisions, 30);
    EXPECT_EQ(enemiesHit.size(), 8u);
    // Four GUIDs above share the list of five fittings, so four different partners are expected,
    // one for each.
    EXPECT_EQ(fittingsHit.size(), 4u) << "each fitting hit binds its own fitting";
    // The ship's wall partner must not be the wall mask: its look-ahead already bounces off it,
    // and a second reversal would cancel the first.
    const TObjectDesc& ship = C().objects[3];
    // The test goes through the parents, so a partner that merely descends from the wall mask is
    // refused as well.
    for (const TObjectEventDesc& ev : ship.events)
        if (ev.kind == 4) EXPECT_FALSE(DescendsFrom(ev.subtype, Object("obj_wall_mask")));
}

// These sprites are found by number, so their order in the file counts as well as their content.
TEST_F(GameData, FixedSpritesHaveTheirFramesAndSizes)
{
    struct Want
    {
        // All but the index are lower limits, so art may grow but not shrink below what is needed;
        // exact values are checked separately below.
        int index, minFrames, minWidth, minHeight;
    };
    const Want wants[] = {{128, 1, 8, 8},    {131, 3, 1, 1},  {132, 3, 1, 1},  {133, 3, 1, 1},
                          {134, 3, 1, 1},    {136, 2, 1, 1},  {137, 2, 1, 1},  {138, 2, 1, 1},
                          {139, 2, 1, 1},    {168, 2, 1, 1},  {169, 2, 1, 1},  {170, 2, 1, 1},
                          {171, 2, 1, 1},    {193, 1, 5, 2},  {194, 1, 57, 2}, {213, 1, 1, 1},
                          {236, 1, 200, 20}, {237, 11, 1, 1}, {238, 5, 1, 1},  {239, 1, 200, 150}};
    for (const Want& w : wants) {
        SCOPED_TRACE("sprite " + std::to_string(w.index));
        // The checked lookup throws for an index past the end of the list, which fails the test
        // instead of reading beyond it.
        const TSpriteDesc& s = C().assets.sprites.at(size_t(w.index));
        ASSERT_FALSE(s.empty);
        EXPECT_GE(int(s.frames.size()), w.minFrames);
        EXPECT_GE(s.width, w.minWidth);
        EXPECT_GE(s.height, w.minHeight);
        for (int32_t page : s.frames) EXPECT_GE(page, 0);
    }
    const TSpriteDesc& ship = C().assets.sprites[128];
    // Doubling the origin avoids rounding: a width of 65 with origin 32 gives 64 and fails, where
    // 65 / 2 would have passed. The ship's width and height must therefore be even.
    EXPECT_EQ(ship.xorigin * 2, ship.width) << "the ship turns about its centre";
    EXPECT_EQ(ship.yorigin * 2, ship.height);
    EXPECT_EQ(C().assets.sprites[237].frames.size(), 11u);
    EXPECT_EQ(C().assets.sprites[238].frames.size(), 5u);
    // The palettes hold the same number of colours (rows) in every column.
    EXPECT_EQ(C().assets.sprites[193].height, C().assets.sprites[194].height);
    // Crushers and the animated pop and explosion.
    for (int k = 85; k <= 94; ++k) {
        const TSpriteDesc& s = C().assets.sprites[C().objects[size_t(k)].sprite];
        EXPECT_EQ(s.collisionKind, 1) << C().objects[size_t(k)].name;
        EXPECT_GT(s.frames.size(), 1u);
        EXPECT_EQ(s.maskBits.size(), s.frames.size()) << "one precise mask per frame";
        // The first and last masks must differ, otherwise the beam would animate while its
        // collision shape stood still.
        EXPECT_NE(s.maskBits.front(), s.maskBits.back());
    }
    // Objects 43 and 78 are obj_bullet_pop and obj_explosion; with a single frame they would not
    // animate.
    EXPECT_GT(C().assets.sprites[C().objects[43].sprite].frames.size(), 1u);
    EXPECT_GT(C().assets.sprites[C().objects[78].sprite].frames.size(), 1u);
    // Objects the collision tests name have a shape.
    for (const char* name :
         {"obj_wall_mask", "obj_walking_mask", "obj_landing_mask", "obj_player", "obj_player_walk",
          "obj_scientist_hut_lvl1", "obj_blankroom", "obj_top_door", "obj_computabank"}) {
        const TObjectDesc& o = C().objects[size_t(Object(name))];
        TBox box;
        // Only the existence of a box matters here, so position 0, 0 and scale 1 will do. An
        // object with neither mask nor sprite could never collide.
        EXPECT_TRUE(SpriteBox(o.mask >= 0 ? o.mask : int(int32_t(o.sprite)), 0, 0, 1, 1, box)) << name;
    }
}

TEST_F(GameData, SoundsFontsPathsAndShaders)
{
    for (size_t i = 0; i < C().assets.sounds.size(); ++i) {
        const TSoundDesc& s = C().assets.sounds[i];
        // Sound i uses wave i, so the two lists must be kept in the same order.
        EXPECT_EQ(s.wave, int(i)) << s.name;
        const std::vector<uint8_t>& ogg = C().assets.waves.at(size_t(s.wave));
        // Must come before the next check, which reads four bytes.
        ASSERT_GT(ogg.size(), 4u);
        // Every Ogg stream starts with these four bytes, so a wave in another format or a wrong
        // file is caught here.
        EXPECT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS") << s.name;
    }
    // Gives the distance the pen moves after a character, or -1 when the font has no such glyph.
    auto shift = [&](int font, uint16_t ch) {
        for (const TFontGlyphDesc& g : C().assets.fonts.at(size_t(font)).glyphs)
            if (g.character == ch) return int(g.shift);
        return -1;
    };
    for (int f : {1, 3}) {
        SCOPED_TRACE("font " + std::to_string(f));
        // Checked first because two missing glyphs would both give -1 and pass the comparison
        // below as equal.
        EXPECT_GT(shift(f, 'i'), 0);
        // A narrow and a wide letter with the same advance show that the font is monospaced; the
        // space must match too, or padded columns would not line up.
        EXPECT_EQ(shift(f, 'i'), shift(f, 'W')) << "monospace";
        EXPECT_EQ(shift(f, ' '), shift(f, 'W'));
    }
    EXPECT_LE(C().assets.fonts[1].glyphs.at(0).h, 16);
    for (const TFontDesc& f : C().assets.fonts) EXPECT_GE(f.page, 0) << f.name;
    // The title letters end on one line across the 640 x 480 design screen, left to right.
    double last = -1;
    // The paths must be stored in reading order: each must end strictly to the right of the one
    // before, starting from -1, and at the height where the first path ends.
    for (const TPathDesc& p : C().assets.paths) {
        SCOPED_TRACE(p.name);
        ASSERT_GE(p.points.size(), 2u);
        EXPECT_FALSE(p.closed);
        const TPathPointDesc& end = p.points.back();
        EXPECT_GT(end.x, last);
        EXPECT_LT(end.x, 640);
        EXPECT_EQ(end.y, C().assets.paths[0].points.back().y);
        last = end.x;
    }
    // Shader 3 has the uniforms and the sampler the palette scripts look up.
    const TShaderDesc& swap = C().shaders[3];
    // The pixel shader is searched as text. A renamed uniform would still compile, but the lookup
    // by name would no longer find it.
    const std::string pixel(swap.pixel.begin(), swap.pixel.end());
    for (const char* name : {"u_pixelSize", "u_Uvs", "u_paletteId", "u_palTexture"})
        EXPECT_NE(pixel.find(name), std::string::npos) << name;
}

// Checks the shape of the extension as the game's scripts call it: function names, their order and
// their argument counts.
TEST_F(GameData, DesktopCaptureExtension)
{
    ASSERT_EQ(C().extensions.size(), 1u);
    const TExtensionDesc& pkg = C().extensions[0];
    EXPECT_NE(pkg.name, "ZuvoGames") << "a package of that name is dropped at load";
    ASSERT_EQ(pkg.files.size(), 1u);
    const TExtensionFileDesc& lib = pkg.files[0];
    EXPECT_EQ(lib.init, "display_capture_init");
    bool script = false;
    // The library's init name has to be that of a game script; otherwise there would be nothing
    // for the initialisation to run.
    for (const TScriptDesc& s : C().scripts) script = script || s.name == lib.init;
    EXPECT_TRUE(script) << "the initialisation runs the game's script";
    // Name and argument count, in the order of the library's own list.
    const std::pair<const char*, size_t> functions[] = {{"display_capture_init_raw", 0},
                                                        {"display_capture_measure_raw", 1},
                                                        {"display_capture_buffer_raw", 2},
                                                        {"display_capture_mode", 1}};
    // Fatal, because the loop below indexes the table with the library's positions.
    ASSERT_EQ(lib.functions.size(), std::size(functions));
    std::set<int32_t> ids;
    for (size_t i = 0; i < lib.functions.size(); ++i) {
        EXPECT_EQ(lib.functions[i].name, functions[i].first);
        EXPECT_EQ(lib.functions[i].arguments.size(), functions[i].second) << functions[i].first;
        // Inserting an id a second time reports false, so two functions that share an id fail
        // here.
        EXPECT_TRUE(ids.insert(lib.functions[i].id).second);
    }
    EXPECT_EQ(lib.functions[3].arguments, std::vector<int32_t>{2}) << "the mode is a real";
}

// Covers the first and last rooms, 0 and 3. Neither uses views, so their size must at least hold
// what is drawn on the screen.
TEST_F(GameData, IntroAndHighScoreRooms)
{
    const TRoomDesc& intro = C().rooms[0];
    EXPECT_FALSE(intro.viewsEnabled) << "the GUI code reads camera 0, the default camera";
    EXPECT_GE(intro.width, 640);
    EXPECT_GE(intro.height, 480);
    ASSERT_GE(intro.instances.size(), 2u);
    // Instances are created in list order, so the controller has to stand first for the others to
    // find its variables ready.
    EXPECT_EQ(intro.instances[0].object, 0) << "myglobal is created first";
    bool startup = false;
    for (const TRoomInstanceDesc& i : intro.instances)
        startup = startup || i.object == Object("obj_intro_startup");
    EXPECT_TRUE(startup);
    const TRoomDesc& scores = C().rooms[3];
    EXPECT_GE(scores.width, 860);
    EXPECT_GE(scores.height, 640);
    EXPECT_FALSE(scores.viewsEnabled);
    bool highscore = false;
    for (const TRoomInstanceDesc& i : scores.instances)
        highscore = highscore || i.object == Object("obj_highscore");
    EXPECT_TRUE(highscore);
    // Instance ids are unique over the whole game.
    std::set<int32_t> ids;
    // One set for all rooms, not one per room, so an id repeated in another room is found as well.
    // The layers refer to instances by these ids.
    for (const TRoomDesc& r : C().rooms)
        for (const TRoomInstanceDesc& i : r.instances) EXPECT_TRUE(ids.insert(i.id).second) << i.id;
}

TEST_F(GameData, DeckRoomLayersViewAndShipStart)
{
    // Room 1 is the one that DeckInstances and DeckHas search.
    const TRoomDesc& deck = C().rooms[1];
    EXPECT_GE(deck.width, 7341);
    EXPECT_GE(deck.height, 7351);
    EXPECT_TRUE(deck.viewsEnabled);
    EXPECT_TRUE(deck.views[0].visible);
    EXPECT_EQ(deck.views[0].object, 3) << "view 0 follows the ship";
    EXPECT_GE(deck.views[0].portWidth, 800);
    std::set<std::string> layers;
    for (const TRoomLayerDesc& l : deck.layers) layers.insert(l.name);
    for (const char* kind : {"LevelDrops2Below_Level", "BoostersSlowDown_Level", "BoostersSpeedUP_Level",
                             "Walls_Level", "Entrance_Level", "Landing_Level", "Walking_Level"})
        for (int d = 1; d <= 5; ++d)
            EXPECT_TRUE(layers.count(kind + std::string("0") + std::to_string(d))) << kind << d;
    bool stars = false;
    for (const TRoomLayerDesc& l : deck.layers)
        if (l.name == "Black_Background") {
            stars = true;
            EXPECT_EQ(l.type, 1);
            EXPECT_GT(l.depth, 600) << "behind the floorwalker and the dived ship";
            // Tiled both ways, so that one sprite fills the whole room however large it is.
            EXPECT_TRUE(l.tileH && l.tileV);
            EXPECT_GE(l.sprite, 0);
        }
    EXPECT_TRUE(stars);
    // Every instance's layer lists it, and each per-deck mask lies on its deck's layers.
    std::map<int32_t, std::string> layerOf;
    // Turns the layers' lists around, from id to layer name, so that each instance can be looked
    // up directly.
    for (const TRoomLayerDesc& l : deck.layers)
        for (int32_t id : l.instances) layerOf[id] = l.name;
    for (const TRoomInstanceDesc& i : deck.instances) {
        // Asserted before the lookups below, since operator[] on a missing id would add an empty
        // name.
        ASSERT_TRUE(layerOf.count(i.id)) << i.id;
        const std::string& object = C().objects[size_t(i.object)].name;
        // 15 is the length of "obj_walls_mask_", so the rest is the deck number: obj_walls_mask_03
        // must lie on Walls_Level03. The other two prefixes are 17 long.
        if (object.rfind("obj_walls_mask_", 0) == 0)
            EXPECT_EQ(layerOf[i.id], "Walls_Level" + object.substr(15));
        if (object.rfind("obj_walking_mask_", 0) == 0)
            EXPECT_EQ(layerOf[i.id], "Walking_Level" + object.substr(17));
        if (object.rfind("obj_landing_mask_", 0) == 0)
            EXPECT_EQ(layerOf[i.id], "Landing_Level" + object.substr(17));
    }
    // One ship, on deck 1, on a landing area inside a walking area.
    int ships = 0;
    for (const TRoomInstanceDesc& i : deck.instances)
        if (i.object == 3) {
            // 1630 is the last row of deck 1, the same limit the next test uses. The three checks
            // use the ship's origin, not its whole box.
            ++ships;
            EXPECT_LE(i.y, 1630);
            EXPECT_TRUE(DeckHas("obj_landing_mask", i.x, i.y));
            EXPECT_TRUE(DeckHas("obj_walking_mask", i.x, i.y));
            EXPECT_FALSE(DeckHas("obj_wall_mask", i.x, i.y));
        }
    EXPECT_EQ(ships, 1);
}

// Checks the five decks one by one, so a deck that lacks a kind of object fails even if the others
// have plenty.
TEST_F(GameData, DecksHaveHutsGatesBoostersAndMasks)
{
    // First and last rows of each deck in room pixels. The bands do not all touch: deck 2 ends at
    // 3143 and deck 3 starts at 3154.
    const int top[5] = {0, 1631, 3154, 4655, 6060}, bottom[5] = {1630, 3143, 4610, 6059, 7305};
    for (int d = 0; d < 5; ++d) {
        SCOPED_TRACE("deck " + std::to_string(d + 1));
        const std::string hut = "obj_scientist_hut_lvl" + std::to_string(d + 1);
        int huts = 0;
        for (const auto& [i, box] : DeckInstances(hut)) {
            // Huts are placed by their origin, while the masks below count by overlap.
            EXPECT_GE(i->y, top[d]);
            EXPECT_LE(i->y, bottom[d]);
            ++huts;
        }
        EXPECT_GE(huts, 5);
        // The middle row of the deck, 815 for deck 1 and 2387 for deck 2.
        const double mid = (top[d] + bottom[d]) / 2.0;
        int walking = 0, landing = 0, walls = 0, drops = 0, boosters = 0;
        // Overlap is enough, so a mask that reaches across a border counts for both decks.
        auto onDeck = [&](const TBox& b) { return b.t < bottom[d] && b.b > top[d]; };
        for (const auto& [i, box] : DeckInstances("obj_walking_mask")) walking += onDeck(box);
        for (const auto& [i, box] : DeckInstances("obj_landing_mask")) landing += onDeck(box);
        for (const auto& [i, box] : DeckInstances("obj_wall_mask")) walls += onDeck(box);
        for (const auto& [i, box] : DeckInstances("obj_dropthrough_mask")) drops += onDeck(box);
        for (const auto& [i, box] : DeckInstances("obj_deck_hole_boost_l2r")) {
            if (!onDeck(box)) continue;
            ++boosters;
            // The launch throws the ship right at 12 pixels a step: 40 steps of open deck.
            for (int step = 1; step <= 40; ++step)
                EXPECT_FALSE(DeckHas("obj_wall_mask", i->x + 12 * step, i->y))
                    << "wall " << step << " steps out";
        }
        EXPECT_GT(walking, 0);
        EXPECT_GT(landing, 0);
        EXPECT_GE(walls, 4);
        EXPECT_GT(drops, 0);
        EXPECT_GT(boosters, 0);
        // One fixed point in the middle of the deck must be walkable, which a count of walking
        // areas alone would not show.
        EXPECT_TRUE(DeckHas("obj_walking_mask", 1000, mid));
    }
}

TEST_F(GameData, HutEntrancesLieOverTheDoorsAndLetThePilotOut)
{
    // The pilot on foot goes into a hut when his box meets its entrance and comes out 10 pixels
    // left of where he went in: wherever he touched an entrance, he must be clear of every
    // entrance there, or the contact builds the interior again at once.
    const TObjectDesc& pilot = C().objects[size_t(Object("obj_player_walk"))];
    const int pilotSprite = pilot.mask >= 0 ? pilot.mask : int(int32_t(pilot.sprite));
    const auto entrances = DeckInstances("obj_sciencehut_mask");
    // Puts the pilot's box at a trial position at scale 1 and asks whether it meets an entrance of
    // any hut, not just the one being examined, because a neighbour's entrance would take him in
    // just the same.
    auto touches = [&](double x, double y) {
        TBox p;
        EXPECT_TRUE(SpriteBox(pilotSprite, x, y, 1, 1, p));
        for (const auto& [i, box] : entrances)
            if (box.Meets(p)) return true;
        return false;
    };
    int huts = 0;
    for (int d = 1; d <= 5; ++d)
        for (const auto& [hut, hutBox] : DeckInstances("obj_scientist_hut_lvl" + std::to_string(d))) {
            ++huts;
            SCOPED_TRACE("hut " + std::to_string(hut->id));
            int inside = 0;
            for (const auto& [i, box] : entrances) {
                // Finds the hut's entrance by overlap, as nothing in the data links the two. Those
                // that overlap must then lie wholly inside the hut.
                if (!hutBox.Meets(box)) continue;
                ++inside;
                EXPECT_TRUE(box.l >= hutBox.l && box.r <= hutBox.r && box.t >= hutBox.t && box.b <= hutBox.b);
                // Walking up into it from below, the pilot faces the hut: his facing box finds it.
                const double x = std::floor((box.l + box.r) / 2);
                // Starts 30 pixels below the entrance and moves up a pixel at a time, which finds
                // the exact row of first contact.
                double y = box.b + 30;
                while (!touches(x, y)) --y;
                // The facing box is 30 wide and 25 high and reaches up from the pilot's origin: at
                // 500, 300 it covers 483 to 513 and 275 to 300.
                EXPECT_TRUE(hutBox.Meets(TBox{x - 17, y - 25, x + 13, y}))
                    << "from below at " << x << "," << y;
                int back = 0;
                std::string first;
                // Tries every whole-pixel offset around the entrance, with a margin on each side,
                // as the pilot may come from any direction.
                for (double py = box.t - 30; py <= box.b + 30; ++py)
                    for (double px = box.l - 20; px <= box.r + 20; ++px)
                        if (touches(px, py) && touches(px - 10, py) && back++ == 0)
                            first = std::to_string(int(px)) + "," + std::to_string(int(py));
                EXPECT_EQ(back, 0) << "back in at once after going in at " << first;
            }
            EXPECT_EQ(inside, 1) << "one entrance over the hut";
        }
    // With one entrance over each hut, equal totals mean that no entrance stands away from a hut.
    EXPECT_EQ(size_t(huts), entrances.size());
}

// Checks two things for each gate: that its instance covers the rectangle in which it fires, and
// that its target lies inside the next gate, so the chain can be followed onwards.
TEST_F(GameData, WarpGatesCoverTheirRectanglesAndLeadToTheNext)
{
    struct Gate
    {
        // x0 to x1 and y0 to y1 bound the rectangle; tx, ty is the point the ship is sent to.
        int x0, x1, y0, y1, tx, ty, next;  // next: the gate whose rectangle holds the target, -1 none
    };
    // Gate 0 leads to 3560, 2765, inside gate 1. Gate 1 sends the ship to 330, 1857, which is the
    // corner of gate 0 and not inside it, hence -1. The rest form three loops: 2 to 8, 9 to 14 and
    // 15 to 17. The next values are positions in this table, so a gate inserted in the middle
    // means renumbering them.
    const Gate gates[] = {
        {330, 390, 1857, 1912, 3560, 2765, 1},    {3528, 3588, 2729, 2785, 330, 1857, -1},
        {1932, 1988, 3370, 3425, 2758, 3559, 3},  {2731, 2786, 3530, 3586, 6440, 3717, 4},
        {6410, 6465, 3690, 3746, 5400, 4198, 5},  {5372, 5425, 4170, 4224, 678, 4358, 6},
        {654, 705, 4330, 4383, 760, 4358, 7},     {733, 784, 4331, 4382, 4200, 4518, 8},
        {4171, 4226, 4489, 4542, 1960, 3399, 2},  {7052, 7106, 4810, 4867, 5480, 4999, 10},
        {5454, 5505, 4970, 5026, 1640, 5959, 11}, {1614, 1667, 5930, 5986, 2360, 5959, 12},
        {2330, 2388, 5930, 5987, 3081, 5959, 13}, {3052, 3107, 5930, 5987, 3719, 5959, 14},
        {3690, 3750, 5930, 5986, 7079, 4839, 9},  {1854, 1908, 6330, 6388, 200, 7158, 16},
        {171, 228, 7130, 7188, 7000, 7239, 17},   {6972, 7027, 7209, 7267, 1880, 6357, 15},
    };
    const auto blocks = DeckInstances("obj_warp_block1");
    for (size_t g = 0; g < std::size(gates); ++g) {
        SCOPED_TRACE("gate " + std::to_string(g));
        const Gate& gate = gates[g];
        // Some gate instance covers the whole rectangle, so the ship meets it wherever it fires.
        bool covered = false;
        for (const auto& [i, box] : blocks)
            covered =
                covered || (box.l <= gate.x0 && box.r >= gate.x1 && box.t <= gate.y0 && box.b >= gate.y1);
        EXPECT_TRUE(covered);
        if (gate.next >= 0) {
            const Gate& n = gates[gate.next];
            // Strict on all sides, so a target on the rectangle's edge does not count as inside.
            EXPECT_TRUE(gate.tx > n.x0 && gate.tx < n.x1 && gate.ty > n.y0 && gate.ty < n.y1);
        }
    }
}

// No room holds the interior, so the test places the pieces itself at the positions and scales
// given below and compares their boxes.
TEST_F(GameData, HutInteriorFloorCoversItsKeyPointsAndDoorsClearThePilot)
{
    // The interior is built at the camera's corner (0, 0 here): room image at (155, 130) x1.5,
    // doors at (68, 105) and (68, 160) x0.5.
    const TObjectDesc& floor = C().objects[size_t(Object("obj_blankroom"))];
    TBox room;
    // Asserted because the points below would be tested against an empty box if the floor had no
    // shape.
    ASSERT_TRUE(
        SpriteBox(floor.mask >= 0 ? floor.mask : int(int32_t(floor.sprite)), 155, 130, 1.5, 1.5, room));
    const std::pair<double, double> points[] = {{88, 107},  {88, 167},  {135, 95},
                                                {190, 110}, {140, 140}, {207, 190}};
    // Each point must be on the floor's box; the first two are also the pilot's positions in the
    // door check below.
    for (const auto& [x, y] : points) EXPECT_TRUE(room.Holds(x, y)) << x << "," << y;
    const TObjectDesc& pilot = C().objects[size_t(Object("obj_player_walk_hut"))];
    const int pilotSprite = pilot.mask >= 0 ? pilot.mask : int(int32_t(pilot.sprite));
    for (const char* door : {"obj_top_door", "obj_bottom_door"}) {
        const TObjectDesc& d = C().objects[size_t(Object(door))];
        // Both doors are tried at both places against both pilot positions, eight pairs in all, so
        // it does not matter which door stands where.
        for (const auto& [dx, dy] : {std::pair{68, 105}, std::pair{68, 160}}) {
            TBox doorBox;
            ASSERT_TRUE(SpriteBox(d.mask >= 0 ? d.mask : int(int32_t(d.sprite)), dx, dy, 0.5, 0.5, doorBox));
            for (const auto& [px, py] : {std::pair{88, 107}, std::pair{88, 167}}) {
                TBox pilotBox;
                ASSERT_TRUE(SpriteBox(pilotSprite, px, py, 1, 1, pilotBox));
                // Sharing an edge is allowed, overlapping by a fraction of a pixel is not. The
                // half-size doors can end on half pixels, which is why the boxes are kept as
                // doubles.
                EXPECT_FALSE(doorBox.Meets(pilotBox))
                    << door << " at " << dx << "," << dy << " touches the pilot at " << px << "," << py;
            }
        }
    }
}
