/*
 * Decodes the node's version answers. AnswerText takes the value bytes of an upload answer as
 * text, and VersionNumber picks the number out of that text. The Holds functions compare that
 * number with the version thresholds, and FirmwareWithBuild appends the build digits of a second
 * answer.
 */
#include "device/FirmwareVersion.h"

#include "base/FieldNumbers.h"
#include "protocol/SdoProtocol.h"
#include "protocol/TovaObjectMap.h"

namespace orvane {

namespace {

constexpr std::size_t kTextChars = 4;
constexpr std::size_t kVersionDigitsAt = 2;
constexpr std::size_t kVersionDigits = 2;

}  // namespace

std::string AnswerText(const std::array<std::uint8_t, 8>& answer)
{
    std::string text;
    // Stops at four characters or at the first NUL, so an answer holding "V1" followed by two NULs
    // gives "V1".
    for (std::size_t i = 0; i < kTextChars && answer[kSdoValue + i] != 0; ++i) {
        text.push_back(static_cast<char>(answer[kSdoValue + i]));
    }
    return text;
}

int VersionNumber(std::string_view versionText)
{
    // "V1" or shorter has nothing at position 2 and gives 0. "V142" yields the substring "42" and
    // so 42. A text whose third character is no digit gives 0.
    if (versionText.size() <= kVersionDigitsAt) return 0;
    return ParseLeadingDecimal(versionText.substr(kVersionDigitsAt, kVersionDigits)).value_or(0);
}

bool HoldsBuildDigits(int version)
{
    return version >= tova::kVersionWithSuffix;
}

bool HoldsSerialNumber(int version)
{
    return version >= tova::kVersionWithSerial;
}

bool HoldsStoreOnlyGroups(int version)
{
    // Uses the same threshold as HoldsBuildDigits.
    return version >= tova::kVersionWithSuffix;
}

std::string FirmwareWithBuild(std::string_view versionText, const std::array<std::uint8_t, 8>& buildAnswer)
{
    std::string text(versionText);
    text += '-';
    for (std::size_t i = 0; i < kTextChars; ++i) {
        // Each byte less '0', so a digit byte '7' prints 7; all four bytes are used, NUL or not.
        text += std::to_string(static_cast<int>(buildAnswer[kSdoValue + i]) - '0');
    }
    return text;
}

}  // namespace orvane
