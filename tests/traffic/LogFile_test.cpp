/*
 * Checks LogFile, which opens a regular file or character device for appending and writes each
 * line or batch to it at once. Open returns no value on success and otherwise the reason as text;
 * a failed Open also leaves the earlier file closed. Writes to a closed file are ignored without
 * error. When a write fails part way, the file keeps only the whole lines that fitted, so the next
 * line starts cleanly. The fixture supplies a temporary folder with Path, Read and Write.
 */
#include "traffic/LogFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "support/FileSizeCap.h"
#include "support/TempFolder.h"

namespace orvane {
namespace {

using LogFileTest = test::TempFolderTest;

TEST_F(LogFileTest, CreatesAMissingFileAndEndsEachLine)
{
    LogFile file;
    ASSERT_EQ(file.Open(Path("new.txt")), std::nullopt);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Name(), Path("new.txt"));
    EXPECT_EQ(file.WriteLine("first"), std::nullopt);
    // An empty line still adds its line end.
    file.WriteLine("");
    file.WriteLine("third");
    EXPECT_EQ(Read(Path("new.txt")), "first\n\nthird\n") << "visible before close: written at once";
}

TEST_F(LogFileTest, AppendsAfterOldContent)
{
    Write(Path("old.txt"), "old line\n");
    LogFile file;
    ASSERT_EQ(file.Open(Path("old.txt")), std::nullopt);
    file.WriteLine("new line");
    EXPECT_EQ(file.Append("batch 1\nbatch 2\n"), std::nullopt);
    EXPECT_EQ(Read(Path("old.txt")), "old line\nnew line\nbatch 1\nbatch 2\n");
}

TEST_F(LogFileTest, WritesToTheEndEvenWhenSomeoneElseAppended)
{
    LogFile file;
    ASSERT_EQ(file.Open(Path("shared.txt")), std::nullopt);
    file.WriteLine("a");
    // Another writer appends in between, and the next line lands after it: writes go to the file's
    // current end, not to an offset remembered from before.
    std::ofstream(Path("shared.txt"), std::ios::app) << "other\n";
    file.WriteLine("b");
    EXPECT_EQ(Read(Path("shared.txt")), "a\nother\nb\n");
}

// A reader on a FIFO, kept open for the duration of a row.
class FifoReader {
public:
    // O_NONBLOCK opens the read side of the FIFO without waiting for a writer.
    explicit FifoReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {}
    ~FifoReader()
    {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_;
};

// Every row must fail at once: a FIFO without reader would hang a blocking open.
TEST_F(LogFileTest, UnopenableNamesGiveTheReasonAndLeaveItClosed)
{
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0666), 0);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one less than the buffer's size is copied, so the zeroed last byte keeps the path
    // terminated.
    std::strncpy(address.sun_path, Path("socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Row {
        std::string name;
        std::string reason;
        bool withReader = false;
    };
    // A FIFO, whether or not a reader is present, and a socket are refused with a reason of
    // LogFile's own. Missing paths and directories give the system's message.
    const Row rows[] = {
        {"", "No such file or directory"},          {Path("missing/dir.txt"), "No such file or directory"},
        {Path("folder"), "Is a directory"},         {Path("fifo"), "Not a regular file"},
        {Path("fifo"), "Not a regular file", true}, {Path("socket"), "Not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + (row.withReader ? " with reader" : ""));
        std::optional<FifoReader> reader;
        if (row.withReader) reader.emplace(row.name);
        LogFile file;
        // A file is opened first so the checks below show that the failed Open closes it too.
        ASSERT_EQ(file.Open(Path("ok.txt")), std::nullopt);
        EXPECT_EQ(file.Open(row.name), row.reason);
        EXPECT_FALSE(file.IsOpen()) << "the old file is closed too";
        EXPECT_EQ(file.Name(), "");
        EXPECT_EQ(file.WriteLine("nowhere"), std::nullopt);  // ignored, no crash
    }
    ::close(socketFd);
    // Nothing reached ok.txt, since it was closed before any line was written.
    EXPECT_EQ(Read(Path("ok.txt")), "");
}

// Permission checks do not apply to root (or to a file system that ignores modes).
TEST_F(LogFileTest, UnwritablePlacesGiveTheReason)
{
    ASSERT_EQ(::mkdir(Path("locked").c_str(), 0555), 0);
    Write(Path("readonly.txt"), "kept\n");
    ASSERT_EQ(::chmod(Path("readonly.txt").c_str(), 0444), 0);
    // If either place is still writable for this user, the expected failures cannot happen.
    if (::access(Path("locked").c_str(), W_OK) == 0 || ::access(Path("readonly.txt").c_str(), W_OK) == 0)
        GTEST_SKIP() << "permissions are not checked for this user";
    for (const std::string& name : {Path("locked/new.txt"), Path("readonly.txt")}) {
        SCOPED_TRACE(name);
        LogFile file;
        EXPECT_EQ(file.Open(name), "Permission denied");
        EXPECT_FALSE(file.IsOpen());
    }
    // Opening failed without truncating the read-only file.
    EXPECT_EQ(Read(Path("readonly.txt")), "kept\n");
}

TEST_F(LogFileTest, CharacterDevicesAreTakenAndAFullOneSaysSo)
{
    LogFile file;
    ASSERT_EQ(file.Open("/dev/null"), std::nullopt);
    EXPECT_EQ(file.WriteLine("gone"), std::nullopt);
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(file.Open("/dev/full"), std::nullopt);
    EXPECT_EQ(file.Append("a\nb\n"), "No space left on device");
    // A failed write does not close the file.
    EXPECT_TRUE(file.IsOpen()) << "the caller decides what happens next";
}

TEST_F(LogFileTest, OpenReplacesAndCloseStopsWriting)
{
    LogFile file;
    ASSERT_EQ(file.Open(Path("a.txt")), std::nullopt);
    file.WriteLine("to a");
    // Opening b.txt closes a.txt, so "to b" goes only to b.txt.
    ASSERT_EQ(file.Open(Path("b.txt")), std::nullopt);
    file.WriteLine("to b");
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // Silently dropped after Close.
    file.WriteLine("dropped");
    EXPECT_EQ(Read(Path("a.txt")), "to a\n");
    EXPECT_EQ(Read(Path("b.txt")), "to b\n");
}

// The disk fills up in the middle of a batch: the file keeps the whole lines that reached it and
// nothing of the torn one, and the next line after space returns starts a line of its own.
TEST_F(LogFileTest, AFailedWriteLeavesOnlyWholeLines)
{
    struct Row {
        rlim_t cap;  // bytes the file may hold
        std::string kept;
    };
    const std::string batch = "abc\ndefgh\nij\n";
    // The cap counts the whole file, including the 4 bytes of "old\n". With a cap of 8, "abc\n"
    // fits exactly and "defgh\n" does not. With 16, "ij" would fit after the 14 bytes but its line
    // end would not.
    const Row rows[] = {
        {4, "old\n"},               // nothing fits
        {6, "old\n"},               // "ab" torn
        {8, "old\nabc\n"},          // one whole line, then nothing
        {11, "old\nabc\n"},         // "def" torn
        {14, "old\nabc\ndefgh\n"},  // exactly two lines
        {16, "old\nabc\ndefgh\n"},  // "ij" torn, without its end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cap);
        const std::string name = Path("capped" + std::to_string(row.cap) + ".txt");
        Write(name, "old\n");
        LogFile file;
        ASSERT_EQ(file.Open(name), std::nullopt);
        {
            // The cap applies only inside this scope, so the write below can succeed once space
            // has returned.
            test::FileSizeCap cap(row.cap);
            ASSERT_TRUE(cap.Ok());
            EXPECT_EQ(file.Append(batch), "File too large");
        }
        EXPECT_EQ(Read(name), row.kept);
        EXPECT_EQ(file.WriteLine("later"), std::nullopt);
        // "later" begins right after the last whole line that was kept, never after a torn piece.
        EXPECT_EQ(Read(name), row.kept + "later\n");
    }
}

}  // namespace
}  // namespace orvane
