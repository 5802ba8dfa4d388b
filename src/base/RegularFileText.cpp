/*
 * Reads a whole regular file of at most maxBytes into a RegularFileText. ReadRegularFile stats the
 * path, refuses other kinds and files already over the limit, and opens without blocking. ReadOpen
 * then checks the descriptor's kind again and reads in 64 KiB chunks. Every failure fills fault
 * with the system's text for errno, and an oversized file sets only tooLarge. ReadOpen never
 * closes the descriptor, so its caller always does.
 */
#include "base/RegularFileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace orvane {

namespace {

std::string Reason(int error)
{
    // Turns an errno value into its standard text, for example ENOENT into "No such file or
    // directory".
    return std::generic_category().message(error);
}

// Why a file of this kind is not read; nothing for a regular file.
std::optional<std::string> KindFault(const struct stat& status)
{
    if (S_ISREG(status.st_mode)) return std::nullopt;
    if (S_ISDIR(status.st_mode)) return "a folder, not a regular file";
    return "not a regular file";
}

RegularFileText Failed(std::string reason)
{
    RegularFileText read;
    read.fault = std::move(reason);
    return read;
}

RegularFileText TooLarge()
{
    RegularFileText read;
    read.tooLarge = true;
    return read;
}

// Reads at most one byte beyond the limit, so that a file grown since its stat is still caught.
RegularFileText ReadOpen(int fd, std::size_t maxBytes)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) return Failed(Reason(errno));
    // The opened descriptor can name something other than what stat saw, so its kind is checked
    // again before any read.
    if (auto fault = KindFault(status)) return Failed(*fault);
    RegularFileText read;
    char buffer[64 * 1024];
    // Reading goes on while the text holds at most maxBytes. With maxBytes 10, an 11-byte file
    // leaves 11 bytes, ends the loop and yields TooLarge. A 10-byte file loops once more and
    // reaches end of file with count 0.
    while (read.text.size() <= maxBytes) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is simply retried.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return Failed(Reason(errno));
        if (count == 0) return read;
        read.text.append(buffer, static_cast<std::size_t>(count));
    }
    return TooLarge();
}

}  // namespace

RegularFileText ReadRegularFile(const std::string& path, std::size_t maxBytes)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return Failed(Reason(errno));
    if (auto fault = KindFault(status)) return Failed(*fault);
    // The size check needs no open, so an oversized file is refused before any descriptor exists.
    if (status.st_size > static_cast<off_t>(maxBytes)) return TooLarge();
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting on a FIFO, and O_CLOEXEC keeps the descriptor out
        // of child processes. The open is retried while interrupted by a signal.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failed(Reason(errno));
    RegularFileText read = ReadOpen(fd, maxBytes);
    ::close(fd);
    return read;
}

}  // namespace orvane
