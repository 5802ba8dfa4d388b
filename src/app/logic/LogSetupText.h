// The "Filename:" field of the "Save data to file setup" window.
//
// The field shows the log file name, or "<None selected>" when there is none; reading it back,
// "<None selected>" means no name; any other text is the name, whole (paths may be long).
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kNoneSelected = "<None selected>";

std::string LogFieldText(const std::string& logFileName);
std::string LogNameFromField(std::string_view fieldText);

}  // namespace orvane
