// How many characters the number fields of the forms keep: a window's field takes no more than its
// form reads.
//
// Thread rule: constants.
#pragma once

#include <cstddef>

namespace orvane {

inline constexpr std::size_t kFormFieldChars = 19;
// The byte fields take two hexadecimal digits.
inline constexpr int kByteFieldDigits = 2;

}  // namespace orvane
