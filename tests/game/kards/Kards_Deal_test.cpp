// The kard deal of the real game (build/data.win, driven by zvcall) against a model written
// apart from it: the record of all 30 huts for the first-hut mode "money", the huts' copies of
// it after the hand-out, the clock seed of the start-up at two times of day, and the trace of
// the first form of the deal. The passwords are read from the game, never named here.
#include "game/kards/Kards_Model.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr const char* kKardsMarker = "string @@answers";
const char* const kKardsHutObjects[5] = {"obj_scientist_hut_lvl1", "obj_scientist_hut_lvl2",
                                         "obj_scientist_hut_lvl3", "obj_scientist_hut_lvl4",
                                         "obj_scientist_hut_lvl5"};

// The result lines of the calls after the marker (the game's console shares the output, but
// prints nothing while plain calls run).
std::vector<std::string> Kards_Run(const std::string& name, const std::string& setup,
                                   const std::string& queries, const std::string& env,
                                   std::string* saveDir = nullptr)
{
    const std::string dir = Test_TempDir("kards_" + name);
    std::filesystem::create_directories(dir + "/save");
    if (saveDir) *saveDir = dir + "/save";
    const std::string file = dir + "/calls.txt";
    EXPECT_TRUE(Test_WriteText(file, setup + "string s:@@answers\n" + queries));
    const TRunResult r = Test_RunProgram("tools/harness/zvcall", {"--game", Test_BinaryDir() + "/data.win"},
                                         env + " XDG_DATA_HOME=" + dir + "/save", "<'" + file + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    bool on = false;
    for (std::string line; std::getline(in, line);) {
        // The runner's own closing line, not a result.
        if (on && line != "Not shutting down steam as it is not initialised") lines.push_back(line);
        if (line == kKardsMarker) on = true;
    }
    EXPECT_TRUE(on) << r.output;
    return lines;
}

const std::string kKardsClock = "TZ=UTC ZV_TEST_CLOCK=1709294400 ZV_TEST_SEED=7";
const std::string kKardsIntoRoom1 = "@step 1\nroom_goto r:1\n@step 2\n@self 100190\n";

double Kards_Number(const std::string& line)
{
    EXPECT_EQ(line.rfind("number ", 0), 0u) << line;
    return std::atof(line.c_str() + 7);
}

std::string Kards_String(const std::string& line)
{
    EXPECT_EQ(line.rfind("string ", 0), 0u) << line;
    return line.size() > 7 ? line.substr(7) : "";
}

// The letters of the five passwords as self holds them in pw_level: upper-case, one each.
std::vector<std::vector<std::string>> Kards_Letters(const std::vector<std::string>& lines, size_t& at)
{
    std::vector<std::vector<std::string>> letters(5);
    for (int d = 0; d < 5; ++d)
        for (int i = 0; i < 5; ++i) {
            const std::string l = Kards_String(lines.at(at++));
            EXPECT_EQ(l.size(), 1u);
            EXPECT_TRUE(!l.empty() && std::isupper(static_cast<unsigned char>(l[0]))) << l;
            letters[size_t(d)].push_back(l);
        }
    return letters;
}

std::string Kards_LetterQueries()
{
    std::string q;
    for (int d = 0; d < 5; ++d)
        for (int i = 0; i < 5; ++i) q += "=pw_level[" + std::to_string(d) + "," + std::to_string(i) + "]\n";
    return q;
}

// The eleven fields of one kard, as the record names them and as the hut names its copy.
const char* const kKardsRecordFields[11] = {"kard_number",     "letter_position",   "kard_used",
                                            "kard_level",      "kard_position",     "kard_layout",
                                            "kard_content",    "kard_scientist",    "kard_scientist_dead",
                                            "kard_alien_dead", "is_password_letter"};
const char* const kKardsHutFields[11] = {
    "kard_number", "letter_position", "used",           "level",      "position",          "layout",
    "content",     "scientist",       "scientist_dead", "alien_dead", "is_password_letter"};

// What the model says a field of kard [d][h] reads as, a result line of zvcall.
std::string Kards_Expected(const TKardsModelKard& k, int field, int d, int h,
                           const std::vector<std::vector<std::string>>& letters)
{
    auto number = [](double v) {
        std::ostringstream s;
        s << "number " << v;
        return s.str();
    };
    switch (field) {
        case 0:
            return number(k.number);
        case 1:
            return number(k.letterPosition);
        case 3:
            return number(d);
        case 4:
            return number(h);
        case 5:
            return number(k.layout);
        case 6:
            return k.letter ? "string " + letters[size_t(d)][size_t(k.letter - 1)] : number(k.credits);
        case 7:
            return number(k.scientist);
        case 10:
            return number(k.letter ? 1 : 0);
        default:
            return number(0);
    }
}
}  // namespace

TEST(KardsModel, GivesTheGeneratorsKnownOutputsAndTheMoneyDraws)
{
    // Seeded with 0: the state words and first outputs the generator is known by.
    CKardsModelRandom zero(0);
    const uint32_t words[16] = {38,   162,   567,        1890,       6210, 20317, 849, 2811,
                                9218, 30140, 2147451039, 2147475503, 6208, 20311, 829, 2745};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(zero.Words()[i], words[i]) << i;
    EXPECT_EQ(zero.Next(), 3451936207u);
    EXPECT_EQ(zero.Next(), 4135062255u);
    EXPECT_EQ(zero.Next(), 1095073265u);
    // Seed 1234, six huts a deck: deck 1's list, then the first password kards' draws.
    CKardsModelRandom r(1234);
    EXPECT_EQ(KardsModel_DeckList(r, 6), (std::vector<int>{5, 0, 3, 2, 4, 1}));
    EXPECT_NEAR(r.Range(101, 999), 204.88, 0.005);
    EXPECT_EQ(r.Int(7), 6);
    EXPECT_NEAR(r.Range(101, 999), 603.23, 0.005);
    EXPECT_EQ(r.Int(7), 1);
}

TEST(KardsDeal, MoneyDealAndItsHandOutAreTheModelsForEveryHut)
{
    std::string queries = Kards_LetterQueries() + "@self 100001\n";
    for (int d = 0; d < 5; ++d)
        for (int h = 0; h < 6; ++h)
            for (const char* f : kKardsRecordFields)
                queries += "=" + std::string(f) + "[" + std::to_string(d) + "," + std::to_string(h) + "]\n";
    queries += "@self 100190\nassign_kards_to_huts\n";
    for (int d = 0; d < 5; ++d)
        for (int h = 0; h < 6; ++h) {
            queries += "@instance " + std::string(kKardsHutObjects[d]) + " " + std::to_string(h) + "\n";
            for (const char* f : kKardsHutFields) queries += "=" + std::string(f) + "\n";
        }
    const std::vector<std::string> lines = Kards_Run(
        "money", kKardsIntoRoom1 + "variable_instance_set r:100001 s:first_hut s:money\ngenerate_kards\n",
        queries, kKardsClock);
    ASSERT_GE(lines.size(), size_t(25 + 2 * 5 * 6 * 11 + 1));
    size_t at = 0;
    const auto letters = Kards_Letters(lines, at);
    CKardsModelRandom r(1234);
    const auto deal = KardsModel_Deal(r, {6, 6, 6, 6, 6});
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) EXPECT_EQ(lines.at(at++), "number 0");  // assign_kards_to_huts
        for (int d = 0; d < 5; ++d) {
            int passwords = 0;
            for (int h = 0; h < 6; ++h) {
                const TKardsModelKard& k = deal[size_t(d)][size_t(h)];
                passwords += k.letter ? 1 : 0;
                for (int f = 0; f < 11; ++f) {
                    SCOPED_TRACE((pass ? "hut " : "record ") + std::to_string(d) + "," + std::to_string(h) +
                                 " " + kKardsRecordFields[f]);
                    EXPECT_EQ(lines.at(at++), Kards_Expected(k, f, d, h, letters));
                }
            }
            EXPECT_EQ(passwords, 5) << "deck " << d;
        }
    }
    // The figures of deck 1 the game is known by.
    EXPECT_EQ(deal[0][1].credits, 100);
    EXPECT_EQ(deal[0][1].scientist, 0);
    EXPECT_EQ(deal[0][5].letter, 1);
    const double numbers[6] = {603, 637, 916, 497, 538, 205};
    for (int h = 0; h < 6; ++h) EXPECT_EQ(deal[0][size_t(h)].number, numbers[h]) << h;
}

TEST(KardsDeal, StartUpSeedComesFromTheHourAndTheSecondOfTwoClockDraws)
{
    // At 12:00:37 UTC: the two clock seeds of the start-up are the first two of ZV_TEST_SEED.
    const std::string queries = "=a\n=b\n=c\n=d\n=e\n=f\n=g\n=h\n=k\n=rr\n=random_seed_number\n";
    const auto noon = Kards_Run("noon", "", queries, "TZ=UTC ZV_TEST_CLOCK=1709294437 ZV_TEST_SEED=7");
    ASSERT_EQ(noon.size(), 12u);
    CKardsModelRandom first(7), second(8);
    const double e = first.Range(1, 1000), f = first.Range(1, 1000);
    const double g = second.Range(1, 1000), h = second.Range(1, 1000);
    const double a = 12, c = 37;
    const double i = a * e + c * f, j = g * i + h * c, k = i + j;
    EXPECT_EQ(Kards_Number(noon[0]), 12);
    EXPECT_EQ(Kards_Number(noon[1]), 0);
    EXPECT_EQ(Kards_Number(noon[2]), 37);
    // The minute is kept, and the product d of hour, minute and second, but neither enters k.
    EXPECT_EQ(Kards_Number(noon[3]), 0);
    EXPECT_NEAR(Kards_Number(noon[4]), e, 0.005);
    EXPECT_NEAR(Kards_Number(noon[5]), f, 0.005);
    EXPECT_NEAR(Kards_Number(noon[6]), g, 0.005);
    EXPECT_NEAR(Kards_Number(noon[7]), h, 0.005);
    for (int n = 8; n <= 10; ++n) EXPECT_NEAR(Kards_Number(noon[size_t(n)]), k, 0.005) << noon[size_t(n)];

    // At 00:00:00 the hour and the second are 0, so is the seed, whatever the draws.
    const auto midnight = Kards_Run("midnight", "", "=rr\n=random_seed_number\n=e\n",
                                    "TZ=UTC ZV_TEST_CLOCK=1709251200 ZV_TEST_SEED=7");
    ASSERT_EQ(midnight.size(), 4u);
    EXPECT_EQ(midnight[0], "number 0");
    EXPECT_EQ(midnight[1], "number 0");
    EXPECT_NE(midnight[2], "number 0");
}

TEST(KardsOldDeal, TraceAndPretendHutsAreTheModels)
{
    std::string queries = "@instance obj_kard_data_DelME 0\n" + Kards_LetterQueries();
    for (int n = 0; n < 180; ++n)
        queries += "@instance obj_pretendhut " + std::to_string(n) + "\n=x\n=y\n=position\n";
    std::string save;
    const auto lines =
        Kards_Run("old", kKardsIntoRoom1 + "random_set_seed r:1234\ninstance_create_depth r:0 r:0 r:0 r:99\n",
                  queries, kKardsClock, &save);
    ASSERT_GE(lines.size(), size_t(25 + 180 * 3));
    size_t at = 0;
    const auto letters = Kards_Letters(lines, at);
    // This deal has passwords of its own.
    const auto game =
        Kards_Run("letters", kKardsIntoRoom1 + "generate_kards\n", Kards_LetterQueries(), kKardsClock);
    size_t gameAt = 0;
    EXPECT_NE(Kards_Letters(game, gameAt), letters);

    CKardsModelRandom r(1234);
    const std::vector<std::string> want = KardsModel_OldTrace(r, letters);
    std::vector<std::string> got;
    std::istringstream in(Test_ReadText(save + "/Zuvo/debug.log"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        got.push_back(line);
    }
    ASSERT_EQ(got.size(), want.size());
    for (size_t n = 0; n < want.size(); ++n) EXPECT_EQ(got[n], want[n]) << "line " << n + 1;

    // The pretend huts, deck by deck in the order they are made: the five letters at positions 0
    // to 4 of the row (their position the letter's number less one), then one per later place,
    // carrying the hut index found there.
    CKardsModelRandom again(1234);
    const int huts[5] = {23, 27, 33, 46, 51};
    for (int d = 0; d < 5; ++d) {
        const std::vector<int> list = KardsModel_DeckList(again, huts[d]);
        for (int p = 0; p < huts[d]; ++p) {
            SCOPED_TRACE("deck " + std::to_string(d) + " place " + std::to_string(p));
            EXPECT_EQ(Kards_Number(lines.at(at++)), 9 * p);
            EXPECT_EQ(Kards_Number(lines.at(at++)), 9 * d);
            EXPECT_EQ(Kards_Number(lines.at(at++)), p < 5 ? p : list[size_t(p)]);
        }
    }
}
