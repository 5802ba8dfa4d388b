// replay: a recording sent onto the open port (see "replay --help").
//
// Thread rule: ReplayRecording blocks the command's thread until the replay ends; the frames go out
// on the replay's own thread. ErrorNotices takes lines on any thread; mutex_ guards last_.
#pragma once

#include <mutex>
#include <string>

#include "canserver/PortConnection.h"
#include "tools/cli/CliCommandIo.h"
#include "trace/TraceReplay.h"

namespace orvane::cli {

// The port's message sink during a replay: keeps the text of the last error line, so that a refused
// frame's reason (which the port says as an error line while refusing) reaches the summary.
class ErrorNotices : public MessageSink {
public:
    void AddLine(std::string line, MessageKind kind) override;
    bool Accepts(MessageKind kind) const override { return kind == MessageKind::Notice; }
    // The last error's text (without its mark) since the last call; empty when none came.
    std::string Take();

private:
    std::mutex mutex_;
    std::string last_;
};

// Replays the request's file (speed, loops) on the open port; errors must be the port's sink.
int ReplayRecording(CommandIo& io, PortConnection& port, ErrorNotices& errors, const ReplayOpener& opener);

}  // namespace orvane::cli
