// Downloads in the fixture runner: a text by http_get and an image by sprite_add, from the
// tests' server on 127.0.0.1, reach the game as its HTTP and image-loaded events.
#include "support/Support_Runner.h"
#include "support/Test_HttpServer.h"
#include "support/Test_Images.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The create event starts both downloads, and events 7 62 and 7 60 print what came back for the
// text and the image. The test reads those printed lines and then asks the server how many
// requests it saw.
TEST(HttpRunner, DownloadsReachTheGameAsAsynchronousEvents)
{
    CTestHttpServer server;
    // The sides differ, so an image with width and height swapped would not print as 3 x 2.
    const std::vector<uint8_t> png = Test_EncodeRGBA(3, 2, std::vector<uint32_t>(6, 0xFFFFFFFFu));
    server.Add("/pic.png", 200, std::string(png.begin(), png.end()));
    const std::string dir = Test_TempDir("http_runner");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(
        game, Test_DataFile(Test_FixtureCompiledLine() +
                            "gen8 bv=15 major=1 name=Fetch display=Fetch width=64 height=64 flags=0 rooms=0\n"
                            "optn layout=new flags=0x10\n"
                            "object fetcher\n"
                            "event 0 0 qbs_Object_fixture_http_create\n"
                            "event 7 62 qbs_Object_fixture_http_event\n"
                            "event 7 60 qbs_Object_fixture_http_image\n"
                            "room start width=64 height=64\n"
                            "instance 0 0 0 100001\n")));
    // The server's address is known only once it exists, so it reaches the game through the
    // environment and not through the manifest. The 600 frames give the downloads time to arrive
    // while the game keeps stepping.
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"},
                                   "ZV_TEST_MAX_FRAMES=600 ZV_TEST_HTTP_URL=" + server.Url(""));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("asked: request started, sprite 0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("http event: its id, status 0 http_status 200 result final\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("image event: sprite 0 status 0 http_status 200, 1 frame(s) of 3 x 2\n"),
              std::string::npos)
        << r.output;
    // One request for each download: a repeated fetch would raise the count.
    EXPECT_EQ(server.Requests().size(), 2u);
}
