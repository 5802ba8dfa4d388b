// Segmented and block transfers of the simulated TOVA node: its device name, hardware version and
// data block, read and written by a small strict client written here, on the node's own clock.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sim/TovaTestSupport.h"

namespace orvane::sim::test {
namespace {

using Octets = std::vector<std::uint8_t>;

// The three objects every transfer here uses: the device name, the hardware version text and the
// 2048-byte data block.
constexpr std::uint16_t kName = 0x1008;
constexpr std::uint16_t kHardware = 0x1009;
constexpr std::uint16_t kBlock = 0x2F00;

// The data block as the node starts with it: byte i is (i * 7 + i / 256) modulo 256.
Octets StartingBlock()
{
    // For example, i = 300 gives 2100 + 1 = 2101, and 2101 mod 256 = 53.
    Octets bytes(2048);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

Octets RandomBytes(std::size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run. Only each draw's low byte is kept.
    std::mt19937 random(seed);
    Octets bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::string Text(const Octets& bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::uint32_t Value(const SimFrame& f)
{
    // Bytes 4 to 7, low byte first. The top byte is widened to 32 bits before its shift of 24, so
    // a value of 0x80 or more doesn't land on int's sign bit.
    return f.data[4] | f.data[5] << 8 | f.data[6] << 16 | static_cast<std::uint32_t>(f.data[7]) << 24;
}

// CRC-16 (0x1021, start 0), bit by bit: the client's own reckoning.
std::uint16_t Crc(const Octets& bytes)
{
    // Each byte is XORed into the high half. Each of the 8 shifts then XORs in 0x1021 when the top
    // bit is set. The result is compared with the two CRC bytes of a block end.
    std::uint16_t crc = 0;
    for (std::uint8_t b : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (b << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Client request to node 5. Elements left out of the brace list are zero, so {0xA3} sends A3
// followed by seven zeros.
SimFrame Frame(const std::array<std::uint8_t, 8>& bytes)
{
    SimFrame f;
    f.cobId = 0x605;
    f.dlc = 8;
    f.data = bytes;
    return f;
}

// The same bytes on 0x585, for comparing with what the node sends.
SimFrame Reply(const std::array<std::uint8_t, 8>& bytes)
{
    SimFrame f = Frame(bytes);
    f.cobId = 0x585;
    return f;
}

// One answer, expected on 0x585.
SimFrame One(const std::vector<SimFrame>& answers)
{
    // A wrong count fails the test but does not stop it. An empty SimFrame is returned instead, so
    // callers can read bytes without going out of range.
    EXPECT_EQ(answers.size(), 1u);
    if (answers.empty()) return {};
    EXPECT_EQ(answers[0].cobId, 0x585);
    return answers[0];
}

// Sends an initiate upload (0x40) and expects 0x41 with the length in bytes 4 to 7. It then asks
// for segments with 0x60 and 0x70 in turn and checks that each answer echoes the toggle.
Octets SegmentedUpload(TovaHarness& h, std::uint16_t index, std::uint8_t sub = 0)
{
    const SimFrame initiate = One(h.Deliver(Sdo(5, 0x40, index, sub)));
    EXPECT_EQ(initiate.data[0], 0x41) << "segmented, the length indicated";
    const std::uint32_t length = Value(initiate);
    Octets data;
    bool toggle = false;
    for (;;) {
        const SimFrame segment = One(h.Deliver(Frame({static_cast<std::uint8_t>(toggle ? 0x70 : 0x60)})));
        EXPECT_EQ(segment.data[0] & 0xE0, 0x00);
        EXPECT_EQ((segment.data[0] & 0x10) != 0, toggle);
        // Bits 1 to 3 of byte 0 count the unused bytes. The name's last segment, 0x03, carries 7 -
        // 1 = 6 bytes, so 7 + 7 + 6 = 20.
        const int count = 7 - ((segment.data[0] >> 1) & 7);
        data.insert(data.end(), segment.data.begin() + 1, segment.data.begin() + 1 + count);
        if (segment.data[0] & 0x01) break;
        // Stops a node that never sets the last bit once more than the announced length has
        // arrived. The size check below then fails.
        if (data.size() > length) break;
        toggle = !toggle;
    }
    EXPECT_EQ(data.size(), length);
    return data;
}

// Initiates a segmented download (0x21) with the size in bytes 4 to 7 and expects 0x60 echoing the
// index. It then sends 7 bytes per segment.
void SegmentedDownload(TovaHarness& h, std::uint16_t index, const Octets& data)
{
    const auto n = static_cast<std::uint32_t>(data.size());
    ASSERT_EQ(One(h.Deliver(Sdo(5, 0x21, index, 0, n))), Reply({0x60, Byte(index, 0), Byte(index, 1)}));
    bool toggle = false;
    // For 1000 bytes: 143 segments, the last (number 142, toggle 0) carries 6 bytes, so its
    // command is (1 << 1) | 1 = 0x03.
    for (std::size_t at = 0; at < data.size(); at += 7) {
        const std::size_t count = std::min<std::size_t>(7, data.size() - at);
        const bool last = at + count == data.size();
        std::array<std::uint8_t, 8> segment{
            static_cast<std::uint8_t>((toggle ? 0x10 : 0) | ((7 - count) << 1) | (last ? 1 : 0))};
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), count, segment.begin() + 1);
        // Each acknowledgement must echo the segment's toggle: 0x20 for 0, 0x30 for 1.
        ASSERT_EQ(One(h.Deliver(Frame(segment))), Reply({static_cast<std::uint8_t>(toggle ? 0x30 : 0x20)}))
            << "at " << at;
        toggle = !toggle;
    }
}

// Asks with 0xA4 and the block size in byte 4, expects 0xC6 with the length, and starts the blocks
// with 0xA3. Each block is acknowledged with its count and the same size, until the end frame with
// the CRC, which 0xA1 closes.
Octets BlockUpload(TovaHarness& h, std::uint16_t index, int blockSize)
{
    const SimFrame initiate = One(
        h.Deliver(Frame({0xA4, Byte(index, 0), Byte(index, 1), 0, static_cast<std::uint8_t>(blockSize)})));
    EXPECT_EQ(initiate.data[0], 0xC6) << "CRC and length";
    const std::uint32_t length = Value(initiate);
    Octets data;
    std::vector<SimFrame> block = h.Deliver(Frame({0xA3}));
    for (;;) {
        EXPECT_LE(block.size(), static_cast<std::size_t>(blockSize));
        bool last = false;
        for (std::size_t i = 0; i < block.size(); ++i) {
            // Sequence numbers restart at 1 in every block.
            EXPECT_EQ(block[i].data[0] & 0x7F, static_cast<int>(i + 1));
            // All 7 bytes are kept. The padding of the last segment is cut off once the end frame
            // names it.
            data.insert(data.end(), block[i].data.begin() + 1, block[i].data.end());
            last = (block[i].data[0] & 0x80) != 0;
        }
        const auto ack =
            Frame({0xA2, static_cast<std::uint8_t>(block.size()), static_cast<std::uint8_t>(blockSize)});
        // An empty block also ends the loop, so a silent node can't keep it asking forever.
        if (last || block.empty()) {
            const SimFrame end = One(h.Deliver(ack));
            EXPECT_EQ(end.data[0] & 0xE3, 0xC1);
            // Bits 2 to 4 name the unused bytes. For the name, 3 segments give 21 bytes and end
            // 0xC5 drops 1, leaving 20.
            data.resize(data.size() - ((end.data[0] >> 2) & 7));
            EXPECT_EQ(end.data[1] | end.data[2] << 8, Crc(data));
            EXPECT_TRUE(h.Deliver(Frame({0xA1})).empty());
            break;
        }
        block = h.Deliver(ack);
    }
    EXPECT_EQ(data.size(), length);
    return data;
}

// Initiates with 0xC6 and the size, takes the node's block size from byte 4 of its 0xA4 answer,
// and sends blocks of that many segments. The size for each following block comes from byte 2 of
// the node's 0xA2 acknowledgement.
void BlockDownload(TovaHarness& h, std::uint16_t index, const Octets& data)
{
    const auto n = static_cast<std::uint32_t>(data.size());
    const SimFrame initiate = One(h.Deliver(Sdo(5, 0xC6, index, 0, n)));
    ASSERT_EQ(initiate.data[0], 0xA4);
    int blockSize = initiate.data[4];
    ASSERT_GE(blockSize, 1);
    std::size_t at = 0;
    bool done = false;
    while (!done) {
        std::vector<SimFrame> answers;
        for (int sequence = 1; sequence <= blockSize && !done; ++sequence) {
            const std::size_t count = std::min<std::size_t>(7, data.size() - at);
            done = at + count == data.size();
            std::array<std::uint8_t, 8> segment{static_cast<std::uint8_t>(sequence | (done ? 0x80 : 0))};
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), count, segment.begin() + 1);
            at += count;
            answers = h.Deliver(Frame(segment));
            // The node may answer only after the block's last segment or the transfer's final one.
            if (sequence < blockSize && !done) {
                ASSERT_TRUE(answers.empty());
            }
        }
        const SimFrame ack = One(answers);
        ASSERT_EQ(ack.data[0], 0xA2);
        blockSize = ack.data[2];
    }
    // For example, 2048 bytes leaves 2048 mod 7 = 4 in the last segment, so 3 unused. 20 bytes
    // leaves 1 unused, and a multiple of 7 leaves 0.
    const std::size_t unused = (7 - data.size() % 7) % 7;
    const std::uint16_t crc = Crc(data);
    const SimFrame end =
        One(h.Deliver(Frame({static_cast<std::uint8_t>(0xC1 | unused << 2), Byte(crc, 0), Byte(crc, 1)})));
    EXPECT_EQ(end.data[0], 0xA1);
}

TEST(TovaTransfers, TextsAreReadSegmented)
{
    TovaHarness h;
    EXPECT_EQ(Text(SegmentedUpload(h, kName)), "TOVA analog I/O node");
    EXPECT_EQ(Text(SegmentedUpload(h, kHardware)), "PCB 3.1-C");
    // Block size 2 splits the name's 3 segments into blocks of 2 and 1, testing the path across
    // acknowledgements.
    EXPECT_EQ(Text(BlockUpload(h, kName, 2)), "TOVA analog I/O node");
    // 0x100A stays expedited, as the windows read it.
    EXPECT_EQ(One(h.Deliver(Sdo(5, 0x40, 0x100A, 0))), Reply({0x43, 0x0A, 0x10, 0x00, 'V', '1', '4', '2'}));
    // The texts are constants of the node.
    const SimFrame refused = One(h.Deliver(Sdo(5, 0x21, kName, 0, 4)));
    EXPECT_EQ(refused.data[0], 0x80);
    EXPECT_EQ(Value(refused), 0x06010002u);
    // Sub-index 1 of the name is refused with a different code from the write.
    EXPECT_EQ(Value(One(h.Deliver(Sdo(5, 0x40, kName, 1)))), 0x06090011u);
}

TEST(TovaTransfers, DataBlockGoesBothWaysSegmentedAndBlock)
{
    TovaHarness h;
    // At size 127, the 293 segments arrive as blocks of 127, 127 and 39.
    EXPECT_EQ(BlockUpload(h, kBlock, 127), StartingBlock());
    EXPECT_EQ(SegmentedUpload(h, kBlock), StartingBlock());

    const Octets segmented = RandomBytes(1000, 1);
    SegmentedDownload(h, kBlock, segmented);
    // Block size 10 splits the 143 segments into 15 blocks, the last one of 3.
    EXPECT_EQ(BlockUpload(h, kBlock, 10), segmented);

    const Octets block = RandomBytes(2048, 2);
    BlockDownload(h, kBlock, block);
    EXPECT_EQ(SegmentedUpload(h, kBlock), block);
    EXPECT_EQ(BlockUpload(h, kBlock, 127), block);

    const Octets small = RandomBytes(3, 3);
    BlockDownload(h, kBlock, small);
    // Short enough for an expedited answer.
    EXPECT_EQ(One(h.Deliver(Sdo(5, 0x40, kBlock, 0))),
              Reply({0x47, 0x00, 0x2F, 0x00, small[0], small[1], small[2], 0}));
}

TEST(TovaTransfers, DataBlockRefusesMoreThanItHolds)
{
    TovaHarness h;
    // 2049 is one byte over the block's 2048. The initiate of each kind is refused, and the later
    // upload shows the contents untouched.
    EXPECT_EQ(Value(One(h.Deliver(Sdo(5, 0x21, kBlock, 0, 2049)))), 0x06070012u);
    EXPECT_EQ(Value(One(h.Deliver(Sdo(5, 0xC6, kBlock, 0, 2049)))), 0x06070012u);
    EXPECT_EQ(SegmentedUpload(h, kBlock), StartingBlock());
}

TEST(TovaTransfers, ANodeTimesOutASilentClientByItsBusTime)
{
    TovaConfig config;
    config.faults.answerLatency = 40ms;
    TovaHarness h(config);
    // The clock first moves to 1 s, so the time-out is measured from the answer: 1 s plus 40 ms
    // latency plus 3 s gives 4040 ms.
    h.RunUntil(1s);
    ASSERT_EQ(One(h.Deliver(Sdo(5, 0x40, kName, 0))).data[0], 0x41);
    EXPECT_TRUE(OnCob(h.RunUntil(4039ms), 0x585).empty());
    // Three seconds after the answer reached the bus.
    EXPECT_EQ(OnCob(h.RunUntil(4040ms), 0x585),
              std::vector<SimFrame>{Data(0x585, {0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x04, 0x05})});
    // The time-out abort is sent once, not repeated.
    EXPECT_TRUE(OnCob(h.RunFor(10s), 0x585).empty());
}

TEST(TovaTransfers, AResetOrAStopEndsTheTransfer)
{
    TovaHarness h;
    ASSERT_EQ(One(h.Deliver(Sdo(5, 0x40, kName, 0))).data[0], 0x41);
    // The reset drops the open upload, so the next segment request is aborted rather than
    // answered.
    h.Deliver(Nmt(0x81, 5));
    EXPECT_EQ(Value(One(h.Deliver(Frame({0x60})))), 0x05040001u);
    // A stopped node says nothing, not even the transfer's time-out.
    ASSERT_EQ(One(h.Deliver(Sdo(5, 0x40, kName, 0))).data[0], 0x41);
    // While stopped, the node does not even send the time-out abort. Once it is back, the old
    // transfer is gone all the same.
    h.Deliver(Nmt(0x02, 5));
    EXPECT_TRUE(OnCob(h.RunFor(10s), 0x585).empty());
    h.Deliver(Nmt(0x80, 5));
    EXPECT_EQ(Value(One(h.Deliver(Frame({0x60})))), 0x05040001u);
}

TEST(TovaTransfers, TheWriteEnableIsTakenByAnyDownload)
{
    TovaHarness h;
    // Writing 0xA5 to 0x2D00 opens the write enable. The block download of 0x2F00 uses it up, so
    // the later write to 0x2B00 sub 1 is refused until the enable is written again.
    ASSERT_TRUE(h.Write(0x2D00, 0, 0xA5));
    BlockDownload(h, kBlock, RandomBytes(20, 4));
    EXPECT_EQ(Value(One(h.Deliver(Sdo(5, 0x23, 0x2B00, 1, 7)))), 0x08000022u);
    ASSERT_TRUE(h.Write(0x2D00, 0, 0xA5));
    EXPECT_TRUE(h.Write(0x2B00, 1, 7));
    EXPECT_EQ(h.Read(0x2B00, 1), 7u);
}

}  // namespace
}  // namespace orvane::sim::test
