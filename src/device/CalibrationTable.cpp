#include "device/CalibrationTable.h"

#include <limits>

namespace orvane {

int RangeCodeOfColumn(int column)
{
    for (int code = 0; code < tova::kRangeCodes; ++code) {
        if (tova::kRangeColumn[code] == column) return code;
    }
    return -1;
}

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
