// The skeletal runtime on its own: the atlas and skeleton readers with their checks, posing
// bones, the animation state (keys, mixing, events), bounding boxes and clipping.
#include "Files/Animation/Skel_Atlas.h"
#include "Files/Animation/Skel_Bounds.h"
#include "Files/Animation/Skel_Clipping.h"
#include "Files/Animation/Skel_Json.h"
#include "Files/Animation/Skel_Scramble.h"
#include "Files/Animation/Skel_Skeleton.h"
#include "Files/Animation/Skel_State.h"
#include "Files/Animation/Skel_Types.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
// Returns the fixture's bytes unchanged, since binary mode keeps line endings as stored. A file
// that can't be opened gives an empty string instead of an error, so a wrong path shows up later
// as a null atlas or skeleton, with the reader's message about empty input.
std::string SkelTest_File(const std::string& name)
{
    std::ifstream in(Test_SourceDir() + "/tests/fixtures/skeletons/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns null when the text is refused and leaves the reason in why, so callers can print it or
// compare it.
std::unique_ptr<CSkelAtlas> SkelTest_Atlas(const std::string& text, std::string& why)
{
    return CSkelAtlas::Read(text.data(), text.size(), "", nullptr, why);
}

// Region r has to exist here: the mesh cases in RefusesWhatItCannotUse name it, and without it
// they would fail on the missing region before reaching the check they are about.
const char* const kSkelTest_Atlas = "atlas 1\npage p.png 64 64\nregion r 0 0 16 16\nregion q 16 0 8 8\n";

// The stick figure of tests/fixtures/skeletons, read once per test.
struct TSkelTestStick
{
    // The members are initialised from top to bottom and each needs the one before it: the atlas
    // writes into why, the reader holds a pointer to the atlas, and data comes from the reader.
    // Destruction runs the other way, so the skeleton goes before the atlas its attachments were
    // read against. Keep this order.
    std::string why;
    std::unique_ptr<CSkelAtlas> atlas = SkelTest_Atlas(SkelTest_File("stick.atlas"), why);
    CSkelJsonReader reader{atlas.get()};
    // The lambda runs at once, while the struct is still being built, and may use only the members
    // above it. A refused text leaves data null with the reason in reader.Error(), which is why
    // the tests assert data before using it.
    std::unique_ptr<CSkelData> data = [this] {
        const std::string json = SkelTest_File("stick.json");
        return reader.Read(json.data(), json.size());
    }();
};

// Events the state's listener was told, as "kind:name:int:float:string".
std::vector<std::string> g_skelTestHeard;
// Turns a notice into one text line, so a whole run can be compared with a list of strings. The
// listener is a plain function with no room for a test object, hence the global list.
void SkelTest_Listener(CSkelAnimationState*, int32_t kind, TSkelTrackEntry*, const TSkelEvent* event)
{
    std::string line = std::to_string(kind);
    // Notices without an event give the bare kind, such as "0". std::to_string writes floats with
    // six decimals, so an event value of 1.5 is expected as "1.500000".
    if (event)
        line += ":" + event->data->name + ":" + std::to_string(event->intValue) + ":" +
                std::to_string(event->floatValue) + ":" + event->stringValue;
    g_skelTestHeard.push_back(line);
}
}  // namespace

TEST(SkelAtlas, ReadsPagesAndRegionsAndRefusesDamage)
{
    std::string why;
    // One text covers several freedoms of the format: a comment before the version line, a CRLF
    // ending, a blank line and a quoted name with a space in it.
    const std::unique_ptr<CSkelAtlas> atlas =
        SkelTest_Atlas("# made by hand\r\natlas 1\n\npage \"a page.png\" 32 16\nregion one 8 4 8 8\n", why);
    ASSERT_NE(atlas, nullptr) << why;
    ASSERT_EQ(atlas->m_pages.size(), 1u);
    EXPECT_EQ(atlas->m_pages[0].name, "a page.png");
    const TSkelAtlasRegion* r = atlas->FindRegion("one");
    ASSERT_NE(r, nullptr);
    // Pixels are divided by the page's sides: u = 8/32, v = 4/16, u2 = (8+8)/32 and v2 = (4+8)/16.
    // The page isn't square, so dividing by the wrong side would give other numbers.
    EXPECT_FLOAT_EQ(r->u, 0.25f);
    EXPECT_FLOAT_EQ(r->v, 0.25f);
    EXPECT_FLOAT_EQ(r->u2, 0.5f);
    EXPECT_FLOAT_EQ(r->v2, 0.75f);

    struct Case
    {
        const char* text;
        // Only the start of the expected message, so the longer ones can be cut short in the
        // table.
        const char* why;
    };
    // Sizes are tried on both sides of the allowed range, 0 and 99999. Region "2 2 3 1" starts
    // inside its 4 x 4 page but ends at x = 5, so the far edge has to be checked as well as the
    // corner.
    const Case cases[] = {
        {"", "the atlas has no page"},
        {"atlas 2\npage p 4 4\n", "atlas line 1: the text does not start with 'atlas 1'"},
        {"atlas 1\nregion r 0 0 1 1\n", "atlas line 2: a region comes before any page"},
        {"atlas 1\npage p 0 4\n",
         "atlas line 2: a page is written: page NAME WIDTH HEIGHT (sides 1 to 16384)"},
        {"atlas 1\npage p 4 99999\n", "atlas line 2: a page is written"},
        {"atlas 1\npage p 4 4\nregion r 2 2 3 1\n",
         "atlas line 3: a region is written: region NAME X Y WIDTH "
         "HEIGHT, inside its page"},
        {"atlas 1\npage p 4 4\nregion r -1 0 1 1\n", "atlas line 3: a region is written"},
        {"atlas 1\npage p 4 4\nregion r 0 0 1 1\nregion r 1 1 1 1\n",
         "atlas line 4: region 'r' is named twice"},
        {"atlas 1\npage \"p 4 4\n", "atlas line 2: a quote is not closed"},
        {"atlas 1\npage p 4 4x\n", "atlas line 2: a page is written"},
        {"atlas 1\nframe p\n", "atlas line 2: unknown line 'frame'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SkelTest_Atlas(c.text, why), nullptr);
        // Searching backwards from position 0 can match only at position 0, which makes this a
        // test for a prefix.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }
    // The length is given because the constructor without it would stop at the NUL. The 20 counts
    // the characters including the NUL and must change along with the text.
    const std::string nul("atlas 1\npage p\0 4 4\n", 20);
    EXPECT_EQ(SkelTest_Atlas(nul, why), nullptr);
    EXPECT_EQ(why, "atlas line 2: a NUL byte");
}

TEST(SkelJson, ReadsTheStickFigure)
{
    const TSkelTestStick stick;
    ASSERT_NE(stick.data, nullptr) << stick.reader.Error();
    const CSkelData& d = *stick.data;
    EXPECT_EQ(d.m_bones.size(), 4u);
    EXPECT_EQ(d.m_bones[size_t(d.FindBone("tip"))].parent, d.FindBone("arm"));
    EXPECT_EQ(d.m_slots.size(), 7u);
    EXPECT_TRUE(d.m_slots[size_t(d.FindSlot("flag"))].hasDark);
    // Colours are kept as fractions of 255, so the alpha byte 0xb0 (176) becomes about 0.69.
    EXPECT_FLOAT_EQ(d.m_slots[size_t(d.FindSlot("plate"))].colour.a, float(0xb0) / 255.0f);
    ASSERT_EQ(d.m_skins.size(), 3u);
    EXPECT_EQ(d.DefaultSkin()->name, "default");
    // The cast gives null both when the attachment is missing and when it is of another type, so
    // the one assertion below covers both.
    const auto* flag =
        dynamic_cast<const CSkelMeshAttachment*>(d.DefaultSkin()->Find(d.FindSlot("flag"), "flag"));
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->Weighted());
    EXPECT_EQ(flag->m_vertexCount, 4);
    // The mesh's page coordinates lie on its region (16, 8, 16 x 16 of the 64 x 64 page).
    EXPECT_FLOAT_EQ(flag->m_uvs[4], 0.5f);
    // Elements 4 and 5 are the third vertex's u and v. It sits on the region's far corner:
    // (16+16)/64 = 0.5 and (8+16)/64 = 0.375.
    EXPECT_FLOAT_EQ(flag->m_uvs[5], 0.375f);
    const auto* clip =
        dynamic_cast<const CSkelClippingAttachment*>(d.DefaultSkin()->Find(d.FindSlot("clip"), "window"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->m_endSlot, d.FindSlot("flag"));
    ASSERT_EQ(d.m_animations.size(), 3u);
    EXPECT_FLOAT_EQ(d.FindAnimation("pulse")->duration, 0.5f);
    ASSERT_NE(d.FindAnimation("wave")->events, nullptr);
    EXPECT_EQ(d.FindAnimation("wave")->events->m_events[0].stringValue, "half");
}

TEST(SkelJson, RefusesWhatItCannotUse)
{
    std::string why;
    const std::unique_ptr<CSkelAtlas> atlas = SkelTest_Atlas(kSkelTest_Atlas, why);
    ASSERT_NE(atlas, nullptr);
    // Head and slots end in a comma with the outer object still open, so a case that uses them has
    // to add at least one more member and close the object itself.
    const std::string head = R"({"version":1,"bones":[{"name":"root"},{"name":"b","parent":"root"}],)";
    const std::string slots = R"("slots":[{"name":"s","bone":"b"},{"name":"t","bone":"root"}],)";
    // Puts one attachment, named a, into slot s of the default skin; the closing brackets end the
    // slot, the attachments, the skin, the list and the document.
    const auto skin = [&](const std::string& attachments) {
        return head + slots + R"("skins":[{"name":"default","attachments":{"s":{"a":)" + attachments +
               "}}}]}";
    };
    // Takes the animation's members without a trailing comma. Event e is declared so that the case
    // naming f fails on the unknown name.
    const auto animation = [&](const std::string& body) {
        return head + slots + R"("events":[{"name":"e"}],"animations":[{"name":"x",)" + body + "}]}";
    };
    struct Case
    {
        std::string text;
        const char* why;
    };
    // Each text is meant to break a single rule. Triangle index 3 is one past a mesh of three
    // vertices (0 to 2), and 1e999 is too large for a floating-point number. The five-cornered
    // clipping polygon is dented at (1,1), so it gets the corner-count message although it has
    // enough corners. The draw orders fail once by leaving t out and once by naming s twice.
    const Case cases[] = {
        {"", "the skeleton text is empty"},
        {"{\"version\":1", "the skeleton text is not JSON"},
        {"{\"version\":1} x", "the skeleton text is not JSON: text after the end"},
        {"[1]", "the skeleton text is not a JSON object"},
        {"{\"version\":2}", "'version' is not 1"},
        {R"({"version":1,"bones":[]})", "the skeleton has no bone"},
        {R"({"version":1,"bones":[{"name":"a","parent":"a"}]})", "bone 'a': the first bone is the root"},
        {R"({"version":1,"bones":[{"name":"a"},{"name":"b","parent":"c"}]})",
         "bone 'b': 'parent' names no earlier bone"},
        {R"({"version":1,"bones":[{"name":"a"},{"name":"a","parent":"a"}]})", "bone 'a': is named twice"},
        {R"({"version":1,"bones":[{"name":"a","x":"far"}]})", "bone 'a'"},
        {R"({"version":1,"bones":[{"name":"a","x":1e999}]})", "bone 'a'"},
        {head + R"("slots":[{"name":"s","bone":"q"}]})", "slot 's': 'bone' names no bone"},
        {head + R"("slots":[{"name":"s","bone":"b","blend":"glow"}]})", "slot 's': 'blend' is none of"},
        {head + R"("slots":[{"name":"s","bone":"b","color":"12"}]})", "slot 's'"},
        {head + slots + R"("skins":[{"name":"default","attachments":{"u":{}}}]})",
         "skin 'default': names no slot 'u'"},
        {skin(R"({"region":"nothere"})"), "the atlas has no region 'nothere'"},
        {skin(R"({"type":"spline"})"), "'type' is none of region, mesh, boundingbox, clipping"},
        {skin(
             R"({"type":"mesh","region":"r","uvs":[0,0,1,0,1,1],"triangles":[0,1,3],"vertices":[0,0,1,0,1,1]})"),
         "'triangles' names a vertex the mesh does not have"},
        {skin(R"({"type":"mesh","region":"r","uvs":[0,0,1,0],"triangles":[0,1,2],"vertices":[0,0,1,0,1,1]})"),
         "needs at least 3 vertices and an u, v pair for each"},
        {skin(
             R"({"type":"mesh","region":"r","uvs":[0,0,1,0,1,1],"triangles":[0,1],"vertices":[0,0,1,0,1,1]})"),
         "'triangles' is not a list of index triples"},
        {skin(R"({"type":"boundingbox","weights":[[{"bone":"zz","x":0,"y":0,"weight":1}]]})"),
         "a weight names no bone"},
        {skin(R"({"type":"boundingbox","vertices":[0,0,1,1]})"), "a bounding box needs at least 3 vertices"},
        {skin(R"({"type":"clipping","vertices":[0,0,4,0,1,1,4,4,0,4]})"),
         "a clipping polygon needs at least 3"},
        {skin(R"({"type":"clipping","vertices":[0,0,4,0,0,4],"end":"nope"})"), "'end' names no slot"},
        {animation(R"("bones":{"b":{"rotate":[{"time":1},{"time":0.5}]}})"),
         "'time' is below 0 or before the key"},
        {animation(R"("bones":{"b":{"rotate":[{"time":0,"curve":"bezier"}]}})"),
         "'curve' is neither linear nor stepped"},
        {animation(R"("bones":{"nob":{}})"), "names no bone 'nob'"},
        {animation(R"("slots":{"nos":{}})"), "names no slot 'nos'"},
        {animation(R"("events":[{"time":0,"name":"f"}])"), "names no event 'f'"},
        {animation(R"("draworder":[{"time":0,"order":["s"]}])"), "'order' does not name every slot"},
        {animation(R"("draworder":[{"time":0,"order":["s","s"]}])"), "'order' names a slot twice or no slot"},
        {animation(R"("duration":-1)"), "'duration' is below 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new reader for each case, so an error left by the case before can't satisfy the check.
        CSkelJsonReader reader(atlas.get());
        EXPECT_EQ(reader.Read(c.text.data(), c.text.size()), nullptr);
        // The message may begin with the place of the fault, such as the bone or skin, so the
        // expected words are looked for anywhere in it.
        EXPECT_NE(reader.Error().find(c.why), std::string::npos) << reader.Error();
    }
}

TEST(SkelScramble, TextsRoundTripAndDescramblingTwiceDiffers)
{
    const std::string text = R"({"version":1,"bones":[{"name":"root"}]})";
    std::string bytes = text;
    // Works in place and keeps the length, so the same buffer and size serve for the way back.
    SkeletonSprite_Scramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    EXPECT_NE(bytes, text);
    SkeletonSprite_Descramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(bytes, text);
    // Descrambling text that is already plain changes it again, so code that reads such texts must
    // descramble them exactly once.
    SkeletonSprite_Descramble(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    EXPECT_NE(bytes, text);
}

TEST(SkelPose, BonesFollowTheirParentsAndTheYDownSwitch)
{
    TSkelTestStick stick;
    ASSERT_NE(stick.data, nullptr);
    CSkeleton s(*stick.data);
    s.SetSkin(stick.data->DefaultSkin());
    s.SetSlotsToSetupPose();
    s.m_x = 100;
    s.m_y = 50;
    // Sets only the bone's local rotation; world positions follow at the next
    // UpdateWorldTransform.
    s.FindBone("arm")->m_rotation = -90;  // up on the screen
    // One setting for the whole process, read when world transforms are computed, so it has to be
    // set before the update.
    Skel_SetYDown(true);
    s.UpdateWorldTransform();
    const CSkelBone& tip = *s.FindBone("tip");
    EXPECT_NEAR(tip.m_worldX, 100, 1e-4);
    // The arm's bone sits 20 above the root and the tip 16 further along the arm, which now points
    // up: 50 - 20 - 16 = 14.
    EXPECT_NEAR(tip.m_worldY, 50 - 20 - 16, 1e-4);
    EXPECT_NEAR(tip.WorldAngleX(), -90, 1e-3);
    // Mirrored skeletons keep their bones' own scales positive.
    s.m_scaleX = -1;
    s.FindBone("arm")->m_rotation = 0;
    s.UpdateWorldTransform();
    // With rotation 0 the arm points along x, and the mirrored skeleton carries the tip to the
    // left: 100 - 16 = 84.
    EXPECT_NEAR(s.FindBone("tip")->m_worldX, 100 - 16, 1e-4);
    EXPECT_FLOAT_EQ(s.FindBone("tip")->m_scaleX, 1);
    // y up: the same bones below the root.
    s.m_scaleX = 1;
    Skel_SetYDown(false);
    s.UpdateWorldTransform();
    EXPECT_NEAR(s.FindBone("arm")->m_worldY, 50 + 20, 1e-4);
    // Put back because the setting outlives this test and others in the same run would inherit it.
    Skel_SetYDown(true);
    // The setup pose shows the skins' attachments; the hat only comes with a skin of its own.
    EXPECT_NE(s.FindSlot("body")->m_attachment, nullptr);
    EXPECT_EQ(s.FindSlot("hat")->m_attachment, nullptr);
    // The skin is chosen before the slots are reset, since the reset looks up the slots'
    // attachments in the current skin.
    ASSERT_TRUE(s.SetSkinByName("red"));
    s.SetSlotsToSetupPose();
    ASSERT_NE(s.FindSlot("hat")->m_attachment, nullptr);
    EXPECT_EQ(s.FindSlot("hat")->m_attachment->m_name, "hat");
    EXPECT_FALSE(s.SetSkinByName("green"));
}

TEST(SkelState, KeysMixesAndEvents)
{
    TSkelTestStick stick;
    ASSERT_NE(stick.data, nullptr);
    CSkeleton s(*stick.data);
    CSkelAnimationStateData mixes(*stick.data);
    // The state keeps using the mix table it was given: the SetMix call further down still takes
    // effect. The table must therefore outlive the state.
    CSkelAnimationState state(mixes);
    // The list is global, so lines from an earlier run would spoil the comparison.
    g_skelTestHeard.clear();
    state.m_listener = SkelTest_Listener;
    const TSkelAnimation* wave = stick.data->FindAnimation("wave");
    const TSkelAnimation* walk = stick.data->FindAnimation("walk");
    ASSERT_NE(state.SetAnimation(0, wave, true), nullptr);
    // A negative track number is refused with null.
    EXPECT_EQ(state.SetAnimation(-1, wave, true), nullptr);
    state.Update(0.25f);
    state.Apply(s);
    // The arm turns from 0 to -90 over the first half second, so it is half way at 0.25 s.
    EXPECT_NEAR(s.FindBone("arm")->m_rotation, -45, 1e-3);
    // The event at 0.5 s fires once on the way past it, with its keyed values.
    state.Update(0.5f);
    state.Apply(s);
    state.Update(0.1f);
    state.Apply(s);
    // The second Apply moves from 0.75 s to 0.85 s, already past the key at 0.5 s, so the event
    // must not be heard again.
    EXPECT_EQ(g_skelTestHeard, (std::vector<std::string>{"0", "5:step:7:1.500000:half"}));
    // Mixing to walk over 0.5 s: the arm, which walk does not key, goes back to its setup
    // rotation by the mix; walk's own keys come in by it.
    ASSERT_TRUE(mixes.SetMix("wave", "walk", 0.5f));
    EXPECT_FALSE(mixes.SetMix("wave", "run", 0.5f));
    // A negative step rewinds: 0.85 - 0.35 = 0.5 s.
    state.Update(-0.35f);  // wave at 0.5 s: the arm straight up
    state.Apply(s);
    EXPECT_NEAR(s.FindBone("arm")->m_rotation, -90, 1e-3);
    // The mix time has to be registered before this call. The old wave entry stays on as
    // mixingFrom and keeps advancing while it fades.
    state.SetAnimation(0, walk, true);
    state.Update(0.25f);
    state.Apply(s);
    // wave at 0.75 s gives -45; half way back to the setup 0 is -22.5.
    EXPECT_NEAR(s.FindBone("arm")->m_rotation, -22.5, 1e-3);
    EXPECT_NEAR(s.FindBone("body")->m_x, 4 * 0.5, 1e-3);  // walk at 0.25 s (x 4) taken by half
    state.Update(0.5f);
    state.Apply(s);
    // The mix has now run for 0.75 s of its 0.5 s, so nothing of wave is left and its entry is
    // released.
    EXPECT_NEAR(s.FindBone("arm")->m_rotation, 0, 1e-3);
    EXPECT_EQ(state.GetCurrent(0)->mixingFrom, nullptr);
    // Walk at 0.75 s: the hat's key empties the slot, the draw order puts the arm behind.
    EXPECT_EQ(s.FindSlot("hat")->m_attachment, nullptr);
    EXPECT_EQ(s.m_drawOrder[2]->m_data->name, "arm");
    // A non-finite step changes nothing.
    const float before = state.GetCurrent(0)->trackTime;
    state.Update(std::nanf(""));
    // A NaN that got into the track time would stay there through later additions. Since NaN is
    // unequal to itself, this comparison would then fail.
    EXPECT_EQ(state.GetCurrent(0)->trackTime, before);
    // Tracks far apart cost nothing; clearing one leaves the count to the others.
    state.SetAnimation(1000000, wave, false);
    // The count is the highest track in use plus one, not the number of animations playing. Once
    // the far track is cleared, only track 0 remains and it drops to 1.
    EXPECT_EQ(state.TrackCount(), 1000001);
    state.ClearTrack(1000000);
    EXPECT_EQ(state.TrackCount(), 1);
}

TEST(SkelBounds, PointsSegmentsAndPolygonTests)
{
    const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_TRUE(Skel_PolygonContains(square, 5, 5));
    EXPECT_FALSE(Skel_PolygonContains(square, 15, 5));
    EXPECT_TRUE(Skel_PolygonIntersectsSegment(square, -5, 5, 5, 5));
    EXPECT_FALSE(Skel_PolygonIntersectsSegment(square, 2, 2, 8, 8));    // wholly inside: no edge met
    EXPECT_TRUE(Skel_PolygonIntersectsSegment(square, 10, -5, 10, 0));  // touching counts
    const std::vector<float> concave = {0, 0, 10, 0, 10, 10, 5, 3, 0, 10};
    // The point lies in the notch: at x = 5 the polygon reaches only up to y = 3, although the
    // point is within the outer rectangle.
    EXPECT_FALSE(Skel_PolygonContains(concave, 5, 8));
    // The size is given in corners, not floats, and a point on the edge counts as inside.
    EXPECT_TRUE(Skel_ConvexContains(square.data(), 4, 10, 5));
    // The same square wound the other way; the result must not depend on the winding.
    const float clockwise[] = {0, 0, 0, 10, 10, 10, 10, 0};
    EXPECT_TRUE(Skel_ConvexContains(clockwise, 4, 3, 3));
    EXPECT_FALSE(Skel_ConvexContains(clockwise, 4, -1, 3));

    TSkelTestStick stick;
    ASSERT_NE(stick.data, nullptr);
    CSkeleton s(*stick.data);
    s.SetSkin(stick.data->DefaultSkin());
    s.SetSlotsToSetupPose();
    s.m_x = 50;
    s.m_y = 50;
    Skel_SetYDown(true);
    s.UpdateWorldTransform();
    CSkelBounds bounds;
    // Reads the bones' world transforms, so it has to come after UpdateWorldTransform.
    bounds.Update(s);
    ASSERT_EQ(bounds.Count(), 1);
    // Around the skeleton at (50, 50) the hit box reaches 8 to either side, 30 up and 2 down,
    // giving 42 to 58 and 20 to 52.
    EXPECT_FLOAT_EQ(bounds.m_minX, 42);
    EXPECT_FLOAT_EQ(bounds.m_minY, 20);
    EXPECT_FLOAT_EQ(bounds.m_maxX, 58);
    EXPECT_FLOAT_EQ(bounds.m_maxY, 52);
    EXPECT_NE(bounds.ContainsPoint(50, 40), nullptr);
    EXPECT_EQ(bounds.ContainsPoint(60, 40), nullptr);
    EXPECT_NE(bounds.IntersectsSegment(30, 40, 70, 40), nullptr);
    // As with the plain polygon test, a segment wholly inside meets no edge and gives null.
    // Callers that want it to count must also test one of its points.
    EXPECT_EQ(bounds.IntersectsSegment(45, 30, 55, 30), nullptr);
}

TEST(SkelClipper, CutsTrianglesToTheConvexPolygon)
{
    const std::string atlasText = "atlas 1\npage p 8 8\nregion r 0 0 8 8\n";
    // Slot c shows the clipping polygon w, a 10 x 10 square at the root, and its end names slot s,
    // so the clipping covers the slots up to s.
    const std::string json = R"({"version":1,"bones":[{"name":"root"}],
        "slots":[{"name":"c","bone":"root","attachment":"w"},{"name":"s","bone":"root"}],
        "skins":[{"name":"default","attachments":{"c":{"w":{"type":"clipping","end":"s",
            "vertices":[0,0,0,10,10,10,10,0]}}}}]})";
    std::string why;
    const std::unique_ptr<CSkelAtlas> atlas = SkelTest_Atlas(atlasText, why);
    CSkelJsonReader reader(atlas.get());
    const std::unique_ptr<CSkelData> data = reader.Read(json.data(), json.size());
    ASSERT_NE(data, nullptr) << reader.Error();
    CSkeleton s(*data);
    s.SetSkin(data->DefaultSkin());
    s.SetSlotsToSetupPose();
    Skel_SetYDown(true);
    s.UpdateWorldTransform();
    CSkelClipper clipper;
    // The cast is unchecked and relies on slot 0 being c with w attached, which
    // SetSlotsToSetupPose has just arranged.
    const auto& clip = static_cast<const CSkelClippingAttachment&>(*s.m_slots[0].m_attachment);
    clipper.ClipStart(s, s.m_slots[0], clip);
    ASSERT_TRUE(clipper.IsClipping());
    // A triangle reaching out of the square on the right keeps its part inside.
    const float xy[] = {2, 2, 20, 5, 2, 8};
    const float uv[] = {0, 0, 1, 0.5f, 0, 1};
    const uint16_t tri[] = {0, 1, 2};
    clipper.ClipTriangles(xy, uv, tri, 3);
    // The output is an index list into Vertices, three entries to a triangle.
    ASSERT_FALSE(clipper.Triangles().empty());
    ASSERT_EQ(clipper.Triangles().size() % 3, 0u);
    double area = 0;
    const std::vector<float>& v = clipper.Vertices();
    // Vertices are x, y pairs, so a step of 2 visits the x values. They must lie between the
    // triangle's left edge at 2 and the square's right edge at 10.
    for (size_t i = 0; i < v.size(); i += 2) {
        EXPECT_GE(v[i], 2 - 1e-4);
        EXPECT_LE(v[i], 10 + 1e-4);
    }
    for (size_t t = 0; t < clipper.Triangles().size(); t += 3) {
        const uint32_t a = clipper.Triangles()[t], b = clipper.Triangles()[t + 1],
                       c = clipper.Triangles()[t + 2];
        // Half the absolute cross product of two sides, so the winding of the output doesn't
        // matter. Summing areas also leaves the clipper free to split the shape as it likes.
        // Cutting the remaining quadrilateral from (2,2) gives 13.33 + 24 = 37.33, the expected
        // total.
        area += std::fabs((v[2 * b] - v[2 * a]) * (v[2 * c + 1] - v[2 * a + 1]) -
                          (v[2 * c] - v[2 * a]) * (v[2 * b + 1] - v[2 * a + 1])) /
                2;
    }
    // The triangle (2,2) (20,5) (2,8) has area 54; the tip cut off right of x = 10 is a
    // similar triangle 10/18 of its height.
    EXPECT_NEAR(area, 54.0 * (1 - (10.0 / 18.0) * (10.0 / 18.0)), 1e-3);
    // Slot 1 is s, the polygon's end slot, so passing it here stops the clipping.
    clipper.ClipEnd(s.m_slots[1]);
    EXPECT_FALSE(clipper.IsClipping());
}
