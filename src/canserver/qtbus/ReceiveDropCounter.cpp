/*
 * Reads a socket's drop count through SO_MEMINFO and reports only how much it grew since the last
 * reading. The constructor takes the starting count and notes whether it can be read at all.
 * TakeNew then subtracts the stored count from each fresh reading and stores the new one.
 */
#include "canserver/qtbus/ReceiveDropCounter.h"

#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <array>
#include <optional>

namespace orvane {

namespace {

std::optional<std::uint32_t> DropsOf(int fd)
{
    std::array<std::uint32_t, SK_MEMINFO_VARS> info{};
    socklen_t size = sizeof info;
    if (getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info.data(), &size) != 0) return std::nullopt;
    // A kernel that returns fewer entries gives no drop count, so the drop slot is read only when
    // the size covers it.
    if (size < (SK_MEMINFO_DROPS + 1) * sizeof(std::uint32_t)) return std::nullopt;
    return info[SK_MEMINFO_DROPS];
}

}  // namespace

ReceiveDropCounter::ReceiveDropCounter(int fd) : fd_(fd)
{
    const std::optional<std::uint32_t> drops = DropsOf(fd_);
    readable_ = drops.has_value();
    last_ = drops.value_or(0);
}

std::uint32_t ReceiveDropCounter::TakeNew()
{
    if (!readable_) return 0;
    const std::optional<std::uint32_t> drops = DropsOf(fd_);
    if (!drops) return 0;
    // The kernel's counter wraps; unsigned difference still gives the new drops.
    const std::uint32_t fresh = *drops - last_;
    last_ = *drops;
    return fresh;
}

bool ReceiveDropCounter::Enlarge(int fd, int bytes)
{
    return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

}  // namespace orvane
