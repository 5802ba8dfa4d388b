/*
 * Serves a trace as a sliding window over one reusable buffer. OpenFile checks and opens a regular
 * file and fixes its size, and FromMemory points the window at caller-owned text. Readers call
 * Ensure, look at Data() and Consume what they parsed. Fill moves the unconsumed bytes to the
 * buffer's start before each read, so data_ stays at the buffer while begin_ marks the window. A
 * read error is kept in fault_ and stops further reading.
 */
#include "trace/TraceFileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace orvane {

namespace {

std::string Reason(int error)
{
    return std::generic_category().message(error);
}

// Why a file of this kind is not read; empty for a regular file.
std::string KindFault(const struct stat& status)
{
    if (S_ISREG(status.st_mode)) return {};
    if (S_ISDIR(status.st_mode)) return "a folder, not a regular file";
    return "not a regular file";
}

}  // namespace

std::unique_ptr<TraceFileInput> TraceFileInput::OpenFile(const std::string& path, std::string& error)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = Reason(errno);
        return nullptr;
    }
    if (error = KindFault(status); !error.empty()) return nullptr;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = Reason(errno);
        return nullptr;
    }
    // The descriptor is checked again because the path may name something other than what stat
    // saw; the size recorded here is the most that will ever be read.
    error = ::fstat(fd, &status) != 0 ? Reason(errno) : KindFault(status);
    if (!error.empty()) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<TraceFileInput> input(new TraceFileInput);
    input->fd_ = fd;
    input->size_ = static_cast<std::uint64_t>(status.st_size);
    // A window short of kMaxWindow leaves more than kBlockBytes free after compaction, so each
    // Fill can read at least a block.
    input->buffer_.resize(kMaxWindow + kBlockBytes);
    input->data_ = input->buffer_.data();
    return input;
}

std::unique_ptr<TraceFileInput> TraceFileInput::FromMemory(std::string_view text)
{
    std::unique_ptr<TraceFileInput> input(new TraceFileInput);
    input->data_ = reinterpret_cast<const std::uint8_t*>(text.data());
    input->end_ = text.size();
    // With fd_ at -1 and readTotal_ equal to the size, AllRead holds from the start and Fill is
    // never reached.
    input->readTotal_ = text.size();
    input->size_ = text.size();
    return input;
}

TraceFileInput::~TraceFileInput()
{
    if (fd_ >= 0) ::close(fd_);
}

std::size_t TraceFileInput::Ensure(std::size_t want)
{
    want = std::min(want, kMaxWindow);
    while (Available() < want && !AllRead() && fault_.empty()) {
        if (Fill() == 0) break;
    }
    return Available();
}

// Moves the bytes ahead to the buffer's start and reads as much as fits.
std::size_t TraceFileInput::Fill()
{
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t room = buffer_.size() - end_;
    // Reads never pass the size seen at open: with 10 bytes left and 3 MiB of room, count is 10.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(room, size_ - readTotal_));
    if (count == 0) return 0;
    ssize_t got;
    do {
        got = ::read(fd_, buffer_.data() + end_, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        fault_ = Reason(errno);
        return 0;
    }
    if (got == 0) {
        // The file shrank under us: what was there is all there is.
        size_ = readTotal_;
        return 0;
    }
    end_ += static_cast<std::size_t>(got);
    readTotal_ += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}

}  // namespace orvane
