// The hostile server of the simulated TOVA node, for the client's tests: transfers that break the
// protocol in each chosen way, frame by frame, and answers for another node ID.
#include <gtest/gtest.h>

#include "sim/TovaTestSupport.h"

namespace orvane::sim::test {
namespace {

// One step of a scripted transfer: the request bytes the client sends on 0x605, and every frame
// the node must send back on 0x585, in order. Bytes left out of a shorter request stay as the
// SimFrame default leaves them.
struct Exchange {
    std::vector<std::uint8_t> request;
    std::vector<std::vector<std::uint8_t>> answers;
};

// One named scenario: the server faults to switch on, and the exchanges to play against a freshly
// powered node, each compared with exactly the frames listed.
struct FaultCase {
    const char* name;
    SdoServerFaults faults;
    std::vector<Exchange> exchanges;
};

// Only the broken toggle is set. In BrokenToggle, the second segment answers 0x00 where NoFault
// answers 0x10. In the download case, the second acknowledgement keeps 0x20 after the client sent
// toggle 1 (0x11).
SdoServerFaults Toggle()
{
    SdoServerFaults f;
    f.brokenToggle = true;
    return f;
}
// Only the extra-data flag is set. In the segmented case, the third segment drops its last bit
// (0x00, not 0x03) and a fourth, 0x13, follows: (0x13 >> 1) & 7 = 1 unused, so 6 more bytes, 27 in
// all against the 20 announced. In the block case, a fourth segment, 0x84, ends the block.
SdoServerFaults MoreData()
{
    SdoServerFaults f;
    f.moreThanAnnounced = true;
    return f;
}
// Only the four-GiB announcement is set: the initiate answer carries length 0xFFFFFFFF in bytes 4
// to 7, and the case stops there.
SdoServerFaults FourGiB()
{
    SdoServerFaults f;
    f.announceFourGiB = true;
    return f;
}
// Only the wrong CRC is set: the block end 0xC5 (one unused byte, as in NoFaultCrc) carries 0xFF7D
// where NoFaultCrc carries 0xD8 0x5A, that is 0x5AD8, low byte first.
SdoServerFaults WrongCrc()
{
    SdoServerFaults f;
    f.wrongCrc = true;
    return f;
}

// The device name "TOVA analog I/O node": 20 bytes, its CRC 0x5AD8.
const FaultCase kCases[] = {
    {"NoFault",
     {},
     {{{0x40, 0x08, 0x10, 0x00}, {{0x41, 0x08, 0x10, 0x00, 20, 0, 0, 0}}},
      {{0x60}, {{0x00, 'T', 'O', 'V', 'A', ' ', 'a', 'n'}}},
      {{0x70}, {{0x10, 'a', 'l', 'o', 'g', ' ', 'I', '/'}}},
      {{0x60}, {{0x03, 'O', ' ', 'n', 'o', 'd', 'e', 0}}}}},
    {"BrokenToggle",
     Toggle(),
     {{{0x40, 0x08, 0x10, 0x00}, {{0x41, 0x08, 0x10, 0x00, 20, 0, 0, 0}}},
      {{0x60}, {{0x00, 'T', 'O', 'V', 'A', ' ', 'a', 'n'}}},
      {{0x70}, {{0x00, 'a', 'l', 'o', 'g', ' ', 'I', '/'}}}}},
    {"BrokenToggleOfDownloadAnswers",
     Toggle(),
     {{{0x21, 0x00, 0x2F, 0x00, 14, 0, 0, 0}, {{0x60, 0x00, 0x2F, 0x00, 0, 0, 0, 0}}},
      {{0x00, 1, 2, 3, 4, 5, 6, 7}, {{0x20, 0, 0, 0, 0, 0, 0, 0}}},
      {{0x11, 1, 2, 3, 4, 5, 6, 7}, {{0x20, 0, 0, 0, 0, 0, 0, 0}}}}},
    {"MoreThanAnnounced",
     MoreData(),
     {{{0x40, 0x08, 0x10, 0x00}, {{0x41, 0x08, 0x10, 0x00, 20, 0, 0, 0}}},
      {{0x60}, {{0x00, 'T', 'O', 'V', 'A', ' ', 'a', 'n'}}},
      {{0x70}, {{0x10, 'a', 'l', 'o', 'g', ' ', 'I', '/'}}},
      {{0x60}, {{0x00, 'O', ' ', 'n', 'o', 'd', 'e', 0xEE}}},
      {{0x70}, {{0x13, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0}}}}},
    {"MoreThanAnnouncedInABlock",
     MoreData(),
     {{{0xA4, 0x08, 0x10, 0x00, 127}, {{0xC6, 0x08, 0x10, 0x00, 20, 0, 0, 0}}},
      {{0xA3},
       {{0x01, 'T', 'O', 'V', 'A', ' ', 'a', 'n'},
        {0x02, 'a', 'l', 'o', 'g', ' ', 'I', '/'},
        {0x03, 'O', ' ', 'n', 'o', 'd', 'e', 0xEE},
        {0x84, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0}}}}},
    {"FourGiBSegmented",
     FourGiB(),
     {{{0x40, 0x08, 0x10, 0x00}, {{0x41, 0x08, 0x10, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}}}},
    {"FourGiBBlock",
     FourGiB(),
     {{{0xA4, 0x08, 0x10, 0x00, 127}, {{0xC6, 0x08, 0x10, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}}}},
    {"NoFaultCrc",
     {},
     {{{0xA4, 0x08, 0x10, 0x00, 127}, {{0xC6, 0x08, 0x10, 0x00, 20, 0, 0, 0}}},
      {{0xA3},
       {{0x01, 'T', 'O', 'V', 'A', ' ', 'a', 'n'},
        {0x02, 'a', 'l', 'o', 'g', ' ', 'I', '/'},
        {0x83, 'O', ' ', 'n', 'o', 'd', 'e', 0}}},
      {{0xA2, 3, 127}, {{0xC5, 0xD8, 0x5A, 0, 0, 0, 0, 0}}}}},
    {"WrongCrc",
     WrongCrc(),
     {{{0xA4, 0x08, 0x10, 0x00, 127}, {{0xC6, 0x08, 0x10, 0x00, 20, 0, 0, 0}}},
      {{0xA3},
       {{0x01, 'T', 'O', 'V', 'A', ' ', 'a', 'n'},
        {0x02, 'a', 'l', 'o', 'g', ' ', 'I', '/'},
        {0x83, 'O', ' ', 'n', 'o', 'd', 'e', 0}}},
      {{0xA2, 3, 127}, {{0xC5, 0x7D, 0xFF, 0, 0, 0, 0, 0}}}}},
};

// Builds an 8-byte frame whatever the vector's length. Bytes past the vector keep the SimFrame
// default, so {0x60} sets only byte 0.
SimFrame Frame(std::uint16_t cobId, const std::vector<std::uint8_t>& bytes)
{
    SimFrame f;
    f.cobId = cobId;
    f.dlc = 8;
    std::copy(bytes.begin(), bytes.end(), f.data.begin());
    return f;
}

TEST(TovaTransferFaults, EachFaultBreaksTheTransferAsNamed)
{
    // Each case gets its own harness, so neither a fault nor a half-done transfer carries into the
    // next case.
    for (const FaultCase& c : kCases) {
        TovaConfig config;
        config.faults.transfers = c.faults;
        TovaHarness h(config);
        for (std::size_t i = 0; i < c.exchanges.size(); ++i) {
            SCOPED_TRACE(testing::Message() << c.name << " exchange " << i);
            std::vector<SimFrame> expected;
            // Requests go to 0x605 and answers are expected on 0x585, both for node 5.
            for (const auto& answer : c.exchanges[i].answers) expected.push_back(Frame(0x585, answer));
            EXPECT_EQ(h.Deliver(Frame(0x605, c.exchanges[i].request)), expected);
        }
    }
}

// The block upload of 0x2F00 needs 293 segments for 2048 bytes, so a full first block would be 127
// frames. With stopMidBlock the node sends 63 and halts.
TEST(TovaTransferFaults, ABlockStoppedHalfwayStaysSilent)
{
    TovaConfig config;
    config.faults.transfers.stopMidBlock = true;
    TovaHarness h(config);
    ASSERT_EQ(h.Deliver(Frame(0x605, {0xA4, 0x00, 0x2F, 0x00, 127})).size(), 1u);
    const auto half = h.Deliver(Frame(0x605, {0xA3}));
    ASSERT_EQ(half.size(), 63u);
    // Sequence 63 without the 0x80 last bit: the block is cut off, not ended.
    EXPECT_EQ(half.back().data[0], 63);
    // Neither the client's acknowledgement nor the time-out brings anything more.
    EXPECT_TRUE(h.Deliver(Frame(0x605, {0xA2, 63, 127})).empty());
    // Only 0x585 is checked, so frames the node sends on other identifiers during the ten seconds
    // don't matter.
    EXPECT_TRUE(OnCob(h.RunFor(10s), 0x585).empty());
    // The client's abort ends it; the node serves again.
    EXPECT_TRUE(h.Deliver(Frame(0x605, {0x80, 0x00, 0x2F, 0x00, 0x00, 0x00, 0x04, 0x05})).empty());
    // Read fails the test on an abort answer. 0x00030191 is the bytes 91 01 03 00 read low byte
    // first, the value AnswersForAnotherNode also expects.
    EXPECT_EQ(h.Read(0x1000, 0), 0x00030191u);
}

TEST(TovaTransferFaults, AnswersForAnotherNode)
{
    TovaConfig config;
    config.faults.answerAsNode = 6;
    TovaHarness h(config);
    // Requests reach the node on 0x605 (node 5), while answers leave on 0x580 + 6 = 0x586.
    EXPECT_EQ(h.Deliver(Sdo(5, 0x40, 0x1000, 0)),
              std::vector<SimFrame>{Frame(0x586, {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x03, 0x00})});
    EXPECT_EQ(h.Deliver(Sdo(5, 0x40, 0x1008, 0)),
              std::vector<SimFrame>{Frame(0x586, {0x41, 0x08, 0x10, 0x00, 20, 0, 0, 0})});
    // Turned off, the answers come from the node's own identifier again.
    h.node.Faults().answerAsNode = 0;
    EXPECT_EQ(h.Deliver(Sdo(5, 0x40, 0x1000, 0)).front().cobId, 0x585);
}

}  // namespace
}  // namespace orvane::sim::test
