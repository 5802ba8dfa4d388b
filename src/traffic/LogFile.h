// A text log file opened for appending: created when missing, old content kept, every batch of
// lines written at the end with one write(2) where the system allows, and never left with a torn
// line.
//
// Thread rule: not guarded; one thread at a time. The port's LogWriter opens it on the window
// thread and hands it to its writer thread, which alone uses it from then on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "traffic/LogTarget.h"

namespace orvane {

class LogFile : public LogTarget {
public:
    LogFile() = default;
    ~LogFile() override;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens name for appending in place of the open file, if any. Never waits: a FIFO without
    // reader is refused at once. Only regular files and character devices (/dev/null) are taken.
    // std::nullopt when open; otherwise the reason ("No such file or directory", "Not a regular
    // file") and the old file is closed all the same.
    std::optional<std::string> Open(const std::string& name);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // Name of the open file; empty when none is open.
    std::string Name() const override { return name_; }

    // Appends text (whole lines) at the end of the file; nothing when no file is open. On a
    // failed or short write the file is cut back to the end of the last whole line of text that
    // reached it, so that no torn line stays and the next line never glues onto one; the file
    // stays open and the reason is returned.
    std::optional<std::string> Append(std::string_view text) override;
    // Appends line followed by '\n'; the result as for Append.
    std::optional<std::string> WriteLine(std::string_view line);

private:
    void CutBack(std::string_view text, std::size_t written);

    int fd_ = -1;
    std::string name_;
};

}  // namespace orvane
