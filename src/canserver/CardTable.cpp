/*
 * Holds two fixed tables, the card families (name, ProgID, port prefix) and the status texts, and
 * answers lookups into them. Every card lookup goes through Lookup, which checks the range, so a
 * negative index or kNoCard (2, one past the last card) yields nothing.
 */
#include "canserver/CardTable.h"

#include <array>

namespace orvane {

namespace {

struct Card {
    const char* name;
    const char* progId;
    const char* portPrefix;
};

// The position in this array is the card index: 0 is Kvaser+ and 1 is NICAN+. An empty prefix
// makes port names bare numbers.
constexpr std::array<Card, 2> kCards{{
    {"Kvaser+", "KVPortal+", ""},
    {"NICAN+", "NIPortal+", "can"},
}};

// Indexed by PortStatus value, so entry 4 is the text for PortProgIdNotFound. The order must match
// the enum.
constexpr std::array<const char*, 7> kStatusMessages{
    "Port initialised successfully",
    "Port is already open",
    "No CAN interface specified",
    "Unable to initialise COM",
    "Unable to find Program ID",
    "Failed to create server instance",
    "Unable to setup conection for ICanCallBack",
};

const Card* Lookup(int index)
{
    if (index < 0 || index >= static_cast<int>(kCards.size())) return nullptr;
    return &kCards[static_cast<std::size_t>(index)];
}

}  // namespace

std::string PortStatusMessage(int code)
{
    if (code < 0 || code >= static_cast<int>(kStatusMessages.size())) return {};
    return kStatusMessages[static_cast<std::size_t>(code)];
}

std::optional<std::string> CardName(int index)
{
    const Card* card = Lookup(index);
    if (card == nullptr) return std::nullopt;
    return card->name;
}

std::optional<std::string> CardProgId(int index)
{
    const Card* card = Lookup(index);
    if (card == nullptr) return std::nullopt;
    return card->progId;
}

std::string PortName(int index, int number)
{
    const Card* card = Lookup(index);
    if (card == nullptr) return {};
    // Example: index 1 with number 3 gives "can3", and index 0 with number 3 gives "3".
    return std::string(card->portPrefix) + std::to_string(number);
}

int CardIndexFromName(const std::string& text)
{
    for (std::size_t i = 0; i < kCards.size(); ++i) {
        // An exact, case-sensitive match, so "kvaser+" finds no card.
        if (text == kCards[i].name) return static_cast<int>(i);
    }
    return kNoCard;
}

}  // namespace orvane
