// The commands on trace files: decode (a candump log or capture printed as the message list shows
// it; no port) and record (a port's trace written to a file until a stop or a time).
//
// Thread rule: blocking functions of the command's thread; record's file work runs on the
// recorder's worker thread.
#pragma once

#include <string>

#include "tools/cli/CliCommandIo.h"
#include "traffic/FrameStore.h"

namespace orvane::cli {

int DecodeTraceFile(CommandIo& io);
// Records trace (the open port's, from its oldest entry on) under the name portName.
int RecordTrace(CommandIo& io, const FrameStore& trace, const std::string& portName);

}  // namespace orvane::cli
