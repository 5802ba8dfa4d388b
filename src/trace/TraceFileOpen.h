// The trace file roads below OpenTraceFile and LoadTraceFile, on any input (a file or a buffer in
// memory: the fuzz targets and tests use them directly).
//
// Thread rule: pure functions of the caller's thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "trace/TraceFile.h"

namespace orvane {

class TraceFileInput;

// Tells the format from the first bytes: the pcap magic numbers in either byte order, the pcapng
// section header, or a candump line's "(" (after blanks). An empty input is an empty candump log.
// Null with error set for anything else.
std::unique_ptr<TraceFileReader> ReadTraceInput(std::unique_ptr<TraceFileInput> input, std::string& error);

// Reads every entry of reader into store.
TraceLoadResult LoadTraceEntries(TraceFileReader& reader, FrameStore& store, const std::atomic<bool>* cancel);

}  // namespace orvane
