// The node's software version and serial number, and what its firmware holds.
//
// 0x100A sub 0 holds four characters, e.g. "V142"; the version number is the leading decimal
// number of the third and fourth ("42"; none gives 0). What the firmware holds beside it depends on
// that number:
//   above 41:  four build digits in 0x100A sub 1, shown after a hyphen: "V142-0123"; the
//              delta-change and window-limit groups can be stored on their own;
//   37 to 41:  a serial number of four characters in 0x3100 sub 0;
//   36 or less: no serial number.
// A text read from the node ends at its first NUL byte.
//
// Thread rule: constants and pure functions; callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The four value characters of an upload answer (bytes 4 to 7), up to the first NUL.
std::string AnswerText(const std::array<std::uint8_t, 8>& answer);
// The version number of a version text.
int VersionNumber(std::string_view versionText);
bool HoldsBuildDigits(int version);
bool HoldsSerialNumber(int version);
bool HoldsStoreOnlyGroups(int version);
// "V142-0123": the version text, a hyphen and each value byte of the build-digit answer less '0'
// in decimal.
std::string FirmwareWithBuild(std::string_view versionText, const std::array<std::uint8_t, 8>& buildAnswer);

}  // namespace orvane
