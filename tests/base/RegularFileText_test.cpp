// A whole regular file is read, anything else in its place is refused unopened, and a read that
// fails says why instead of passing for an empty file.
#include "base/RegularFileText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/TempFolder.h"

namespace orvane {
namespace {

using RegularFileTextTest = test::TempFolderTest;

TEST_F(RegularFileTextTest, OnlyRegularFilesAreReadAndReadFaultsSayWhy)
{
    const std::string path = Path("calibration.tcc");
    Write(path, "Gain Register\n");
    RegularFileText read = ReadRegularFile(path, 14);
    EXPECT_TRUE(read.Ok());
    EXPECT_EQ(read.text, "Gain Register\n");
    EXPECT_TRUE(ReadRegularFile(path, 13).tooLarge);

    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string fault;
    };
    const Case cases[] = {
        {Path("missing"), "No such file or directory"},
        {Path(""), "a folder, not a regular file"},
        {Path("fifo"), "not a regular file"},
        {"/dev/null", "not a regular file"},
        // A regular file whose read fails: a disk fault must not pass for an empty file.
        {"/proc/self/mem", "Input/output error"},
    };
    for (const Case& c : cases) {
        read = ReadRegularFile(c.path, 1024);
        EXPECT_EQ(read.fault, c.fault) << c.path;
        EXPECT_FALSE(read.Ok()) << c.path;
        EXPECT_EQ(read.text, "") << c.path;
    }
}

}  // namespace
}  // namespace orvane
