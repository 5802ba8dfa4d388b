// Expedited SDO server of the simulated TOVA node: one request frame in, at most one answer out.
//
// Serves uploads (size-indicated answers 0x4F/0x4B/0x47/0x43 with the entry's own size) and
// expedited downloads with or without size (answer 0x60). Segmented and block transfers are
// answered with "unknown command". Besides plain entries it carries out the node's special
// downloads: store (0x1010 "save"), restore defaults (0x1011 "load"), the one-shot calibration write
// enable (0xA5 to 0x2D00) that the next download consumes, calibration constants and erase entries
// guarded by it, and the all-channel sub-index 0xFF of 0x6424, 0x6425 and 0x6426.
//
// Not thread-safe: owned by one TovaNode and used only on the bus thread that drives it.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/SdoAbortCode.h"
#include "sim/SimFrame.h"
#include "sim/TovaObjectDictionary.h"

namespace orvane::sim {

// A handled request: the answer and, for a download that took effect, what it wrote.
struct TovaSdoResult {
    SimFrame answer;
    bool wrote = false;
    std::uint16_t index = 0;
    std::uint8_t sub = 0;
};

class TovaSdoServer {
public:
    TovaSdoServer(int nodeId, TovaObjectDictionary& od) : nodeId_(nodeId), od_(od) {}

    // A request received on 0x600 + node ID. nullopt: no answer (a client's abort).
    std::optional<TovaSdoResult> Handle(const SimFrame& request);
    // After a reset: the write enable is gone.
    void Reset() { writeEnabled_ = false; }

    // The abort frame for a request's multiplexer.
    SimFrame AbortFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t code) const;
    // A size-indicated upload answer of size bytes (1 to 4) carrying value.
    SimFrame UploadFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t value, int size) const;

private:
    TovaSdoResult Upload(std::uint16_t index, std::uint8_t sub) const;
    TovaSdoResult Download(const SimFrame& request, std::uint16_t index, std::uint8_t sub);
    SdoAbortCode CheckSpecial(std::uint16_t index, std::uint8_t sub, std::uint32_t value, bool enabled) const;
    void Apply(std::uint16_t index, std::uint8_t sub, std::uint32_t value);
    SimFrame Answer(std::uint8_t command, std::uint16_t index, std::uint8_t sub, std::uint32_t value) const;

    int nodeId_;
    TovaObjectDictionary& od_;
    bool writeEnabled_ = false;
};

}  // namespace orvane::sim
