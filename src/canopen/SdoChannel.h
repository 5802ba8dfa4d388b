// The SDO channel of one port: its answer waiter and the lock that keeps one transaction at a time.
//
// Thread rule: Transact runs on any thread but a CAN server callback thread and blocks up to its
// time-out; transactions on one channel are serialised by the turn (owner_ and depth_, guarded by
// turnMutex_, announced by turnFree_), held from arming the waiter to the end of the
// wait. A Sequence holds the turn across several transactions of its thread (a write enable and the
// write it enables), so that no other caller's request comes between them; the holding thread's own
// transactions take the turn again without waiting. Waiting for the turn ends at once on a stop
// request, like the wait for the answer. Offer runs on the callback threads and never waits beyond
// the waiter's and the ledger's short locks.
//
// A transaction cancelled while it waits for its answer returns at once but leaves the waiter armed
// for that answer and the channel reserved (reservedUntil_, guarded by the turn: only the turn's
// holder reads or writes it) until the answer arrives or the transaction's time limit passes; the
// next transaction waits for that before it arms, so a late answer to the cancelled request is
// never taken for the next one's.
//
// A Transfer holds the turn for a whole segmented or block transfer: it sends any number of frames
// and takes the node's answers from the frame queue, several per wait when the node sends a block.
// While a block transfer's segments run (SetBlockFrames), the node's frames and this client's frames
// to it bypass the ledger: a segment carries its sequence number where other frames have their
// command byte, and would be taken for requests and answers of entries named by its data.
// blockNode_ is atomic: the transferring thread sets it, Offer reads it.
//
// Every SDO request and answer passes the answer ledger, which notices a node answering twice.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "canopen/ResponseWaiter.h"
#include "canopen/SdoAnswerLedger.h"
#include "canopen/SdoFrameQueue.h"
#include "traffic/CanFrame.h"

namespace orvane {

class PortConnection;

struct SdoExchange {
    enum class Outcome { NotSent, TimedOut, Cancelled, Answered };
    Outcome outcome = Outcome::NotSent;
    CanFrame answer;
    // Why the addressed node's answers cannot be trusted, when a conflict was recorded for it
    // during the transaction or less than kConflictMemory before it began.
    std::optional<std::string> conflict;
};

class SdoChannel {
public:
    // Holds the channel's turn for the transactions its thread makes while it lives. Taken() is
    // false when a stop came first; those transactions are then cancelled as well.
    class Sequence {
    public:
        Sequence(SdoChannel& channel, std::stop_token stop)
            : channel_(channel), taken_(channel.TakeTurn(stop))
        {
        }
        ~Sequence()
        {
            if (taken_) channel_.GiveTurn();
        }
        Sequence(const Sequence&) = delete;
        Sequence& operator=(const Sequence&) = delete;
        bool Taken() const { return taken_; }

    private:
        SdoChannel& channel_;
        const bool taken_;
    };

    using Clock = std::chrono::steady_clock;

    // One transfer of several frames each way with one node, holding the turn while it lives.
    // Began() is false when a stop came before the turn (nothing may be sent then).
    class Transfer {
    public:
        Transfer(SdoChannel& channel, PortConnection& port, int nodeId, std::stop_token stop);
        ~Transfer();
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

        bool Began() const { return began_; }
        // Sends one frame to the node (0x600 + node), noted in the ledger. False when not sent.
        bool Send(const std::array<std::uint8_t, 8>& data);
        // The node's next 8-byte frame, waiting at most timeout or until the stop.
        SdoFrameQueue::Wait Next(std::chrono::milliseconds timeout, CanFrame* frame);
        // Why the node's answers cannot be trusted, when a conflict was recorded for it during the
        // transfer or less than kConflictMemory before it began.
        std::optional<std::string> Conflict() const;
        // Block segments run from now until it is called with false (see the class comment).
        void SetBlockFrames(bool on);

    private:
        SdoChannel& channel_;
        PortConnection& port_;
        const int nodeId_;
        const std::stop_token stop_;
        const Sequence turn_;
        bool began_ = false;
        Clock::time_point start_{};
    };

    // Waits for the channel's turn, arms the waiter for the answer, sends the request through the
    // port and waits for the answer, at most timeout; a stop request ends either wait at once
    // (Cancelled; nothing is sent when it comes before the turn).
    SdoExchange Transact(PortConnection& port, CanFrame request, const FramePattern& expected,
                         const FramePattern& mask, const ResponseWaiter::Accept& accept,
                         std::chrono::milliseconds timeout, std::stop_token stop = {});
    // A conflict recorded this long before a transaction began still spoils its answer: the second
    // answer to one request may arrive while the next is under way.
    static constexpr std::chrono::seconds kConflictMemory{3};

    // A received frame at now; settles the transaction in progress when it is its answer. Returns
    // the text of a conflict that is to be told now (a node answered twice).
    std::optional<std::string> Offer(const CanFrame& frame, Clock::time_point now);
    // An SDO request about to be sent outside a transaction (the bus scan).
    void NoteRequest(const CanFrame& request, Clock::time_point now) { ledger_.OnRequest(request, now); }
    // Conflicts of nodes: who answered twice, or reports two states at once.
    SdoAnswerLedger& Ledger() { return ledger_; }

private:
    bool TakeTurn(std::stop_token stop);
    void GiveTurn();
    // Waits, holding the turn, until a cancelled transaction's answer came or its time ran out.
    // False when a stop came first.
    bool AwaitReservation(const std::stop_token& stop);

    std::mutex turnMutex_;
    std::condition_variable_any turnFree_;
    std::thread::id owner_;                           // the thread holding the turn while depth_ > 0
    int depth_ = 0;                                   // how often owner_ took it; 0: the turn is free
    std::optional<Clock::time_point> reservedUntil_;  // guarded by the turn
    ResponseWaiter waiter_;
    SdoFrameQueue queue_;
    std::atomic<int> blockNode_{0};  // the node of a running block transfer, or 0
    SdoAnswerLedger ledger_;
};

}  // namespace orvane
