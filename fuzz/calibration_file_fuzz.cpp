// Feeds arbitrary bytes to the calibration file reader as a file's text.
//
// Checks: a text read without error came from a header line; every text a field receives is
// trimmed and holds no comma and no line end (CR or LF); the fields written back into a file and
// read again come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "device/CalibrationFile.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

bool Trimmed(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const orvane::CalibrationFileRead read = orvane::ReadCalibrationTable(in);
    orvane::CalibrationTexts fields;
    for (int column = 0; column < orvane::kCalibrationColumns; ++column) {
        for (int row = 0; row < orvane::kCalibrationRows; ++row) {
            const std::optional<std::string>& text = read.update[column][row];
            if (!text) continue;
            Check(read.Ok());
            Check(Trimmed(*text));
            Check(text->find_first_of(",\r\n") == std::string::npos);
            fields[column][row] = *text;
        }
    }
    const std::optional<std::string> written = orvane::CalibrationFileText(fields);
    Check(written.has_value());
    std::istringstream again(*written);
    const orvane::CalibrationFileRead reread = orvane::ReadCalibrationTable(again);
    Check(reread.Ok());
    for (int column = 0; column < orvane::kCalibrationColumns; ++column) {
        for (int row = 0; row < orvane::kCalibrationRows; ++row)
            Check(reread.update[column][row] == fields[column][row]);
    }
    return 0;
}
