#include "canserver/TextExcerpt.h"

namespace orvane {

namespace {

bool IsContinuationByte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the UTF-8 sequence starting at text[at]: the lead byte and the continuation bytes after
// it (a stray continuation byte counts as a sequence of its own).
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < text.size() && IsContinuationByte(static_cast<unsigned char>(text[end]))) ++end;
    return end - at;
}

bool IsControl(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (lead < 0x20 || lead == 0x7F) return true;
    // U+0080..U+009F, encoded C2 80..C2 9F.
    return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

}  // namespace

std::string TextExcerpt(std::string_view text, std::size_t maxChars)
{
    std::string excerpt;
    std::size_t at = 0;
    for (std::size_t chars = 0; at < text.size() && chars < maxChars; ++chars) {
        const std::string_view sequence = text.substr(at, SequenceLength(text, at));
        if (IsControl(sequence)) {
            excerpt += '?';
        } else {
            excerpt += sequence;
        }
        at += sequence.size();
    }
    if (at < text.size()) excerpt += "...";
    return excerpt;
}

}  // namespace orvane
