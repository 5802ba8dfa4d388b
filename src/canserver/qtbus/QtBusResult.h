// Result and error numbers of the QtSerialBus adapter, with their default texts.
//
// Results of OpenBus and the writes are the 0x10xx numbers; OnBusError numbers are the 0x11xx
// (device errors, offset by QCanBusDevice::CanBusError) and 0x20xx (decoded error frames) ones, plus
// kQtBusBitRateNotSet. A bus error brings its text with the event; GetErrorText gives the latest
// detailed text of a call's result, else the number's default.
//
// Thread rule: constants and a pure function; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

enum QtBusResult : std::int32_t {
    kQtBusOk = 0,
    kQtBusBadArgument = 0x1001,
    kQtBusBadBitRate = 0x1002,
    kQtBusCreateFailed = 0x1003,
    kQtBusUnknownDevice = 0x1004,
    kQtBusConnectFailed = 0x1005,
    kQtBusConnectTimeout = 0x1006,
    kQtBusNotOpen = 0x1007,
    kQtBusWriteFailed = 0x1008,
    kQtBusBadFrame = 0x1009,
    kQtBusClosed = 0x100a,
    kQtBusNoIoThread = 0x100b,
    // Notice: the bus was opened, but at the interface's configured bit rate.
    kQtBusBitRateNotSet = 0x1010,
    // Received frames the kernel dropped because the socket's receive queue was full.
    kQtBusReceiveOverflow = 0x1011,
    // The interface's link state cannot be followed: a quiet loss of the bus would go unseen.
    kQtBusLinkNotWatched = 0x1012,
    // An extended or FD frame that cannot go on a bus (identifier, DLC or remote flag out of range).
    kQtBusBadLayer2Frame = 0x1013,
    // An FD frame on an interface that cannot send CAN FD (the latest text says why).
    kQtBusNoFd = 0x1014,
    // Device errors: kQtBusDeviceError + QCanBusDevice::CanBusError (1 read ... 7 timeout).
    kQtBusDeviceError = 0x1100,
    // Error frames.
    kQtBusTxTimeout = 0x2001,
    kQtBusLostArbitration = 0x2002,
    kQtBusControllerProblem = 0x2003,
    kQtBusProtocolViolation = 0x2004,
    kQtBusTransceiverProblem = 0x2005,
    kQtBusNoAck = 0x2006,
    kQtBusBusOff = 0x2007,
    kQtBusBusError = 0x2008,
};

// Default text of a number; nothing for a number the adapter does not use.
std::optional<std::string> QtBusDefaultText(std::int32_t number);

}  // namespace orvane
