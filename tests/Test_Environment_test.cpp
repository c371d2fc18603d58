// The environment every test process runs in: no display and no sound device needed, and the
// source and build folders for fixtures and goldens. A value already set is kept, so a run
// under Xvfb or with another driver can still choose.
#include <cstdlib>

namespace {
struct TestEnvironment_Setter
{
    TestEnvironment_Setter()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ZV_SOURCE_DIR", ZV_SOURCE_DIR, 0);
        setenv("ZV_BINARY_DIR", ZV_BINARY_DIR, 0);
    }
};
const TestEnvironment_Setter kTestEnvironment;
}  // namespace
