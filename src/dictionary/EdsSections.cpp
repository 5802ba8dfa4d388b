/*
 * Turns EDS or DCF text into a map of sections and keys by driving libinih through its own line
 * reader. NextLine cuts the text at each newline, counts lines and passes each one through
 * PrepareLine, which checks it, enters section headers itself and rewrites what libinih is to
 * parse. OnKey then stores each key under the section PrepareLine last opened. Both callbacks
 * share one Scan, and once a fault is stored there no further line is read.
 */
#include "dictionary/EdsSections.h"

#include <ini.h>

#include <cctype>
#include <cstring>

namespace orvane::dictionary {

namespace {

constexpr std::size_t kMaxSections = 100000;
constexpr std::size_t kMaxKeys = 400000;
// libinih keeps section names in a buffer of 50 bytes and cuts longer ones.
constexpr std::size_t kMaxSectionName = 48;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The file's text cut into lines for libinih, with the bookkeeping that libinih does not give.
struct Scan {
    std::string_view text;
    std::size_t pos = 0;
    int line = 0;
    std::string currentSection;  // lower case; "" before the first section
    std::map<std::string, EdsSection> sections;
    // A line too long for libinih's buffer goes to it with its value left out; the value is here.
    bool lineIsLong = false;
    std::string longValue;
    std::size_t keyCount = 0;
    std::string fileName;
    int faultLine = 0;
    std::string fault;
    std::vector<std::string> warnings;

    void Fail(int at, std::string reason)
    {
        if (!fault.empty()) return;
        faultLine = at;
        fault = std::move(reason);
    }
    void Warn(int at, const std::string& text)
    {
        warnings.push_back(fileName + ":" + std::to_string(at) + ": " + text);
    }
};

// What libinih does with a key's value: blanks off, an inline comment (";" after a blank) off.
std::string_view ValuePart(std::string_view value)
{
    // Starts at 1, so a ';' opening the value stays text. With "0x10 ; unit" the ';' at position 5
    // follows a blank and the value becomes "0x10", while "a;b" is kept whole.
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == ';' && IsBlank(value[i - 1])) {
            value = value.substr(0, i);
            break;
        }
    }
    return EdsTrim(value);
}

// Checks one line and writes what libinih is to see of it into out (capacity bytes).
bool PrepareLine(Scan& scan, std::string_view raw, char* out, int capacity)
{
    if (raw.find('\0') != std::string_view::npos) {
        scan.Fail(scan.line, "NUL byte in the line");
        return false;
    }
    if (raw.size() > kEdsMaxLineLength) {
        scan.Fail(scan.line, "line longer than " + std::to_string(kEdsMaxLineLength) + " characters");
        return false;
    }
    // Reset for every line, because OnKey takes the kept-aside value only when the line just
    // prepared set this flag.
    scan.lineIsLong = false;
    std::string_view line = EdsTrim(raw);
    std::string given(line);
    // Blank and comment lines still go to libinih, as a bare newline, so that its line count stays
    // equal to ours.
    if (line.empty() || line.front() == ';' || line.front() == '#') {
        given.clear();
    } else if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos) {
            scan.Fail(scan.line, "section header without ']'");
            return false;
        }
        // close - 1 is the length between '[' and ']'. For "[1000sub1] ; x" the name is
        // "1000sub1", and whatever follows ']' is dropped by the rewrite to "[name]" below.
        const std::string_view name = EdsTrim(line.substr(1, close - 1));
        if (name.size() > kMaxSectionName) {
            scan.Fail(scan.line,
                      "section name longer than " + std::to_string(kMaxSectionName) + " characters");
            return false;
        }
        const std::string lower = EdsLower(name);
        const auto known = scan.sections.find(lower);
        if (known != scan.sections.end()) {
            scan.Fail(scan.line, "section [" + std::string(name) + "] given twice (first at line " +
                                     std::to_string(known->second.line) + ")");
            return false;
        }
        if (scan.sections.size() >= kMaxSections) {
            scan.Fail(scan.line, "more than " + std::to_string(kMaxSections) + " sections");
            return false;
        }
        // The section is entered here rather than in OnKey, so that a section without keys still
        // exists and its header line is known.
        scan.sections[lower] = EdsSection{std::string(name), scan.line, {}, {}};
        scan.currentSection = lower;
        given = "[" + std::string(name) + "]";
    } else {
        const std::size_t separator = line.find_first_of("=:");
        if (separator == std::string_view::npos) {
            scan.Fail(scan.line, "line is neither a section, a key nor a comment");
            return false;
        }
        const std::string_view name = EdsTrim(line.substr(0, separator));
        if (name.empty()) {
            scan.Fail(scan.line, "key without a name");
            return false;
        }
        // The +2 leaves room for the newline and the terminating NUL copied below. A key line that
        // would not fit reaches libinih as "name=" only, and OnKey takes the value from longValue.
        if (given.size() + 2 > static_cast<std::size_t>(capacity)) {
            scan.lineIsLong = true;
            scan.longValue = std::string(ValuePart(line.substr(separator + 1)));
            given = std::string(name) + "=";
        }
    }
    if (given.size() + 2 > static_cast<std::size_t>(capacity)) {
        scan.Fail(scan.line, "key name too long");
        return false;
    }
    given += '\n';
    std::memcpy(out, given.c_str(), given.size() + 1);
    return true;
}

char* NextLine(char* out, int capacity, void* stream)
{
    auto& scan = *static_cast<Scan*>(stream);
    // Returning nullptr ends libinih's stream. That happens after a fault, at the end of the text,
    // or when the buffer is under 8 bytes.
    if (!scan.fault.empty() || scan.pos >= scan.text.size() || capacity < 8) return nullptr;
    std::size_t end = scan.text.find('\n', scan.pos);
    if (end == std::string_view::npos) end = scan.text.size();
    std::string_view raw = scan.text.substr(scan.pos, end - scan.pos);
    // Only the first line can carry the byte order mark: line is still 0 before the increment
    // below.
    if (scan.line == 0 && raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    // On a last line without a newline this lands one past the end, which the size check above
    // takes as the end.
    scan.pos = end + 1;
    ++scan.line;
    if (!PrepareLine(scan, raw, out, capacity)) return nullptr;
    return out;
}

int OnKey(void* user, const char* /*section*/, const char* name, const char* value)
{
    auto& scan = *static_cast<Scan*>(user);
    if (!scan.fault.empty()) return 0;
    const std::string text = scan.lineIsLong ? scan.longValue : (value != nullptr ? value : "");
    // A "[]" header enters a section with the empty name. After it, keys with no current section
    // are stored there instead of being warned about.
    if (scan.currentSection.empty() && scan.sections.find("") == scan.sections.end()) {
        scan.Warn(scan.line, "key before the first section left out");
        return 1;
    }
    if (text.size() > kEdsMaxValueLength) {
        scan.Fail(scan.line, "value longer than " + std::to_string(kEdsMaxValueLength) + " characters");
        return 0;
    }
    if (++scan.keyCount > kMaxKeys) {
        scan.Fail(scan.line, "more than " + std::to_string(kMaxKeys) + " keys");
        return 0;
    }
    // libinih's section argument is ignored; currentSection was set by PrepareLine from the full,
    // trimmed header.
    EdsSection& section = scan.sections[scan.currentSection];
    const std::string lower = EdsLower(name);
    const auto known = section.keys.find(lower);
    if (known != section.keys.end()) {
        scan.Fail(scan.line, "key " + std::string(name) + " given twice in [" + section.name +
                                 "] (first at line " + std::to_string(known->second.line) + ")");
        return 0;
    }
    section.keys[lower] = EdsKey{name, text, scan.line};
    return 1;
}

}  // namespace

std::string EdsLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view EdsTrim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Inserting into a set marks a key once, however often it is asked for; a missing key leaves used
// unchanged.
const EdsKey* EdsSection::Get(const std::string& lowerName)
{
    const auto it = keys.find(lowerName);
    if (it == keys.end()) return nullptr;
    used.insert(lowerName);
    return &it->second;
}

EdsSections ScanEdsSections(std::string_view text, const std::string& fileName)
{
    Scan scan;
    scan.text = text;
    scan.fileName = fileName;
    const int inihLine = ini_parse_stream(&NextLine, &scan, &OnKey, &scan);
    // A positive result is a line libinih itself rejected, since OnKey returns 0 only after
    // recording a fault. The reader and libinih count the same lines, so that number needs no
    // translation.
    if (scan.fault.empty() && inihLine > 0) scan.Fail(inihLine, "line not understood");
    if (scan.fault.empty() && inihLine < 0) scan.Fail(0, "out of memory");
    EdsSections result;
    result.sections = std::move(scan.sections);
    result.faultLine = scan.faultLine;
    result.fault = std::move(scan.fault);
    result.warnings = std::move(scan.warnings);
    return result;
}

}  // namespace orvane::dictionary
