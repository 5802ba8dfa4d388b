/*
 * Splits a version text into numbers and forms the shown version and the build from the first
 * three.
 */
#include "app/logic/VersionText.h"

#include <algorithm>
#include <vector>

#include "base/FieldNumbers.h"

namespace orvane {

namespace {

std::vector<int> SplitNumbers(std::string_view text)
{
    std::vector<int> numbers;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of(", ", pos);
        const std::string_view part = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        // Empty parts, such as the one between the comma and the space of ", ", are skipped rather
        // than read as 0.
        if (!part.empty()) numbers.push_back(LeadingDecimalOrZero(part));
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    // Padding to three numbers keeps the indexes in ParseVersionText valid: "2" gives 2, 0, 0, so
    // version "2.0" and build 0.
    numbers.resize(std::max<std::size_t>(numbers.size(), 3), 0);
    return numbers;
}

}  // namespace

VersionInfo ParseVersionText(std::string_view text)
{
    const std::vector<int> numbers = SplitNumbers(text);
    return VersionInfo{std::to_string(numbers[0]) + "." + std::to_string(numbers[1]), numbers[2]};
}

}  // namespace orvane
