// A look at a TOML text's shape before the TOML parser sees it. The parser descends once per
// dotted key part and once per nested array or inline table, so a key of tens of thousands of
// parts ("a.a.a..." in a 60 KiB line) or as many open brackets ("[[[[", "x = {a={a={") would run
// it out of stack and end the program. Such a text is refused here with the line of its first
// fault; what passes holds keys of at most kMaxTomlKeyParts parts, brackets nested at most
// kMaxTomlNesting deep, lines (and so keys) of at most kMaxTomlLineBytes bytes and at most
// kMaxTomlLines lines. A character beyond ASCII is taken on comment lines only (lines whose first
// character other than a blank is '#') before the first multi-line string: the parser's check of such
// characters between keys and values goes astray for many of them (é, µ), and the files written here escape
// them in strings. Strings and comments are skipped as the parser would skip them; everything else about the
// text is left to the parser.
//
// Thread rule: pure function.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr int kMaxTomlKeyParts = 16;
inline constexpr int kMaxTomlNesting = 16;
inline constexpr std::size_t kMaxTomlLineBytes = 4096;
inline constexpr int kMaxTomlLines = 10000;

struct TomlShapeFault {
    int line = 0;  // from 1
    std::string text;
};

// The first fault of the text's shape, or nothing when the parser may have it.
std::optional<TomlShapeFault> CheckTomlShape(std::string_view text);

}  // namespace orvane
