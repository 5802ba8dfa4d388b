// replay: a recording sent onto the open port (see "replay --help").
//
// Thread rule: ReplayRecording blocks the command's thread until the replay ends; the frames go out
// on the replay's own thread.
#pragma once

#include "canserver/PortConnection.h"
#include "tools/cli/CliCommandIo.h"
#include "trace/TraceReplay.h"

namespace orvane::cli {

// Replays the request's file (speed, loops) on the open port.
int ReplayRecording(CommandIo& io, PortConnection& port, const ReplayOpener& opener);

}  // namespace orvane::cli
