/*
 * Reads a constant field within the whole signed 32-bit range, and names a field by its column
 * heading and one-based row.
 */
#include "device/CalibrationTable.h"

#include <limits>

namespace orvane {

FieldValue ReadConstantField(std::string_view text)
{
    return ReadField(
        text, ValueRange{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()});
}

std::string CalibrationFieldName(int column, int row)
{
    return std::string(kCalibrationHeadings[column]) + " #" + std::to_string(row + 1);
}

}  // namespace orvane
