// A CAN server: one instance per open port, created through the ComponentRegistry.
//
// Lifetime: shared ownership. When the last owner lets go, the server closes its bus and ends the
// subscription: once the destructor returns, no callback runs or will run on the advised sink.
// Thread rule: every operation may be called from any thread, including from inside a callback.
// All operations return 0 on success.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "canserver/ICanCallBack.h"
#include "traffic/CanFrame.h"

namespace orvane {

// WriteLayer2Frame's answer from a server that sends base frames only; its text is
// kLayer2NotSupportedText when the server's GetErrorText has none.
inline constexpr std::int32_t kLayer2NotSupported = 0x7f01;
inline constexpr const char* kLayer2NotSupportedText =
    "this CAN server sends no extended (29-bit) or CAN FD frames";

class ICanServer {
public:
    virtual ~ICanServer() = default;

    // Attaches the callback sink (the connection-point handshake). The server keeps the sink alive
    // for as long as it can call it. Non-zero: the sink could not be attached.
    virtual int Advise(std::shared_ptr<ICanCallBack> sink) = 0;

    // interfaceName is "<ProgID>:<port>"; bitRate is decimal text in bit/s.
    virtual int OpenBus(const char* interfaceName, const char* bitRate) = 0;
    virtual int WriteFrame(const char* interfaceName, std::uint16_t cobId, std::uint8_t dlc,
                           const std::uint8_t* data) = 0;
    virtual int WriteRemoteRequest(const char* interfaceName, std::uint16_t cobId) = 0;
    // Writes an extended (29-bit) or CAN FD frame (IsLayer2Only): the identifier, format bits,
    // remote flag (extended classic frames only), DLC (FD: the FD DLC code) and FrameLength bytes
    // of frame; its time stamp and port name are not read. A server, or an interface, that cannot
    // send it refuses with a result whose GetErrorText says why; a server that sends base frames
    // only answers kLayer2NotSupported.
    virtual int WriteLayer2Frame(const char* interfaceName, const CanFrame& frame)
    {
        (void)interfaceName;
        (void)frame;
        return kLayer2NotSupported;
    }
    // Text of a result of OpenBus or a write (bus errors bring their own text with the event); text
    // stays empty when the server knows none.
    virtual int GetErrorText(std::int32_t errorNumber, std::optional<std::wstring>& text) = 0;
    // Why the bus opened by the last successful OpenBus does not run at the requested bit rate
    // (the interface kept a rate of its own, e.g. no privilege to change it); nothing when it does.
    virtual std::optional<std::string> BitRateRefusal(const char* interfaceName)
    {
        (void)interfaceName;
        return std::nullopt;
    }
};

}  // namespace orvane
