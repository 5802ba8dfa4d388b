// Callback side of a CAN server: implemented by the program, attached to a server by Advise.
//
// Thread rule: a server calls these on threads of its own (never on the thread that called the
// server), possibly on several at once. Implementations must never wait for the window thread.
#pragma once

#include <cstdint>

namespace orvane {

class ICanCallBack {
public:
    virtual ~ICanCallBack() = default;

    // A received frame. flags bit 0 = remote request; data points at 8 bytes, all valid;
    // timeStamp is 100 ns ticks since 1601-01-01 UTC, or null.
    virtual int OnFrame(const char* busName, std::uint16_t cobId, std::uint32_t flags, std::uint8_t dlc,
                        const std::uint8_t* data, const std::uint64_t* timeStamp) = 0;
    // passive != 0: the bus went error passive; 0: the bus works (again).
    virtual int OnBusStatus(const char* busName, int passive, const std::uint64_t* timeStamp) = 0;
    // A numbered bus error; its text comes from ICanServer::GetErrorText.
    virtual int OnBusError(const char* busName, std::int32_t errorNumber, const std::uint64_t* timeStamp) = 0;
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
