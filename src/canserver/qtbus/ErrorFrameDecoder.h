// Decoding of CAN error frames (the SocketCAN layout that QCanBusFrame::ErrorFrame carries) into bus
// status and numbered bus errors with readable texts.
//
// Error class bits (QCanBusFrame::FrameError values) and data bytes:
//   0x001 transmission time-out        0x040 bus off
//   0x002 lost arbitration (byte 0)    0x080 bus error (folded into a protocol violation)
//   0x004 controller problem (byte 1)  0x100 controller restarted
//   0x008 protocol violation (bytes 2 type, 3 location)
//   0x010 transceiver problem (byte 4) 0x200 error counters valid
//   0x020 no acknowledgement           bytes 6 and 7: transmit and receive error counters
// Controller byte 1: 0x01/0x02 receive/transmit buffer overflow, 0x04/0x08 receive/transmit warning
// level, 0x10/0x20 receive/transmit error passive, 0x40 back to error active.
//
// Thread rule: a pure function; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct BusErrorReport {
    std::int32_t number = 0;  // a QtBusResult error number
    std::string text;

    bool operator==(const BusErrorReport&) const = default;
};

struct ErrorFrameReport {
    // 1: error passive or bus off; 0: error active again (or restarted); nothing: no change.
    std::optional<int> passive;
    std::vector<BusErrorReport> errors;
};

// errorClass: the frame's error bits; data/size: its payload (missing bytes count as zero).
ErrorFrameReport DecodeErrorFrame(std::uint32_t errorClass, const std::uint8_t* data, std::size_t size);

}  // namespace orvane
