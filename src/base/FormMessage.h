// The text of one box with an OK button, as the toolkit-free forms give it to a window.
//
// Thread rule: a plain value.
#pragma once

#include <string>

namespace orvane {

// The text of one box with an OK button.
struct FormMessage {
    std::string caption;
    std::string text;
    bool operator==(const FormMessage&) const = default;
};

}  // namespace orvane
