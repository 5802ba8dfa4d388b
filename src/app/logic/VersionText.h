// The program's version as the About window shows it.
//
// The version text "1, 7, 13, 147" is split at spaces and commas: the first two numbers give the
// version "%d.%d" ("1.7"), the third the build number (13); the fourth is not shown. Missing or
// non-numeric parts read as 0.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::string_view kVersionText = "1, 7, 13, 147";

struct VersionInfo {
    std::string version;  // "%d.%d"
    int build = 0;
};

VersionInfo ParseVersionText(std::string_view text);

}  // namespace orvane
