#include "traffic/LogFile.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempFolder.h"

namespace orvane {
namespace {

using LogFileTest = test::TempFolderTest;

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
