// A text log file opened for appending: created when missing, old content kept, every line
// written at the end and handed to the system at once.
//
// Thread rule: every member may be called from any thread. mutex_ guards fd_ and name_, so a
// write, an open (which replaces the file) and a close never overlap and no write reaches a
// closed file. A line goes out in one write(2) on an O_APPEND descriptor, so it is never torn.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace orvane {

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens name for appending and puts it in place of the open file, if any, under the lock, so
    // a concurrent WriteLine lands either in the old file or in the new one. False when name
    // cannot be opened; the old file is then closed all the same.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const;
    // Name of the open file; empty when none is open.
    std::string Name() const;
    // Writes line followed by '\n' when a file is open; nothing otherwise. Write errors are
    // ignored.
    void WriteLine(std::string_view line);

private:
    void CloseLocked();

    mutable std::mutex mutex_;
    int fd_ = -1;       // guarded by mutex_
    std::string name_;  // guarded by mutex_
};

}  // namespace orvane
