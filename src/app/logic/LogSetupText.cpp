/*
 * An empty log name shows as "<None selected>", and that text reads back as an empty name.
 */
#include "app/logic/LogSetupText.h"

namespace orvane {

std::string LogFieldText(const std::string& logFileName)
{
    return logFileName.empty() ? std::string(kNoneSelected) : logFileName;
}

std::string LogNameFromField(std::string_view fieldText)
{
    if (fieldText == kNoneSelected) return {};
    return std::string(fieldText);
}

}  // namespace orvane
