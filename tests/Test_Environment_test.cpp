// The environment every test process runs in: no display and no sound device needed, and the
// source and build folders for fixtures and goldens. A value already set is kept, so a run
// under Xvfb or with another driver can still choose. The tests' HTTP server on 127.0.0.1 is
// never reached through a proxy the machine may name.
#include <cstdlib>
#include <string>

namespace {
struct TestEnvironment_Setter
{
    TestEnvironment_Setter()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ZV_SOURCE_DIR", ZV_SOURCE_DIR, 0);
        setenv("ZV_BINARY_DIR", ZV_BINARY_DIR, 0);
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            const char* old = std::getenv(name);
            const std::string value =
                std::string(old && *old ? std::string(old) + "," : "") + "127.0.0.1,localhost";
            setenv(name, value.c_str(), 1);
        }
    }
};
const TestEnvironment_Setter kTestEnvironment;
}  // namespace
