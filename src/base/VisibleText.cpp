/*
 * Makes bytes printable as UTF-8. VisibleText walks the text, and Utf8SequenceLength finds each
 * well-formed sequence. IsControlSequence then decides whether that sequence is copied or escaped.
 * A byte that starts no valid sequence is escaped on its own as \xNN, and the walk resumes at the
 * very next byte, so one bad byte never swallows valid text after it.
 */
#include "base/VisibleText.h"

#include <cstdio>

namespace orvane {

namespace {

bool InRange(std::string_view text, std::size_t at, unsigned char low, unsigned char high)
{
    // A position past the end counts as out of range, so a sequence cut off by the end of the text
    // gives length 0.
    if (at >= text.size()) return false;
    const auto c = static_cast<unsigned char>(text[at]);
    return c >= low && c <= high;
}

std::string Escape(const char* format, unsigned value)
{
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, format, value);
    return escaped;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    if (at >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    // The second byte's range depends on the lead (no overlong forms, no surrogates, nothing
    // above U+10FFFF); the bytes after it are plain continuation bytes.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 with a second byte below A0 would be an overlong form. ED with a second byte above 9F
        // would encode a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs at least 90 to avoid overlong forms, and F4 at most 8F to stay at or below
        // U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Leads 80..C1 (continuation bytes and overlong two-byte leads) and F5..FF start no
        // sequence.
        return 0;
    }
    if (!InRange(text, at + 1, low, high)) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!InRange(text, at + i, 0x80, 0xBF)) return 0;
    }
    return length;
}

bool IsControlSequence(std::string_view sequence)
{
    if (sequence.empty()) return false;
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (lead < 0x20 || lead == 0x7F) return true;
    // U+0080..U+009F, encoded C2 80..C2 9F.
    return sequence.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

std::string VisibleText(std::string_view text)
{
    std::string visible;
    visible.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            // A stray byte such as 0x9F becomes "\x9F", and only that one byte is consumed.
            visible += Escape("\\x%02X", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        const std::string_view sequence = text.substr(at, length);
        if (!IsControlSequence(sequence)) {
            visible += sequence;
        } else if (length == 1) {
            visible += Escape("\\x%02X", static_cast<unsigned char>(sequence[0]));
        } else {
            visible += Escape("\\u%04X", static_cast<unsigned char>(sequence[1]));
        }
        at += length;
    }
    return visible;
}

}  // namespace orvane
