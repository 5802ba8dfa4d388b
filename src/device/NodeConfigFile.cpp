/*
 * Reads and writes node configuration files in TOML. Parsing runs CheckTomlShape first and then
 * toml++. ReadDocument walks the top-level keys, sending [node] to ReadIdentity and each value
 * section to ReadValues, which store whole numbers at the positions ConfigEntries gives. Every
 * fault is collected with its file name and line, and a configuration is returned only when none
 * was found. Formatting writes the header, the format version, [node] and then one section per
 * kSectionNotes entry, each rendered as a document of its own; saving hands that text to
 * ReplaceFile.
 */
#include "device/NodeConfigFile.h"

#include <sstream>

// In builds with NDEBUG the library turns its checks of its own assumptions into promises to the
// compiler, and some texts break them (a date followed by "t+"): what follows is undefined. Built as
// without NDEBUG and with the checks left out, it assumes nothing and its own later checks find the
// fault in the text.
#pragma push_macro("NDEBUG")
#undef NDEBUG
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#include "base/FileReplacement.h"
#include "base/RegularFileText.h"
#include "canserver/TextExcerpt.h"
#include "device/NodeConfigEntries.h"
#include "device/TomlShapeCheck.h"
#include "protocol/TovaObjectMap.h"

namespace orvane {

namespace {

constexpr std::string_view kFormatKey = "format-version";
constexpr std::string_view kNodeSection = "node";

constexpr std::string_view kHeader =
    "# TOVA node configuration: the values one node held when it was read.\n"
    "# Whole numbers only, each in its entry's range; an entry left out is not changed by an import.\n"
    "# [node] records where the values came from and is never written to a node.\n";

// A comment line written above one value section.
struct SectionNote {
    ConfigSection section;
    std::string_view note;
};

// Their order is the order of sections in a written file; a section without a note here is never
// written.
constexpr SectionNote kSectionNotes[] = {
    {ConfigSection::Adc,
     "# ADC: range 0 100mV, 1 55mV, 2 25mV, 3 1V, 4 5V, 5 2.5V; rate 0..7; mode 0 bipolar, 1 unipolar; "
     "channels 0..64"},
    {ConfigSection::Delta, "# Delta-change thresholds in µV, 0..5000000, per channel"},
    {ConfigSection::UpperLimit, "# Upper window limits in µV, -5000000..5000000, per channel"},
    {ConfigSection::LowerLimit, "# Lower window limits in µV, -5000000..5000000, per channel"},
    {ConfigSection::Eeprom, "# Settings held in EEPROM: 8-bit 0..255, 16-bit 0..65535, check boxes 0 or 1"},
    {ConfigSection::Calibration,
     "# ADC calibration constants, four per range, signed 32 bits; written only when asked for, and never "
     "undone"},
};

// Collects the faults of one file.
class FaultList {
public:
    // Every fault text starts with the file name, so faults from several files can be told apart.
    explicit FaultList(std::string fileName) : fileName_(std::move(fileName)) {}

    // Records the line where the faulty node begins.
    void Add(const toml::source_region& where, const std::string& text) { AddAt(where.begin.line, text); }
    void AddAt(std::size_t line, const std::string& text)
    {
        errors_.push_back(fileName_ + ":" + std::to_string(line) + ": " + text);
    }
    void AddWithoutLine(const std::string& text) { errors_.push_back(fileName_ + ": " + text); }
    // Moves the faults out; meant to be called once, after all checks.
    std::vector<std::string> Take() { return std::move(errors_); }

private:
    std::string fileName_;
    std::vector<std::string> errors_;
};

std::string Quoted(std::string_view text)
{
    return "'" + TextExcerpt(text) + "'";
}

std::string RangeText(const ValueRange& range)
{
    // A range of 0 to 255 reads "0..255".
    return std::to_string(range.min) + ".." + std::to_string(range.max);
}

// A whole number in range, or a fault naming the entry.
std::optional<std::int64_t> WholeNumber(const toml::node& node, const std::string& name, ValueRange range,
                                        FaultList& faults)
{
    // value_exact yields only a TOML integer: 1.0, "5" or true give no value and a fault, never a
    // converted number.
    const std::optional<std::int64_t> value = node.value_exact<std::int64_t>();
    if (!value) {
        faults.Add(node.source(), Quoted(name) + " must be a whole number in " + RangeText(range));
        return std::nullopt;
    }
    // Checked on 64 bits before any narrowing, so 300 for an 8-bit setting gives the fault "is
    // outside 0..255" instead of a wrapped value.
    if (!range.Holds(*value)) {
        faults.Add(node.source(),
                   Quoted(name) + " = " + std::to_string(*value) + " is outside " + RangeText(range));
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> Text(const toml::node& node, const std::string& name, FaultList& faults)
{
    // Only a TOML string passes; a number is not turned into text.
    std::optional<std::string> text = node.value_exact<std::string>();
    if (!text) faults.Add(node.source(), Quoted(name) + " must be a quoted text");
    return text;
}

std::optional<std::chrono::sys_seconds> Moment(const toml::node& node, const std::string& name,
                                               FaultList& faults)
{
    // A local date-time or a date alone has no offset and is refused, since it names no single
    // moment.
    const toml::date_time* moment = node.is_date_time() ? &node.as_date_time()->get() : nullptr;
    if (moment == nullptr || !moment->offset) {
        faults.Add(node.source(),
                   Quoted(name) + " must be a date and time with its offset (2026-12-13T08:20:00Z)");
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day day{year{moment->date.year}, month{moment->date.month},
                             std::chrono::day{moment->date.day}};
    // Subtracting the offset gives UTC: 08:20:00+01:00, an offset of 60 minutes, becomes 07:20:00
    // UTC.
    return sys_days{day} + hours{moment->time.hour} + minutes{moment->time.minute} +
           seconds{moment->time.second} - minutes{moment->offset->minutes};
}

// Any key may be missing. A faulty value leaves id and dac-channels unchanged and sets firmware,
// serial or read-at to nothing, while the fault list records it.
void ReadIdentity(const toml::table& node, NodeConfigIdentity& identity, FaultList& faults)
{
    for (const auto& [key, value] : node) {
        const std::string name = std::string(kNodeSection) + "." + std::string(key.str());
        if (key.str() == "id") {
            // Node identifiers run from 0 to 127.
            if (auto id = WholeNumber(value, name, {0, 127}, faults)) identity.nodeId = static_cast<int>(*id);
        } else if (key.str() == "firmware") {
            identity.firmware = Text(value, name, faults);
        } else if (key.str() == "serial") {
            identity.serial = Text(value, name, faults);
        } else if (key.str() == "dac-channels") {
            if (auto count = WholeNumber(value, name, RangeOf(ItemKind::Unsigned8), faults))
                identity.dacChannels = static_cast<int>(*count);
        } else if (key.str() == "read-at") {
            identity.readAt = Moment(value, name, faults);
        } else {
            faults.Add(key.source(), "unknown key " + Quoted(name));
        }
    }
}

// A known key's value goes to its entry's slot in config.values. Unknown keys and bad values add
// faults and reading goes on, so one pass reports them all.
void ReadValues(ConfigSection section, const toml::table& table, NodeConfiguration& config, FaultList& faults)
{
    for (const auto& [key, value] : table) {
        const std::string name = std::string(SectionName(section)) + "." + std::string(key.str());
        const std::optional<std::size_t> entry = FindConfigEntry(section, key.str());
        if (!entry) {
            faults.Add(key.source(), "unknown key " + Quoted(name));
            continue;
        }
        // Entry ranges lie within int32, so the narrowing keeps the value.
        if (auto number = WholeNumber(value, name, ConfigEntries()[*entry].range, faults))
            config.values[*entry] = static_cast<std::int32_t>(*number);
    }
}

void ReadDocument(const toml::table& document, NodeConfiguration& config, FaultList& faults)
{
    // Set when the version key is seen, so a file without that key gets one fault, without a line,
    // at the end.
    bool versioned = false;
    for (const auto& [key, value] : document) {
        const std::string_view name = key.str();
        if (name == kFormatKey) {
            versioned = true;
            const std::optional<std::int64_t> version = value.value_exact<std::int64_t>();
            // A missing number also compares unequal, so a version given as text or as a float is
            // refused.
            if (version != kConfigFormatVersion)
                faults.Add(value.source(),
                           Quoted(kFormatKey) + " must be " + std::to_string(kConfigFormatVersion));
            continue;
        }
        const std::optional<ConfigSection> section = SectionNamed(name);
        // "node" is no ConfigSection name, so it gets past this check only through its first test.
        if (name != kNodeSection && !section) {
            faults.Add(key.source(), "unknown section " + Quoted(name));
            continue;
        }
        // A top-level key such as delta = 5, written in place of a [delta] table, is refused.
        if (!value.is_table()) {
            faults.Add(value.source(), Quoted(name) + " must be a section ([" + TextExcerpt(name) + "])");
            continue;
        }
        if (section) {
            ReadValues(*section, *value.as_table(), config, faults);
        } else {
            ReadIdentity(*value.as_table(), config.identity, faults);
        }
    }
    if (!versioned) faults.AddWithoutLine(Quoted(kFormatKey) + " is missing");
}

// Splits the moment into its day and the time since midnight. The offset is left zero, so the
// moment is written in UTC and reads back unchanged through Moment.
toml::date_time DateTimeOf(std::chrono::sys_seconds moment)
{
    using namespace std::chrono;
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{moment - day};
    return toml::date_time{toml::date{static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                                      static_cast<unsigned>(date.day())},
                           toml::time{static_cast<std::uint8_t>(time.hours().count()),
                                      static_cast<std::uint8_t>(time.minutes().count()),
                                      static_cast<std::uint8_t>(time.seconds().count())},
                           toml::time_offset{}};
}

// Only the fields that hold a value are written.
toml::table IdentityTable(const NodeConfigIdentity& identity)
{
    toml::table node;
    if (identity.nodeId) node.insert("id", *identity.nodeId);
    if (identity.firmware) node.insert("firmware", *identity.firmware);
    if (identity.serial) node.insert("serial", *identity.serial);
    if (identity.dacChannels) node.insert("dac-channels", *identity.dacChannels);
    if (identity.readAt) node.insert("read-at", DateTimeOf(*identity.readAt));
    return node;
}

// One section as its own document, so that sections come in the order of the entries.
std::string SectionText(std::string_view name, toml::table section)
{
    toml::table document;
    document.insert(name, std::move(section));
    // Texts beyond ASCII or over several lines are written escaped ("\u00E9", "\n") on one line, so
    // that the file reads back (TomlShapeCheck).
    std::ostringstream out;
    out << toml::toml_formatter(document, toml::toml_formatter::default_flags &
                                              ~toml::format_flags::allow_unicode_strings &
                                              ~toml::format_flags::allow_multi_line_strings);
    return out.str();
}

}  // namespace

// One slot per ConfigEntries position; each holds no value until a file or a node supplies it.
NodeConfiguration NodeConfiguration::Empty()
{
    NodeConfiguration config;
    config.values.resize(ConfigEntries().size());
    return config;
}

ConfigFileRead ParseNodeConfiguration(std::string_view text, const std::string& fileName)
{
    FaultList faults(fileName);
    NodeConfiguration config = NodeConfiguration::Empty();
    // A shape fault ends the read at once, with that single fault and no configuration.
    if (const std::optional<TomlShapeFault> shape = CheckTomlShape(text)) {
        faults.AddAt(static_cast<std::size_t>(shape->line), shape->text);
        return {std::nullopt, faults.Take()};
    }
    try {
        // toml::parse throws on a syntax error; the caught error adds one fault at its position.
        const toml::table document = toml::parse(text, fileName);
        ReadDocument(document, config, faults);
    } catch (const toml::parse_error& error) {
        faults.Add(error.source(), std::string(error.description()));
    }
    ConfigFileRead read;
    read.errors = faults.Take();
    // Any fault discards the whole configuration, so a caller never gets values from a partly
    // faulty file.
    if (read.errors.empty()) read.config = std::move(config);
    return read;
}

ConfigFileRead LoadNodeConfiguration(const std::string& path)
{
    // Reading is limited to kMaxConfigFileBytes, and tooLarge is tested before any read fault. The
    // message gives the limit in whole KiB, rounded down.
    const RegularFileText file = ReadRegularFile(path, kMaxConfigFileBytes);
    if (file.tooLarge)
        return {{}, {path + ": larger than " + std::to_string(kMaxConfigFileBytes / 1024) + " KiB"}};
    if (file.fault) return {{}, {path + ": could not be read: " + *file.fault}};
    return ParseNodeConfiguration(file.text, path);
}

std::string FormatNodeConfiguration(const NodeConfiguration& config)
{
    std::string text(kHeader);
    // Written before the first table header, so TOML keeps it a top-level key, where ReadDocument
    // looks for it.
    text += std::string(kFormatKey) + " = " + std::to_string(kConfigFormatVersion) + "\n\n";
    text += SectionText(kNodeSection, IdentityTable(config.identity)) + "\n\n";
    const std::span<const ConfigEntry> entries = ConfigEntries();
    for (const SectionNote& note : kSectionNotes) {
        toml::table section;
        // Scans every entry for each section. The bound on both sizes keeps a shorter values
        // vector in range, and only entries holding a value are written, so entries left out stay
        // out on import.
        for (std::size_t i = 0; i < entries.size() && i < config.values.size(); ++i) {
            if (entries[i].section == note.section && config.values[i])
                section.insert(entries[i].key, static_cast<std::int64_t>(*config.values[i]));
        }
        // A section with no held value is left out together with its note.
        if (section.empty()) continue;
        text += std::string(note.note) + "\n" + SectionText(SectionName(note.section), std::move(section)) +
                "\n\n";
    }
    return text;
}

std::optional<std::string> SaveNodeConfiguration(const std::string& path, const NodeConfiguration& config)
{
    // ReplaceFile gets the whole text at once; a fault while opening and any later fault get
    // different messages.
    const std::optional<FileReplacementFault> fault = ReplaceFile(path, FormatNodeConfiguration(config));
    if (!fault) return std::nullopt;
    if (fault->stage == FileReplacementFault::Stage::Opening)
        return path + ": could not be opened for writing: " + fault->reason;
    return path + ": could not be written: " + fault->reason;
}

}  // namespace orvane
