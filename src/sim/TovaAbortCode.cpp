/*
 * Maps each TovaAbortCode to its standard descriptive text by a linear search of a fixed table; a
 * value not in the table, such as one cast from an arbitrary number, gets "Unknown abort code".
 */
#include "sim/TovaAbortCode.h"

#include <array>
#include <utility>

namespace orvane::sim {

namespace {

// One row per enumerator, twelve in all; an enumerator added without a row would get the unknown
// text.
constexpr std::array<std::pair<TovaAbortCode, const char*>, 12> kTexts{{
    {TovaAbortCode::kNone, "No abort"},
    {TovaAbortCode::kUnknownCommand, "Client/server command specifier not valid or unknown"},
    {TovaAbortCode::kUnsupportedAccess, "Unsupported access to an object"},
    {TovaAbortCode::kWriteOnly, "Attempt to read a write only object"},
    {TovaAbortCode::kReadOnly, "Attempt to write a read only object"},
    {TovaAbortCode::kNoObject, "Object does not exist in the object dictionary"},
    {TovaAbortCode::kLengthMismatch, "Data type does not match, length of service parameter does not match"},
    {TovaAbortCode::kNoSubIndex, "Sub-index does not exist"},
    {TovaAbortCode::kValueRange, "Value range of parameter exceeded"},
    {TovaAbortCode::kGeneralError, "General error"},
    {TovaAbortCode::kCannotStore, "Data cannot be transferred or stored to the application"},
    {TovaAbortCode::kDeviceState,
     "Data cannot be transferred or stored to the application because of the present device state"},
}};

}  // namespace

const char* TovaAbortText(TovaAbortCode code)
{
    for (const auto& [c, text] : kTexts) {
        if (c == code) return text;
    }
    return "Unknown abort code";
}

}  // namespace orvane::sim
