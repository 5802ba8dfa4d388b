/*
 * Notices are never written, only counted as skipped; a frame is counted only once the output
 * accepts its bytes.
 */
#include "trace/OutputTraceWriter.h"

namespace orvane {

bool OutputTraceWriter::WriteNotice(std::uint64_t, std::string_view, bool)
{
    ++skipped_;
    return output_->Error().empty();
}

bool OutputTraceWriter::PutFrame(std::string_view bytes)
{
    if (!output_->Append(bytes)) return false;
    ++written_;
    return true;
}

}  // namespace orvane
