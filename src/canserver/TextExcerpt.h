// A short, harmless stand-in for a piece of outside text quoted in a message (a key or a value from
// a file, a name from the settings): at most a given number of characters, cut between whole UTF-8
// sequences and marked "..." when cut; control characters (C0, DEL and C1) become '?', so that a
// message printed on a terminal cannot steer it.
//
// Thread rule: pure function; callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::size_t kExcerptChars = 40;

std::string TextExcerpt(std::string_view text, std::size_t maxChars = kExcerptChars);

}  // namespace orvane
