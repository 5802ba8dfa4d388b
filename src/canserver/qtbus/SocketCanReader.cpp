#include "canserver/qtbus/SocketCanReader.h"

#include <linux/can.h>
#include <linux/can/raw.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane {

namespace {

// Room for the receive time of one frame.
constexpr std::size_t kControlBytes = CMSG_SPACE(sizeof(timeval));

void TakeReceiveTime(const msghdr& header, RawCanFrame& frame)
{
    frame.seconds = 0;
    frame.microseconds = 0;
    for (const cmsghdr* message = CMSG_FIRSTHDR(&header); message != nullptr;
         message = CMSG_NXTHDR(const_cast<msghdr*>(&header), const_cast<cmsghdr*>(message))) {
        if (message->cmsg_level != SOL_SOCKET || message->cmsg_type != SCM_TIMESTAMP ||
            message->cmsg_len < CMSG_LEN(sizeof(timeval)))
            continue;
        timeval time{};
        std::memcpy(&time, CMSG_DATA(message), sizeof time);
        frame.seconds = time.tv_sec;
        frame.microseconds = time.tv_usec;
    }
}

}  // namespace

bool RawCanFrame::Extended() const
{
    return (canId & CAN_EFF_FLAG) != 0;
}

bool RawCanFrame::Remote() const
{
    return (canId & CAN_RTR_FLAG) != 0;
}

bool RawCanFrame::Error() const
{
    return (canId & CAN_ERR_FLAG) != 0;
}

std::uint32_t RawCanFrame::Id() const
{
    if (Error()) return canId & CAN_ERR_MASK;
    return canId & (Extended() ? CAN_EFF_MASK : CAN_SFF_MASK);
}

SocketCanReader::SocketCanReader(int fd) : fd_(fd)
{
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    // Refused by a kernel without CAN FD or by a socket that is no raw CAN socket: frames then stay
    // classic, which the read takes as well.
    setsockopt(fd_, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &on, sizeof on);
}

std::span<const RawCanFrame> SocketCanReader::Read(int& errorNumber)
{
    errorNumber = 0;
    // A buffer the size of the largest frame the socket may hold, so that no datagram is cut and
    // mistaken for a classic frame.
    std::array<canfd_frame, kBatch> raw;  // filled by the kernel
    std::array<iovec, kBatch> vectors{};
    std::array<mmsghdr, kBatch> headers{};
    alignas(cmsghdr) std::array<std::array<char, kControlBytes>, kBatch> control{};
    for (int i = 0; i < kBatch; ++i) {
        vectors[i] = {&raw[i], sizeof raw[i]};
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_control = control[i].data();
        headers[i].msg_hdr.msg_controllen = control[i].size();
    }
    const int got = recvmmsg(fd_, headers.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) errorNumber = errno;
        return {};
    }
    int kept = 0;
    for (int i = 0; i < got; ++i) {
        const bool fd = headers[i].msg_len == CANFD_MTU;
        if (headers[i].msg_len != CAN_MTU && !fd) continue;
        RawCanFrame& frame = frames_[kept++];
        frame.canId = raw[i].can_id;
        frame.fd = fd;
        frame.fdFlags = fd ? static_cast<std::uint8_t>(raw[i].flags & (CANFD_BRS | CANFD_ESI)) : 0;
        frame.length = std::min<std::uint8_t>(raw[i].len, fd ? CANFD_MAX_DLEN : CAN_MAX_DLEN);
        std::memcpy(frame.data.data(), raw[i].data, fd ? CANFD_MAX_DLEN : CAN_MAX_DLEN);
        frame.ownEcho = (headers[i].msg_hdr.msg_flags & MSG_CONFIRM) != 0;
        TakeReceiveTime(headers[i].msg_hdr, frame);
    }
    return {frames_.data(), static_cast<std::size_t>(kept)};
}

}  // namespace orvane
