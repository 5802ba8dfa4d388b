// What the trace file writers share: their TraceFileOutput, the count of frames written and of
// notices passed over (the formats hold frames only), the commit and the error. A format writer
// puts each frame's bytes through PutFrame.
//
// Thread rule: a writer belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "trace/TraceFile.h"
#include "trace/TraceFileOutput.h"

namespace orvane {

class OutputTraceWriter : public TraceFileWriter {
public:
    bool WriteNotice(std::uint64_t time, std::string_view text, bool isError) override;
    bool Commit() override { return output_->Commit(); }
    std::string Error() const override { return output_->Error(); }
    std::uint64_t Written() const override { return written_; }
    std::uint64_t Skipped() const override { return skipped_; }

protected:
    explicit OutputTraceWriter(std::unique_ptr<TraceFileOutput> output) : output_(std::move(output)) {}
    // One frame's bytes; counted once they are taken.
    bool PutFrame(std::string_view bytes);
    // Bytes that are no frame (a file header, an interface's description).
    bool Put(std::string_view bytes) { return output_->Append(bytes); }

private:
    std::unique_ptr<TraceFileOutput> output_;
    std::uint64_t written_ = 0;
    std::uint64_t skipped_ = 0;
};

}  // namespace orvane
