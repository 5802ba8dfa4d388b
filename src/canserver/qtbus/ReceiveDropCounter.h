// The kernel's count of frames a receiving socket lost because its queue was full: a program that
// reads too slowly under a storm loses frames before it sees them, and this is how it learns how
// many. Reads SO_MEMINFO's drop count (any socket type, Linux 4.12 and later).
//
// Thread rule: used on one thread (the I/O thread); the socket is not owned and must outlive it.
#pragma once

#include <cstdint>

namespace orvane {

class ReceiveDropCounter {
public:
    // Starts counting from the socket's present count; a socket whose count cannot be read counts
    // nothing.
    explicit ReceiveDropCounter(int fd);

    // Frames dropped since the previous call (or since construction).
    std::uint32_t TakeNew();
    bool Readable() const { return readable_; }

    // Asks for a receive queue of bytes (the kernel caps it at its own maximum); false when refused.
    static bool Enlarge(int fd, int bytes);

private:
    const int fd_;
    bool readable_ = false;
    std::uint32_t last_ = 0;
};

}  // namespace orvane
