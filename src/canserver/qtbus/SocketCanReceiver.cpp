#include "canserver/qtbus/SocketCanReceiver.h"

#include <linux/can.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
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
        // On a flooded bus a few more frames gather first, so that one wake takes several.
        if (pace_.Flooded() && StopWithin(kGatherMs)) return;
        if (!Drain()) return;
    }
}

bool SocketCanReceiver::StopWithin(int milliseconds) const
{
    pollfd stop = {stopFd_, POLLIN, 0};
    return poll(&stop, 1, milliseconds) > 0;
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
