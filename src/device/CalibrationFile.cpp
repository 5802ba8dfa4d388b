/*
 * Reads and writes the calibration table as comma-separated text. Reading skips lines until one
 * begins with "Gain Register" and maps each following header cell to a range column. It then fills
 * one row per later line, skipping separators, until kCalibrationRows rows are read. Writing
 * refuses any field holding a comma or line break. Otherwise it builds a fixed header, a separator
 * and "#n" rows ended by CR LF, and hands the text to ReplaceFile.
 */
#include "device/CalibrationFile.h"

#include <charconv>
#include <iterator>
#include <variant>
#include <vector>

#include "base/FieldNumbers.h"
#include "base/FileReplacement.h"
#include "base/RegularFileText.h"
#include "canserver/TextExcerpt.h"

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
constexpr std::size_t kMaxCalibrationFileBytes = 1024 * 1024;

// The ranges as number and unit, by range code.
struct RangeUnit {
    double number;
    std::string_view unit;
};
// Indexed by range code; for example, code 2 is 25 mV and code 5 is 2.5 V.
constexpr RangeUnit kRangeUnits[tova::kRangeCodes] = {{100, "mV"}, {55, "mV"}, {25, "mV"},
                                                      {1, "V"},    {5, "V"},   {2.5, "V"}};

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kCellBlanks);
    // An all-blank cell trims to empty; for example, " 5V\r" gives "5V".
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kCellBlanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitCells(std::string_view line)
{
    std::vector<std::string_view> cells;
    while (true) {
        const std::size_t comma = line.find(',');
        // Each comma ends a cell, so "a,,b" gives three cells with an empty middle one, and an
        // empty line gives one empty cell.
        cells.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return cells;
        line.remove_prefix(comma + 1);
    }
}

std::optional<int> NumberAndUnitRange(std::string_view cell)
{
    // std::from_chars accepts no leading '+', so one is removed first.
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), number);
    if (error != std::errc()) return std::nullopt;
    const std::string_view unit = Trim(cell.substr(static_cast<std::size_t>(end - cell.data())));
    for (int code = 0; code < tova::kRangeCodes; ++code) {
        // Number and unit must both match exactly. For example, "2.5 V" and "2.50V" give code 5,
        // but "2500mV" gives nothing.
        if (kRangeUnits[code].number == number && kRangeUnits[code].unit == unit) return code;
    }
    return std::nullopt;
}

// The column (0..5) of each header cell 1 to 6; nothing for a cell that names no range.
using HeaderColumns = std::array<std::optional<int>, kCalibrationColumns>;

// The header's columns, or why the file is refused: a range named by two cells would leave it to
// the order of the cells which of the two reaches the fields.
std::variant<HeaderColumns, std::string> ReadHeader(std::string_view line)
{
    HeaderColumns columns;
    const std::vector<std::string_view> cells = SplitCells(line);
    // Cell 0 is the "Gain Register" label; cells past kCalibrationColumns are ignored.
    for (std::size_t i = 1; i < cells.size() && i <= columns.size(); ++i) {
        const std::optional<int> code = HeaderCellRange(cells[i]);
        if (!code) continue;
        for (std::size_t earlier = 1; earlier < i; ++earlier) {
            // Two cells clash when they map to the same column; for example, "25mV" and "+25 mV"
            // both give code 2.
            if (columns[earlier - 1] != ColumnOfRangeCode(*code)) continue;
            const auto cell = [&](std::size_t at) {
                // Column numbers count from 1 and include the label cell, so header cell i is
                // reported as column i + 1.
                return "\"" + TextExcerpt(Trim(cells[at])) + "\" (column " + std::to_string(at + 1) + ")";
            };
            return "The header names the " + std::string(kCalibrationHeadings[ColumnOfRangeCode(*code)]) +
                   " range twice: " + cell(earlier) + " and " + cell(i) + ".\nNothing was loaded.";
        }
        columns[i - 1] = ColumnOfRangeCode(*code);
    }
    return columns;
}

// The next line of text and its line end (CR LF, LF or CR alike; the last line may have none).
std::optional<std::string_view> NextLine(std::string_view& text)
{
    if (text.empty()) return std::nullopt;
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
    } else {
        // CR LF counts as one line end, and a lone CR or LF each end a line, so "a\r\rb" gives
        // "a", "" and "b".
        text.remove_prefix(end + (text.substr(end, 2) == kLineEnd ? 2 : 1));
    }
    return line;
}

void ReadRow(std::string_view line, const HeaderColumns& columns, int row, CalibrationUpdate& update)
{
    const std::vector<std::string_view> cells = SplitCells(line);
    // Cells under a header cell that named no range, and cells beyond the header's width, are
    // dropped.
    for (std::size_t i = 1; i < cells.size() && i <= columns.size(); ++i) {
        if (const std::optional<int> column = columns[i - 1])
            update[*column][row] = std::string(Trim(cells[i]));
    }
}

}  // namespace

std::optional<int> HeaderCellRange(std::string_view cell)
{
    cell = Trim(cell);
    // A cell beginning "Range " is read by WholeDecimalIn with the bounds 0 and kRangeCodes - 1;
    // any other cell is read as a number and a unit.
    if (cell.starts_with(kRangePrefix)) {
        return WholeDecimalIn(cell.substr(kRangePrefix.size()), 0, tova::kRangeCodes - 1);
    }
    return NumberAndUnitRange(cell);
}

CalibrationFileRead ReadCalibrationText(std::string_view text)
{
    CalibrationFileRead read;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::optional<HeaderColumns> header;
    int row = 0;
    // Lines after kCalibrationRows rows are never looked at.
    while (row < kCalibrationRows) {
        const std::optional<std::string_view> line = NextLine(text);
        if (!line) break;
        if (!header) {
            // Lines before the header are skipped unread, and the header must begin at the line's
            // first character.
            if (!line->starts_with(kHeaderStart)) continue;
            auto columns = ReadHeader(*line);
            // A refused header ends the read with no fields filled.
            if (auto* refusal = std::get_if<std::string>(&columns)) return {std::move(*refusal), {}};
            header = std::get<HeaderColumns>(columns);
            continue;
        }
        // After the header, every line that is not a separator takes a row, blank ones included. A
        // later "Gain Register" line is also read as a row.
        if (line->starts_with(kSeparatorStart)) continue;
        ReadRow(*line, *header, row++, read.update);
    }
    if (!header)
        read.error = "The file holds no calibration constants: no line begins with \"Gain Register\"";
    return read;
}

CalibrationFileRead ReadCalibrationTable(std::istream& in)
{
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // bad() reports a failed read; reaching the end of input alone is not a fault.
    if (in.bad()) return {"The file could not be read", {}};
    return ReadCalibrationText(text);
}

CalibrationFileRead ReadCalibrationFile(const std::string& path)
{
    const RegularFileText file = ReadRegularFile(path, kMaxCalibrationFileBytes);
    if (file.tooLarge)
        return {"Could not open file for reading\n" + path +
                    ": larger than 1 MiB, too large for a calibration file",
                {}};
    if (file.fault) return {"Could not open file for reading\n" + path + ": " + *file.fault, {}};
    CalibrationFileRead read = ReadCalibrationText(file.text);
    // A parse error gets the path appended; the open errors above already carry it.
    if (!read.Ok()) read.error += "\n" + path;
    return read;
}

std::string UnwritableField(const CalibrationTexts& fields)
{
    for (int column = 0; column < kCalibrationColumns; ++column) {
        for (int row = 0; row < kCalibrationRows; ++row) {
            // The check runs on the trimmed text, the same text that would be written. So only a
            // comma or an inner line break refuses a field: "12\n" passes and "1,2" does not.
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
        // Row labels start at "#1"; the reader ignores cell 0, so the labels do not affect
        // reading.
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
    const std::optional<FileReplacementFault> fault = ReplaceFile(path, *text);
    if (!fault) return {};
    // A fault while opening and a fault at any later stage get different first lines.
    if (fault->stage == FileReplacementFault::Stage::Opening)
        return "Could not open file for writing\n" + path + ": " + fault->reason;
    return "Could not write the file\n" + path + ": " + fault->reason;
}

}  // namespace orvane
