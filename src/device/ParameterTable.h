// What makes one kind of parameter window: its item table (constant data), how its cache marks a
// value not known, how answers are decoded, how writes are sent, its EEPROM store group and its
// texts. The tables of the three windows are DeltaValuesTable, WindowLimitsTable and
// EepromValuesTable.
//
// Thread rule: constant data; read from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "device/ParameterItem.h"

namespace orvane {

struct ParameterTexts {
    std::string_view readSuccess;
    std::string_view writeSuccess;
    std::string_view writeQuestion;
    std::string_view saveQuestion;
    std::string_view saveSuccess;
    std::string_view saveFailure;
};

struct ParameterTable {
    std::span<const ParameterItem> items;
    // The cache's marker of a value not known, outside every item's range.
    std::int32_t unset = tova::kUnset;
    // Values the cache keeps; a value read from the node outside it is kept as unset, without
    // counting as a failed read.
    ValueRange kept;
    // Decoding of an upload answer: by the size the answer reports (1, 2 or 4 bytes), or always the
    // four value bytes as a signed 32-bit number.
    bool decodeByAnswerSize = false;
    // Writes indicate their size (command 0x23/0x2B/0x2F) or not (0x22).
    bool indicateSize = false;
    // Sub-index of 0x1010 that "Save" writes "save" to.
    std::uint8_t saveGroup = tova::kGroupAll;
    ParameterTexts texts;
};

// Texts shared by every parameter window.
inline constexpr std::string_view kReadWarning =
    "Not all values could be read\nThese fields have been left blank";
inline constexpr std::string_view kWriteWarning =
    "Not all values could be written\nYou may try again (only those unsuccessful will be attempted) or you "
    "may "
    "click\n'Refresh Fields from Cache' to highlight the unsuccessful channels (they will be blank)";
inline constexpr std::string_view kUserCancelled = "Operation cancelled by user request";

}  // namespace orvane
