// VISIBLE_STRING, UNICODE_STRING, OCTET_STRING and DOMAIN values and their texts.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/VisibleText.h"
#include "protocol/ValueForms.h"

namespace orvane::value_forms {

namespace {

// Value of one hex digit in either case, or -1 so callers can tell a non-digit from a 0.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The number of count hexadecimal digits at text[at], or nothing.
std::optional<unsigned> HexAt(std::string_view text, std::size_t at, std::size_t count)
{
    // Too few characters left counts as no number, so a cut-off escape at the end of the text
    // fails here instead of reading past it.
    if (at + count > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = HexDigit(text[at + i]);
        if (digit < 0) return std::nullopt;
        // Example: "A2" gives 10 * 16 + 2 = 162.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

// Every format used here yields at most six characters, well inside the 16-character buffer.
std::string Hex(const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool IsControl(char32_t c)
{
    // Covers the C0 controls, DEL and the C1 controls; these are escaped when formatted and
    // refused as raw input.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Encodes one code point in 1 to 4 bytes chosen by its range, e.g. 0xE9 becomes C3 A9.
void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point of a well-formed UTF-8 sequence.
char32_t DecodeUtf8(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // The lead byte keeps its low data bits: a mask of 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4;
    // each following byte adds six bits. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0xFF >> (sequence.size() + 1));
    for (std::size_t i = 1; i < sequence.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return c;
}

// Appends UTF-16 code units low byte first; code points above 0xFFFF become a surrogate pair.
void AppendUtf16(std::vector<std::uint8_t>& bytes, char32_t c)
{
    auto unit = [&bytes](char32_t u) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        // Example: 0x1F600 minus 0x10000 is 0xF600, so the pair is 0xD800 + 0x3D = 0xD83D and
        // 0xDC00 + 0x200 = 0xDE00.
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// "character 4" for text[3].
std::string CharacterAt(std::size_t at)
{
    // Positions in messages count from 1.
    return "character " + std::to_string(at + 1);
}

}  // namespace

// Printable ASCII stays as is; every other byte becomes \xNN and the backslash is doubled, so
// ParseVisibleString can restore the exact bytes. Example: 41 5C 0A gives A\\\x0A.
ValueText FormatVisibleString(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            text += static_cast<char>(byte);
        } else {
            text += Hex("\\x%02X", byte);
        }
    }
    return ValueText{std::move(text), ValueProblem::kNone, {}};
}

ValueBytes ParseVisibleString(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '\\') {
            // A backslash at the very end sees '\0' as its next character and so falls to the
            // error.
            const char next = at + 1 < text.size() ? text[at + 1] : '\0';
            const std::optional<unsigned> code = next == 'x' ? HexAt(text, at + 2, 2) : std::nullopt;
            if (next == '\\') {
                bytes.push_back('\\');
                // With the loop's own increment this skips both characters of \\, and the step
                // below skips all four of \xNN.
                at += 1;
            } else if (code) {
                bytes.push_back(static_cast<std::uint8_t>(*code));
                at += 3;
            } else {
                return BytesProblem(ValueProblem::kNotInForm,
                                    "the backslash at " + CharacterAt(at) + " starts neither \\\\ nor \\xNN");
            }
        } else if (c >= 0x20 && c <= 0x7E) {
            bytes.push_back(c);
        } else {
            // Bytes outside 0x20..0x7E are refused, including non-ASCII UTF-8, so each must be
            // written as an escape.
            return BytesProblem(ValueProblem::kNotInForm,
                                CharacterAt(at) + " is not printable ASCII; write its bytes as \\xNN");
        }
    }
    return ValueBytes{std::move(bytes), ValueProblem::kNone, {}};
}

ValueText FormatUnicodeString(std::span<const std::uint8_t> bytes)
{
    // An odd count would leave half a code unit, so the whole value is refused rather than cut
    // short.
    if (bytes.size() % 2 != 0) {
        return TextProblem(ValueProblem::kWrongSize, "UNICODE_STRING takes an even number of bytes, not " +
                                                         std::to_string(bytes.size()));
    }
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        char32_t c = bytes[at] | (char32_t{bytes[at + 1]} << 8);
        // A high surrogate is joined only when a full unit follows and that unit is a low
        // surrogate; otherwise it stays alone and is refused below.
        if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size()) {
            const char32_t low = bytes[at + 2] | (char32_t{bytes[at + 3]} << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: 3D D8 00 DE gives 0xD83D and 0xDE00, so c = 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        // Also catches a low surrogate with no high one before it; the byte offset names where its
        // unit starts.
        if (IsSurrogate(c)) {
            return TextProblem(ValueProblem::kNoValueOfType, "the UNICODE_STRING has a lone surrogate " +
                                                                 Hex("0x%04X", static_cast<unsigned>(c)) +
                                                                 " at byte " + std::to_string(at));
        }
        if (c == '\\') {
            text += "\\\\";
        } else if (IsControl(c)) {
            // Control characters all lie below 0x100, so four hex digits suffice and
            // ParseUnicodeString reads them back.
            text += Hex("\\u%04X", static_cast<unsigned>(c));
        } else {
            AppendUtf8(text, c);
        }
    }
    return ValueText{std::move(text), ValueProblem::kNone, {}};
}

// Turns the text back into UTF-16 bytes, low byte first; accepts the escapes FormatUnicodeString
// writes and any other UTF-8 character that is not a control.
ValueBytes ParseUnicodeString(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\\') {
            const char next = at + 1 < text.size() ? text[at + 1] : '\0';
            const std::optional<unsigned> code = next == 'u' ? HexAt(text, at + 2, 4) : std::nullopt;
            if (next == '\\') {
                bytes.push_back('\\');
                bytes.push_back(0);
                at += 2;
            } else if (code && !IsSurrogate(*code)) {
                AppendUtf16(bytes, *code);
                at += 6;
            } else {
                return BytesProblem(
                    ValueProblem::kNotInForm,
                    "the backslash at " + CharacterAt(at) +
                        " starts neither \\\\ nor \\uNNNN (a character that is no surrogate)");
            }
            continue;
        }
        // A length of 0 means the bytes here are no valid UTF-8 sequence; only past this check
        // does DecodeUtf8 get the well-formed input it needs.
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            return BytesProblem(ValueProblem::kNotInForm,
                                "the text is not valid UTF-8 at byte " + std::to_string(at + 1));
        }
        const char32_t c = DecodeUtf8(text.substr(at, length));
        // Raw controls must be escaped, matching the form FormatUnicodeString produces.
        if (IsControl(c)) {
            return BytesProblem(ValueProblem::kNotInForm, "the text has a control character at byte " +
                                                              std::to_string(at + 1) +
                                                              "; write it as \\uNNNN");
        }
        AppendUtf16(bytes, c);
        at += length;
    }
    return ValueBytes{std::move(bytes), ValueProblem::kNone, {}};
}

// Two uppercase hex digits per byte, separated by single spaces, e.g. "01 A2 FF"; no bytes give an
// empty text.
ValueText FormatHexBytes(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += Hex("%02X", bytes[i]);
    }
    return ValueText{std::move(text), ValueProblem::kNone, {}};
}

// Blanks between bytes are optional, so "01A2" and "01 A2" both give 01 A2, but a byte's two
// digits must stand together.
ValueBytes ParseHexBytes(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    std::size_t at = 0;
    while (at < text.size()) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        const std::optional<unsigned> byte = HexAt(text, at, 2);
        // Picks the message by the first character: "0A 1" fails at the 1 as a byte with one
        // digit, while "G0" fails as no digit.
        if (!byte) {
            const bool digit = HexDigit(text[at]) >= 0;
            return BytesProblem(
                ValueProblem::kNotInForm,
                digit ? "the byte at " + CharacterAt(at) + " has one hexadecimal digit, not two"
                      : CharacterAt(at) + " is no hexadecimal digit (bytes are written as 01 A2 FF)");
        }
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        at += 2;
    }
    return ValueBytes{std::move(bytes), ValueProblem::kNone, {}};
}

}  // namespace orvane::value_forms
