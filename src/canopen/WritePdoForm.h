// What the "Write PDO" window reads from its fields, and its enabling rules, without the toolkit.
// The node check and the number rules of the fields are those of SdoClientForm.h.
//
// COB-ID of the frame: the base of the chosen button OR the node ID. "User Defined" takes its base
// from the "COB-ID (if hex, prefix with '0x'):" field: "0x181" is hexadecimal, "640" decimal; an
// empty field ("A COB-ID must be given"), or anything but a whole number in 0..0x7ff ("COB-ID
// given is invalid"), refuses the send in an "Invalid Value" box: there is no frame to send then.
// DLC field: a whole decimal number, held in 0..8 while typed ("12" becomes "8", "-3" becomes
// "0"); anything else ("3x") refuses the send ("DLC given is invalid"). The data bytes below the
// DLC follow the byte rule of SdoClientForm.h.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "canopen/SdoClientForm.h"

namespace orvane {

enum class PdoCobChoice { Pdo1Tx, Pdo2Tx, Pdo3Tx, Pdo1Rx, Pdo2Rx, UserDefined };

// The "COB-ID" group: button text and base, in the window's order ("User Defined" has base -1).
struct PdoCobButton {
    PdoCobChoice choice;
    const char* text;
    int base;
};
inline constexpr std::array<PdoCobButton, 6> kPdoCobButtons{{
    {PdoCobChoice::Pdo1Tx, "PDO1-Tx (0x180)", 0x180},
    {PdoCobChoice::Pdo2Tx, "PDO2-Tx (0x280)", 0x280},
    {PdoCobChoice::Pdo3Tx, "PDO3-Tx (0x380)", 0x380},
    {PdoCobChoice::Pdo1Rx, "PDO1-Rx (0x200)", 0x200},
    {PdoCobChoice::Pdo2Rx, "PDO2-Rx (0x300)", 0x300},
    {PdoCobChoice::UserDefined, "User Defined", -1},
}};
inline constexpr int kMaxPdoBytes = 8;
inline constexpr int kMaxCobId = 0x7FF;

struct WritePdoFields {
    std::string node;
    std::string dlc;
    std::array<std::string, kMaxPdoBytes> bytes;
    PdoCobChoice choice = PdoCobChoice::Pdo1Tx;
    std::string userCobId;
};

// The arguments of SendUserFrame: the frame goes to cobIdBase | nodeId with dlc bytes.
struct PdoFrameRequest {
    int nodeId = 0;
    int cobIdBase = 0;
    int dlc = 0;
    std::array<std::uint8_t, kMaxPdoBytes> data{};
    bool operator==(const PdoFrameRequest&) const = default;
};

class WritePdoForm {
public:
    // Node check, DLC, the bytes below it and the base; or the box that refuses the send.
    static std::variant<PdoFrameRequest, FormMessage> Frame(const WritePdoFields& fields);
    // The "User Defined" base, or nothing when the field holds no whole number.
    static std::optional<int> UserCobIdBase(std::string_view text);
    // The DLC field's replacement text while typing ("0" or "8"), or nothing when it may stay.
    static std::optional<std::string> HeldDlcText(std::string_view text);
    // The number of byte fields (with their labels) enabled by the DLC text: 0..8.
    static int EnabledByteFields(std::string_view dlcText);
    static bool UserCobIdEnabled(PdoCobChoice choice) { return choice == PdoCobChoice::UserDefined; }
};

}  // namespace orvane
