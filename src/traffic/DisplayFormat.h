// The display formats of the message list: how a port turns its frames into text.
//
// Thread rule: plain values and a pure function; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Index held per port connection (default CanLayer2). The combo box of the port window lists the
// names in index order, so the selected position equals the index.
enum DisplayFormat : int {
    CanLayer2 = 0,  // "CAN Layer 2": the raw frame line
    CanOpen = 1,    // "CANopen": CANopen interpretation by function code
    Tova = 2,       // "TOVA": as "CANopen", with PDO2-Tx and PDO3-Tx read as TOVA analogue inputs
};

// "CAN Layer 2", "CANopen" or "TOVA" for 0 to 2; no name for any other index.
inline std::optional<std::string> DisplayFormatName(int index)
{
    switch (index) {
        case CanLayer2:
            return "CAN Layer 2";
        case CanOpen:
            return "CANopen";
        case Tova:
            return "TOVA";
        default:
            return std::nullopt;
    }
}

// The index of a name DisplayFormatName gives, the whole text matched; none for any other text.
inline std::optional<int> DisplayFormatIndex(std::string_view name)
{
    for (int index = CanLayer2; index <= Tova; ++index) {
        if (DisplayFormatName(index) == name) return index;
    }
    return std::nullopt;
}

}  // namespace orvane
