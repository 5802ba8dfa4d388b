#include "traffic/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace orvane {

namespace {

constexpr const char* kNotRegularFile = "Not a regular file";

std::string SystemReason(int error)
{
    return std::generic_category().message(error);
}

// O_NONBLOCK: opening a FIFO without reader fails at once instead of waiting for one.
int OpenForAppending(const std::string& name)
{
    int fd;
    do {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsPipeOrSocket(const std::string& name)
{
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// Lines go to regular files and character devices only; a FIFO with a reader would block the
// writer and could never be cut back.
bool TakesLines(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISCHR(info.st_mode));
}

}  // namespace

LogFile::~LogFile()
{
    Close();
}

std::optional<std::string> LogFile::Open(const std::string& name)
{
    Close();
    const int fd = OpenForAppending(name);
    if (fd < 0) {
        const int error = errno;
        // A FIFO without reader gives ENXIO, "No such device or address", which says nothing.
        if (error == ENXIO && IsPipeOrSocket(name)) return kNotRegularFile;
        return SystemReason(error);
    }
    if (!TakesLines(fd)) {
        ::close(fd);
        return kNotRegularFile;
    }
    // Writes wait as on any file; they run on the writer thread.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    name_ = name;
    return std::nullopt;
}

void LogFile::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    name_.clear();
}

std::optional<std::string> LogFile::Append(std::string_view text)
{
    if (fd_ < 0) return std::nullopt;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int error = n < 0 ? errno : EIO;
        CutBack(text, written);
        return SystemReason(error);
    }
    return std::nullopt;
}

std::optional<std::string> LogFile::WriteLine(std::string_view line)
{
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    return Append(text);
}

// The first written bytes of text end at the descriptor's offset (O_APPEND puts each write at the
// end); everything after the last whole line among them goes. A device that cannot be cut (a
// character device) is left as it is.
void LogFile::CutBack(std::string_view text, std::size_t written)
{
    if (written == 0) return;
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end < static_cast<off_t>(written)) return;
    const std::size_t lastNewline = text.substr(0, written).rfind('\n');
    const std::size_t keep = lastNewline == std::string_view::npos ? 0 : lastNewline + 1;
    if (keep == written) return;
    int result;
    do {
        result = ::ftruncate(fd_, end - static_cast<off_t>(written - keep));
    } while (result < 0 && errno == EINTR);
}

}  // namespace orvane
