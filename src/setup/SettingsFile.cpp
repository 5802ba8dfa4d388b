#include "setup/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace orvane {

namespace {

// The file's text, or why it was not read; nothing at all when there is no file.
struct FileText {
    bool missing = false;
    std::string text;
    std::optional<std::string> fault;
};

std::string ErrnoText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// Why a file of this kind is not read; nothing for a regular file.
std::optional<std::string> KindFault(const struct stat& status)
{
    const auto kind = status.st_mode & S_IFMT;
    if (kind == S_IFREG) return std::nullopt;
    const char* name = "not a regular file";
    if (kind == S_IFIFO) name = "a FIFO";
    if (kind == S_IFCHR) name = "a character device";
    if (kind == S_IFBLK) name = "a block device";
    if (kind == S_IFDIR) name = "a folder";
    if (kind == S_IFSOCK) name = "a socket";
    return std::string(name) + ", not a regular file";
}

std::string SizeFault()
{
    return "larger than " + std::to_string(kMaxSettingsFileBytes / (1024 * 1024)) + " MiB";
}

// Reads at most one byte beyond the limit, so that a file grown since its stat is still caught.
FileText ReadOpenFile(int fd)
{
    FileText file;
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {false, {}, ErrnoText(errno)};
    if (auto fault = KindFault(status)) return {false, {}, fault};
    char buffer[64 * 1024];
    while (file.text.size() <= kMaxSettingsFileBytes) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return {false, {}, ErrnoText(errno)};
        if (count == 0) return file;
        file.text.append(buffer, static_cast<std::size_t>(count));
    }
    return {false, {}, SizeFault()};
}

FileText ReadRegularFile(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return {true, {}, std::nullopt};
        return {false, {}, ErrnoText(errno)};
    }
    if (auto fault = KindFault(status)) return {false, {}, fault};
    if (status.st_size > static_cast<off_t>(kMaxSettingsFileBytes)) return {false, {}, SizeFault()};
    // Non-blocking: should a FIFO have taken the file's place since the stat, the open returns.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {false, {}, ErrnoText(errno)};
    FileText file = ReadOpenFile(fd);
    ::close(fd);
    return file;
}

}  // namespace

SettingsLoad LoadSettingsFile(const std::string& path)
{
    const FileText file = ReadRegularFile(path);
    if (file.fault) {
        SettingsLoad load{DefaultSettings(), {}};
        load.errors.push_back(path + ": was not read (" + *file.fault + "); the defaults are in force");
        return load;
    }
    if (file.missing) return {DefaultSettings(), {}};
    return ParseSettings(file.text, path);
}

}  // namespace orvane
