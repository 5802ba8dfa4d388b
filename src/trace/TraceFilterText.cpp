/*
 * Turns the Trace window's filter text fields into a TraceFilter. Parts splits a field on commas,
 * blanks, tabs and semicolons. ParseNodeList and ParseIdList read each part through Number and
 * stop at the first unreadable one, returning it as badPart with everything read so far cleared.
 * ReadTraceFilter runs both and, if either fails, returns only an error naming the field, with the
 * filter left at its defaults.
 */
#include "trace/TraceFilterText.h"

#include <charconv>
#include <optional>

namespace orvane {

namespace {

// The largest 29-bit value, the bound for every identifier, range end, code and mask.
constexpr std::uint32_t kMaxIdentifier = 0x1fffffffu;
// A field with more parts than this is refused as a whole with "too many parts".
constexpr std::size_t kMaxParts = 1024;

bool IsSeparator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == ';';
}

// The text's parts between separators.
std::vector<std::string_view> Parts(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    // Runs of separators are skipped together, so "5,,  6" gives two parts and an empty text gives
    // none.
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsSeparator(text[i])) ++i;
        if (i > start) parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

std::optional<std::uint32_t> Number(std::string_view text, int base, std::uint32_t max)
{
    // The prefix is dropped only in base 16 and only with something after it; "0x" alone stays and
    // then fails.
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // Ten characters bound the digits; from_chars also reports a value too big for 32 bits.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole part must be digits: "12a" in base 10 stops early and fails, and so does a sign,
    // which from_chars does not accept here.
    if (fault != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

std::string Quoted(std::string_view part)
{
    return "\"" + std::string(part) + "\"";
}

}  // namespace

NodeListResult ParseNodeList(std::string_view text)
{
    NodeListResult result;
    const std::vector<std::string_view> parts = Parts(text);
    if (parts.size() > kMaxParts) {
        result.badPart = "too many parts";
        return result;
    }
    for (const std::string_view part : parts) {
        const std::size_t dash = part.find('-');
        const std::string_view lowText = part.substr(0, dash);
        // Without a dash the part is a range of one, so "7" gives 7 to 7. "10-12" sets 10, 11 and
        // 12, while "-5", "5-", "12-10" and "1-2-3" are refused.
        const std::string_view highText = dash == std::string_view::npos ? lowText : part.substr(dash + 1);
        const auto low = Number(lowText, 10, 127);
        const auto high = Number(highText, 10, 127);
        if (!low || !high || *low < 1 || *high < *low) {
            result.badPart = std::string(part);
            // Nodes set by earlier parts are dropped, so a refused text sets none.
            result.nodes.reset();
            return result;
        }
        for (std::uint32_t node = *low; node <= *high; ++node) result.nodes.set(node);
    }
    return result;
}

IdListResult ParseIdList(std::string_view text)
{
    IdListResult result;
    const std::vector<std::string_view> parts = Parts(text);
    if (parts.size() > kMaxParts) {
        result.badPart = "too many parts";
        return result;
    }
    for (const std::string_view part : parts) {
        const std::size_t slash = part.find('/');
        const std::size_t dash = part.find('-');
        bool read = false;
        // A slash without a dash is a mask; a part with both is refused.
        if (slash != std::string_view::npos && dash == std::string_view::npos) {
            // For example, "0x700/0x780" gives code 0x700 and mask 0x780.
            const auto code = Number(part.substr(0, slash), 16, kMaxIdentifier);
            const auto mask = Number(part.substr(slash + 1), 16, kMaxIdentifier);
            if (code && mask) {
                result.masks.push_back({*code, *mask});
                read = true;
            }
        } else if (slash == std::string_view::npos) {
            const std::string_view lowText = part.substr(0, dash);
            // A lone identifier becomes a range of one: "705" gives 0x705 to 0x705.
            const std::string_view highText =
                dash == std::string_view::npos ? lowText : part.substr(dash + 1);
            const auto low = Number(lowText, 16, kMaxIdentifier);
            const auto high = Number(highText, 16, kMaxIdentifier);
            if (low && high && *low <= *high) {
                result.ranges.push_back({*low, *high});
                read = true;
            }
        }
        if (!read) {
            result.badPart = std::string(part);
            result.ranges.clear();
            result.masks.clear();
            return result;
        }
    }
    return result;
}

TraceFilterReading ReadTraceFilter(const TraceFilterFields& fields)
{
    TraceFilterReading reading;
    const NodeListResult nodes = ParseNodeList(fields.nodes);
    // Node IDs are checked first, so when both fields are bad, only the node error is reported.
    if (!nodes.badPart.empty()) {
        reading.error =
            "Node IDs: " + Quoted(nodes.badPart) + " is not a node ID or range of node IDs (1 to 127)";
        return reading;
    }
    IdListResult ids = ParseIdList(fields.identifiers);
    if (!ids.badPart.empty()) {
        reading.error = "Identifiers: " + Quoted(ids.badPart) +
                        " is not a hexadecimal identifier, range (low-high) or mask (code/mask)";
        return reading;
    }
    // The filter is filled only after both lists read, so a failed reading carries a default
    // filter.
    reading.filter.nodes = nodes.nodes;
    reading.filter.services = fields.services;
    reading.filter.ranges = std::move(ids.ranges);
    reading.filter.masks = std::move(ids.masks);
    reading.filter.kinds = fields.kinds;
    reading.filter.textContains = fields.textContains;
    reading.filter.textFormat = fields.textFormat;
    return reading;
}

}  // namespace orvane
