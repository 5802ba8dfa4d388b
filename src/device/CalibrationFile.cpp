#include "device/CalibrationFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "traffic/TextNumbers.h"

namespace orvane {

namespace {

constexpr std::string_view kHeaderStart = "Gain Register";
constexpr std::string_view kSeparatorStart = "--";
constexpr std::string_view kRangePrefix = "Range ";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeaderLine = "Gain Register,25mV,55mV,100mV,1V,2.5V,5V";
constexpr std::string_view kSeparatorLine = "-------------,----,----,-----,--,----,--";
constexpr std::string_view kCellBlanks = " \t\r\n";
constexpr std::uintmax_t kMaxCalibrationFileBytes = 1024 * 1024;

// The ranges as number and unit, by range code.
struct RangeUnit {
    double number;
    std::string_view unit;
};
constexpr RangeUnit kRangeUnits[tova::kRangeCodes] = {{100, "mV"}, {55, "mV"}, {25, "mV"},
                                                      {1, "V"},    {5, "V"},   {2.5, "V"}};

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kCellBlanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kCellBlanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitCells(std::string_view line)
{
    std::vector<std::string_view> cells;
    while (true) {
        const std::size_t comma = line.find(',');
        cells.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return cells;
        line.remove_prefix(comma + 1);
    }
}

std::optional<int> NumberAndUnitRange(std::string_view cell)
{
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), number);
    if (error != std::errc()) return std::nullopt;
    const std::string_view unit = Trim(cell.substr(static_cast<std::size_t>(end - cell.data())));
    for (int code = 0; code < tova::kRangeCodes; ++code) {
        if (kRangeUnits[code].number == number && kRangeUnits[code].unit == unit) return code;
    }
    return std::nullopt;
}

// The column (0..5) of each header cell 1 to 6; nothing for a cell that names no range.
using HeaderColumns = std::array<std::optional<int>, kCalibrationColumns>;

HeaderColumns ReadHeader(std::string_view line)
{
    HeaderColumns columns;
    const std::vector<std::string_view> cells = SplitCells(line);
    for (std::size_t i = 1; i < cells.size() && i <= columns.size(); ++i) {
        if (const std::optional<int> code = HeaderCellRange(cells[i]))
            columns[i - 1] = ColumnOfRangeCode(*code);
    }
    return columns;
}

void ReadRow(std::string_view line, const HeaderColumns& columns, int row, CalibrationUpdate& update)
{
    const std::vector<std::string_view> cells = SplitCells(line);
    for (std::size_t i = 1; i < cells.size() && i <= columns.size(); ++i) {
        if (const std::optional<int> column = columns[i - 1])
            update[*column][row] = std::string(Trim(cells[i]));
    }
}

std::string Reason()
{
    return std::strerror(errno);
}

}  // namespace

std::optional<int> HeaderCellRange(std::string_view cell)
{
    cell = Trim(cell);
    if (cell.starts_with(kRangePrefix)) {
        return WholeDecimalIn(cell.substr(kRangePrefix.size()), 0, tova::kRangeCodes - 1);
    }
    return NumberAndUnitRange(cell);
}

CalibrationFileRead ReadCalibrationTable(std::istream& in)
{
    CalibrationFileRead read;
    std::optional<HeaderColumns> header;
    int row = 0;
    std::string line;
    for (bool first = true; row < kCalibrationRows && std::getline(in, line); first = false) {
        std::string_view text = line;
        if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
        if (!header) {
            if (text.starts_with(kHeaderStart)) header = ReadHeader(text);
            continue;
        }
        if (text.starts_with(kSeparatorStart)) continue;
        ReadRow(text, *header, row++, read.update);
    }
    if (in.bad()) {
        read = {};
        read.error = "The file could not be read";
    } else if (!header) {
        read.error = "The file holds no calibration constants: no line begins with \"Gain Register\"";
    }
    return read;
}

namespace {

// Why the file at path is not read: only a regular file of at most kMaxCalibrationFileBytes is (a
// FIFO would hold up the window thread, a huge file fill the memory). Empty when it is read.
std::string ReadRefusal(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) return error.message();
    if (std::filesystem::is_directory(status)) return "a folder, not a regular file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return error.message();
    if (size > kMaxCalibrationFileBytes) return "larger than 1 MiB, too large for a calibration file";
    return {};
}

}  // namespace

CalibrationFileRead ReadCalibrationFile(const std::string& path)
{
    const std::string refusal = ReadRefusal(path);
    if (!refusal.empty()) return {"Could not open file for reading\n" + path + ": " + refusal, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {"Could not open file for reading\n" + path + ": " + Reason(), {}};
    CalibrationFileRead read = ReadCalibrationTable(in);
    if (!read.Ok()) read.error += "\n" + path;
    return read;
}

std::string UnwritableField(const CalibrationTexts& fields)
{
    for (int column = 0; column < kCalibrationColumns; ++column) {
        for (int row = 0; row < kCalibrationRows; ++row) {
            if (Trim(fields[column][row]).find_first_of(",\r\n") == std::string_view::npos) continue;
            return "The " + CalibrationFieldName(column, row) +
                   " field holds a comma or a line break, which a calibration file cannot hold.\nNothing was "
                   "written.";
        }
    }
    return {};
}

std::optional<std::string> CalibrationFileText(const CalibrationTexts& fields)
{
    if (!UnwritableField(fields).empty()) return std::nullopt;
    std::string text;
    text.append(kHeaderLine).append(kLineEnd);
    text.append(kSeparatorLine).append(kLineEnd);
    for (int row = 0; row < kCalibrationRows; ++row) {
        text.append("#").append(std::to_string(row + 1));
        for (int column = 0; column < kCalibrationColumns; ++column)
            text.append(",").append(Trim(fields[column][row]));
        text.append(kLineEnd);
    }
    return text;
}

std::string WriteCalibrationFile(const std::string& path, const CalibrationTexts& fields)
{
    const std::optional<std::string> text = CalibrationFileText(fields);
    if (!text) return UnwritableField(fields);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return "Could not open file for writing\n" + path + ": " + Reason();
    out << *text;
    out.close();
    if (!out) return "Could not write the file\n" + path + ": " + Reason();
    return {};
}

}  // namespace orvane
