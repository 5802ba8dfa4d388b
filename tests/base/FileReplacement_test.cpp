// A file is replaced whole or not at all: every failure leaves the old file byte for byte and no
// fresh file beside it; a target that is no regular file is refused without being opened.
#include "base/FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/FileSizeCap.h"
#include "support/TempFolder.h"

namespace orvane {
namespace {

class FileReplacementTest : public test::TempFolderTest {
protected:
    // The names in the folder, so that a fresh file left behind shows.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static mode_t Mode(const std::string& path)
    {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }
};

TEST_F(FileReplacementTest, ReplacesTheWholeFileAndKeepsItsMode)
{
    const std::string path = Path("node.toml");
    Write(path, "an old text that is longer than the new one\n");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(ReplaceFile(path, "new\n"), std::nullopt);
    EXPECT_EQ(Read(path), "new\n");
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"node.toml"}) << "no fresh file left beside it";

    // A new file gets the mode any new file gets: 0666 less the umask.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(ReplaceFile(Path("new.csv"), ""), std::nullopt);
    EXPECT_EQ(Read(Path("new.csv")), "");
    EXPECT_EQ(Mode(Path("new.csv")), 0666u & ~mask);
}

TEST_F(FileReplacementTest, ALinkStaysALinkAndItsFileIsReplaced)
{
    const std::string real = Path("real.tcc");
    const std::string link = Path("link.tcc");
    Write(real, "old");
    std::filesystem::create_symlink(real, link);
    ASSERT_EQ(ReplaceFile(link, "new"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.tcc", "real.tcc"}));
}

// Each row sets up a target that cannot be replaced; the old file (where there is one) must come
// through byte for byte and nothing may be left beside it.
TEST_F(FileReplacementTest, EveryFailureLeavesTheOldFileAndSaysWhy)
{
    using Stage = FileReplacementFault::Stage;
    const std::string old = "format-version = 1\n[delta]\nch00 = 1000\n";
    const std::string text(64 * 1024, 'x');
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> make;  // the target to write
        Stage stage;
        std::string reason;
        bool capped = false;  // written under a file size limit below the text's size
    };
    const std::vector<Case> cases = {
        {"target in a missing folder", [](const std::string& path) { return path + "-missing/node.toml"; },
         Stage::Opening, "No such file or directory"},
        {"a folder as target",
         [](const std::string& path) {
             std::filesystem::create_directory(path);
             return path;
         },
         Stage::Opening, "a folder, not a regular file"},
        {"a FIFO as target: refused, never opened (a FIFO without reader would block)",
         [](const std::string& path) {
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         Stage::Opening, "not a regular file"},
        {"a link to nothing",
         [](const std::string& path) {
             std::filesystem::create_symlink(path + "-nothing", path);
             return path;
         },
         Stage::Opening, "a link to a file that does not exist"},
        {"the disk fills up in the middle of the write",
         [&](const std::string& path) {
             Write(path, old);
             return path;
         },
         Stage::Writing, "File too large", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = c.make(Path(std::to_string(&c - cases.data())));
        const std::vector<std::string> before = Names();
        std::optional<FileReplacementFault> fault;
        if (c.capped) {
            const test::FileSizeCap cap(4096);
            ASSERT_TRUE(cap.Ok());
            fault = ReplaceFile(target, text);
        } else {
            fault = ReplaceFile(target, text);
        }
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->stage, c.stage);
        EXPECT_EQ(fault->reason, c.reason);
        EXPECT_EQ(Names(), before);
        if (c.capped) {
            EXPECT_EQ(Read(target), old) << "the old file byte for byte";
        }
    }
    EXPECT_EQ(ReplaceFile("", "x")->reason, "No such file or directory");
}

}  // namespace
}  // namespace orvane
