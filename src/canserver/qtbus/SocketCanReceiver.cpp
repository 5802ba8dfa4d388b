#include "canserver/qtbus/SocketCanReceiver.h"

#include <linux/can.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>

#include "canserver/qtbus/FrameStamp.h"
#include "canserver/qtbus/QtBusResult.h"
#include "traffic/CanFrame.h"
#include "traffic/CoarseClock.h"

namespace orvane {

namespace {

// Errors a read reports once (the interface went down or away: the link watch tells the user);
// any other means the socket cannot be read at all.
bool PassingError(int errorNumber)
{
    return errorNumber == ENETDOWN || errorNumber == ENODEV || errorNumber == ENXIO ||
           errorNumber == ENOBUFS || errorNumber == EINTR;
}

// An extended or FD frame of the socket as the program keeps it.
CanFrame Layer2Frame(const RawCanFrame& raw, std::uint64_t stamp)
{
    CanFrame frame;
    frame.timeStamp = stamp;
    if (raw.Extended()) {
        frame.format |= kFrameExtended;
        frame.extendedId = raw.Id();
    } else {
        frame.cobId = static_cast<std::uint16_t>(raw.Id());
    }
    if (raw.fd) {
        frame.format |= kFrameFd;
        if ((raw.fdFlags & CANFD_BRS) != 0) frame.format |= kFrameBitRateSwitch;
        if ((raw.fdFlags & CANFD_ESI) != 0) frame.format |= kFrameErrorState;
        SetFrameBytes(frame, raw.data.data(), raw.length);
        return frame;
    }
    frame.rtr = raw.Remote() ? 1 : 0;
    frame.dlc = raw.length;
    if (!raw.Remote()) SetFrameBytes(frame, raw.data.data(), raw.length);
    return frame;
}

// Resets an eventfd's count.
void TakeEvents(int fd)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
}

// The I/O device errors' numbering: kQtBusDeviceError + the device's read-error code.
constexpr int kReadErrorNumber = kQtBusDeviceError + 1;

}  // namespace

SocketCanReceiver::SocketCanReceiver(int fd, Target target)
    : fd_(fd),
      target_(std::move(target)),
      delivery_(*target_.sink, target_.busName),
      reader_(fd),
      drops_(fd),
      dropCheck_(CoarseSteadyNow())
{
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) return;
    // Without it a gathering wake runs its course (kGatherMs) before a reply.
    hurryFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

SocketCanReceiver::~SocketCanReceiver()
{
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // A failed write leaves nothing to wake the thread; it cannot fail on a fresh eventfd.
        [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0) close(stopFd_);
    if (hurryFd_ >= 0) close(hurryFd_);
}

void SocketCanReceiver::FrameSent()
{
    lastSent_.store(std::chrono::steady_clock::now().time_since_epoch().count());
    // Sequentially consistent with GatherStopped: a gathering wake either sees this send or is
    // hurried by it.
    if (gathering_.load() && hurryFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(hurryFd_, &one, sizeof one);
    }
}

bool SocketCanReceiver::AwaitingReplies() const
{
    const std::int64_t sent = lastSent_.load();
    if (sent == 0) return false;
    const std::chrono::steady_clock::duration since =
        std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(sent);
    return since < std::chrono::milliseconds(kReplyWindowMs);
}

void SocketCanReceiver::Run()
{
    for (;;) {
        pollfd watched[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            ReportReadError(errno);
            return;
        }
        if (watched[1].revents != 0) return;
        if ((watched[0].revents & POLLNVAL) != 0) {
            ReportReadError(EBADF);
            return;
        }
        if (watched[0].revents == 0) continue;
        // On a busy bus a few more frames gather first, so that one wake takes several.
        if (pace_.Busy() && GatherStopped()) return;
        if (!Drain()) return;
    }
}

bool SocketCanReceiver::GatherStopped()
{
    gathering_.store(true);
    bool stopped = false;
    if (!AwaitingReplies()) {
        const std::int64_t microseconds = std::min<std::int64_t>(
            std::int64_t{target_.gatherMs} * 1000, target_.gatherFrames * pace_.AverageGapMicroseconds());
        const timespec wait{static_cast<time_t>(microseconds / 1000000),
                            static_cast<long>(microseconds % 1000000 * 1000)};
        pollfd watched[2] = {{stopFd_, POLLIN, 0}, {hurryFd_, POLLIN, 0}};
        if (ppoll(watched, 2, &wait, nullptr) > 0) {
            stopped = watched[0].revents != 0;
            if (watched[1].revents != 0) TakeEvents(hurryFd_);
        }
    }
    gathering_.store(false);
    return stopped;
}

bool SocketCanReceiver::Drain()
{
    for (;;) {
        int errorNumber = 0;
        const std::span<const RawCanFrame> frames = reader_.Read(errorNumber);
        if (errorNumber != 0) {
            if (PassingError(errorNumber)) return true;
            ReportReadError(errorNumber);
            return false;
        }
        for (const RawCanFrame& frame : frames) Gather(frame);
        delivery_.Flush();
        if (frames.size() < SocketCanReader::kBatch) break;
    }
    ReportDroppedFrames();
    return true;
}

void SocketCanReceiver::Gather(const RawCanFrame& frame)
{
    pace_.Arrived(frame.seconds, frame.microseconds);
    const std::uint64_t stamp = StampFromUnixTime(frame.seconds, frame.microseconds);
    if (frame.Error()) {
        delivery_.Error(frame.Id(), frame.data.data(), frame.length, stamp);
    } else if (frame.ownEcho) {
        // What this socket sent: shown by the transmit path already.
    } else if (frame.Extended() || frame.fd) {
        delivery_.Layer2(Layer2Frame(frame, stamp));
    } else {
        delivery_.Data(static_cast<std::uint16_t>(frame.Id()), frame.Remote(), frame.length,
                       frame.data.data(), stamp);
    }
}

void SocketCanReceiver::ReportDroppedFrames()
{
    const auto now = CoarseSteadyNow();
    if (!drops_.Readable() || now - dropCheck_ < std::chrono::milliseconds(kDropCheckMs)) return;
    dropCheck_ = now;
    const std::uint32_t dropped = drops_.TakeNew();
    if (dropped == 0) return;
    delivery_.BusError(kQtBusReceiveOverflow,
                       std::to_string(dropped) + " received frame" + (dropped == 1 ? "" : "s") +
                           " left out: the receive queue of " + target_.deviceName +
                           " was full before the program could read them",
                       CurrentTimeStamp());
}

void SocketCanReceiver::ReportReadError(int errorNumber)
{
    delivery_.BusError(
        kReadErrorNumber,
        "Cannot read the CAN socket of " + target_.deviceName + ": " + std::strerror(errorNumber),
        CurrentTimeStamp());
}

}  // namespace orvane
