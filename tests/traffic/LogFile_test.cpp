#include "traffic/LogFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvane {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orvane-logfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path dir_;
};

TEST_F(LogFileTest, CreatesAMissingFileAndEndsEachLine)
{
    LogFile file;
    ASSERT_TRUE(file.Open(Path("new.txt")));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Name(), Path("new.txt"));
    file.WriteLine("first");
    file.WriteLine("");
    file.WriteLine("third");
    EXPECT_EQ(Read(Path("new.txt")), "first\n\nthird\n") << "visible before close: written at once";
}

TEST_F(LogFileTest, AppendsAfterOldContent)
{
    Write(Path("old.txt"), "old line\n");
    LogFile file;
    ASSERT_TRUE(file.Open(Path("old.txt")));
    file.WriteLine("new line");
    EXPECT_EQ(Read(Path("old.txt")), "old line\nnew line\n");
}

TEST_F(LogFileTest, WritesToTheEndEvenWhenSomeoneElseAppended)
{
    LogFile file;
    ASSERT_TRUE(file.Open(Path("shared.txt")));
    file.WriteLine("a");
    std::ofstream(Path("shared.txt"), std::ios::app) << "other\n";
    file.WriteLine("b");
    EXPECT_EQ(Read(Path("shared.txt")), "a\nother\nb\n");
}

TEST_F(LogFileTest, UnopenableNamesLeaveItClosed)
{
    for (const std::string& name : {std::string(), Path("missing/dir.txt"), dir_.string()}) {
        SCOPED_TRACE(name);
        LogFile file;
        ASSERT_TRUE(file.Open(Path("ok.txt")));
        EXPECT_FALSE(file.Open(name));
        EXPECT_FALSE(file.IsOpen()) << "the old file is closed too";
        EXPECT_EQ(file.Name(), "");
        file.WriteLine("nowhere");  // ignored, no crash
    }
    EXPECT_EQ(Read(Path("ok.txt")), "");
}

TEST_F(LogFileTest, OpenReplacesAndCloseStopsWriting)
{
    LogFile file;
    ASSERT_TRUE(file.Open(Path("a.txt")));
    file.WriteLine("to a");
    ASSERT_TRUE(file.Open(Path("b.txt")));
    file.WriteLine("to b");
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    file.WriteLine("dropped");
    EXPECT_EQ(Read(Path("a.txt")), "to a\n");
    EXPECT_EQ(Read(Path("b.txt")), "to b\n");
}

}  // namespace
}  // namespace orvane
