// The achievement queue and its cache file, the service's steps, the cloud event's map and
// the script calls native code hands to the main thread.
#include "Files/Support/Support_Achievement.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Zuvo.h"
#include "Files/Run/Run_Events.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DS_Map.h"
#include "harness/Harness_Call.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {
// Builds one record of the cache file: the kind in four bytes, the name with its zero byte, then
// the value as given. The value's length is not checked, which lets a test make damaged records.
// Kind 1 with the name "first" and a four-byte value takes 4 + 6 + 4 = 14 bytes.
std::string AchievementTest_Record(uint32_t kind, const std::string& name, const std::string& value)
{
    std::string r;
    // Lowest byte first, whatever the machine's own order; the shift binds tighter than the mask,
    // so each round takes one byte.
    for (int i = 0; i < 4; ++i) r += char(kind >> (8 * i) & 0xFF);
    return r + name + std::string(1, '\0') + value;
}

// The four bytes as they lie in memory, which is how the queue holds a value.
std::string AchievementTest_Bytes(int32_t i)
{
    std::string out(4, '\0');
    std::memcpy(out.data(), &i, 4);
    return out;
}

// Each test starts with an empty, unavailable queue and no service, and leaves it so.
class AchievementTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    // Queue, service and availability outlive a test, and TearDown also runs after a failed
    // ASSERT, so nothing leaks into the next test.
    void TearDown() override { Reset(); }
    static void Reset()
    {
        Achievements_Service() = TAchievementService();
        Achievements_SetAvailable(false);
        AchievementQueue_Free();
    }
    // The waiting names in queue order, each closed by ";", so that an empty name still shows:
    // "first;second;;".
    static std::string Names()
    {
        std::string out;
        for (const TAchievementRequest& r : AchievementQueue_Snapshot()) out += r.name + ";";
        return out;
    }
};

// Both senders append to this one string, which makes the order across the two visible. They only
// record; the test plays the service's reply itself through AchievementQueue_Answer.
std::string AchievementTest_sent;
void AchievementTest_SendInt(int32_t kind, const char* name, int32_t value)
{
    AchievementTest_sent += std::to_string(kind) + ":" + name + "=" + std::to_string(value) + " ";
}
void AchievementTest_SendFloat(int32_t kind, const char* name, float value)
{
    // std::to_string prints six decimals, so 2.5 appears as "2.500000".
    AchievementTest_sent += std::to_string(kind) + ":" + name + "=" + std::to_string(value) + " ";
}
}  // namespace

TEST_F(AchievementTest, ACacheIsQueuedInFileOrderAndWrittenBackAlike)
{
    CTestSaveArea area("AchievementGame");
    // An int32 that is not a float's pattern, a NaN with a payload, and an empty name.
    const std::string file = AchievementTest_Record(1, "first", "\x01\x00\xC0\x7F"s) +
                             AchievementTest_Record(2, "second", "\x34\x12\xC0\x7F") +
                             AchievementTest_Record(3, "", AchievementTest_Bytes(0x3FC00000));
    const std::string path = area.Area() + kAchievementCacheFile;
    CTestSaveArea::Put(path, file);
    AchievementCache_Load();
    const std::vector<TAchievementRequest> queued = AchievementQueue_Snapshot();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].kind, 1);
    EXPECT_EQ(queued[0].name, "first");
    // Compared as raw bytes, since the value contains a zero byte at which a string comparison
    // would stop.
    EXPECT_EQ(std::memcmp(queued[0].value, "\x01\x00\xC0\x7F", 4), 0);
    EXPECT_EQ(queued[1].name, "second");
    EXPECT_EQ(queued[2].kind, 3);
    // Loading leaves the file as it was.
    EXPECT_EQ(CTestSaveArea::Slurp(path), file);
    // Written again from the queue, byte for byte: at shutdown, and after any change.
    std::filesystem::remove(path);
    // With the file removed first, equal bytes can only come from this write.
    AchievementCache_Flush();
    EXPECT_EQ(CTestSaveArea::Slurp(path), file);
    // A second load while requests wait reads nothing.
    AchievementCache_Load();
    // Three names and not six: the waiting requests are neither doubled nor replaced.
    EXPECT_EQ(Names(), "first;second;;");
}

TEST_F(AchievementTest, ABrokenCacheIsRefusedWhole)
{
    // Two whole records, put before some of the damaged ones so that the fault is met only after
    // good data was read.
    const std::string good = AchievementTest_Record(1, "a", "1234") + AchievementTest_Record(2, "bb", "5678");
    // Each record takes 4 + 7 + 4 = 15 bytes and is well formed, so only the amount can get this
    // one refused.
    std::string big;
    while (big.size() <= kAchievementCacheMaxBytes) big += AchievementTest_Record(1, "filler", "0000");
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Kinds 0 and 4 lie just outside the accepted 1 to 3. The explicit length of 8 keeps the zero
    // bytes of the kind and leaves out the one that would end the name.
    const Case cases[] = {
        {"kind cut short", good + "\x01\x00"},
        {"kind 0", AchievementTest_Record(0, "a", "1234")},
        {"kind 4", good + AchievementTest_Record(4, "c", "1234")},
        {"name without its end", good + std::string("\x01\x00\x00\x00name", 8)},
        {"value cut short", good.substr(0, good.size() - 1)},
        {"more than 64 KiB", big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one element, so that a parser which cleared the list or added to it before
        // failing would show.
        std::vector<TAchievementRequest> out(1);
        EXPECT_FALSE(
            AchievementCache_Parse(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), out));
        EXPECT_EQ(out.size(), 1u);  // untouched
    }
    std::vector<TAchievementRequest> out;
    ASSERT_TRUE(AchievementCache_Parse(reinterpret_cast<const uint8_t*>(good.data()), good.size(), out));
    EXPECT_EQ(out.size(), 2u);
    // No bytes at all are a valid, empty cache. The list still held two requests, so success
    // replaces its contents and doesn't add to them.
    ASSERT_TRUE(AchievementCache_Parse(nullptr, 0, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(AchievementTest, ABrokenCacheFileIsIgnoredWithOneLineAndWrittenOverAtTheNextRequest)
{
    CTestSaveArea area("AchievementBroken");
    const std::string path = area.Area() + kAchievementCacheFile;
    // A good record followed by one that is complete but of kind 7. The length of 10 is needed
    // because the literal has zero bytes inside.
    const std::string broken =
        AchievementTest_Record(1, "a", "1234") + std::string("\x07\x00\x00\x00x\0abcd", 10);
    CTestSaveArea::Put(path, broken);
    CConsoleRecorder console;
    AchievementCache_Load();
    EXPECT_EQ(console.Text(),
              "The achievement cache \"playerachievementcache.dat\" is damaged and was ignored\n");
    // The good first record is not kept either.
    EXPECT_EQ(Names(), "");
    AchievementCache_Flush();
    EXPECT_EQ(CTestSaveArea::Slurp(path), broken);  // nothing was asked of it yet
    // Adding writes the file at once, without a flush. The bytes are those of the float 1.0,
    // 0x3F800000 with the lowest byte first.
    EXPECT_TRUE(AchievementQueue_Add(2, "next", reinterpret_cast<const uint8_t*>("\x00\x00\x80\x3F")));
    // Only the new request is there; nothing of the damaged file is carried over.
    EXPECT_EQ(CTestSaveArea::Slurp(path), AchievementTest_Record(2, "next", "\x00\x00\x80\x3F"s));
}

TEST_F(AchievementTest, TheServiceSendsInOrderRetriesAtTheBackAndDropsUnknownKinds)
{
    CTestSaveArea area("AchievementService");
    const std::string path = area.Area() + kAchievementCacheFile;
    float half = 2.5f;
    uint8_t v5[4], vHalf[4];
    const int32_t five = 5;
    // The queue takes four raw bytes whatever the type; the kind later picks the sender, 1 the
    // int32 one and 2 the float one.
    std::memcpy(v5, &five, 4);
    std::memcpy(vHalf, &half, 4);
    ASSERT_TRUE(AchievementQueue_Add(1, "a", v5));
    ASSERT_TRUE(AchievementQueue_Add(2, "b", vHalf));
    // The queue accepts a kind it has no sender for; that comes out only when the request's turn
    // comes.
    ASSERT_TRUE(AchievementQueue_Add(9, "c", v5));
    AchievementTest_sent.clear();
    Achievements_Service().sendInt = AchievementTest_SendInt;
    Achievements_Service().sendFloat = AchievementTest_SendFloat;
    // Unavailable: nothing moves.
    AchievementQueue_Process();
    EXPECT_EQ(AchievementTest_sent, "");
    Achievements_SetAvailable(true);
    AchievementQueue_Process();
    AchievementQueue_Process();  // waiting for the answer
    EXPECT_EQ(AchievementTest_sent, "1:a=5 ");
    AchievementQueue_Answer(true);
    // The answer is taken up by this step, after which "a" is gone; by the end of the next step
    // "b" has been sent.
    AchievementQueue_Process();
    EXPECT_EQ(Names(), "b;c;");
    AchievementQueue_Process();
    EXPECT_EQ(AchievementTest_sent, "1:a=5 2:b=2.500000 ");
    // A failure puts the request at the back (in the file too) and rests the service.
    AchievementQueue_Answer(false);
    AchievementQueue_Process();
    EXPECT_EQ(Names(), "c;b;");
    EXPECT_EQ(CTestSaveArea::Slurp(path),
              AchievementTest_Record(9, "c", AchievementTest_Bytes(5)) +
                  AchievementTest_Record(2, "b", std::string(reinterpret_cast<char*>(vHalf), 4)));
    // All of these steps are spent resting, so "c" is still at the front after them; the step that
    // follows is the first to act.
    for (int i = 0; i < kAchievementPauseSteps + 1; ++i) AchievementQueue_Process();
    EXPECT_EQ(Names(), "c;b;");
    // An unknown kind is dropped at its turn, with the same rest.
    AchievementQueue_Process();
    EXPECT_EQ(Names(), "b;");
    // The rest takes kAchievementPauseSteps + 1 steps again, and the one more sends "b" for the
    // second time.
    for (int i = 0; i < kAchievementPauseSteps + 2; ++i) AchievementQueue_Process();
    EXPECT_EQ(AchievementTest_sent, "1:a=5 2:b=2.500000 2:b=2.500000 ");
    // The last delivery empties the queue, and the cache with it.
    AchievementQueue_Answer(true);
    AchievementQueue_Process();
    EXPECT_EQ(Names(), "");
    // An empty queue removes the file and doesn't leave an empty one behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(AchievementTest, AFullQueueRefusesMore)
{
    // No save area: the requests are kept in memory only.
    const uint8_t v[4] = {};
    // The last three are turned away; the snapshot stops exactly at the limit.
    for (size_t i = 0; i < kAchievementQueueMax + 3; ++i) AchievementQueue_Add(1, "x", v);
    EXPECT_EQ(AchievementQueue_Snapshot().size(), kAchievementQueueMax);
    AchievementQueue_Free();
    // Nor may the cache grow past what the next start reads.
    const std::string name(20000, 'n');
    // Each record would take 4 + 20001 + 4 = 20009 bytes. Three make 60027, while a fourth would
    // reach 80036, past 64 KiB, although the queue has plenty of places left.
    for (int i = 0; i < 4; ++i) AchievementQueue_Add(1, name.c_str(), v);
    EXPECT_EQ(AchievementQueue_Snapshot().size(), 3u);
}

TEST(CloudAsync, TheResultMapSplitsDescriptionAndResult)
{
    Harness_Start();
    CConsoleRecorder console;
    const auto entry = [](int32_t map, const char* key) {
        const CValueHolder k = Test_Str(key);
        CDS_Map::Node* n = DS_GetMap(map)->Find(k.Get());
        return n ? Test_Print(&n->value) : std::string("<none>");
    };
    struct Case
    {
        const char* name;
        TCloudResult record;
        const char* error;
        const char* result;
        const char* description;
    };
    // The record holds id, status, buffer, size and offset. The offset splits the buffer: in
    // "descRESULT" with size 10 and offset 4, the first 4 bytes are the description and the other
    // 6 the result. A negative status moves that second part to errorString and leaves "0" in the
    // other two; a positive one gives the description alone. An offset of 99 is cut to the size 3,
    // so all of "abc" is description, and a negative size counts as empty.
    const Case cases[] = {
        {"done", {4, 0, "descRESULT", 10, 4}, "0", "RESULT", "desc"},
        {"failed", {5, -1, "descBAD", 7, 4}, "BAD", "0", "0"},
        {"pending", {6, 1, "descX", 5, 4}, "0", "0", "desc"},
        {"offset past the end", {7, 0, "abc", 3, 99}, "0", "", "abc"},
        {"negative size", {8, 0, "abc", -5, 1}, "0", "", ""},
        {"no buffer", {9, 0, nullptr, 10, 2}, "0", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t map = CloudAsync_MakeMap(c.record);
        ASSERT_NE(DS_GetMap(map), nullptr);
        EXPECT_EQ(entry(map, "id"), std::to_string(c.record.id));
        EXPECT_EQ(entry(map, "status"), std::to_string(c.record.status));
        EXPECT_EQ(entry(map, "errorString"), c.error);
        EXPECT_EQ(entry(map, "resultString"), c.result);
        EXPECT_EQ(entry(map, "description"), c.description);
        // The map is the caller's to destroy.
        DS_DestroyMapById(map);
    }
    // rfind from position 0 asks whether the text starts with this line, so the lines of the later
    // cases don't matter.
    EXPECT_EQ(console.Text().rfind(
                  "CloudFuncAsync. nDownloadBufferSize: 10. nDownloadOffset: 4. Buffer: descRESULT.\n", 0),
              0u);
    EXPECT_EQ(CloudAsync_OnResult({1, 0, "x", 1, 0}), 67);
    // The queued event runs now, its map with it: left queued, it would run in a later test
    // and take that test's map if the id had been freed and given out again.
    Event_Async();
}

TEST(ScriptCallbackQueue, QueuedCallsRunInOrderWithNoSelf)
{
    Harness_Start();
    CompiledCode_Link();
    // Scripts are called by their place in this list: fixture_hello is 0 and fixture_sum is 1.
    CLoadedFile file("gen8\n" + Test_FixtureCompiledLine() + "script fixture_hello\nscript fixture_sum\n");
    ASSERT_TRUE(Script_Load(file.Payload("SCPT"), file.Length("SCPT"), file.Image()));
    ASSERT_TRUE(Script_Prepare());
    CConsoleCapture console;
    const CValueHolder one = Test_Real(1);
    // The arguments are the script's index, the number of values and the values; with a count of 0
    // the pointer may be null.
    ScriptCallbackQueue_Add(0, 0, nullptr);
    ScriptCallbackQueue_Add(-1, 1, one.Get());  // dropped
    ScriptCallbackQueue_Add(1, 1, one.Get());
    ScriptCallbackQueue_Add(0, 1, one.Get());
    // The waiting calls run here. Only index 0 prints, so two lines are expected from four
    // additions.
    Zuvo_FinishRequests();
    EXPECT_EQ(console.Text(), "fixture_hello ran\nfixture_hello ran\n");
    Zuvo_FinishRequests();  // the queue is empty now
    EXPECT_EQ(console.Text(), "fixture_hello ran\nfixture_hello ran\n");
    // Lets go of the scripts while the file they were loaded from still exists.
    Script_Free();
}
