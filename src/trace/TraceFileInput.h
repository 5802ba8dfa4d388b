// The bytes of a trace file, read in large blocks: from a regular file up to the size it had when
// opened (a file that grows meanwhile is read no further), or from a buffer in memory (the fuzz
// targets and tests). Readers look at a window of the bytes ahead and consume what they parsed.
//
// Thread rule: an input belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class TraceFileInput {
public:
    // Bytes read from the file at once.
    static constexpr std::size_t kBlockBytes = 1024 * 1024;
    // Most bytes a reader may ask to see at once (Ensure).
    static constexpr std::size_t kMaxWindow = 2 * 1024 * 1024;

    // Opens path when it is a regular file; null with error set otherwise.
    static std::unique_ptr<TraceFileInput> OpenFile(const std::string& path, std::string& error);
    // The bytes of text, which must outlive the input.
    static std::unique_ptr<TraceFileInput> FromMemory(std::string_view text);

    ~TraceFileInput();
    TraceFileInput(const TraceFileInput&) = delete;
    TraceFileInput& operator=(const TraceFileInput&) = delete;

    // Makes at least want (at most kMaxWindow) bytes ahead visible, when the input has them;
    // returns the bytes ahead now visible. A read fault ends the input (Fault()).
    std::size_t Ensure(std::size_t want);
    const std::uint8_t* Data() const { return data_ + begin_; }
    std::size_t Available() const { return end_ - begin_; }
    void Consume(std::size_t count) { begin_ += count; }
    // Whether every byte up to Size() has been made visible.
    bool AllRead() const { return fd_ < 0 || readTotal_ >= size_; }

    // Offset of Data() in the input, and the input's size.
    std::uint64_t Position() const { return readTotal_ - (end_ - begin_); }
    std::uint64_t Size() const { return size_; }
    // The system's reason of a read fault; empty without one.
    const std::string& Fault() const { return fault_; }

private:
    TraceFileInput() = default;
    std::size_t Fill();

    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    const std::uint8_t* data_ = nullptr;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t readTotal_ = 0;
    std::uint64_t size_ = 0;
    std::string fault_;
};

}  // namespace orvane
