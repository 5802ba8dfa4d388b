// A thread of its own that reads a SocketCAN socket and delivers what it reads straight to the
// callback sink: it sleeps in poll until frames or the stop come, then takes every waiting frame
// in batches. Frames skip the I/O thread's event loop, whose clock readings and wake-ups cost more
// per frame than the frame's own handling. While the bus is busy (frames closer together than
// ArrivalPace's limit, by their kernel receive times) a wake first lets frames gather for up to
// kGatherMs, so that each wake and system call takes several. Replies are never held up: for
// kReplyWindowMs after a frame goes out on the channel (FrameSent) every frame is delivered at
// once, and a gathering wake in progress ends when the frame goes out; on a quiet bus too.
//
// Thread rule: constructed and destroyed on one thread (the I/O thread); the destructor stops the
// reading thread and waits for it, so no callback runs after it returns. Callbacks run on the
// reading thread and must not wait for the thread that destroys the receiver. The socket is owned
// by the caller and outlives the receiver; the sink is shared. FrameSent may come from any thread
// while the receiver lives: lastSent_ and gathering_ are atomics, hurryFd_ an eventfd.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "canserver/ICanCallBack.h"
#include "canserver/qtbus/ArrivalPace.h"
#include "canserver/qtbus/FrameDelivery.h"
#include "canserver/qtbus/ReceiveDropCounter.h"
#include "canserver/qtbus/SocketCanReader.h"

namespace orvane {

class SocketCanReceiver {
public:
    // How often, at most, the kernel's count of dropped frames is read while frames come.
    static constexpr int kDropCheckMs = 250;
    // How long frames gather before a wake on a busy bus (see ArrivalPace), at most: the time about
    // kGatherFrames take at the bus's pace, so that the socket's queue never has to hold many more.
    static constexpr int kGatherMs = 40;
    static constexpr int kGatherFrames = 64;
    // How long after a frame goes out every frame is delivered at once.
    static constexpr int kReplyWindowMs = 250;

    struct Target {
        std::shared_ptr<ICanCallBack> sink;
        std::string busName;
        std::string deviceName;  // named in the notices
        int gatherMs = kGatherMs;
        int gatherFrames = kGatherFrames;
    };

    // Starts reading fd; false from Running() when the thread could not be set up.
    SocketCanReceiver(int fd, Target target);
    ~SocketCanReceiver();
    SocketCanReceiver(const SocketCanReceiver&) = delete;
    SocketCanReceiver& operator=(const SocketCanReceiver&) = delete;

    bool Running() const { return thread_.joinable(); }
    // A frame went out on the channel: replies may follow (see kReplyWindowMs).
    void FrameSent();

private:
    void Run();
    bool AwaitingReplies() const;
    // Lets frames gather for kGatherMs, unless replies are awaited or a frame goes out meanwhile;
    // true when the stop came.
    bool GatherStopped();
    // Reads until nothing waits; false when the socket cannot be read at all.
    bool Drain();
    void Gather(const RawCanFrame& frame);
    void ReportDroppedFrames();
    void ReportReadError(int errorNumber);

    const int fd_;
    const Target target_;
    FrameDelivery delivery_;                           // reading thread only
    SocketCanReader reader_;                           // reading thread only
    ReceiveDropCounter drops_;                         // reading thread only
    ArrivalPace pace_;                                 // reading thread only
    std::chrono::steady_clock::time_point dropCheck_;  // reading thread only
    int stopFd_ = -1;                                  // an eventfd: written once to stop
    int hurryFd_ = -1;                                 // an eventfd: ends a gathering wake
    std::atomic<std::int64_t> lastSent_{0};            // steady clock, ns; 0 before any send
    std::atomic<bool> gathering_{false};
    std::thread thread_;
};

}  // namespace orvane
