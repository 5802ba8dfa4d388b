// The batch reader of raw CAN sockets, fed through a datagram socket pair: the kernel's CAN socket
// hands out the same datagrams (struct can_frame), so flags, lengths, odd sizes and batching are
// checked here; the CAN VM runs it against kernel CAN through the adapter's SocketCAN tests.
#include <gtest/gtest.h>
#include <linux/can.h>
#include <linux/can/error.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "canserver/qtbus/SocketCanReader.h"

namespace orvane {
namespace {

class SocketPair {
public:
    // A failed socketpair is recorded here and the test goes on with both descriptors at -1, so
    // later sends and reads fail instead of the test stopping in the constructor.
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, fds_), 0); }
    // If socketpair failed, both ends are still -1; close(-1) then fails with EBADF and the result
    // is ignored.
    ~SocketPair()
    {
        close(fds_[0]);
        close(fds_[1]);
    }
    int Reading() const { return fds_[0]; }
    void Send(const void* bytes, std::size_t size) const
    {
        // Each send is one datagram and must be taken whole. An ASSERT here ends only this void
        // helper, not the calling test.
        ASSERT_EQ(send(fds_[1], bytes, size, 0), static_cast<ssize_t>(size));
    }
    // All eight data bytes are filled whatever the length, so a test can check bytes past a short
    // length. For example, first 0x10 gives data[0]=0x10 and data[7]=0x17. The datagram is always
    // sizeof(can_frame) bytes.
    void SendFrame(std::uint32_t canId, std::uint8_t length, std::uint8_t first = 0) const
    {
        can_frame frame{};
        frame.can_id = canId;
        frame.len = length;
        // first + i wraps within uint8_t.
        for (int i = 0; i < CAN_MAX_DLEN; ++i) frame.data[i] = static_cast<std::uint8_t>(first + i);
        Send(&frame, sizeof frame);
    }

private:
    int fds_[2] = {-1, -1};
};

// Makes one Read and copies the frames out of the span into a vector the test owns. Every call
// expects error 0, so an empty result means nothing was waiting on the nonblocking socket.
std::vector<RawCanFrame> ReadAll(SocketCanReader& reader)
{
    int error = 0;
    const std::span<const RawCanFrame> frames = reader.Read(error);
    EXPECT_EQ(error, 0);
    return {frames.begin(), frames.end()};
}

TEST(SocketCanReaderTest, FramesKeepTheirKindIdentifierLengthAndBytes)
{
    // canId is the raw value sent, flag bits included. The other fields are the expected kind
    // flags, the id without flags, and the length the reader keeps.
    struct Row {
        std::uint32_t canId;
        std::uint8_t length;
        bool extended, remote, error;
        std::uint32_t id;
        std::uint8_t keptLength;
    };
    // The error row keeps its class bit CAN_ERR_BUSOFF as its id. The last row sends length 15 and
    // expects 8.
    const Row rows[] = {
        {0x181, 8, false, false, false, 0x181, 8},
        {0x701 | CAN_RTR_FLAG, 1, false, true, false, 0x701, 1},
        {0x12345678 | CAN_EFF_FLAG, 2, true, false, false, 0x12345678, 2},
        {CAN_ERR_FLAG | CAN_ERR_BUSOFF, 8, false, false, true, CAN_ERR_BUSOFF, 8},
        // A length the frame cannot have is held to the 8 bytes it carries.
        {0x200, 15, false, false, false, 0x200, 8},
    };
    SocketPair pair;
    SocketCanReader reader(pair.Reading());
    // All rows are sent before the single read, so they must come back in one batch and in sending
    // order.
    for (const Row& row : rows) pair.SendFrame(row.canId, row.length, 0x10);
    const std::vector<RawCanFrame> frames = ReadAll(reader);
    ASSERT_EQ(frames.size(), std::size(rows));
    // now is taken after the read. The receive time only has to fall within 60 seconds of it.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].Extended(), rows[i].extended);
        EXPECT_EQ(frames[i].Remote(), rows[i].remote);
        EXPECT_EQ(frames[i].Error(), rows[i].error);
        EXPECT_EQ(frames[i].Id(), rows[i].id);
        EXPECT_EQ(frames[i].length, rows[i].keptLength);
        // Bytes 0 and 7 hold in every row, even the 1-byte remote request, so all eight bytes are
        // kept regardless of length.
        EXPECT_EQ(frames[i].data[0], 0x10);
        EXPECT_EQ(frames[i].data[7], 0x17);
        EXPECT_FALSE(frames[i].ownEcho);
        // The receive time is the kernel's, within a minute of now.
        EXPECT_NEAR(static_cast<double>(frames[i].seconds),
                    static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(now).count()), 60.0);
    }
}

// A 5-byte datagram and one of CAN_MTU + 8 bytes go before a proper frame. Only the frame comes
// back, and the two odd sizes raise no error.
TEST(SocketCanReaderTest, DatagramsOfAnotherSizeArePassedOver)
{
    SocketPair pair;
    SocketCanReader reader(pair.Reading());
    const char shortOne[5] = {1, 2, 3, 4, 5};
    const char between[CAN_MTU + 8] = {};
    pair.Send(shortOne, sizeof shortOne);
    pair.Send(between, sizeof between);
    pair.SendFrame(0x181, 3);
    const std::vector<RawCanFrame> frames = ReadAll(reader);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Id(), 0x181u);
    // A datagram of CAN_MTU bytes is read as a classic frame.
    EXPECT_FALSE(frames[0].fd);
}

// FD datagrams keep their length (up to 64), their bytes and the BRS and ESI flags; a length
// above 64 is held to 64.
TEST(SocketCanReaderTest, FdFramesKeepTheirLengthBytesAndFlags)
{
    struct Row {
        std::uint32_t canId;
        std::uint8_t length;
        std::uint8_t flags;
        std::uint8_t keptLength;
    };
    // Length 0 stays 0 and length 200 is held to 64. The flags byte goes through as sent.
    const Row rows[] = {
        {0x123, 12, CANFD_BRS, 12},
        {0x1abcdef0 | CAN_EFF_FLAG, 64, CANFD_BRS | CANFD_ESI, 64},
        {0x7ff, 0, 0, 0},
        {0x100, 200, CANFD_ESI, 64},
    };
    SocketPair pair;
    SocketCanReader reader(pair.Reading());
    for (const Row& row : rows) {
        canfd_frame frame{};
        frame.can_id = row.canId;
        frame.len = row.length;
        frame.flags = row.flags;
        // All 64 bytes are filled with 0x80 + i and data[63] is checked even for lengths 0 and 12,
        // so the whole payload is kept.
        for (int i = 0; i < CANFD_MAX_DLEN; ++i) frame.data[i] = static_cast<std::uint8_t>(0x80 + i);
        pair.Send(&frame, sizeof frame);
    }
    const std::vector<RawCanFrame> frames = ReadAll(reader);
    ASSERT_EQ(frames.size(), std::size(rows));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(frames[i].fd);
        // The expected id masks with CAN_EFF_MASK. For base ids like 0x7ff this changes nothing;
        // for 0x1abcdef0 | CAN_EFF_FLAG it drops only the flag.
        EXPECT_EQ(frames[i].Id(), rows[i].canId & CAN_EFF_MASK);
        EXPECT_EQ(frames[i].Extended(), (rows[i].canId & CAN_EFF_FLAG) != 0);
        EXPECT_EQ(frames[i].length, rows[i].keptLength);
        EXPECT_EQ(frames[i].fdFlags, rows[i].flags);
        EXPECT_EQ(frames[i].data[63], 0x80 + 63);
    }
}

TEST(SocketCanReaderTest, ReadsInBatchesUntilNothingWaits)
{
    SocketPair pair;
    SocketCanReader reader(pair.Reading());
    // Two full batches plus 22 frames. Each Read must take at most kBatch frames and take
    // everything waiting up to that count.
    constexpr int kFrames = 2 * SocketCanReader::kBatch + 22;
    // i & 0x7ff keeps the ids to 11 bits, but the check against next++ matches only while kFrames
    // stays at or below 0x800.
    for (int i = 0; i < kFrames; ++i) pair.SendFrame(static_cast<std::uint32_t>(i & 0x7ff), 8);
    std::vector<std::size_t> batches;
    int next = 0;
    // Reads until an empty result, recording each batch size.
    for (;;) {
        const std::vector<RawCanFrame> frames = ReadAll(reader);
        if (frames.empty()) break;
        batches.push_back(frames.size());
        for (const RawCanFrame& frame : frames) EXPECT_EQ(frame.Id(), static_cast<std::uint32_t>(next++));
    }
    EXPECT_EQ(batches, (std::vector<std::size_t>{SocketCanReader::kBatch, SocketCanReader::kBatch, 22}));
    EXPECT_EQ(next, kFrames);
}

TEST(SocketCanReaderTest, ASocketThatCannotBeReadSaysWhy)
{
    // A duplicate of stdin is closed right after the reader gets it, so the reader holds a closed
    // descriptor. Read then returns no frames and reports EBADF through error.
    const int fd = dup(STDIN_FILENO);
    ASSERT_GE(fd, 0);
    SocketCanReader reader(fd);
    close(fd);
    int error = 0;
    EXPECT_TRUE(reader.Read(error).empty());
    EXPECT_EQ(error, EBADF);
}

}  // namespace
}  // namespace orvane
