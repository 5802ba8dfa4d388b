// The supported card families and the result codes of connecting a port.
#pragma once

#include <optional>
#include <string>

namespace orvane {

inline constexpr int kNoCard = 2;

// Result of PortConnection::Connect.
enum PortStatus : int {
    PortConnected = 0,
    PortAlreadyOpen = 1,
    PortNoInterface = 2,
    PortComponentLayerFailed = 3,
    PortProgIdNotFound = 4,
    PortCreateFailed = 5,
    PortAdviseFailed = 6,
};

// Message shown for a PortStatus code; empty text for an unknown code.
std::string PortStatusMessage(int code);

// Card table lookups: index 0 "Kvaser+", 1 "NICAN+"; anything else gives nothing.
std::optional<std::string> CardName(int index);
std::optional<std::string> CardProgId(int index);
// "%s%d" of the family's port prefix and the number ("3", "can3"); empty for an unknown card.
std::string PortName(int index, int number);
// The index whose name equals text exactly, else kNoCard.
int CardIndexFromName(const std::string& text);

}  // namespace orvane
