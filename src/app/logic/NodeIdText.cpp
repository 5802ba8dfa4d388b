/*
 * Leading blanks are skipped. A "0x"/"0X" prefix selects hexadecimal limited to 0..INT_MAX, so
 * "0x-5" fails. Any parse failure gives -1.
 */
#include "app/logic/NodeIdText.h"

#include <climits>
#include <optional>

#include "base/FieldNumbers.h"

namespace orvane {

int NodeIdFromText(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    // Empty or blank-only text names no node.
    if (start == std::string_view::npos) return -1;
    const std::string_view number = text.substr(start);
    const bool hex = number.size() >= 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
    const std::optional<int> value =
        hex ? WholeHexIn(number, 0, INT_MAX) : WholeDecimalIn(number, INT_MIN, INT_MAX);
    return value.value_or(-1);
}

}  // namespace orvane
