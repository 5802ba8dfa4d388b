// Calibration constant files: the writer's exact lines, the reader's edge cases as one table, the
// round trip through a real file, and the messages when a file cannot be read or written.
#include "device/CalibrationFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "support/FileSizeCap.h"
#include "support/TempFolder.h"

namespace orvane::test {
namespace {

// Checks the calibration file code through its text-level functions and on real files in a
// temporary folder. CalibrationFileText and WriteCalibrationFile produce the exact CSV form.
// ReadCalibrationTable parses text into a CalibrationUpdate, whose per-field optional tells a set
// field from an untouched one. HeaderCellRange maps header cells to range codes. The k constants
// are column indices of the field table, ordered 25mV to 5V, and they differ from the range codes
// that header cells name. Read and write failures come back as complete message texts, which the
// tests compare whole.
constexpr int k25mV = 0, k55mV = 1, k100mV = 2, k1V = 3, k2V5 = 4, k5V = 5;

CalibrationFileRead ReadText(const std::string& text)
{
    std::istringstream in(text);
    return ReadCalibrationTable(in);
}

// "column/row=text" for every field the file sets, "column/row" absent when left alone.
std::vector<std::string> Sets(const CalibrationUpdate& update)
{
    std::vector<std::string> sets;
    for (int column = 0; column < kCalibrationColumns; ++column) {
        for (int row = 0; row < kCalibrationRows; ++row) {
            if (update[column][row])
                sets.push_back(CalibrationFieldName(column, row) + "=" + *update[column][row]);
        }
    }
    return sets;
}

TEST(CalibrationFile, WriterGivesSixLinesEndingInCrLf)
{
    CalibrationTexts fields;
    // With every field empty, the file still has a header, a dash line and four rows, each with
    // six empty cells.
    EXPECT_EQ(CalibrationFileText(fields),
              "Gain Register,25mV,55mV,100mV,1V,2.5V,5V\r\n"
              "-------------,----,----,-----,--,----,--\r\n"
              "#1,,,,,,\r\n#2,,,,,,\r\n#3,,,,,,\r\n#4,,,,,,\r\n");
    // The writer trims surrounding whitespace, so the space and tab go, but it keeps inner spaces;
    // column 5 is 5V, the last cell of row #1.
    fields[k25mV][0] = " 5242880\t";
    fields[k5V][0] = "-3";
    fields[k1V][3] = "text kept as it is";
    EXPECT_EQ(CalibrationFileText(fields),
              "Gain Register,25mV,55mV,100mV,1V,2.5V,5V\r\n"
              "-------------,----,----,-----,--,----,--\r\n"
              "#1,5242880,,,,,-3\r\n#2,,,,,,\r\n#3,,,,,,\r\n#4,,,,text kept as it is,,\r\n");
    // A comma or line break inside a text would move the cells after it: refused, never written.
    fields[k55mV][1] = "1,5";
    EXPECT_EQ(CalibrationFileText(fields), std::nullopt);
    // Column 1, row 1 is named "55mV #2", since row names count from one.
    EXPECT_EQ(
        UnwritableField(fields),
        "The 55mV #2 field holds a comma or a line break, which a calibration file cannot hold.\nNothing "
        "was written.");
}

TEST(CalibrationFile, HeaderCellsNameTheirRange)
{
    // Range codes do not follow column order: 100mV is 0, 55mV 1, 25mV 2, 1V 3, 5V 4 and 2.5V 5.
    // Spaces, a plus sign, a trailing CR and equal values such as 2.50V are accepted. The unit is
    // case-sensitive and must end the cell, values outside the six are refused, and "Range N"
    // takes N only from 0 to 5.
    const std::pair<const char*, std::optional<int>> cells[] = {
        {"25mV", 2},
        {"55mV", 1},
        {"100mV", 0},
        {"1V", 3},
        {"5V", 4},
        {"2.5V", 5},
        {"25 mV", 2},
        {" 25mV", 2},
        {"2.50V", 5},
        {"1.0 V", 3},
        {"+5V\r", 4},
        {"Range 0", 0},
        {"Range 5", 5},
        {"Range  3 ", 3},
        {"25mv", std::nullopt},
        {"25", std::nullopt},
        {"mV", std::nullopt},
        {"25mVx", std::nullopt},
        {"0.1V", std::nullopt},
        {"100 V", std::nullopt},
        {"Range 6", std::nullopt},
        {"Range -1", std::nullopt},
        {"Range 2x", std::nullopt},
        {"Range", std::nullopt},
        {"", std::nullopt},
        {"nan V", std::nullopt},
    };
    for (const auto& [cell, code] : cells) EXPECT_EQ(HeaderCellRange(cell), code) << '"' << cell << '"';
}

TEST(CalibrationFile, ReaderEdgeCases)
{
    const std::string header = "Gain Register,25mV,55mV,100mV,1V,2.5V,5V\n";
    const std::string longText(300, '7');
    struct Row {
        const char* what;
        std::string file;
        std::vector<std::string> sets;
    };
    // Each row parses one text and lists its sets in the column-major order of Sets. Data rows are
    // counted by position after the header, not by their "#" label, and only the header decides
    // which range a cell reaches: in the "Range N" row, cell a sits under Range 0 and so fills
    // 100mV #1. Dash lines such as "----" or "--,x,y" set nothing and are not counted as rows,
    // while a blank line is counted: it is row #1 there, so "#2,8" still reaches 25mV #2.
    const Row rows[] = {
        {"written form with CR LF",
         "Gain Register,25mV,55mV,100mV,1V,2.5V,5V\r\n-------------,----,----,-----,--,----,--\r\n"
         "#1,1,2,3,4,5,6\r\n#2,,,,,,\r\n#3,,,,,,\r\n#4,,,,,,-9\r\n",
         {"25mV #1=1", "25mV #2=", "25mV #3=",   "25mV #4=",  "55mV #1=2", "55mV #2=",
          "55mV #3=",  "55mV #4=", "100mV #1=3", "100mV #2=", "100mV #3=", "100mV #4=",
          "1V #1=4",   "1V #2=",   "1V #3=",     "1V #4=",    "2.5V #1=5", "2.5V #2=",
          "2.5V #3=",  "2.5V #4=", "5V #1=6",    "5V #2=",    "5V #3=",    "5V #4=-9"}},
        {"\"Range N\" header: code order, first column 100mV, last 2.5V",
         "Gain Register,Range 0,Range 1,Range 2,Range 3,Range 4,Range 5\n#1,a,b,c,d,e,f\n",
         {"25mV #1=c", "55mV #1=b", "100mV #1=a", "1V #1=d", "2.5V #1=f", "5V #1=e"}},
        {"cells trimmed; empty cells empty their fields; missing cells leave theirs",
         header + "#1,100,,300\n#2, 5 ,\t6\t\n",
         {"25mV #1=100", "25mV #2=5", "55mV #1=", "55mV #2=6", "100mV #1=300"}},
        {"comment before the header, separator after it, blank line is row #1",
         "made on the bench, node 5\n\n" + header + "----\n\n--,x,y\n#2,8\n",
         {"25mV #2=8"}},
        {"last line without line end", header + "#1,1\n#2,2", {"25mV #1=1", "25mV #2=2"}},
        {"CR line ends, as an old editor writes them",
         "Gain Register,25mV,55mV\r------,--,--\r#1,1,2\r#2,3\r\r#4,,5\r",
         {"25mV #1=1", "25mV #2=3", "25mV #4=", "55mV #1=2", "55mV #4=5"}},
        {"CR, LF and CR LF mixed",
         "note\rGain Register,25mV\r\n#1,1\n#2,2\r#3,3",
         {"25mV #1=1", "25mV #2=2", "25mV #3=3"}},
        {"byte order mark before the header", "\xEF\xBB\xBF" + header + "#1,4\n", {"25mV #1=4"}},
        {"rows after the fourth reach no field",
         header + "#1,1\n#2,2\n#3,3\n#4,4\n#5,5\n#6,6,6,6,6,6,6\n",
         {"25mV #1=1", "25mV #2=2", "25mV #3=3", "25mV #4=4"}},
        {"cells of columns naming no range, and cells after the sixth, reach no field",
         "Gain Register,25mv,Range 7,,1V\n#1,a,b,c,d,e,f,g,h\n",
         {"1V #1=d"}},
        {"cells past a short header reach no field", "Gain Register,5V\n#1,a,b,c\n", {"5V #1=a"}},
        {"a long line is read whole, its text kept whole",
         header + "#1," + longText + ",x\n#2,y\n",
         {"25mV #1=" + longText, "25mV #2=y", "55mV #1=x"}},
        {"a long line before the header is one line",
         std::string(500, 'c') + "Gain Register,25mV\n" + header + "#1,1\n",
         {"25mV #1=1"}},
        {"the first header counts; a later one is a data row",
         header + header + "#2,2\n",
         {"25mV #1=25mV", "25mV #2=2", "55mV #1=55mV", "100mV #1=100mV", "1V #1=1V", "2.5V #1=2.5V",
          "5V #1=5V"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const CalibrationFileRead read = ReadText(r.file);
        EXPECT_TRUE(read.Ok()) << read.error;
        EXPECT_EQ(Sets(read.update), r.sets);
    }
    // A text counts as a calibration file only if some line begins exactly with "Gain Register".
    // An empty file, lower case and a leading space all give the same error and set no fields.
    for (const std::string& file : {std::string(), std::string("gain register,25mV\n#1,1\n"),
                                    std::string(" Gain Register,25mV\n#1,1\n")}) {
        const CalibrationFileRead read = ReadText(file);
        EXPECT_EQ(read.error,
                  "The file holds no calibration constants: no line begins with \"Gain Register\"");
        EXPECT_TRUE(Sets(read.update).empty());
    }
}

// A header naming one range twice would leave it to the order of the cells which column reaches the
// fields: the file is refused, naming both cells.
TEST(CalibrationFile, AHeaderThatNamesARangeTwiceRefusesTheFile)
{
    struct Row {
        std::string header;
        std::string error;
    };
    // Columns are numbered from 1, with the "Gain Register" cell as column 1. "Range 02" and
    // "Range 2" are the same code, and "Range 5" repeats the 2.5V range that is already named.
    const Row rows[] = {
        {"Gain Register,25mV,55mV,100mV,25 mV",
         "The header names the 25mV range twice: \"25mV\" (column 2) and \"25 mV\" (column 5)."},
        {"Gain Register,Range 2,Range 02",
         "The header names the 25mV range twice: \"Range 2\" (column 2) and \"Range 02\" (column 3)."},
        {"Gain Register,2.5V,1V,5V,Range 5",
         "The header names the 2.5V range twice: \"2.5V\" (column 2) and \"Range 5\" (column 5)."},
        {"Gain Register,100mV,Range 0,Range 0",
         "The header names the 100mV range twice: \"100mV\" (column 2) and \"Range 0\" (column 3)."},
    };
    for (const Row& r : rows) {
        const CalibrationFileRead read = ReadText(r.header + "\n#1,1,2,3,4,5,6\n");
        // A duplicate refuses the whole file: the error gains "Nothing was loaded." and no field
        // is set.
        EXPECT_EQ(read.error, r.error + "\nNothing was loaded.") << r.header;
        EXPECT_TRUE(Sets(read.update).empty()) << r.header;
    }
    // A range named again after the sixth cell is no column of the table.
    EXPECT_TRUE(ReadText("Gain Register,25mV,55mV,100mV,1V,2.5V,5V,25mV\n#1,1\n").Ok());
}

using CalibrationFileTest = TempFolderTest;

TEST_F(CalibrationFileTest, RoundTripThroughAFileRestoresEveryFieldEmptyOnesIncluded)
{
    // Fields where column + row is a multiple of 3 stay empty, and the others get distinct
    // numbers: column 1, row 0 gives -1000000 + 0 - 5 = -1000005, and column 1, row 1 gives
    // -1000000 + 77 - 5 = -999928.
    CalibrationTexts fields;
    for (int column = 0; column < kCalibrationColumns; ++column) {
        for (int row = 0; row < kCalibrationRows; ++row) {
            if ((column + row) % 3 != 0)
                fields[column][row] = std::to_string(-1000000 * column + row * 77 - 5);
        }
    }
    fields[k100mV][2] = "-2147483648";
    fields[k2V5][1] = "a text far longer than the eleven characters of old";
    const std::string path = Path("node5.tcc");
    // An empty string is the success result of WriteCalibrationFile; any other result is the
    // message to show.
    ASSERT_EQ(WriteCalibrationFile(path, fields), "");
    const CalibrationFileRead read = ReadCalibrationFile(path);
    ASSERT_TRUE(read.Ok()) << read.error;
    for (int column = 0; column < kCalibrationColumns; ++column) {
        for (int row = 0; row < kCalibrationRows; ++row) {
            // Comparing the optional with the text requires every field to come back set, with
            // empty ones as empty text rather than left untouched.
            EXPECT_EQ(read.update[column][row], fields[column][row]) << CalibrationFieldName(column, row);
        }
    }
    // Saving replaces an existing file.
    fields[k1V][0] = "1";
    ASSERT_EQ(WriteCalibrationFile(path, fields), "");
    EXPECT_EQ(ReadCalibrationFile(path).update[k1V][0], "1");
}

TEST_F(CalibrationFileTest, FilesThatCannotBeReadOrWrittenSaySo)
{
    const std::string missing = Path("missing.tcc");
    const CalibrationFileRead read = ReadCalibrationFile(missing);
    EXPECT_EQ(read.error, "Could not open file for reading\n" + missing + ": No such file or directory");
    EXPECT_TRUE(Sets(read.update).empty());

    // Path("") names the temporary folder itself, so the reader must refuse a directory.
    const std::string folderAsFile = Path("");
    EXPECT_EQ(ReadCalibrationFile(folderAsFile).error,
              "Could not open file for reading\n" + folderAsFile + ": a folder, not a regular file");
    const std::string huge = Path("huge.csv");
    // One MiB of line ends after a valid table pushes the file past the limit, so the size check
    // refuses a file that would otherwise parse.
    Write(huge, "Gain Register,25mV\n#1,1\n" + std::string(1024 * 1024, '\n'));
    EXPECT_EQ(ReadCalibrationFile(huge).error, "Could not open file for reading\n" + huge +
                                                   ": larger than 1 MiB, too large for a calibration file");
    EXPECT_EQ(ReadCalibrationFile("/dev/null").error,
              "Could not open file for reading\n/dev/null: not a regular file");

    CalibrationTexts fields;
    const std::string noFolder = Path("no/such/folder.tcc");
    EXPECT_EQ(WriteCalibrationFile(noFolder, fields),
              "Could not open file for writing\n" + noFolder + ": No such file or directory");
    // A line break in a field makes the table unwritable; the message names the field "1V #1", and
    // the existing file keeps its contents.
    fields[k1V][0] = "1\n2";
    const std::string path = Path("kept.tcc");
    Write(path, "kept");
    EXPECT_NE(WriteCalibrationFile(path, fields).find("1V #1"), std::string::npos);
    EXPECT_EQ(Read(path), "kept") << "a refused table leaves the file as it was";

    // A failure while writing (here a file size limit, as a full disk would) leaves the old file as
    // it was; a FIFO in the file's place is not opened (that would wait for a reader for ever).
    fields[k1V][0] = "1";
    {
        // FileSizeCap limits file size for its lifetime, and the table text is longer than 40
        // bytes, so the write fails partway through.
        const FileSizeCap cap(40);
        ASSERT_TRUE(cap.Ok());
        EXPECT_EQ(WriteCalibrationFile(path, fields),
                  "Could not write the file\n" + path + ": File too large");
    }
    EXPECT_EQ(Read(path), "kept");
    const std::string fifo = Path("fifo.tcc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(WriteCalibrationFile(fifo, fields),
              "Could not open file for writing\n" + fifo + ": not a regular file");
    // The reader refuses the FIFO with the same "not a regular file" reason it gives for
    // /dev/null.
    EXPECT_EQ(ReadCalibrationFile(fifo).error,
              "Could not open file for reading\n" + fifo + ": not a regular file");

    const std::string headerless = Path("other.csv");
    Write(headerless, "a,b,c\n1,2,3\n");
    // For a file read from disk, the no-header error is followed by the file's path on a line of
    // its own.
    EXPECT_EQ(
        ReadCalibrationFile(headerless).error,
        "The file holds no calibration constants: no line begins with \"Gain Register\"\n" + headerless);
}

}  // namespace
}  // namespace orvane::test
