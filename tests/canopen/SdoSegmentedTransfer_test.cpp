/*
 * Drives the segmented upload and download state machines through scripted exchanges and checks
 * the step each one ends on. Each row holds a script of client frames (C), node frames (N),
 * silence or a cancel. test::Play feeds the script to the machine, and what it returns must equal
 * the script's own text, with the final step written to last. Upload rows also give the data
 * expected on success and an optional size limit, and download rows give the data to send. A
 * separate test checks how much memory an upload reserves for an announced length.
 */
#include "canopen/SdoSegmentedTransfer.h"

#include <gtest/gtest.h>

#include <numeric>

#include "support/SdoBytes.h"
#include "support/SdoScript.h"

namespace orvane {
namespace {

using test::C;
using test::kCancel;
using test::kSilence;
using test::N;
using test::SdoBytes;
using test::Segment;
using State = SdoStep::State;
using Data = std::vector<std::uint8_t>;

// 1, 2, 3, ... count.
Data Counting(std::size_t count, std::uint8_t first = 1)
{
    // std::iota increments a uint8_t here, so values past 255 wrap to 0; Counting(3, 8) is {8, 9,
    // 10}.
    Data data(count);
    std::iota(data.begin(), data.end(), first);
    return data;
}

// maxSize is the upload's size limit; rows that leave it out use kSdoDefaultMaxSize, and the rows
// testing the limit set it to 10.
struct Row {
    const char* what;
    std::vector<test::SdoEvent> script;
    State state;
    SdoFault fault;
    std::uint32_t abortCode;
    Data data;
    std::size_t maxSize = kSdoDefaultMaxSize;
};

// Uploads of 0x1008 sub 0: the frames on the bus and what the transfer ends with.
TEST(SdoSegmentedUpload, FramesOfTheProtocol)
{
    // Every upload row opens with this frame, the client's initiate-upload request for 0x1008 sub
    // 0, as its first client frame.
    const auto request = C(SdoBytes(0x40, 0x1008, 0));
    // Command bytes follow the SDO standard: 0x43 and 0x4F are expedited answers carrying 4 and 1
    // bytes (little endian), 0x40 answers without a length, and 0x19, 0x1D and 0x09 are last
    // segments with 3, 1 and 3 bytes. Bytes past the used count, such as the 0xEE filler, are
    // dropped. An answer naming another index or sub is skipped, not failed. With a limit of 10,
    // an announced 11 fails before any segment, and an unannounced length fails once 7 + 7 bytes
    // pass 10. Unexpected frame kinds end with abort 0x05040001, while a node's abort gets no
    // abort back.
    const Row rows[] = {
        {"expedited, 4 bytes",
         {request, N(SdoBytes(0x43, 0x1008, 0, 0x41564F54))},
         State::kDone,
         SdoFault::kNone,
         0,
         {0x54, 0x4F, 0x56, 0x41}},
        {"expedited, 1 byte",
         {request, N(SdoBytes(0x4F, 0x1008, 0, 0x07))},
         State::kDone,
         SdoFault::kNone,
         0,
         {0x07}},
        {"segmented, 10 bytes announced",
         {request, N(SdoBytes(0x41, 0x1008, 0, 10)), C({0x60}), N(Segment(0x00, Counting(7))), C({0x70}),
          N(Segment(0x19, Counting(3, 8)))},
         State::kDone,
         SdoFault::kNone,
         0,
         Counting(10)},
        {"segmented, no length, the last segment's unused bytes left out",
         {request, N(SdoBytes(0x40, 0x1008, 0)), C({0x60}), N(Segment(0x00, Counting(7))), C({0x70}),
          N(Segment(0x1D, {8, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}))},
         State::kDone,
         SdoFault::kNone,
         0,
         Counting(8)},
        {"segmented, 7 bytes in one last segment",
         {request, N(SdoBytes(0x41, 0x1008, 0, 7)), C({0x60}), N(Segment(0x01, Counting(7)))},
         State::kDone,
         SdoFault::kNone,
         0,
         Counting(7)},
        {"an answer for another entry is left alone",
         {request, N(SdoBytes(0x43, 0x1009, 0, 1)), N(SdoBytes(0x43, 0x1008, 1, 1)),
          N(SdoBytes(0x4F, 0x1008, 0, 0x22))},
         State::kDone,
         SdoFault::kNone,
         0,
         {0x22}},
        {"the node aborts the initiate",
         {request, N(SdoBytes(0x80, 0x1008, 0, 0x06020000))},
         State::kFailed,
         SdoFault::kNodeAborted,
         0x06020000,
         {}},
        {"the node aborts after a segment",
         {request, N(SdoBytes(0x41, 0x1008, 0, 20)), C({0x60}), N(Segment(0x00, Counting(7))), C({0x70}),
          N(SdoBytes(0x80, 0x1008, 0, 0x08000020))},
         State::kFailed,
         SdoFault::kNodeAborted,
         0x08000020,
         {}},
        {"broken toggle: the second segment repeats toggle 0",
         {request, N(SdoBytes(0x41, 0x1008, 0, 20)), C({0x60}), N(Segment(0x00, Counting(7))), C({0x70}),
          N(Segment(0x00, Counting(7))), C(SdoBytes(0x80, 0x1008, 0, 0x05030000))},
         State::kFailed,
         SdoFault::kToggle,
         0x05030000,
         {}},
        {"broken toggle: the first segment with toggle 1",
         {request, N(SdoBytes(0x41, 0x1008, 0, 20)), C({0x60}), N(Segment(0x10, Counting(7))),
          C(SdoBytes(0x80, 0x1008, 0, 0x05030000))},
         State::kFailed,
         SdoFault::kToggle,
         0x05030000,
         {}},
        {"more data than announced",
         {request, N(SdoBytes(0x41, 0x1008, 0, 5)), C({0x60}), N(Segment(0x00, Counting(7))),
          C(SdoBytes(0x80, 0x1008, 0, 0x06070012))},
         State::kFailed,
         SdoFault::kTooMuchData,
         0x06070012,
         {}},
        {"less data than announced",
         {request, N(SdoBytes(0x41, 0x1008, 0, 10)), C({0x60}), N(Segment(0x09, Counting(3))),
          C(SdoBytes(0x80, 0x1008, 0, 0x06070013))},
         State::kFailed,
         SdoFault::kTooLittleData,
         0x06070013,
         {}},
        {"4 GiB announced",
         {request, N(SdoBytes(0x41, 0x1008, 0, 0xFFFFFFFF)), C(SdoBytes(0x80, 0x1008, 0, 0x05040005))},
         State::kFailed,
         SdoFault::kTooLarge,
         0x05040005,
         {}},
        {"announced one byte above the maximum",
         {request, N(SdoBytes(0x41, 0x1008, 0, 11)), C(SdoBytes(0x80, 0x1008, 0, 0x05040005))},
         State::kFailed,
         SdoFault::kTooLarge,
         0x05040005,
         {},
         10},
        {"no length, growing beyond the maximum",
         {request, N(SdoBytes(0x40, 0x1008, 0)), C({0x60}), N(Segment(0x00, Counting(7))), C({0x70}),
          N(Segment(0x10, Counting(7))), C(SdoBytes(0x80, 0x1008, 0, 0x05040005))},
         State::kFailed,
         SdoFault::kTooLarge,
         0x05040005,
         {},
         10},
        {"a download confirmation to the upload request",
         {request, N(SdoBytes(0x60, 0x1008, 0)), C(SdoBytes(0x80, 0x1008, 0, 0x05040001))},
         State::kFailed,
         SdoFault::kUnexpectedAnswer,
         0x05040001,
         {}},
        {"a block answer to the upload request",
         {request, N(SdoBytes(0xC6, 0x1008, 0, 20)), C(SdoBytes(0x80, 0x1008, 0, 0x05040001))},
         State::kFailed,
         SdoFault::kUnexpectedAnswer,
         0x05040001,
         {}},
        {"a download segment answer among the upload segments",
         {request, N(SdoBytes(0x41, 0x1008, 0, 20)), C({0x60}), N(Segment(0x20, {})),
          C(SdoBytes(0x80, 0x1008, 0, 0x05040001))},
         State::kFailed,
         SdoFault::kUnexpectedAnswer,
         0x05040001,
         {}},
        {"the node stays silent after the first segment",
         {request, N(SdoBytes(0x41, 0x1008, 0, 20)), C({0x60}), N(Segment(0x00, Counting(7))), C({0x70}),
          kSilence, C(SdoBytes(0x80, 0x1008, 0, 0x05040000))},
         State::kFailed,
         SdoFault::kTimedOut,
         0x05040000,
         {}},
        {"cancelled",
         {request, N(SdoBytes(0x41, 0x1008, 0, 20)), C({0x60}), kCancel,
          C(SdoBytes(0x80, 0x1008, 0, 0x08000000))},
         State::kFailed,
         SdoFault::kCancelled,
         0x08000000,
         {}},
    };
    // Each row gets a fresh upload with its own limit. Data is compared only for rows ending
    // kDone, since the rows do not fix what a failed transfer holds.
    for (const Row& r : rows) {
        SdoSegmentedUpload upload(0x1008, 0, r.maxSize);
        SdoStep last;
        EXPECT_EQ(test::Play(upload, r.script, &last), test::ToText(r.script)) << r.what;
        EXPECT_EQ(last.state, r.state) << r.what;
        EXPECT_EQ(last.fault, r.fault) << r.what;
        EXPECT_EQ(last.abortCode, r.abortCode) << r.what;
        if (r.state == State::kDone) {
            EXPECT_EQ(upload.Data(), r.data) << r.what;
        }
    }
}

// A node announcing 4 GiB is refused before any memory is taken; an announced length is reserved
// once, a missing one grows with the segments.
TEST(SdoSegmentedUpload, MemoryFollowsTheAnnouncedLengthAndTheMaximum)
{
    // Uses the default limit, which an announced 0xFFFFFFFF exceeds.
    SdoSegmentedUpload huge(0x1008, 0);
    huge.Start();
    EXPECT_TRUE(huge.OnAnswer(SdoBytes(0x41, 0x1008, 0, 0xFFFFFFFF)).Failed());
    // A capacity of zero shows the refusal came before any memory was reserved for the announced
    // length.
    EXPECT_EQ(huge.Data().capacity(), 0u);

    SdoSegmentedUpload announced(0x1008, 0);
    announced.Start();
    announced.OnAnswer(SdoBytes(0x41, 0x1008, 0, 1000));
    // The announced 1000 bytes are reserved once: at least 1000, and below the 2000 that a growing
    // buffer could reach.
    EXPECT_GE(announced.Data().capacity(), 1000u);
    EXPECT_LT(announced.Data().capacity(), 2000u);
    EXPECT_EQ(announced.Total(), 1000u);
}

// Downloads to 0x2000 sub 1.
TEST(SdoSegmentedDownload, FramesOfTheProtocol)
{
    struct DownloadRow {
        const char* what;
        Data data;
        std::vector<test::SdoEvent> script;
        State state;
        SdoFault fault;
        std::uint32_t abortCode;
    };
    // 0x27 is an expedited frame with 3 bytes, and its unused fourth byte is sent as 0; 0x23
    // carries 4 bytes. Fourteen bytes are 7 + 7, so the last segment 0x11 is full. Empty data
    // still sends one segment, 0x0F, with all seven bytes unused. The node's segment answers
    // alternate 0x20 and 0x30 with the toggle, so a second 0x20 breaks it. A node's abort is not
    // answered, and silence ends with the time-out abort.
    const DownloadRow rows[] = {
        {"expedited, 3 bytes",
         {0xA1, 0xA2, 0xA3},
         {C({0x27, 0x00, 0x20, 0x01, 0xA1, 0xA2, 0xA3, 0}), N(SdoBytes(0x60, 0x2000, 1))},
         State::kDone,
         SdoFault::kNone,
         0},
        {"expedited, 4 bytes",
         {1, 2, 3, 4},
         {C({0x23, 0x00, 0x20, 0x01, 1, 2, 3, 4}), N(SdoBytes(0x60, 0x2000, 1))},
         State::kDone,
         SdoFault::kNone,
         0},
        {"segmented, 10 bytes",
         Counting(10),
         {C(SdoBytes(0x21, 0x2000, 1, 10)), N(SdoBytes(0x60, 0x2000, 1)), C(Segment(0x00, Counting(7))),
          N({0x20}), C(Segment(0x19, Counting(3, 8))), N({0x30})},
         State::kDone,
         SdoFault::kNone,
         0},
        {"segmented, 14 bytes: the last segment full",
         Counting(14),
         {C(SdoBytes(0x21, 0x2000, 1, 14)), N(SdoBytes(0x60, 0x2000, 1)), C(Segment(0x00, Counting(7))),
          N({0x20}), C(Segment(0x11, Counting(7, 8))), N({0x30})},
         State::kDone,
         SdoFault::kNone,
         0},
        {"empty: one segment without data",
         {},
         {C(SdoBytes(0x21, 0x2000, 1, 0)), N(SdoBytes(0x60, 0x2000, 1)), C({0x0F}), N({0x20})},
         State::kDone,
         SdoFault::kNone,
         0},
        {"a confirmation for another entry is left alone",
         {1},
         {C({0x2F, 0x00, 0x20, 0x01, 1, 0, 0, 0}), N(SdoBytes(0x60, 0x2000, 2)),
          N(SdoBytes(0x60, 0x2000, 1))},
         State::kDone,
         SdoFault::kNone,
         0},
        {"broken toggle in the second answer",
         Counting(10),
         {C(SdoBytes(0x21, 0x2000, 1, 10)), N(SdoBytes(0x60, 0x2000, 1)), C(Segment(0x00, Counting(7))),
          N({0x20}), C(Segment(0x19, Counting(3, 8))), N({0x20}), C(SdoBytes(0x80, 0x2000, 1, 0x05030000))},
         State::kFailed,
         SdoFault::kToggle,
         0x05030000},
        {"an upload answer among the segment answers",
         Counting(10),
         {C(SdoBytes(0x21, 0x2000, 1, 10)), N(SdoBytes(0x60, 0x2000, 1)), C(Segment(0x00, Counting(7))),
          N({0x41}), C(SdoBytes(0x80, 0x2000, 1, 0x05040001))},
         State::kFailed,
         SdoFault::kUnexpectedAnswer,
         0x05040001},
        {"the node aborts a segment",
         Counting(10),
         {C(SdoBytes(0x21, 0x2000, 1, 10)), N(SdoBytes(0x60, 0x2000, 1)), C(Segment(0x00, Counting(7))),
          N(SdoBytes(0x80, 0x2000, 1, 0x06070012))},
         State::kFailed,
         SdoFault::kNodeAborted,
         0x06070012},
        {"silent after the initiate",
         Counting(10),
         {C(SdoBytes(0x21, 0x2000, 1, 10)), kSilence, C(SdoBytes(0x80, 0x2000, 1, 0x05040000))},
         State::kFailed,
         SdoFault::kTimedOut,
         0x05040000},
    };
    for (const DownloadRow& r : rows) {
        // The last argument true allows expedited transfer, which is what lets the rows of four
        // bytes or fewer go in one frame.
        SdoSegmentedDownload download(0x2000, 1, r.data, true);
        SdoStep last;
        EXPECT_EQ(test::Play(download, r.script, &last), test::ToText(r.script)) << r.what;
        EXPECT_EQ(last.state, r.state) << r.what;
        EXPECT_EQ(last.fault, r.fault) << r.what;
        EXPECT_EQ(last.abortCode, r.abortCode) << r.what;
        if (r.state == State::kDone) {
            // Confirmed() counts the bytes the node has acknowledged, so a finished download must
            // have all of them confirmed.
            EXPECT_EQ(download.Confirmed(), r.data.size()) << r.what;
        }
    }
}

// Without expedited transfer, even one byte goes segmented.
TEST(SdoSegmentedDownload, SmallDataGoSegmentedWhenExpeditedIsNotAllowed)
{
    const Data data{0x42};
    // With false, even one byte takes the initiate-with-length and segment path.
    SdoSegmentedDownload download(0x2000, 1, data, false);
    // 0x0D is a last segment with toggle 0 and six unused bytes, so it carries just 0x42, and the
    // node answers 0x20 for toggle 0.
    const std::vector<test::SdoEvent> script{C(SdoBytes(0x21, 0x2000, 1, 1)), N(SdoBytes(0x60, 0x2000, 1)),
                                             C(Segment(0x0D, {0x42})), N({0x20})};
    SdoStep last;
    EXPECT_EQ(test::Play(download, script, &last), test::ToText(script));
    EXPECT_TRUE(last.Done());
}

}  // namespace
}  // namespace orvane
