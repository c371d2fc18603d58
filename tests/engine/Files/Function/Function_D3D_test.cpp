// The matrix members against the back end's matrices, on the null GPU.
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class MatrixBuiltinsNull : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};
std::string Line(const std::vector<std::string>& words)
{
    const THarnessResult r = Harness_Call(words);
    EXPECT_TRUE(r.errors.empty()) << words[0];
    return r.line;
}
}  // namespace

// An identity view and a 640 x 480 orthographic projection put the left plane at x = -320.
TEST_F(MatrixBuiltinsNull, FrustumFollowsTheViewAndProjection)
{
    Line({"matrix_set", "r:0", "a:r:1,r:0,r:0,r:0,r:0,r:1,r:0,r:0,r:0,r:0,r:1,r:0,r:0,r:0,r:0,r:1"});
    Line({"matrix_set", "r:1",
          "a:r:0.003125,r:0,r:0,r:0,r:0,r:0.0041666667,r:0,r:0,r:0,r:0,r:0.005,r:0,r:0,r:0,r:0.5,r:1"});
    EXPECT_EQ(Line({"matrix_get", "r:1"}), "array { { 0.00,0,0,0,0,0.00,0,0,0,0,0.00,0,0,0,0.50,1 },  }");
    EXPECT_EQ(Line({"frustum_build"}), "number 0");
    const struct
    {
        const char *x, *r, *inside;
    } cases[] = {
        {"r:0", "r:1", "number 1"},
        {"r:-10000", "r:1", "number 0"},
        {"r:-319.5", "r:0", "number 1"},
        {"r:-320.5", "r:0", "number 0"},
        {"r:-320.5", "r:1", "number 1"},
        {"r:319.5", "r:0", "number 1"},
        {"r:320.5", "r:0", "number 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Line({"frustum_test_sphere", c.x, "r:0", "r:0", c.r}), c.inside) << c.x << " " << c.r;
}
