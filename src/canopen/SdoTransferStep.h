// What one step of an SDO transfer state machine gives back: the frames to send now, and whether the
// transfer goes on, is done or failed (and why).
//
// The machines are pure: frames in, frames and outcome out; no thread, no clock. The driver sends the
// frames on 0x600 + node, hands every 8-byte frame from 0x580 + node to the machine, and tells it when
// the node stayed silent too long (OnTimeout) or the user cancelled (Cancel).
//
// Thread rule: plain values; a machine belongs to the one thread that drives it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/SdoAbortCode.h"

namespace orvane {

using SdoFrameBytes = std::array<std::uint8_t, 8>;

// Why a transfer failed.
enum class SdoFault {
    kNone,
    kNodeAborted,       // the node sent an abort
    kTimedOut,          // the node stayed silent
    kCancelled,         // the user stopped the transfer
    kToggle,            // a segment with the wrong toggle bit
    kUnexpectedAnswer,  // an answer of the wrong kind for the step
    kTooMuchData,       // more data than the node announced
    kTooLittleData,     // less data than the node announced
    kTooLarge,          // more than the maximum size this client takes
    kBlockSize,         // a block size outside 1..127
    kSequence,          // a block segment or acknowledgement with an impossible sequence number
    kCrc,               // the data do not match the CRC of the end frame
};

struct SdoStep {
    enum class State { kWait, kDone, kFailed };
    State state = State::kWait;
    // Frames to send now, in order (a failure the client detects ends with its abort frame).
    std::vector<SdoFrameBytes> send;
    // The frame was not meant for this transfer (an answer naming another entry): it is left
    // alone and the wait for the answer goes on, its time limit unchanged.
    bool ignored = false;
    SdoFault fault = SdoFault::kNone;
    // When failed: the abort code the node sent (kNodeAborted) or this client sent.
    std::uint32_t abortCode = 0;

    bool Failed() const { return state == State::kFailed; }
    bool Done() const { return state == State::kDone; }
};

// The client's abort frame for the transfer of index/subIndex with code.
SdoFrameBytes SdoAbortFrame(int index, int subIndex, std::uint32_t code);
// A step that fails with fault, sending this client's abort with code for index/subIndex.
SdoStep SdoClientAbortStep(SdoFault fault, std::uint32_t code, int index, int subIndex);
// A step that fails because the node's frame is an abort.
SdoStep SdoNodeAbortStep(const SdoFrameBytes& frame);

// The largest transfer this client takes by default (the maximum size option).
inline constexpr std::size_t kSdoDefaultMaxSize = std::size_t{16} << 20;

// The entry a transfer reads or writes: builds its request and abort frames and tells whether an
// initiate answer names it.
struct SdoTransferEntry {
    int index = 0;
    int subIndex = 0;

    // A frame of command with the index, sub-index and value bytes 4 to 7.
    SdoFrameBytes Frame(std::uint8_t command, std::uint32_t value = 0) const;
    bool NamedIn(const SdoFrameBytes& frame) const;
    SdoStep Fail(SdoFault fault, SdoAbortCode code) const
    {
        return SdoClientAbortStep(fault, static_cast<std::uint32_t>(code), index, subIndex);
    }
    // The node stayed silent: abort with the time-out code.
    SdoStep TimedOut() const { return Fail(SdoFault::kTimedOut, SdoAbortCode::kTimedOut); }
    // The user stopped the transfer: abort with kSdoCancelAbortCode.
    SdoStep Cancelled() const { return Fail(SdoFault::kCancelled, SdoAbortCode::kGeneralError); }
};

// A step that sends frames and waits for the next answer.
SdoStep SdoSendStep(std::vector<SdoFrameBytes> frames);
// A step that leaves a frame alone.
SdoStep SdoIgnoredStep();

// The abort code this client sends when the user cancels a transfer: the protocol has no code
// of its own for that, so it is the general error.
inline constexpr std::uint32_t kSdoCancelAbortCode = static_cast<std::uint32_t>(SdoAbortCode::kGeneralError);

}  // namespace orvane
