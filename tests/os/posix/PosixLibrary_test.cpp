/*
 * Loads the extension library found under the test binary's folder, calls one of its exports and
 * closes it, then goes through three ways an open can fail. A failed open returns null and fills
 * in both an errno value and a text.
 */
#include "os/Library.h"

#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {
std::string PosixLibrary_TestLibrary()
{
    return Test_BinaryDir() + "/tests/extension/zvext_test.so";
}
}  // namespace

TEST(Library, OpensAnAbsolutePathAndFindsItsExports)
{
    int error = 0;
    std::string why;
    TLibrary* library = Library_Open(PosixLibrary_TestLibrary(), error, why);
    ASSERT_NE(library, nullptr) << why;
    // The pointer leads into the loaded library, so it may be called only before Library_Close.
    // The cast has to match the export's real signature, as nothing checks it.
    auto* r0 = reinterpret_cast<double (*)()>(Library_Symbol(library, "zvt_r0"));
    ASSERT_NE(r0, nullptr);
    EXPECT_EQ(r0(), 42);
    EXPECT_EQ(Library_Symbol(library, "zvt_no_such_export"), nullptr);
    Library_Close(library);
}

TEST(Library, FailuresGiveTheSystemNumberAndTheLoadersText)
{
    const std::string dir = Test_TempDir("library_failures");
    ASSERT_TRUE(Test_WriteText(dir + "/not_a_library.so", "plain text"));
    struct Case
    {
        const char* name;
        std::string path;
        int error;
        const char* text;
    };
    // The relative path is refused for its form, so it gives EINVAL and not ENOENT whether or not
    // such a file exists.
    const Case cases[] = {
        {"relative path", "tests/extension/zvext_test.so", EINVAL, "is not an absolute path"},
        {"missing file", dir + "/missing.so", ENOENT, "cannot open shared object file"},
        {"not a library", dir + "/not_a_library.so", ENOEXEC, "not_a_library.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        std::string why;
        EXPECT_EQ(Library_Open(c.path, error, why), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_NE(why.find(c.text), std::string::npos) << why;
    }
}
