// A trace file written as a stream: the bytes go to a fresh file beside the target (same folder,
// created exclusively), and Commit syncs it and renames it over the target. Until then, and after
// any failure, the target stays byte for byte as it was; a fresh file not committed is removed.
// Only a regular file (or a link to one) is replaced; anything else in the target's place is
// refused before a byte is written.
//
// Thread rule: an output belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class TraceFileOutput {
public:
    // Null with error set (the system's reason) when the fresh file cannot be made.
    static std::unique_ptr<TraceFileOutput> Create(const std::string& path, std::string& error);
    ~TraceFileOutput();
    TraceFileOutput(const TraceFileOutput&) = delete;
    TraceFileOutput& operator=(const TraceFileOutput&) = delete;

    // Buffers bytes; false once any write failed (Error()).
    bool Append(std::string_view bytes);
    // Writes what is buffered, syncs and renames into place; false with Error() on any failure.
    bool Commit();
    const std::string& Error() const { return error_; }

private:
    TraceFileOutput() = default;
    bool Flush();

    int fd_ = -1;
    std::string target_;
    std::string fresh_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::string error_;
    bool committed_ = false;
};

}  // namespace orvane
