/*
 * Expands {port} and {number} placeholders in one left-to-right pass. Substituted text is never
 * scanned again, so a port name containing "{port}" stays as it is.
 */
#include "canserver/DevicePattern.h"

#include <cctype>
#include <string_view>

namespace orvane {

namespace {

std::string TrailingDigits(const std::string& text)
{
    std::size_t start = text.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1])) != 0) --start;
    return text.substr(start);
}

}  // namespace

std::string ExpandDevicePattern(const std::string& pattern, const std::string& portName)
{
    constexpr std::string_view kPort = "{port}";
    constexpr std::string_view kNumber = "{number}";
    const std::string number = TrailingDigits(portName);
    const std::string_view rest(pattern);
    std::string result;
    std::size_t i = 0;
    while (i < rest.size()) {
        if (rest.substr(i).starts_with(kPort)) {
            result += portName;
            i += kPort.size();
        } else if (rest.substr(i).starts_with(kNumber)) {
            result += number;
            i += kNumber.size();
        } else {
            // No placeholder starts here, so one character is copied. An unclosed "{por" therefore
            // stays literal.
            result += rest[i++];
        }
    }
    return result;
}

}  // namespace orvane
