// Outside text (a file or port name, a value given on the command line) made safe to print on a
// terminal, to put into the message list or into a JSON document: the result is valid UTF-8 in
// which no control character is left. C0 characters and DEL become "\xNN", the C1 characters
// U+0080..U+009F "\u00NN", and every byte that is not part of a well-formed UTF-8 sequence (the
// 8-bit C1 bytes 0x80..0x9F among them) "\xNN". Everything else stays as it is.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0 when the byte there
// does not start one (a stray continuation byte, an overlong or cut-off sequence, a surrogate).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// A well-formed sequence that is a control character: C0, DEL or C1 (U+0080..U+009F).
bool IsControlSequence(std::string_view sequence);

std::string VisibleText(std::string_view text);

}  // namespace orvane
