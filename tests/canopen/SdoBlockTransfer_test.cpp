/*
 * Tests the SDO block upload and download state machines by playing scripts of expected frames,
 * silences and cancels with the support helpers. Play feeds the script to the transfer and returns
 * the frames actually exchanged as text. Matching ToText of the script therefore means the
 * transfer sent exactly the scripted frames, in order. The last step then gives the final state,
 * fault and abort code. A done upload is further checked by its collected data, and a done
 * download by the byte count the node confirmed.
 */
#include "canopen/SdoBlockTransfer.h"

#include <gtest/gtest.h>

#include <numeric>

#include "protocol/SdoBlockCrc.h"
#include "support/SdoBytes.h"
#include "support/SdoScript.h"

namespace orvane {
namespace {

using test::C;
using test::kCancel;
using test::kSilence;
using test::N;
using test::SdoBytes;
using test::SdoEvent;
using test::Segment;
using State = SdoStep::State;
using Data = std::vector<std::uint8_t>;

// first, first + 1, ... for count bytes.
Data Counting(std::size_t count, std::uint8_t first = 1)
{
    // Fills the bytes with first, first + 1, ...; the 8-bit values wrap after 255.
    Data data(count);
    std::iota(data.begin(), data.end(), first);
    return data;
}
// The end frame with command and the CRC of data (crc false: zero).
std::array<std::uint8_t, 8> EndFrame(std::uint8_t command, const Data& data, bool crc = true)
{
    // The CRC covers the whole data and goes low byte first into bytes 1 and 2. The remaining
    // end-frame bytes stay zero, since the array's unlisted elements are zero-initialised.
    const std::uint16_t value = crc ? SdoBlockCrc(data) : 0;
    return {command, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

// One scripted case: the events, the expected final state, fault and abort code, and the data a
// done upload must hold. maxSize stays kSdoDefaultMaxSize except for the case testing the upload
// size limit.
struct Row {
    const char* what;
    std::vector<SdoEvent> script;
    State state;
    SdoFault fault;
    std::uint32_t abortCode;
    Data data;
    std::size_t maxSize = kSdoDefaultMaxSize;
};

// Block uploads of 0x2F00 sub 0 in blocks of 4 segments.
TEST(SdoBlockUpload, FramesOfTheProtocol)
{
    // The upload request names index 0x2F00 (low byte first), sub 0, and block size 4 in byte 4,
    // matching the 4 passed to the constructor.
    const auto initiate = C({0xA4, 0x00, 0x2F, 0x00, 0x04, 0x00, 0, 0});
    const auto start = C({0xA3});
    // Twenty bytes fill segments of 7 + 7 + 6, and thirty fill 7 + 7 + 7 + 7 + 2, the last in a
    // second block.
    const Data twenty = Counting(20);
    const Data thirty = Counting(30);
    // The end command carries how many bytes of the last segment are unused: 20 bytes leave 1 of 7
    // (0xC5), and 30 bytes leave 5 (0xD5). Acknowledgements give the last good sequence number and
    // the next block size. After a gap, only segments before it are acknowledged, and the node
    // restarts numbering at 1 from the first unacknowledged data. A CRC of other data, a stall, an
    // oversize or mismatched length, a bad sequence number or a wrong frame makes the client send
    // the abort code listed. A node's own abort is not answered.
    const Row rows[] = {
        {"20 bytes in one block",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 20)), start, N(Segment(0x01, Counting(7, 1))),
          N(Segment(0x02, Counting(7, 8))), N(Segment(0x83, Counting(6, 15))), C({0xA2, 3, 4}),
          N(EndFrame(0xC5, twenty)), C({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         twenty},
        {"30 bytes in two blocks",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 30)), start, N(Segment(0x01, Counting(7, 1))),
          N(Segment(0x02, Counting(7, 8))), N(Segment(0x03, Counting(7, 15))),
          N(Segment(0x04, Counting(7, 22))), C({0xA2, 4, 4}), N(Segment(0x81, Counting(2, 29))),
          C({0xA2, 1, 4}), N(EndFrame(0xD5, thirty)), C({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         thirty},
        {"a lost segment: acknowledged up to the one before, sent again from there",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 30)), start, N(Segment(0x01, Counting(7, 1))),
          N(Segment(0x02, Counting(7, 8))), N(Segment(0x04, Counting(7, 22))), C({0xA2, 2, 4}),
          N(Segment(0x01, Counting(7, 15))), N(Segment(0x02, Counting(7, 22))),
          N(Segment(0x83, Counting(2, 29))), C({0xA2, 3, 4}), N(EndFrame(0xD5, thirty)), C({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         thirty},
        {"a lost last segment: nothing taken after the gap",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 20)), start, N(Segment(0x01, Counting(7, 1))),
          N(Segment(0x83, Counting(6, 15))), C({0xA2, 1, 4}), N(Segment(0x01, Counting(7, 8))),
          N(Segment(0x82, Counting(6, 15))), C({0xA2, 2, 4}), N(EndFrame(0xC5, twenty)), C({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         twenty},
        {"no CRC and no length from the node",
         {initiate, N(SdoBytes(0xC0, 0x2F00, 0)), start, N(Segment(0x81, Counting(3))), C({0xA2, 1, 4}),
          N({0xD1, 0x12, 0x34}), C({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         Counting(3)},
        {"a wrong CRC",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 20)), start, N(Segment(0x01, Counting(7, 1))),
          N(Segment(0x02, Counting(7, 8))), N(Segment(0x83, Counting(6, 15))), C({0xA2, 3, 4}),
          N(EndFrame(0xC5, Counting(20, 2))), C(SdoBytes(0x80, 0x2F00, 0, 0x05040004))},
         State::kFailed,
         SdoFault::kCrc,
         0x05040004,
         {}},
        {"a block that stops in the middle",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 30)), start, N(Segment(0x01, Counting(7, 1))),
          N(Segment(0x02, Counting(7, 8))), kSilence, C(SdoBytes(0x80, 0x2F00, 0, 0x05040000))},
         State::kFailed,
         SdoFault::kTimedOut,
         0x05040000,
         {}},
        {"4 GiB announced",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 0xFFFFFFFF)), C(SdoBytes(0x80, 0x2F00, 0, 0x05040005))},
         State::kFailed,
         SdoFault::kTooLarge,
         0x05040005,
         {}},
        {"no length, growing beyond the maximum",
         {initiate, N(SdoBytes(0xC4, 0x2F00, 0)), start, N(Segment(0x01, Counting(7, 1))),
          N(Segment(0x02, Counting(7, 8))), C(SdoBytes(0x80, 0x2F00, 0, 0x05040005))},
         State::kFailed,
         SdoFault::kTooLarge,
         0x05040005,
         {},
         10},
        {"more data than announced, in a segment",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 5)), start, N(Segment(0x01, Counting(7, 1))),
          C(SdoBytes(0x80, 0x2F00, 0, 0x06070012))},
         State::kFailed,
         SdoFault::kTooMuchData,
         0x06070012,
         {}},
        {"more data than announced, by the end frame",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 10)), start, N(Segment(0x01, Counting(7, 1))),
          N(Segment(0x82, Counting(7, 8))), C({0xA2, 2, 4}), N(EndFrame(0xC1, Counting(14))),
          C(SdoBytes(0x80, 0x2F00, 0, 0x06070012))},
         State::kFailed,
         SdoFault::kTooMuchData,
         0x06070012,
         {}},
        {"less data than announced",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 20)), start, N(Segment(0x81, Counting(7, 1))),
          C({0xA2, 1, 4}), N(EndFrame(0xC1, Counting(7))), C(SdoBytes(0x80, 0x2F00, 0, 0x06070013))},
         State::kFailed,
         SdoFault::kTooLittleData,
         0x06070013,
         {}},
        {"sequence number 0",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 20)), start, N(Segment(0x00, Counting(7, 1))),
          C(SdoBytes(0x80, 0x2F00, 0, 0x05040003))},
         State::kFailed,
         SdoFault::kSequence,
         0x05040003,
         {}},
        {"a sequence number beyond the block",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 60)), start, N(Segment(0x05, Counting(7, 1))),
          C(SdoBytes(0x80, 0x2F00, 0, 0x05040003))},
         State::kFailed,
         SdoFault::kSequence,
         0x05040003,
         {}},
        {"a segmented answer to the block initiate",
         {initiate, N(SdoBytes(0x41, 0x2F00, 0, 20)), C(SdoBytes(0x80, 0x2F00, 0, 0x05040001))},
         State::kFailed,
         SdoFault::kUnexpectedAnswer,
         0x05040001,
         {}},
        {"a frame of the wrong kind instead of the end",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 3)), start, N(Segment(0x81, Counting(3))), C({0xA2, 1, 4}),
          N(SdoBytes(0xC6, 0x2F00, 0, 3)), C(SdoBytes(0x80, 0x2F00, 0, 0x05040001))},
         State::kFailed,
         SdoFault::kUnexpectedAnswer,
         0x05040001,
         {}},
        {"the node aborts in the middle of a block",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 30)), start, N(Segment(0x01, Counting(7, 1))),
          N(SdoBytes(0x80, 0x2F00, 0, 0x08000000))},
         State::kFailed,
         SdoFault::kNodeAborted,
         0x08000000,
         {}},
        {"cancelled during a block",
         {initiate, N(SdoBytes(0xC6, 0x2F00, 0, 30)), start, N(Segment(0x01, Counting(7, 1))), kCancel,
          C(SdoBytes(0x80, 0x2F00, 0, 0x08000000))},
         State::kFailed,
         SdoFault::kCancelled,
         0x08000000,
         {}},
    };
    for (const Row& r : rows) {
        // A fresh upload for each row, with the row's size limit and block size 4.
        SdoBlockUpload upload(0x2F00, 0, r.maxSize, 4);
        SdoStep last;
        EXPECT_EQ(test::Play(upload, r.script, &last), test::ToText(r.script)) << r.what;
        EXPECT_EQ(last.state, r.state) << r.what;
        EXPECT_EQ(last.fault, r.fault) << r.what;
        EXPECT_EQ(last.abortCode, r.abortCode) << r.what;
        // No row aborts the initiate itself, so none counts as a refusal of block transfer.
        EXPECT_FALSE(upload.Refused()) << r.what;
        // Data is only checked for rows that finished.
        if (r.state == State::kDone) {
            EXPECT_EQ(upload.Data(), r.data) << r.what;
        }
    }
}

// A node that aborts the block initiate refuses block transfer, whatever its code; the abort of a
// later step is no refusal.
TEST(SdoBlockTransfer, AnAbortOfTheInitiateIsARefusal)
{
    // An abort as the first answer marks the upload refused, and the step sends nothing because
    // the node already ended the transfer.
    SdoBlockUpload upload(0x2F00, 0);
    upload.Start();
    const SdoStep refused = upload.OnAnswer(SdoBytes(0x80, 0x2F00, 0, 0x05040001));
    EXPECT_EQ(refused.fault, SdoFault::kNodeAborted);
    EXPECT_TRUE(refused.send.empty()) << "the node ended it already";
    EXPECT_TRUE(upload.Refused());

    const Data data = Counting(3);
    SdoBlockDownload download(0x2F00, 0, data);
    download.Start();
    EXPECT_TRUE(download.OnAnswer(SdoBytes(0x80, 0x2F00, 0, 0x06010000)).Failed());
    EXPECT_TRUE(download.Refused());

    SdoBlockDownload later(0x2F00, 0, data);
    later.Start();
    // Answering the initiate (block size 4) means the node took part in the block transfer, so its
    // later abort fails the download without counting as a refusal.
    later.OnAnswer(SdoBytes(0xA4, 0x2F00, 0, 4));
    EXPECT_TRUE(later.OnAnswer(SdoBytes(0x80, 0x2F00, 0, 0x06010000)).Failed());
    EXPECT_FALSE(later.Refused());
}

// Block downloads of 20 bytes to 0x1F50 sub 1.
TEST(SdoBlockDownload, FramesOfTheProtocol)
{
    const Data data = Counting(20);
    // Twenty bytes go out as segments 1 and 2 of 7 bytes and a last segment 3 (0x80 set) with 6
    // bytes. The initiate announces the size 20.
    const auto initiate = C(SdoBytes(0xC6, 0x1F50, 1, 20));
    const auto first = C(Segment(0x01, Counting(7, 1)));
    const auto second = C(Segment(0x02, Counting(7, 8)));
    const auto third = C(Segment(0x83, Counting(6, 15)));
    // The node's block size shapes what follows. Acknowledging 2 with next size 1 sends the
    // remainder alone as last segment 1 (0x81). Acknowledging 1 resends from the second chunk,
    // renumbered from 1, and acknowledging 0 resends the whole block. A node answering 0xA0 gets a
    // CRC of zero. Block sizes 0 and 128 are refused. An acknowledgement beyond the sent segments
    // is a sequence fault. The node's own CRC abort gets no reply.
    const Row rows[] = {
        {"one block",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 4)), first, second, third, N({0xA2, 3, 4}),
          C(EndFrame(0xC5, data)), N({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         {}},
        {"the node without CRC",
         {initiate, N(SdoBytes(0xA0, 0x1F50, 1, 4)), first, second, third, N({0xA2, 3, 4}),
          C(EndFrame(0xC5, data, false)), N({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         {}},
        {"blocks of 2, then 1",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 2)), first, second, N({0xA2, 2, 1}),
          C(Segment(0x81, Counting(6, 15))), N({0xA2, 1, 4}), C(EndFrame(0xC5, data)), N({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         {}},
        {"segments lost: sent again after the last acknowledged",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 4)), first, second, third, N({0xA2, 1, 4}),
          C(Segment(0x01, Counting(7, 8))), C(Segment(0x82, Counting(6, 15))), N({0xA2, 2, 4}),
          C(EndFrame(0xC5, data)), N({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         {}},
        {"nothing acknowledged: the whole block again",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 4)), first, second, third, N({0xA2, 0, 4}), first, second,
          third, N({0xA2, 3, 4}), C(EndFrame(0xC5, data)), N({0xA1})},
         State::kDone,
         SdoFault::kNone,
         0,
         {}},
        {"block size 0",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 0)), C(SdoBytes(0x80, 0x1F50, 1, 0x05040002))},
         State::kFailed,
         SdoFault::kBlockSize,
         0x05040002,
         {}},
        {"block size 128 in an acknowledgement",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 2)), first, second, N({0xA2, 2, 128}),
          C(SdoBytes(0x80, 0x1F50, 1, 0x05040002))},
         State::kFailed,
         SdoFault::kBlockSize,
         0x05040002,
         {}},
        {"a segment acknowledged that was never sent",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 4)), first, second, third, N({0xA2, 4, 4}),
          C(SdoBytes(0x80, 0x1F50, 1, 0x05040003))},
         State::kFailed,
         SdoFault::kSequence,
         0x05040003,
         {}},
        {"a segment answer instead of the acknowledgement",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 4)), first, second, third, N({0x20}),
          C(SdoBytes(0x80, 0x1F50, 1, 0x05040001))},
         State::kFailed,
         SdoFault::kUnexpectedAnswer,
         0x05040001,
         {}},
        {"the node reports a CRC error",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 4)), first, second, third, N({0xA2, 3, 4}),
          C(EndFrame(0xC5, data)), N(SdoBytes(0x80, 0x1F50, 1, 0x05040004))},
         State::kFailed,
         SdoFault::kNodeAborted,
         0x05040004,
         {}},
        {"no acknowledgement",
         {initiate, N(SdoBytes(0xA4, 0x1F50, 1, 4)), first, second, third, kSilence,
          C(SdoBytes(0x80, 0x1F50, 1, 0x05040000))},
         State::kFailed,
         SdoFault::kTimedOut,
         0x05040000,
         {}},
    };
    for (const Row& r : rows) {
        SdoBlockDownload download(0x1F50, 1, data);
        SdoStep last;
        EXPECT_EQ(test::Play(download, r.script, &last), test::ToText(r.script)) << r.what;
        EXPECT_EQ(last.state, r.state) << r.what;
        EXPECT_EQ(last.fault, r.fault) << r.what;
        EXPECT_EQ(last.abortCode, r.abortCode) << r.what;
        if (r.state == State::kDone) {
            // A done download must have had every byte confirmed by the node.
            EXPECT_EQ(download.Confirmed(), data.size()) << r.what;
        }
    }
}

TEST(SdoBlockDownload, EmptyDataAndFullLastSegment)
{
    const Data empty;
    SdoBlockDownload none(0x1F50, 1, empty);
    // Empty data still sends one last segment (0x81) with no data. 0xDD marks all 7 of its bytes
    // unused, and the CRC is that of no data.
    const std::vector<SdoEvent> noneScript{C(SdoBytes(0xC6, 0x1F50, 1, 0)),
                                           N(SdoBytes(0xA4, 0x1F50, 1, 4)),
                                           C({0x81}),
                                           N({0xA2, 1, 4}),
                                           C(EndFrame(0xDD, empty)),
                                           N({0xA1})};
    SdoStep last;
    EXPECT_EQ(test::Play(none, noneScript, &last), test::ToText(noneScript));
    EXPECT_TRUE(last.Done());

    const Data fourteen = Counting(14);
    SdoBlockDownload full(0x1F50, 1, fourteen);
    // Fourteen bytes fill two segments exactly, so the end command 0xC1 marks no unused bytes.
    const std::vector<SdoEvent> fullScript{C(SdoBytes(0xC6, 0x1F50, 1, 14)),
                                           N(SdoBytes(0xA4, 0x1F50, 1, 4)),
                                           C(Segment(0x01, Counting(7))),
                                           C(Segment(0x82, Counting(7, 8))),
                                           N({0xA2, 2, 4}),
                                           C(EndFrame(0xC1, fourteen)),
                                           N({0xA1})};
    EXPECT_EQ(test::Play(full, fullScript, &last), test::ToText(fullScript));
    EXPECT_TRUE(last.Done());
}

}  // namespace
}  // namespace orvane
