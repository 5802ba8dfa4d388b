#include "base/FileReplacement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <variant>

namespace orvane {

namespace {

constexpr const char* kFolder = "a folder, not a regular file";
constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kDanglingLink = "a link to a file that does not exist";
// The fresh file's name holds at most this much of the target's, so that it stays a valid name.
constexpr std::size_t kNameKept = 200;
constexpr int kNameAttempts = 100;

FileReplacementFault Fault(FileReplacementFault::Stage stage, int error)
{
    return {stage, std::generic_category().message(error)};
}

FileReplacementFault Refusal(const char* reason)
{
    return {FileReplacementFault::Stage::Opening, reason};
}

// What is replaced: the path itself, or the file a symbolic link there points to.
struct Target {
    std::string path;
    std::optional<struct stat> status;  // none for a new file
};

std::variant<Target, FileReplacementFault> FindTarget(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT) return Target{path, std::nullopt};
        return Fault(FileReplacementFault::Stage::Opening, errno);
    }
    if (!S_ISLNK(link.st_mode)) {
        if (S_ISDIR(link.st_mode)) return Refusal(kFolder);
        if (!S_ISREG(link.st_mode)) return Refusal(kNotRegular);
        return Target{path, link};
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return Refusal(kDanglingLink);
        return Fault(FileReplacementFault::Stage::Opening, errno);
    }
    if (S_ISDIR(status.st_mode)) return Refusal(kFolder);
    if (!S_ISREG(status.st_mode)) return Refusal(kNotRegular);
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (resolved == nullptr) return Fault(FileReplacementFault::Stage::Opening, errno);
    return Target{resolved.get(), status};
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in the target's folder that no file has yet: ".<name>.<unique>.new".
std::string FreshName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char unique[64];
    std::snprintf(unique, sizeof unique, ".%x-%x-%llx.new", static_cast<unsigned>(::getpid()), counter++,
                  static_cast<unsigned long long>(now));
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return folder + "." + NameOf(target).substr(0, kNameKept) + unique;
}

// Zero, or the errno of the failed write.
int WriteAll(int fd, std::string_view text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            return errno;
        } else if (n == 0) {
            return EIO;
        }
    }
    return 0;
}

// The replaced file's permission bits and, where allowed, its owner.
void KeepModeAndOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not allowed to give the file away: it stays the writer's, with the old bits.
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// Zero, or the errno of the first step that failed.
int WriteAndSync(int fd, std::string_view text)
{
    if (const int error = WriteAll(fd, text); error != 0) return error;
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// The rename reaches the disk with its folder; a folder that cannot be synced is not a fault.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int CreateFileBeside(const std::string& target, std::string& name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = FreshName(target);
        int fd;
        do {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

std::optional<FileReplacementFault> ReplaceFile(const std::string& path, std::string_view text)
{
    if (path.empty()) return Fault(FileReplacementFault::Stage::Opening, ENOENT);
    auto found = FindTarget(path);
    if (const auto* fault = std::get_if<FileReplacementFault>(&found)) return *fault;
    const Target& target = std::get<Target>(found);

    std::string fresh;
    const int fd = CreateFileBeside(target.path, fresh);
    if (fd < 0) return Fault(FileReplacementFault::Stage::Opening, errno);
    if (target.status) KeepModeAndOwner(fd, *target.status);
    int error = WriteAndSync(fd, text);
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0 && ::rename(fresh.c_str(), target.path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(fresh.c_str());
        return Fault(FileReplacementFault::Stage::Writing, error);
    }
    SyncFolder(FolderOf(target.path));
    return std::nullopt;
}

}  // namespace orvane
