/*
 * Wraps OpenTraceFile in an opener that owns a copy of path.
 */
#include "trace/TraceReplay.h"

namespace orvane {

ReplayOpener TraceFileOpener(std::string path)
{
    return [path = std::move(path)](std::string& error) { return OpenTraceFile(path, error); };
}

}  // namespace orvane
