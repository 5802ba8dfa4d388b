// The general transfers of the SDO client through a port: a scripted node answers every frame the
// client writes, from its own thread, as a CAN server's callback would.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <numeric>
#include <thread>
#include <utility>

#include "canopen/SdoAnswerLedger.h"
#include "canopen/SdoClient.h"
#include "protocol/SdoBlockCrc.h"
#include "support/FakeCanopenPort.h"
#include "support/SdoBytes.h"
#include "support/WaitUntil.h"

namespace orvane {
namespace {

using Bytes = std::array<std::uint8_t, 8>;
using Data = std::vector<std::uint8_t>;
using Outcome = SdoDataResult::Outcome;
using AbortedBy = SdoDataResult::AbortedBy;
using test::SdoBytes;

// Steps without an answer end after this long, so that time-outs cost the tests little.
constexpr std::chrono::milliseconds kTestTimeout{100};

// Fills count bytes with first, first + 1 and so on; the element type is uint8_t, so values wrap
// after 255 and Counting(1000, 0) repeats 0 to 255.
Data Counting(std::size_t count, std::uint8_t first = 1)
{
    Data data(count);
    std::iota(data.begin(), data.end(), first);
    return data;
}
// Puts command in byte 0 and data from byte 1, and the remaining bytes stay zero. data must hold
// at most 7 bytes, the room left after the command.
Bytes Segment(std::uint8_t command, const Data& data)
{
    Bytes bytes{command};
    std::copy(data.begin(), data.end(), bytes.begin() + 1);
    return bytes;
}

// A node answering on cobId 0x585 (unless the script says otherwise) whatever its script gives
// for each frame the client writes.
struct ScriptedNode : test::FakeCanopenPort {
    using Answers = std::vector<std::pair<std::uint16_t, Bytes>>;
    // Called on the node thread once for each frame the client wrote, in write order; an empty
    // result means the node stays silent for that frame.
    std::function<Answers(const Bytes&)> script;
    // Built on the base's port, so the client's frames reach server and the script's answers come
    // back through its sink.
    SdoClient sdo{port, kTestTimeout};
    std::atomic<bool> stop{false};
    std::thread node;

    explicit ScriptedNode(std::function<Answers(const Bytes&)> answer) : script(std::move(answer))
    {
        // The thread starts after every member is built. Each pass takes a snapshot of the writes
        // and answers only those past seen, so each frame is answered exactly once, and frames
        // written during a pass are picked up on the next one. Each answer is fed to the sink as
        // an 8-byte frame received on its cobId, as a CAN server's callback would do.
        node = std::thread([this] {
            std::size_t seen = 0;
            while (!stop.load()) {
                const auto writes = server->Writes();
                for (; seen < writes.size(); ++seen) {
                    for (const auto& [cob, data] : script(writes[seen].data))
                        test::Receive(*server->Sink(), "KVPortal+:0", cob, false, 8, data.data());
                }
                // The loop is a busy poll, and yielding gives the client thread its turn.
                std::this_thread::yield();
            }
        });
    }
    ~ScriptedNode()
    {
        // Stopping and joining here, before any member is destroyed, keeps the thread from feeding
        // answers to a client that is gone.
        stop.store(true);
        node.join();
    }
    // Returns the data of every frame written so far and checks that each went to 0x605, node 5's
    // request cobId.
    std::vector<Bytes> Sent()
    {
        std::vector<Bytes> sent;
        for (const auto& w : server->Writes()) {
            EXPECT_EQ(w.cobId, 0x605);
            sent.push_back(w.data);
        }
        return sent;
    }
};

// Sends each frame on 0x585, the cobId this client takes node 5's answers from.
ScriptedNode::Answers From5(std::initializer_list<Bytes> frames)
{
    ScriptedNode::Answers answers;
    for (const Bytes& frame : frames) answers.emplace_back(0x585, frame);
    return answers;
}

// A node whose 0x1008 is a 10-byte name in segments.
ScriptedNode::Answers TenByteName(const Bytes& request)
{
    // Answers the initiate-upload request with a length of 10, the segment request with toggle 0
    // with seven bytes, and the one with toggle 1 with 0x19: toggle 1, four unused bytes and last
    // segment, so 8, 9 and 10. That makes Counting(10). Every other frame, such as an abort, gets
    // silence.
    switch (request[0]) {
        case 0x40:
            return From5({SdoBytes(0x41, 0x1008, 0, 10)});
        case 0x60:
            return From5({Segment(0x00, Counting(7))});
        case 0x70:
            return From5({Segment(0x19, Counting(3, 8))});
        default:
            return {};
    }
}

TEST(SdoDataTransfer, AutoUploadGoesSegmentedWhenTheNodeAnswersSo)
{
    ScriptedNode p(TenByteName);
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    SdoTransferOptions options;
    options.progress = [&](std::size_t done, std::size_t total) { progress.emplace_back(done, total); };
    const SdoDataResult result = p.sdo.UploadData(5, 0x1008, 0, options);
    ASSERT_EQ(result.outcome, Outcome::Done) << SdoDataFailureReason(result, kTestTimeout);
    EXPECT_EQ(result.data, Counting(10));
    // Exactly one initiate and two segment requests, toggle 0 then toggle 1, with no abort after
    // them.
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{SdoBytes(0x40, 0x1008, 0), Bytes{0x60}, Bytes{0x70}}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<std::size_t, std::size_t>{10, 10}));
    // Sorted pairs show that done never went back; the last pair shows the announced total was
    // reached.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(SdoDataFailureReason(result, kTestTimeout), "");
}

TEST(SdoDataTransfer, AutoUploadOfAnExpeditedAnswerIsTheValue)
{
    // 0x4B is an expedited answer with two bytes used, and 0x03E8 is sent little endian, so the
    // data are {0xE8, 0x03}.
    ScriptedNode p([](const Bytes&) { return From5({SdoBytes(0x4B, 0x1017, 0, 0x03E8)}); });
    const SdoDataResult result = p.sdo.UploadData(5, 0x1017, 0);
    ASSERT_EQ(result.outcome, Outcome::Done);
    EXPECT_EQ(result.data, (Data{0xE8, 0x03}));
}

// Hostile nodes: each transfer ends with the standard abort on the bus, a clear reason and no data.
TEST(SdoDataTransfer, HostileNodesEndWithTheAbortOnTheBus)
{
    struct Row {
        const char* what;
        std::function<ScriptedNode::Answers(const Bytes&)> script;
        Outcome outcome;
        std::uint32_t abortCode;
        const char* reason;
    };
    const Row rows[] = {
        {"broken toggle",
         [](const Bytes& request) {
             if (request[0] == 0x40) return From5({SdoBytes(0x41, 0x1008, 0, 20)});
             // The first segment matches the toggle 0 that is due; the second repeats 0 where 1 is
             // due.
             return From5({Segment(0x00, Counting(7))});  // toggle 0 for every segment
         },
         Outcome::ProtocolFault, 0x05030000,
         "the node broke the toggle bit; this client aborted the transfer: 0x05030000: toggle bit not "
         "alternated"},
        {"more data than announced",
         [](const Bytes& request) {
             if (request[0] == 0x40) return From5({SdoBytes(0x41, 0x1008, 0, 3)});
             // 0x01 marks a last segment with all seven bytes used, which is more than the 3
             // announced.
             return From5({Segment(0x01, Counting(7))});
         },
         Outcome::ProtocolFault, 0x06070012,
         "the node sent more data than it announced; this client aborted the transfer: 0x06070012: data type "
         "does not match, length of service parameter too high"},
        {"4 GiB announced",
         [](const Bytes& request) {
             // The announced length is above the client's limit, so the client aborts before it
             // asks for any segment.
             if (request[0] == 0x40) return From5({SdoBytes(0x41, 0x1008, 0, 0xFFFFFFFF)});
             return ScriptedNode::Answers{};
         },
         Outcome::ProtocolFault, 0x05040005,
         "the data exceed the maximum size; this client aborted the transfer: 0x05040005: out of memory"},
        {"answers for another node",
         [](const Bytes& request) {
             // The answer comes on 0x586, which is not node 5's cobId, so the client never takes
             // it and times out.
             if (request[0] == 0x40) return ScriptedNode::Answers{{0x586, SdoBytes(0x41, 0x1008, 0, 10)}};
             return ScriptedNode::Answers{};
         },
         Outcome::TimedOut, 0x05040000,
         "no answer within 100 ms; this client aborted the transfer: 0x05040000: SDO protocol timed out"},
        {"stops after the first segment",
         [](const Bytes& request) {
             if (request[0] == 0x40) return From5({SdoBytes(0x41, 0x1008, 0, 20)});
             if (request[0] == 0x60) return From5({Segment(0x00, Counting(7))});
             return ScriptedNode::Answers{};
         },
         Outcome::TimedOut, 0x05040000,
         "no answer within 100 ms; this client aborted the transfer: 0x05040000: SDO protocol timed out"},
    };
    // Each row gets a fresh node and client, so neither writes nor ledger entries carry over. The
    // last frame on the bus must be the client's abort on the same index and sub, with the row's
    // code.
    for (const Row& r : rows) {
        ScriptedNode p(r.script);
        const SdoDataResult result = p.sdo.UploadData(5, 0x1008, 0);
        EXPECT_EQ(result.outcome, r.outcome) << r.what;
        EXPECT_EQ(result.abortCode, r.abortCode) << r.what;
        EXPECT_EQ(result.abortedBy, AbortedBy::Client) << r.what;
        EXPECT_TRUE(result.data.empty()) << r.what;
        EXPECT_EQ(SdoDataFailureReason(result, kTestTimeout), r.reason) << r.what;
        EXPECT_EQ(p.Sent().back(), SdoBytes(0x80, 0x1008, 0, r.abortCode)) << r.what;
    }
}

TEST(SdoDataTransfer, TheNodesAbortIsReportedAsItsOwn)
{
    ScriptedNode p([](const Bytes&) { return From5({SdoBytes(0x80, 0x1008, 0, 0x06020000)}); });
    const SdoDataResult result = p.sdo.UploadData(5, 0x1008, 0);
    EXPECT_EQ(result.outcome, Outcome::Aborted);
    EXPECT_EQ(result.abortedBy, AbortedBy::Node);
    EXPECT_EQ(SdoDataFailureReason(result, kTestTimeout),
              "the node aborted the transfer: 0x06020000: object does not exist in the object dictionary");
    // Only the initiate goes out: the client answers a node's abort with no abort of its own.
    EXPECT_EQ(p.Sent().size(), 1u) << "no abort of an aborted transfer";
}

// A node that sends a whole block at once, loses its third segment the first time, and sends
// again from the last acknowledged one.
ScriptedNode::Answers BlockNode(const Bytes& request)
{
    // The first block skips sequence 3 and sends 4, which holds the bytes after the lost ones. The
    // client must acknowledge 2 and drop segment 4. On that acknowledgement the node sends
    // sequences 1 to 3 again from byte 15, with 0x83 marking 3 as the last segment, holding 29 and
    // 30. The acknowledgement of 3 gets 0xD5: the end with five unused bytes and the CRC of all 30
    // bytes, low byte first.
    const Data data = Counting(30);
    switch (request[0]) {
        case 0xA4:
            // 0xC6 answers the block initiate with both a CRC and the length, 30.
            return From5({SdoBytes(0xC6, 0x2F00, 0, 30)});
        case 0xA3:
            return From5({Segment(0x01, Counting(7, 1)), Segment(0x02, Counting(7, 8)),
                          Segment(0x04, Counting(7, 22))});
        case 0xA2:
            if (request[1] == 2)
                return From5({Segment(0x01, Counting(7, 15)), Segment(0x02, Counting(7, 22)),
                              Segment(0x83, Counting(2, 29))});
            {
                const std::uint16_t crc = SdoBlockCrc(data);
                return From5({Bytes{0xD5, static_cast<std::uint8_t>(crc & 0xFF),
                                    static_cast<std::uint8_t>(crc >> 8)}});
            }
        default:
            return {};
    }
}

TEST(SdoDataTransfer, BlockUploadTakesWholeBlocksAndAsksAgainAfterALostSegment)
{
    ScriptedNode p(BlockNode);
    SdoTransferOptions options;
    options.mode = SdoTransferOptions::Mode::Block;
    options.blockSize = 4;
    const SdoDataResult result = p.sdo.UploadData(5, 0x2F00, 0, options);
    ASSERT_EQ(result.outcome, Outcome::Done) << SdoDataFailureReason(result, kTestTimeout);
    EXPECT_EQ(result.data, Counting(30));
    // The initiate carries index 0x2F00 low byte first and block size 4, followed by the start,
    // the acknowledgement of 2 after the loss, the acknowledgement of 3, and the end answer 0xA1.
    EXPECT_EQ(p.Sent(),
              (std::vector<Bytes>{
                  {0xA4, 0x00, 0x2F, 0x00, 4, 0, 0, 0}, {0xA3}, {0xA2, 2, 4}, {0xA2, 3, 4}, {0xA1}}));
    // Segments arrive without a request each, so the ledger must not count them as extra answers
    // to one request.
    EXPECT_FALSE(p.port.Sdo().Ledger().ConflictSince(5, {})) << "block segments are no answers";
}

TEST(SdoDataTransfer, ARefusedBlockUploadFallsBackToSegmented)
{
    ScriptedNode p([](const Bytes& request) {
        // The node refuses the block initiate with an abort. The client then sends the plain
        // initiate without aborting, and the block frame carries the default block size of 127.
        if (request[0] == 0xA4) return From5({SdoBytes(0x80, 0x1008, 0, 0x05040001)});
        return TenByteName(request);
    });
    SdoTransferOptions options;
    options.mode = SdoTransferOptions::Mode::Block;
    const SdoDataResult result = p.sdo.UploadData(5, 0x1008, 0, options);
    ASSERT_EQ(result.outcome, Outcome::Done) << SdoDataFailureReason(result, kTestTimeout);
    EXPECT_EQ(result.data, Counting(10));
    EXPECT_EQ(p.Sent(),
              (std::vector<Bytes>{
                  {0xA4, 0x08, 0x10, 0x00, 127, 0, 0, 0}, SdoBytes(0x40, 0x1008, 0), {0x60}, {0x70}}));
}

// A node taking block downloads of any size in blocks of 127, acknowledging each block whole.
ScriptedNode::Answers BlockSink(const Bytes& request)
{
    // The initiate and end checks come first because those command bytes have bit 7 set and would
    // otherwise pass for a last segment. A segment is acknowledged only when it is the last one or
    // sequence 127, which ends a block.
    if (request[0] == 0xC6) return From5({SdoBytes(0xA4, 0x1F50, 1, 127)});
    if ((request[0] & 0xE3) == 0xC1) return From5({Bytes{0xA1}});
    if ((request[0] & 0x80) != 0 || (request[0] & 0x7F) == 127)
        return From5({Bytes{0xA2, static_cast<std::uint8_t>(request[0] & 0x7F), 127}});
    return {};
}

TEST(SdoDataTransfer, BlockDownloadSendsWholeBlocksBeforeOneAnswer)
{
    ScriptedNode p(BlockSink);
    const Data data = Counting(1000, 0);
    SdoTransferOptions options;
    options.mode = SdoTransferOptions::Mode::Block;
    const SdoDataResult result = p.sdo.DownloadData(5, 0x1F50, 1, data, options);
    ASSERT_EQ(result.outcome, Outcome::Done) << SdoDataFailureReason(result, kTestTimeout);
    // 1000 bytes make 143 segments: the first block fills sent[1] to sent[127], ending at sequence
    // 127, and the second block runs from sequence 1 at sent[128] to sequence 16 with the last bit
    // at sent[143].
    const auto sent = p.Sent();
    // Initiate, 143 segments (127 + 16), the end frame.
    ASSERT_EQ(sent.size(), 145u);
    EXPECT_EQ(sent[127][0], 127);
    EXPECT_EQ(sent[128][0], 1);
    EXPECT_EQ(sent[143][0], 0x80 | 16);
    // 0xC5 is the end frame with one unused byte, and the CRC covers all 1000 bytes.
    const std::uint16_t crc = SdoBlockCrc(data);
    // 1000 = 142 * 7 + 6: one unused byte in the last segment.
    EXPECT_EQ(sent[144],
              (Bytes{0xC5, static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)}));
}

TEST(SdoDataTransfer, AutoDownloadIsExpeditedUpToFourBytesAndSegmentedBeyond)
{
    ScriptedNode p([](const Bytes& request) {
        // An initiate-download request, with top bits 001, gets the initiate answer; any other
        // frame, taken as a segment, gets 0x20 carrying its toggle bit 0x10.
        if ((request[0] & 0xE0) == 0x20) return From5({SdoBytes(0x60, 0x2000, 1)});
        return From5({Bytes{static_cast<std::uint8_t>(0x20 | (request[0] & 0x10))}});
    });
    const Data four{1, 2, 3, 4};
    EXPECT_TRUE(p.sdo.DownloadData(5, 0x2000, 1, four).Ok());
    const Data eight = Counting(8);
    // Eight bytes exceed four, so 0x21 announces 8, then seven bytes go out, then 0x1D: toggle 1,
    // six unused, last, holding byte 8.
    EXPECT_TRUE(p.sdo.DownloadData(5, 0x2000, 1, eight).Ok());
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{{0x23, 0x00, 0x20, 0x01, 1, 2, 3, 4},
                                            SdoBytes(0x21, 0x2000, 1, 8),
                                            Segment(0x00, Counting(7)),
                                            Segment(0x1D, {8})}));
}

TEST(SdoDataTransfer, CancellingAbortsOnTheBus)
{
    ScriptedNode p([](const Bytes& request) {
        if (request[0] == 0x40) return From5({SdoBytes(0x41, 0x1008, 0, 100)});
        return ScriptedNode::Answers{};  // silent on the segment request
    });
    // A second client on the same port with a 30 s time-out, so within the test only the cancel
    // can end its wait.
    SdoClient patient(p.port, std::chrono::seconds(30));
    std::stop_source cancel;
    auto upload = std::async(std::launch::async,
                             [&] { return patient.UploadData(5, 0x1008, 0, {}, cancel.get_token()); });
    // Waits until the initiate and the first segment request are written, so the stop lands while
    // the client waits for a segment.
    ASSERT_TRUE(test::WaitUntil([&] { return p.server->Writes().size() >= 2; }));
    cancel.request_stop();
    const SdoDataResult result = upload.get();
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_EQ(result.abortCode, 0x08000000u);
    EXPECT_EQ(SdoDataFailureReason(result, kTestTimeout),
              "cancelled; this client aborted the transfer: 0x08000000: general error");
    EXPECT_EQ(p.Sent().back(), SdoBytes(0x80, 0x1008, 0, 0x08000000));
}

TEST(SdoDataTransfer, TwoDevicesAnsweringTheInitiateFailTheTransferAsConflict)
{
    ScriptedNode p([](const Bytes& request) {
        // Two identical answers to one initiate, as two devices with the same node id would send.
        // Later frames follow TenByteName, but the client ends the transfer with a general-error
        // abort.
        if (request[0] == 0x40) return From5({SdoBytes(0x41, 0x1008, 0, 10), SdoBytes(0x41, 0x1008, 0, 10)});
        return TenByteName(request);
    });
    const SdoDataResult result = p.sdo.UploadData(5, 0x1008, 0);
    EXPECT_EQ(result.outcome, Outcome::Conflict);
    EXPECT_EQ(result.abortedBy, AbortedBy::Client);
    EXPECT_EQ(SdoDataFailureReason(result, kTestTimeout), AnsweredTwiceText(5));
    EXPECT_TRUE(result.data.empty());
    EXPECT_EQ(p.Sent().back(), SdoBytes(0x80, 0x1008, 0, 0x08000000));
}

TEST(SdoDataTransfer, AStopBeforeTheTurnSendsNothing)
{
    ScriptedNode p(TenByteName);
    std::stop_source stop;
    // The token is already stopped before the call, so the client must give up before writing its
    // first frame.
    stop.request_stop();
    EXPECT_EQ(p.sdo.UploadData(5, 0x1008, 0, {}, stop.get_token()).outcome, Outcome::Cancelled);
    EXPECT_TRUE(p.server->Writes().empty());
}

}  // namespace
}  // namespace orvane
