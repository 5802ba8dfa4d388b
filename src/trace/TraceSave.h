// Saving a trace to a file: the whole snapshot or the entries a window shows, as a candump log or a
// pcapng capture, written beside the target and renamed into place.
//
// Thread rule: SaveTrace runs on one thread (a worker) with its own snapshot and entry list; stop
// is checked between blocks of entries.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "trace/TraceFile.h"
#include "traffic/FrameStore.h"

namespace orvane {

// ".pcapng" (any case) is a capture; any other name a candump log.
TraceFileFormat TraceFormatForPath(const std::string& path);

struct TraceSaveResult {
    bool saved = false;
    bool stopped = false;       // stop was requested: nothing was put in place
    std::uint64_t written = 0;  // frames written
    std::uint64_t skipped = 0;  // notices the format has no place for
    std::string error;          // why the file could not be written
};

// entries: the entry numbers to save, ascending, within view; none = every entry of view.
TraceSaveResult SaveTrace(const FrameStoreView& view,
                          const std::optional<std::vector<std::uint64_t>>& entries, const std::string& path,
                          const std::string& interfaceName, std::stop_token stop);

}  // namespace orvane
