/*
 * Drives `SdoClient` against a fake CANopen port whose scripted server records every written
 * frame. Answers are injected from a second thread once a request appears. A request to node N
 * goes out on COB-ID 0x600+N, and only an 8-byte frame from 0x580+N naming the same index and
 * sub-index is taken as its answer. Other frames are ignored until the time limit passes. Further
 * tests cover how command bytes map to outcomes, abort codes and reasons, and when the client
 * itself sends an abort. They also cover how stop tokens, held channel sequences and reservations
 * left by cancelled transfers decide when a request may be sent at all.
 */
#include "canopen/SdoClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "protocol/SdoAbortCode.h"
#include "support/FakeCanopenPort.h"
#include "support/WaitUntil.h"

namespace orvane {
namespace {

using Bytes = std::array<std::uint8_t, 8>;
using Outcome = SdoResult::Outcome;

// Lost answers are waited for this long, so that time-outs cost the tests little.
constexpr std::chrono::milliseconds kTestTimeout{100};

// A port on a scripted server. Answers are injected through the server's sink, from another
// thread, as soon as the request has been written.
struct ScriptedPort : test::FakeCanopenPort {
    // The client shares the fixture's port and waits only `kTestTimeout` for answers.
    SdoClient sdo{port, kTestTimeout};

    void Answer(std::uint16_t cobId, std::uint8_t dlc, const Bytes& data)
    {
        // Pushes one frame into the server's receive sink, as if the node had sent it on the bus.
        test::Receive(*server->Sink(), "KVPortal+:0", cobId, false, dlc, data.data());
    }
    // Runs call on this thread while another thread answers the next written request.
    template <typename Call>
    auto WithAnswer(std::vector<std::tuple<std::uint16_t, std::uint8_t, Bytes>> answers, Call call)
    {
        // The write count is taken before the call, so the answerer waits for this request's frame
        // rather than for an earlier one.
        const std::size_t before = server->Writes().size();
        // Answers sent before the request went out would not match anything the client is waiting
        // for, so the thread spins until a new write appears.
        std::thread answerer([&, before] {
            while (server->Writes().size() == before) std::this_thread::yield();
            for (const auto& [cob, dlc, data] : answers) Answer(cob, dlc, data);
        });
        auto result = call();
        // The thread is joined before returning, so every scripted answer has been delivered by
        // the time the test inspects the result.
        answerer.join();
        return result;
    }
};

// With the size indicated, the command is 0x23 plus 4 for each unused byte: size 1 gives 0x23 +
// 3*4 = 0x2F, and size 3 gives 0x27. Without an indicated size it is 0x22 for any size. Size 0
// gives the same byte as 4.
TEST(SdoClient, DownloadCommandBytes)
{
    struct Row {
        int size;
        bool indicate;
        std::uint8_t command;
    };
    for (const Row& r : {Row{1, true, 0x2F}, Row{2, true, 0x2B}, Row{3, true, 0x27}, Row{4, true, 0x23},
                         Row{1, false, 0x22}, Row{4, false, 0x22}, Row{0, true, 0x23}}) {
        EXPECT_EQ(SdoDownloadCommand(r.size, r.indicate), r.command) << r.size << " " << r.indicate;
    }
}

// Index 0x12100 is cut to 0x2100 and sent little-endian as 0x00, 0x21; sub-index 0x103 is cut to
// 0x03. The size of 2 with an indicated size gives command 0x2B, and the data occupies bytes 4 and
// 5.
TEST(SdoClient, WriteSendsTheRequestWithLow16BitsOfIndexAndLow8OfSub)
{
    ScriptedPort p;
    const bool ok = p.WithAnswer({{0x585, 8, {0x60, 0x00, 0x21, 0x03, 0, 0, 0, 0}}}, [&] {
        return p.sdo.WriteSdo(5, 0x12100, 0x103, {0x34, 0x12, 0, 0}, 2, true);
    });
    EXPECT_TRUE(ok);
    const auto w = p.server->Writes().back();
    EXPECT_EQ(w.cobId, 0x605);
    EXPECT_EQ(w.dlc, 8);
    EXPECT_EQ(w.data, (Bytes{0x2B, 0x00, 0x21, 0x03, 0x34, 0x12, 0, 0}));
}

// A write to node 5, entry 0x2100 sub 3: the answers that arrive, what the caller gets.
TEST(SdoClient, WriteAnswersTable)
{
    using Answer = std::tuple<std::uint16_t, std::uint8_t, Bytes>;
    struct Row {
        const char* what;
        std::vector<Answer> answers;
        Outcome outcome;
        std::uint32_t abortCode;
    };
    // Only an answer on 0x585 with DLC 8 and the matching index and sub-index settles the write. A
    // 0x60 answer confirms it. A 0x80 abort carries its code little-endian in bytes 4 to 7, so 02
    // 00 01 06 gives 0x06010002. An upload answer for the right entry is a wrong answer rather
    // than silence.
    const Row rows[] = {
        {"confirmed", {{0x585, 8, {0x60, 0x00, 0x21, 0x03, 0, 0, 0, 0}}}, Outcome::Done, 0},
        {"aborted at once",
         {{0x585, 8, {0x80, 0x00, 0x21, 0x03, 0x02, 0x00, 0x01, 0x06}}},
         Outcome::Aborted,
         0x06010002},
        {"confirmation from another node",
         {{0x586, 8, {0x60, 0x00, 0x21, 0x03, 0, 0, 0, 0}}},
         Outcome::TimedOut,
         0},
        {"confirmation for another index",
         {{0x585, 8, {0x60, 0x00, 0x22, 0x03, 0, 0, 0, 0}}},
         Outcome::TimedOut,
         0},
        {"upload answer is no confirmation",
         {{0x585, 8, {0x4F, 0x00, 0x21, 0x03, 1, 0, 0, 0}}},
         Outcome::UnexpectedAnswer,
         0},
        {"short frame", {{0x585, 4, {0x60, 0x00, 0x21, 0x03, 0, 0, 0, 0}}}, Outcome::TimedOut, 0},
        {"ignored ones, then the confirmation",
         {{0x586, 8, {0x60, 0x00, 0x21, 0x03, 0, 0, 0, 0}}, {0x585, 8, {0x60, 0x00, 0x21, 0x03, 0, 0, 0, 0}}},
         Outcome::Done,
         0},
        {"no answer", {}, Outcome::TimedOut, 0},
    };
    for (const Row& r : rows) {
        // A fresh port per row keeps answers from one row from reaching the next.
        ScriptedPort p;
        const SdoResult result = p.WithAnswer(r.answers, [&] {
            return p.sdo.Download(5, 0x2100, 3, {1, 0, 0, 0}, 1, true);
        });
        EXPECT_EQ(result.outcome, r.outcome) << r.what;
        EXPECT_EQ(result.abortCode, r.abortCode) << r.what;
        // No answer is scripted here, so the write must time out. Frames from the row above, taken
        // or ignored, are not kept around to satisfy a later request.
        EXPECT_EQ(p.sdo.WriteSdo(5, 0x2100, 3, {1, 0, 0, 0}, 1, true), false)
            << r.what << ": nobody answers now";
    }
}

TEST(SdoClient, AbortCodeReachesTheCallerWithItsMeaning)
{
    ScriptedPort p;
    const SdoResult result = p.WithAnswer({{0x585, 8, {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06}}},
                                          [&] { return p.sdo.Upload(5, 0x1000, 0); });
    // Bytes 00 00 02 06 give abort code 0x06020000, which `SdoAbortText` prefixes to its meaning.
    // An unknown code is printed as the bare hex number.
    EXPECT_EQ(result.outcome, Outcome::Aborted);
    EXPECT_EQ(result.abortCode, static_cast<std::uint32_t>(SdoAbortCode::kNoObject));
    EXPECT_EQ(SdoAbortText(result.abortCode), "0x06020000: object does not exist in the object dictionary");
    EXPECT_EQ(SdoAbortText(0x12345678), "0x12345678");
}

TEST(SdoClient, UploadAnswersTable)
{
    struct Row {
        const char* what;
        std::uint16_t answerCob;
        std::uint8_t answerDlc;
        Bytes answer;
        bool ok;
        int size;
    };
    // The command byte decides the size: 0x4F gives 1, 0x4B gives 2, 0x43 gives 4, and 0x42, with
    // no indicated size, is reported as 4. On an abort, `ReadSdo` returns false and the size stays
    // at -1.
    const Row rows[] = {
        {"1 byte", 0x585, 8, {0x4F, 0x00, 0x10, 0x00, 0x91, 0, 0, 0}, true, 1},
        {"2 bytes", 0x585, 8, {0x4B, 0x00, 0x10, 0x00, 0x91, 0x01, 0, 0}, true, 2},
        {"4 bytes", 0x585, 8, {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x03, 0}, true, 4},
        {"no size", 0x585, 8, {0x42, 0x00, 0x10, 0x00, 1, 2, 3, 4}, true, 4},
        {"abort", 0x585, 8, {0x80, 0x00, 0x10, 0x00, 0, 0, 0x02, 0x06}, false, -1},
        {"4 bytes, value", 0x585, 8, {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x03, 0x00}, true, 4},
    };
    for (const Row& r : rows) {
        ScriptedPort p;
        int size = -1;
        Bytes data{};
        const bool ok = p.WithAnswer({{r.answerCob, r.answerDlc, r.answer}},
                                     [&] { return p.sdo.ReadSdo(5, 0x1000, 0, &size, &data); });
        EXPECT_EQ(ok, r.ok) << r.what;
        EXPECT_EQ(size, r.size) << r.what;
        if (r.ok) {
            // `ReadSdo` hands back the whole 8-byte answer frame, command and index included, not
            // just the value bytes.
            EXPECT_EQ(data, r.answer) << r.what;
        }
        const SdoResult again =
            p.WithAnswer({{r.answerCob, r.answerDlc, r.answer}}, [&] { return p.sdo.Upload(5, 0x1000, 0); });
        EXPECT_EQ(again.outcome, r.ok ? Outcome::Done : Outcome::Aborted)
            << r.what << ": answered, no time-out";
        // Every upload request is command 0x40 followed by the index, little-endian, and the
        // sub-index, with zero data.
        EXPECT_EQ(p.server->Writes().back().data, (Bytes{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    }
}

// Each rejected frame differs from the right one in a single respect: COB-ID, index, sub-index or
// DLC. Only the last frame may be taken.
TEST(SdoClient, UploadIgnoresOtherNodesWrongEntriesAndShortFrames)
{
    ScriptedPort p;
    int size = 0;
    Bytes data{};
    // Frames that must not be taken, then the right one.
    const bool ok = p.WithAnswer(
        {
            {0x586, 8, {0x43, 0x00, 0x10, 0x00, 6, 6, 6, 6}},  // another node
            {0x585, 8, {0x43, 0x18, 0x10, 0x00, 7, 7, 7, 7}},  // another index
            {0x585, 8, {0x43, 0x00, 0x10, 0x01, 8, 8, 8, 8}},  // another sub-index
            {0x585, 4, {0x43, 0x00, 0x10, 0x00, 9, 9, 9, 9}},  // DLC not 8
            {0x585, 8, {0x43, 0x00, 0x10, 0x00, 1, 2, 3, 4}},
        },
        [&] { return p.sdo.ReadSdo(5, 0x1000, 0, &size, &data); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(data[4], 1);
}

// The first read is never answered, so it must last at least the full time limit.
TEST(SdoClient, TimeOutThenLateAnswerDoesNotDisturbTheNextRequest)
{
    ScriptedPort p;
    int size = 0;
    Bytes data{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(p.sdo.ReadSdo(5, 0x1000, 0, &size, &data));
    EXPECT_GE(std::chrono::steady_clock::now() - start, kTestTimeout);
    // The late answer settles the old expectation; the next request re-arms before it sends.
    p.Answer(0x585, 8, {0x43, 0x00, 0x10, 0x00, 0xEE, 0, 0, 0});
    // The late 0xEE answer for 0x1000 was injected before this request. The request must still get
    // its own answer for 0x1018 sub 1, whose value byte is 0x42.
    const bool ok = p.WithAnswer({{0x585, 8, {0x4F, 0x18, 0x10, 0x01, 0x42, 0, 0, 0}}},
                                 [&] { return p.sdo.ReadSdo(5, 0x1018, 1, &size, &data); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(data[4], 0x42);
}

TEST(SdoClient, RefusedRequestIsNotSentRatherThanTimedOut)
{
    ScriptedPort p;
    // A nonzero write result from the fake server makes the send fail, so the client reports
    // `NotSent` without waiting for an answer. A closed port does the same.
    p.server->writeResult = 7;
    int size = 0;
    Bytes data{};
    EXPECT_FALSE(p.sdo.ReadSdo(5, 0x1000, 0, &size, &data));
    EXPECT_EQ(p.sdo.Download(5, 0x1000, 0, {}, 4, true).outcome, Outcome::NotSent);
    p.port.Close();
    EXPECT_EQ(p.sdo.Upload(5, 0x1000, 0).outcome, Outcome::NotSent);
}

TEST(SdoClient, TwoThreadsOnOnePortNeverTakeEachOthersAnswers)
{
    // A node that answers every upload with its own index in the value.
    ScriptedPort p;
    std::atomic<bool> stop{false};
    // The simulated node answers each recorded write in order, from 0x580 plus the request's node.
    // It copies the requested index into value bytes 4 and 5, so a reader can tell whose answer it
    // got.
    std::thread node([&] {
        std::size_t seen = 0;
        while (!stop.load()) {
            const auto writes = p.server->Writes();
            for (; seen < writes.size(); ++seen) {
                const auto& w = writes[seen];
                Bytes answer{0x43, w.data[1], w.data[2], w.data[3], w.data[1], w.data[2], 0, 0};
                p.Answer(static_cast<std::uint16_t>(0x580 + (w.cobId - 0x600)), 8, answer);
            }
            std::this_thread::yield();
        }
    });
    auto reader = [&](int index) {
        int wrong = 0;
        for (int i = 0; i < 200; ++i) {
            int size = 0;
            Bytes data{};
            // A read counts as wrong if it fails or if its value does not repeat its own index,
            // for example 0x00, 0x21 for 0x2100.
            if (!p.sdo.ReadSdo(5, index, 0, &size, &data) || data[4] != (index & 0xFF) ||
                data[5] != (index >> 8)) {
                ++wrong;
            }
        }
        return wrong;
    };
    auto a = std::async(std::launch::async, reader, 0x2100);
    auto b = std::async(std::launch::async, reader, 0x2200);
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), 0);
    stop.store(true);
    node.join();
}

// A caller waiting for the channel while another one's transaction waits for a silent node: a stop
// request ends its wait at once, and nothing of it is sent.
TEST(SdoClient, StoppedCallerDoesNotWaitOutAnotherCallersTransaction)
{
    test::FakeCanopenPort p;
    // The thirty-second limit means only a stop request can end either wait within the test.
    SdoClient patient(p.port, std::chrono::seconds(30));
    std::stop_source first;
    // The first upload is sent and then left unanswered, so it keeps the channel busy until it is
    // stopped.
    auto holding =
        std::async(std::launch::async, [&] { return patient.Upload(5, 0x1000, 0, first.get_token()); });
    while (p.server->Writes().empty()) std::this_thread::yield();

    std::stop_source second;
    auto waiting =
        std::async(std::launch::async, [&] { return patient.Upload(6, 0x1000, 0, second.get_token()); });
    // The second caller is stopped while queued behind the first, so it must return `Cancelled`
    // without writing its request.
    second.request_stop();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "waited out the other";
    EXPECT_EQ(waiting.get().outcome, Outcome::Cancelled);
    EXPECT_EQ(p.server->Writes().size(), 1u);

    first.request_stop();
    EXPECT_EQ(holding.get().outcome, Outcome::Cancelled);
    // The channel is free again.
    EXPECT_EQ(SdoClient(p.port, std::chrono::milliseconds(1)).Upload(5, 0x1000, 0).outcome,
              Outcome::TimedOut);
}

// A caller stopped before it asks sends nothing, even when the channel is free.
TEST(SdoClient, CallerStoppedBeforeAskingSendsNothing)
{
    test::FakeCanopenPort p;
    SdoClient client(p.port, std::chrono::seconds(30));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(client.Upload(5, 0x1000, 0, stop.get_token()).outcome, Outcome::Cancelled);
    EXPECT_TRUE(p.server->Writes().empty());
}

// A sequence holds the channel across its transactions: another caller's request waits until the
// sequence ends, even while the holder pauses between two of its own.
TEST(SdoClient, AHeldChannelKeepsOtherCallersOutUntilTheSequenceEnds)
{
    // The 20 ms limit makes each unanswered upload end quickly. The 100 ms pause between them
    // tests that a sequence keeps the channel even while idle.
    test::FakeCanopenPort p;
    SdoClient client(p.port, std::chrono::milliseconds(20));
    std::atomic<bool> holding{false};
    auto sequence = std::async(std::launch::async, [&] {
        const SdoChannel::Sequence held = client.HoldChannel();
        holding.store(held.Taken());
        client.Upload(5, 0x2D00, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        client.Upload(5, 0x2101, 3);
    });
    while (!holding.load()) std::this_thread::yield();
    // This upload is started only after the sequence holds the channel, so it must go out third.
    auto other = std::async(std::launch::async, [&] { return client.Upload(6, 0x1000, 0); });
    sequence.get();
    EXPECT_EQ(other.get().outcome, Outcome::TimedOut);
    const auto writes = p.server->Writes();
    // The two writes to node 5, for 0x2D00 and 0x2101, come before the one to node 6, proving the
    // other caller waited for the sequence to end.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].cobId, 0x605);
    EXPECT_EQ(writes[0].data[2], 0x2D);
    EXPECT_EQ(writes[1].cobId, 0x605);
    EXPECT_EQ(writes[1].data[2], 0x21);
    EXPECT_EQ(writes[2].cobId, 0x606);
}

// A sequence asked for after a stop holds nothing, and its transactions send nothing.
TEST(SdoClient, ASequenceStoppedBeforeItBeginsHoldsAndSendsNothing)
{
    test::FakeCanopenPort p;
    SdoClient client(p.port, std::chrono::milliseconds(20));
    std::stop_source stop;
    stop.request_stop();
    {
        // A stop already requested makes `HoldChannel` take nothing, and an upload with the same
        // token returns `Cancelled` without sending.
        const SdoChannel::Sequence held = client.HoldChannel(stop.get_token());
        EXPECT_FALSE(held.Taken());
        EXPECT_EQ(client.Upload(5, 0x2D00, 0, stop.get_token()).outcome, Outcome::Cancelled);
    }
    EXPECT_TRUE(p.server->Writes().empty());
    // Once the empty sequence is gone, a plain upload is sent and times out, so nothing was left
    // held.
    EXPECT_EQ(client.Upload(5, 0x1000, 0).outcome, Outcome::TimedOut);
}
}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// An upload of 0x1008 sub 0 from node 5 answered once: what the caller gets, and whether this
// client ended a transfer the answer left open on the node.
TEST(SdoClient, UploadAnswerClassesTable)
{
    struct Row {
        const char* what;
        std::uint8_t command;
        Outcome outcome;
        int size;
        bool abortSent;
        const char* reason;
    };
    // Expedited answers end the transfer on the node by themselves, and an abort ends it too, so
    // neither makes the client send anything. Segmented answers (0x41, 0x40) and command classes
    // that do not answer an upload leave the transfer open, so the client aborts it.
    // `SdoFailureReason` is empty for `Done`.
    const Row rows[] = {
        {"expedited, 1 byte", 0x4F, Outcome::Done, 1, false, ""},
        {"expedited, 2 bytes", 0x4B, Outcome::Done, 2, false, ""},
        {"expedited, 3 bytes", 0x47, Outcome::Done, 3, false, ""},
        {"expedited, 4 bytes", 0x43, Outcome::Done, 4, false, ""},
        {"expedited, size not indicated", 0x42, Outcome::Done, 4, false, ""},
        {"segmented, length announced", 0x41, Outcome::UnexpectedAnswer, 0, true,
         "the node answers with a segmented transfer, which is not supported here"},
        {"segmented, no length", 0x40, Outcome::UnexpectedAnswer, 0, true,
         "the node answers with a segmented transfer, which is not supported here"},
        {"download confirmation to an upload", 0x60, Outcome::UnexpectedAnswer, 0, true,
         "the node answered with command byte 0x60, which does not answer this request"},
        {"a request's command class", 0x23, Outcome::UnexpectedAnswer, 0, true,
         "the node answered with command byte 0x23, which does not answer this request"},
        {"block transfer class", 0xC0, Outcome::UnexpectedAnswer, 0, true,
         "the node answered with command byte 0xc0, which does not answer this request"},
        {"abort", 0x80, Outcome::Aborted, 0, false,
         "the node aborted the transfer: 0x06020000: object does not exist in the object dictionary"},
    };
    for (const Row& r : rows) {
        ScriptedPort p;
        // A 43-byte name, as a node announces it in a segmented answer.
        const Bytes answer = r.command == 0x80 ? Bytes{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06}
                                               : Bytes{r.command, 0x08, 0x10, 0x00, 0x2B, 0, 0, 0};
        const SdoResult result =
            p.WithAnswer({{0x585, 8, answer}}, [&] { return p.sdo.Upload(5, 0x1008, 0); });
        EXPECT_EQ(result.outcome, r.outcome) << r.what;
        EXPECT_EQ(result.size, r.size) << r.what;
        EXPECT_EQ(SdoFailureReason(result, kTestTimeout), r.reason) << r.what;
        const auto writes = p.server->Writes();
        // An abort sent by the client is a second write on 0x605, naming the same index 0x1008 and
        // sub-index 0.
        ASSERT_EQ(writes.size(), r.abortSent ? 2u : 1u) << r.what;
        if (r.abortSent) {
            EXPECT_EQ(writes.back().cobId, 0x605) << r.what;
            EXPECT_EQ(writes.back().data, (Bytes{0x80, 0x08, 0x10, 0x00, 0x01, 0x00, 0x04, 0x05})) << r.what;
        }
        int size = 0;
        Bytes data{};
        // `ReadSdo` reports success only when the upload's outcome is `Done`.
        EXPECT_EQ(
            p.WithAnswer({{0x585, 8, answer}}, [&] { return p.sdo.ReadSdo(5, 0x1008, 0, &size, &data); }),
            r.outcome == Outcome::Done)
            << r.what;
    }
}

// A download answered with a segmented upload answer (0x41) is also refused. The client's abort
// names the download's own entry, 0x2100 sub 3.
TEST(SdoClient, ADownloadAnsweredWithAnUploadAnswerFailsAndIsAborted)
{
    ScriptedPort p;
    const SdoResult result = p.WithAnswer({{0x585, 8, {0x41, 0x00, 0x21, 0x03, 0x2B, 0, 0, 0}}}, [&] {
        return p.sdo.Download(5, 0x2100, 3, {1, 0, 0, 0}, 1, true);
    });
    EXPECT_EQ(result.outcome, Outcome::UnexpectedAnswer);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(p.server->Writes().back().data, (Bytes{0x80, 0x00, 0x21, 0x03, 0x01, 0x00, 0x04, 0x05}));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A write to node 5 cancelled while it waits; the next write to the same entry starts at once.
struct CancelledWrite : ScriptedPort {
    // The ten-second limit lets the tests tell "returned at once" apart from "waited out the
    // limit".
    SdoClient patient{port, std::chrono::seconds(10)};
    std::stop_source cancel;

    // Waits until the download frame is written, so the cancel lands while the write waits for its
    // answer.
    void StartAndCancel()
    {
        std::thread writer([&] {
            const SdoResult result =
                patient.Download(5, 0x2100, 3, {1, 0, 0, 0}, 1, true, cancel.get_token());
            EXPECT_EQ(result.outcome, Outcome::Cancelled);
        });
        while (server->Writes().empty()) std::this_thread::yield();
        cancel.request_stop();
        writer.join();  // the canceller returns at once, long before the time limit
    }
    // Returns whether the server has recorded at least `count` writes within `limit`.
    bool WaitForWrites(std::size_t count, std::chrono::milliseconds limit)
    {
        return test::WaitUntil([&] { return server->Writes().size() >= count; }, limit);
    }
};

// A cancelled write leaves a reservation on node 5's answer. The next write to that node is held
// back until that answer, here a late abort, arrives, so the cancelled write's answer is never
// taken for the new one.
TEST(SdoClient, ALateAnswerToACancelledWriteIsNotTakenByTheNextOne)
{
    CancelledWrite p;
    p.StartAndCancel();
    auto next = std::async(std::launch::async, [&] {
        return p.patient.Download(5, 0x2100, 3, {2, 0, 0, 0}, 1, true);
    });
    // The next request waits for the cancelled one's answer: it is not sent before it.
    EXPECT_FALSE(p.WaitForWrites(2, std::chrono::milliseconds(50)));
    p.Answer(0x585, 8, {0x80, 0x00, 0x21, 0x03, 0x22, 0x00, 0x00, 0x08});  // the late abort
    ASSERT_TRUE(p.WaitForWrites(2, std::chrono::seconds(10)));
    // The held-back write is sent only after the late answer, with command 0x2F and value 2.
    EXPECT_EQ(p.server->Writes().back().data, (Bytes{0x2F, 0x00, 0x21, 0x03, 2, 0, 0, 0}));
    p.Answer(0x585, 8, {0x60, 0x00, 0x21, 0x03, 0, 0, 0, 0});
    EXPECT_EQ(next.get().outcome, Outcome::Done) << "the confirmation is the next write's own";
}

// With no late answer at all, the reservation lapses when the cancelled write's `kTestTimeout`
// runs out. `WithAnswer` answers only after the second request appears, so that answer belongs to
// it.
TEST(SdoClient, ACancelledWritesReservationEndsWithItsTimeLimit)
{
    ScriptedPort p;  // time limit kTestTimeout
    std::stop_source cancel;
    std::thread writer([&] { p.sdo.Download(5, 0x2100, 3, {1, 0, 0, 0}, 1, true, cancel.get_token()); });
    while (p.server->Writes().empty()) std::this_thread::yield();
    cancel.request_stop();
    writer.join();
    // No answer ever comes: the next write goes out once the cancelled one's time is up.
    const SdoResult next = p.WithAnswer({{0x585, 8, {0x60, 0x00, 0x21, 0x03, 0, 0, 0, 0}}}, [&] {
        return p.sdo.Download(5, 0x2100, 3, {2, 0, 0, 0}, 1, true);
    });
    EXPECT_EQ(next.outcome, Outcome::Done);
}

// A caller waiting on a reservation can also be stopped. It returns `Cancelled` and never writes
// its request.
TEST(SdoClient, AStopEndsTheWaitForACancelledTransactionsReservation)
{
    CancelledWrite p;
    p.StartAndCancel();
    std::stop_source second;
    auto next = std::async(std::launch::async, [&] {
        return p.patient.Download(5, 0x2100, 3, {2, 0, 0, 0}, 1, true, second.get_token());
    });
    second.request_stop();
    EXPECT_EQ(next.get().outcome, Outcome::Cancelled);
    EXPECT_EQ(p.server->Writes().size(), 1u) << "nothing sent";
}

}  // namespace
}  // namespace orvane
