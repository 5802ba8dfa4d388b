#include "app/logic/NodeIdText.h"

#include <optional>

#include "traffic/TextNumbers.h"

namespace orvane {

int NodeIdFromText(std::string_view text)
{
    text = text.substr(0, kNodeIdFieldChars);
    if (text.empty()) return -1;
    std::optional<int> value;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view rest = text.substr(2);
        // Hexadecimal digits only: "0x-5" or "0x 5" name no node.
        if (!rest.empty() && rest[0] != ' ' && rest[0] != '+' && rest[0] != '-')
            value = ParseLeadingHex(rest);
    } else {
        value = ParseLeadingDecimal(text);
    }
    return value.value_or(-1);
}

}  // namespace orvane
