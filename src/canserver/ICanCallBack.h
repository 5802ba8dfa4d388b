// Callback side of a CAN server: implemented by the program, attached to a server by Advise.
//
// Thread rule: a server calls these on threads of its own (never on the thread that called the
// server), possibly on several at once. Implementations must never wait for the window thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "traffic/CanFrame.h"

namespace orvane {

class ICanCallBack {
public:
    virtual ~ICanCallBack() = default;

    // Received frames, in the order received: one batch per read where the server reads several
    // at once. Each frame: rtr 1 for a remote request (its data all zero), dlc at most 8, all 8
    // data bytes valid, timeStamp 0 when the server knows none; portName is the sink's to fill
    // (busName). Extended (29-bit) and CAN FD frames come as well, with their format bits,
    // extendedId and, for FD, the FD DLC code and fdData (bytes beyond FrameLength zero). The
    // frames are valid only during the call.
    virtual int OnFrames(const char* busName, std::span<const CanFrame> frames) = 0;
    // passive != 0: the bus went error passive; 0: the bus works (again).
    virtual int OnBusStatus(const char* busName, int passive, const std::uint64_t* timeStamp) = 0;
    // A numbered bus error with its own text (UTF-8, for the user; empty when the server has none),
    // valid only during the call.
    virtual int OnBusError(const char* busName, std::int32_t errorNumber, std::string_view text,
                           const std::uint64_t* timeStamp) = 0;
    // The bus can no longer carry frames (up == false: its interface went down or was deleted, the
    // server behind a virtual bus ended) or carries them again (up == true). Reported once per
    // change. reason (UTF-8, may be null) says what happened, in words for the user.
    virtual int OnBusLink(const char* busName, bool up, const char* reason, const std::uint64_t* timeStamp)
    {
        (void)busName;
        (void)up;
        (void)reason;
        (void)timeStamp;
        return 0;
    }
};

}  // namespace orvane
