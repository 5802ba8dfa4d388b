/*
 * Writes a trace through a 1 MiB buffer into a fresh file beside the target, then replaces the
 * target by renaming the fresh file over it at Commit. Errors stick in error_: after the first
 * one, Append refuses, and Commit removes the temporary and returns false. An output dropped
 * before a successful Commit also removes its temporary.
 */
#include "trace/TraceFileOutput.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/FileReplacement.h"

namespace orvane {

namespace {

constexpr std::size_t kBufferBytes = 1024 * 1024;

std::string Reason(int error)
{
    return std::generic_category().message(error);
}

// The file replaced: path itself, or the regular file a link there points to. Empty with error
// set when something else stands there.
std::string ResolveTarget(const std::string& path, std::string& error)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // A path with nothing there is used as given, possibly relative, and becomes a new file.
        if (errno == ENOENT) return path;
        error = Reason(errno);
        return {};
    }
    if (S_ISLNK(status.st_mode)) {
        if (::stat(path.c_str(), &status) != 0) {
            error = errno == ENOENT ? "a link to a file that does not exist" : Reason(errno);
            return {};
        }
    }
    if (S_ISDIR(status.st_mode))
        error = "a folder, not a regular file";
    else if (!S_ISREG(status.st_mode))
        error = "not a regular file";
    if (!error.empty()) return {};
    // A link is resolved to its final file, so the temporary sits beside that file and the rename
    // replaces it, leaving the link in place.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        error = Reason(errno);
        return {};
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "trace.log" gives ".", "/x" gives "/", and "a/b/c" gives "a/b".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::unique_ptr<TraceFileOutput> TraceFileOutput::Create(const std::string& path, std::string& error)
{
    error.clear();
    if (path.empty()) {
        error = Reason(ENOENT);
        return nullptr;
    }
    const std::string target = ResolveTarget(path, error);
    if (target.empty()) return nullptr;
    std::unique_ptr<TraceFileOutput> output(new TraceFileOutput);
    output->target_ = target;
    output->fd_ = CreateFileBeside(target, output->fresh_);
    if (output->fd_ < 0) {
        error = Reason(errno);
        return nullptr;
    }
    struct stat old {};
    // An existing target passes its permission bits to the replacement; a new file keeps the mode
    // it was created with.
    if (::stat(target.c_str(), &old) == 0) ::fchmod(output->fd_, old.st_mode & 07777);
    output->buffer_.resize(kBufferBytes);
    return output;
}

TraceFileOutput::~TraceFileOutput()
{
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !fresh_.empty()) ::unlink(fresh_.c_str());
}

bool TraceFileOutput::Append(std::string_view bytes)
{
    if (!error_.empty()) return false;
    // A chunk that would overflow flushes first, which sets used_ to 0. A chunk larger than the
    // buffer then grows the buffer so it is copied whole.
    if (used_ + bytes.size() > buffer_.size() && !Flush()) return false;
    if (bytes.size() > buffer_.size()) buffer_.resize(bytes.size());
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
}

bool TraceFileOutput::Flush()
{
    std::size_t written = 0;
    while (written < used_) {
        const ssize_t n = ::write(fd_, buffer_.data() + written, used_ - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            // A write of zero bytes is reported as EIO so the loop cannot spin.
            error_ = Reason(n == 0 ? EIO : errno);
            return false;
        }
    }
    used_ = 0;
    return true;
}

bool TraceFileOutput::Commit()
{
    if (committed_) return true;
    // A Commit that failed earlier left fd_ at -1, so it keeps returning false.
    if (fd_ < 0) return false;
    if (error_.empty() && Flush() && ::fsync(fd_) != 0) error_ = Reason(errno);
    // An EINTR from close is not counted as a failure.
    if (::close(fd_) != 0 && error_.empty() && errno != EINTR) error_ = Reason(errno);
    fd_ = -1;
    if (error_.empty() && ::rename(fresh_.c_str(), target_.c_str()) != 0) error_ = Reason(errno);
    if (!error_.empty()) {
        ::unlink(fresh_.c_str());
        // Clearing fresh_ stops the destructor from unlinking again.
        fresh_.clear();
        return false;
    }
    committed_ = true;
    // The folder is synced so the rename itself lasts; a failure there does not change the result.
    const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace orvane
