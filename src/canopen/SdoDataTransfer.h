// The options and result of a general SDO transfer (expedited, segmented or block), and the user's
// text for its outcome.
//
// Thread rule: plain values. The progress function is called on the transferring thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canopen/SdoTransferStep.h"

namespace orvane {

struct SdoTransferOptions {
    // Auto: expedited for up to 4 bytes, segmented otherwise. Block: a block transfer, or a
    // segmented one when the node refuses block transfer (it aborts the block initiate).
    enum class Mode { Auto, Block };
    Mode mode = Mode::Auto;
    // An upload announcing more is refused before any memory is taken; one without a length that
    // grows beyond it is aborted.
    std::size_t maxSize = kSdoDefaultMaxSize;
    // Segments per block this client asks for in a block upload (1..127).
    int blockSize = 127;
    // Bytes done and the total (0 when the node announced none), after every step.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

// What became of one general transfer.
struct SdoDataResult {
    // ProtocolFault: the node broke the protocol and this client aborted the transfer. Conflict:
    // two devices answered on the node's ID; this client aborted the transfer (general error).
    enum class Outcome { NotSent, TimedOut, Cancelled, Aborted, ProtocolFault, Conflict, Done };
    enum class AbortedBy { Nobody, Node, Client };
    Outcome outcome = Outcome::NotSent;
    SdoFault fault = SdoFault::kNone;
    // The abort code the node sent (AbortedBy::Node) or this client sent (AbortedBy::Client).
    std::uint32_t abortCode = 0;
    AbortedBy abortedBy = AbortedBy::Nobody;
    // The data, only when Done.
    std::vector<std::uint8_t> data;
    std::string conflict;  // when Conflict: why

    bool Ok() const { return outcome == Outcome::Done; }
};

// Why a transfer failed, for the user: "no answer within 2500 ms; this client aborted the
// transfer: 0x05040000: SDO protocol timed out", "the node aborted the transfer: 0x06020000: ...",
// "the node broke the toggle bit; this client aborted the transfer: 0x05030000: toggle bit not
// alternated", ...; empty for a transfer that is done.
std::string SdoDataFailureReason(const SdoDataResult& result, std::chrono::milliseconds timeout);

}  // namespace orvane
