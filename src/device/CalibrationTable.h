// The calibration constants of a TOVA node as the "Calibration Constants" window and the
// calibration files hold them: four constants (rows "#1" to "#4") for each of the six ADC ranges,
// in the window's column order 25mV, 55mV, 100mV, 1V, 2.5V, 5V.
//
//   column  heading  range code  constants (sub 1..4)  erase (sub 0)
//   0       25mV     2           0x2B00                0x2C00
//   1       55mV     1           0x2B01                0x2C01
//   2       100mV    0           0x2B02                0x2C02
//   3       1V       3           0x2B03                0x2C03
//   4       2.5V     5           0x2B04                0x2C04
//   5       5V       4           0x2B05                0x2C05
//
// The node is visited in range-code order (100mV, 55mV, 25mV, 1V, 5V, 2.5V). A constant is a
// signed 32-bit number: a field counts only when its whole text is one decimal number in that
// range (blanks around it and one sign allowed); "1.5", "12abc", "abc" and "99999999999" are
// Invalid and are never written, a field of blanks is Empty and is skipped.
//
// Thread rule: constants and pure functions; callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/FieldValue.h"
#include "protocol/TovaObjectMap.h"

namespace orvane {

inline constexpr int kCalibrationColumns = tova::kRangeCodes;
inline constexpr int kCalibrationRows = tova::kConstantsPerRange;

inline constexpr std::array<std::string_view, kCalibrationColumns> kCalibrationHeadings = {
    "25mV", "55mV", "100mV", "1V", "2.5V", "5V"};

// The column of a range code.
constexpr int ColumnOfRangeCode(int rangeCode)
{
    return tova::kRangeColumn[rangeCode];
}

// Which ranges are chosen, by column.
using RangeSelection = std::array<bool, kCalibrationColumns>;
// The 24 field texts, by column then row (row 0 is "#1").
using CalibrationTexts = std::array<std::array<std::string, kCalibrationRows>, kCalibrationColumns>;

// What a constant field's text holds (see above).
FieldValue ReadConstantField(std::string_view text);

// "25mV #1" for column 0, row 0.
std::string CalibrationFieldName(int column, int row);

}  // namespace orvane
