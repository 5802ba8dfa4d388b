#include "traffic/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvane {

LogFile::~LogFile()
{
    Close();
}

bool LogFile::Open(const std::string& name)
{
    // The system call runs without the lock, so that a slow open never holds up the writers.
    int fd = -1;
    if (!name.empty()) {
        do {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    int old;
    {
        std::lock_guard lock(mutex_);
        old = fd_;
        fd_ = fd;
        name_ = fd >= 0 ? name : std::string();
    }
    if (old >= 0) ::close(old);
    return fd >= 0;
}

void LogFile::Close()
{
    std::lock_guard lock(mutex_);
    CloseLocked();
}

bool LogFile::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

std::string LogFile::Name() const
{
    std::lock_guard lock(mutex_);
    return name_;
}

void LogFile::WriteLine(std::string_view line)
{
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    const char* rest = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, rest, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // write errors are ignored
        rest += n;
        left -= static_cast<std::size_t>(n);
    }
}

void LogFile::CloseLocked()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    name_.clear();
}

}  // namespace orvane
