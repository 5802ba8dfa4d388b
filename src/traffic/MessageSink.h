// Where a port's message lines go (the port window's message log).
#pragma once

#include <string>

#include "traffic/CanFrame.h"

namespace orvane {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Called from any thread; must never wait for the window thread.
    virtual void AddLine(std::string line, MessageKind kind) = 0;
    // Any thread. False when lines of this kind would be dropped now, so that the caller can skip
    // making them; AddLine still decides for each line it gets.
    virtual bool Accepts(MessageKind /*kind*/) const { return true; }
};

}  // namespace orvane
