// Reads a raw SocketCAN socket in batches: one recvmmsg call takes every frame the socket holds (up
// to kBatch), with the kernel's receive time of each. The plugin's own reader takes a read and a
// time-stamp ioctl per frame and wraps each frame in a Qt object; on a flooded bus that was most of
// the receive road's cost.
//
// Thread rule: used on one thread (the I/O thread); the socket is not owned and must outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace orvane {

// One frame as the socket gave it.
struct RawCanFrame {
    std::uint32_t canId = 0;   // with the kernel's flag bits (extended, remote, error)
    std::uint8_t length = 0;   // payload bytes: at most 8, an FD frame's up to 64
    bool fd = false;           // a CAN FD frame (a datagram of struct canfd_frame's size)
    std::uint8_t fdFlags = 0;  // FD frames: the kernel's CANFD_BRS and CANFD_ESI bits
    std::array<std::uint8_t, 64> data{};
    // Receive time since the Unix epoch; both zero when the kernel gave none.
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0;
    bool ownEcho = false;  // sent by this very socket

    bool Extended() const;
    bool Remote() const;
    bool Error() const;
    // The 11-bit or 29-bit identifier, or the error class bits of an error frame.
    std::uint32_t Id() const;
};

class SocketCanReader {
public:
    static constexpr int kBatch = 64;

    // Asks the kernel for receive times on fd (frames then carry them), and for CAN FD frames beside
    // the classic ones (a socket or interface that cannot give them keeps giving classic frames).
    explicit SocketCanReader(int fd);
    SocketCanReader(const SocketCanReader&) = delete;
    SocketCanReader& operator=(const SocketCanReader&) = delete;

    // Takes the frames waiting now, up to kBatch, without blocking. Empty when none wait; datagrams
    // of any other size than a classic or an FD CAN frame are passed over. errorNumber is the system's
    // error, 0 when there is none (no frames waiting is not an error).
    std::span<const RawCanFrame> Read(int& errorNumber);

private:
    const int fd_;
    std::array<RawCanFrame, kBatch> frames_{};
};

}  // namespace orvane
