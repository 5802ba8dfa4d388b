// The INI layer of EDS and DCF files: sections and their keys, each with the line it stands on.
// libinih does the syntax; it is fed one line at a time by our own reader, which counts the lines,
// checks them first (length, NUL bytes, a line that is no section, key or comment, a section given
// twice) and hands a line too long for libinih's buffer over with its value kept aside. Blanks
// before a key are taken off first, so that libinih never joins lines. Section and key names are
// kept by their lower-case form: CiA 306 files differ in letter case from maker to maker.
//
// Thread rule: no shared state (libinih's settings are only read); callable from any thread.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::dictionary {

inline constexpr std::size_t kEdsMaxLineLength = 4096;
// A value's text, short enough that the DCF writer's key in front of it still fits a line.
inline constexpr std::size_t kEdsMaxValueLength = 4000;

struct EdsKey {
    std::string name;  // as written
    std::string value;
    int line = 0;
};

struct EdsSection {
    std::string name;  // as written
    int line = 0;
    std::map<std::string, EdsKey> keys;  // by lower-case name
    std::set<std::string> used;          // the lower-case names a reader took (by Get)

    // The key, marked as used; nothing when the section does not have it.
    const EdsKey* Get(const std::string& lowerName);
};

struct EdsSections {
    std::map<std::string, EdsSection> sections;  // by lower-case name
    int faultLine = 0;
    std::string fault;                  // the first fault; empty when the text was read whole
    std::vector<std::string> warnings;  // "FILE:LINE: ..."
};

EdsSections ScanEdsSections(std::string_view text, const std::string& fileName);

std::string EdsLower(std::string_view text);
// Without blanks (space, tab, CR, LF, VT, FF) at either end.
std::string_view EdsTrim(std::string_view text);

}  // namespace orvane::dictionary
