/*
 * Parses the text of orvane.conf line by line over the built-in defaults and records each fault as
 * "file:line: message". ParseSettings feeds every line to one Parser, which tracks the current
 * section, dispatches keys to per-section handlers, and keeps a working copy of a server binding
 * until the next header or the end commits it. Password handling runs apart from the other keys:
 * any password-sha256 line that cannot be taken marks the password unread, and Finish then clears
 * the hash so expert access stays locked.
 */
#include "setup/ProgramSettings.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string_view>

#include "base/FieldNumbers.h"
#include "canserver/TextExcerpt.h"

namespace orvane {

namespace {

// SHA-256 of the expert-access password in force when the file sets none.
constexpr const char* kDefaultPasswordSha256 =
    "42933bc03b5bc57cb9387945bac8332114a9a5eeb9d93c002d7c6626e00811f0";

// Compared against lowered text, so the key is matched in any letter case.
constexpr std::string_view kPasswordKey = "password-sha256";
// An editor may start a UTF-8 file with one; it belongs to no line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Strips leading and trailing whitespace of any kind, so a '\r' left by CRLF line ends is dropped
// too.
std::string Trim(const std::string& text)
{
    const auto begin =
        std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    const auto end =
        std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); });
    // An all-blank text makes the reverse search reach rend(), whose base() is text.begin(), so
    // begin is not before it and the result is empty.
    if (begin >= end.base()) return {};
    return std::string(begin, end.base());
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Accepts only plain decimal digits, so signs, blanks and hex are refused; the limit of 9 digits
// keeps std::stoi from overflowing (999999999 is below INT_MAX) before the low..high check runs.
std::optional<int> ParseInt(const std::string& text, int low, int high)
{
    if (text.empty() || text.size() > 9) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Turns "5:42, 6:36" into {5, 42} and {6, 36}. Empty items are skipped, so "5,,6" is read and an
// empty text gives an empty list; a node without ":firmware" keeps SimNodeSpec's default firmware.
// Any bad ID, bad firmware or repeated ID rejects the whole list.
std::optional<std::vector<SimNodeSpec>> ParseNodes(const std::string& text)
{
    std::vector<SimNodeSpec> nodes;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        item = Trim(item);
        if (item.empty()) continue;
        const auto colon = item.find(':');
        SimNodeSpec spec;
        // With no colon, substr(0, npos) takes the whole item as the ID.
        const auto id = ParseInt(Trim(item.substr(0, colon)), 1, 127);
        if (!id) return std::nullopt;
        spec.nodeId = *id;
        if (colon != std::string::npos) {
            const auto firmware = ParseInt(Trim(item.substr(colon + 1)), 1, 99);
            if (!firmware) return std::nullopt;
            spec.firmware = *firmware;
        }
        // "5:42, 5:43" is refused here: IDs must be distinct, whatever their firmware.
        const bool duplicate = std::any_of(nodes.begin(), nodes.end(),
                                           [&](const SimNodeSpec& n) { return n.nodeId == spec.nodeId; });
        if (duplicate) return std::nullopt;
        nodes.push_back(spec);
    }
    return nodes;
}

// Case-insensitive; "On", "YES" and "1" all give true.
std::optional<bool> ParseFlag(const std::string& text)
{
    const std::string v = Lower(text);
    if (v == "on" || v == "true" || v == "yes" || v == "1") return true;
    if (v == "off" || v == "false" || v == "no" || v == "0") return false;
    return std::nullopt;
}

// Text from the file as a message quotes it: short, whatever its length in the file.
std::string Quoted(const std::string& text)
{
    return "'" + TextExcerpt(text) + "'";
}

// Both letter cases pass; Password lowers the value before storing it.
bool IsHex64(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Holds references to the file name and the result, so it must not outlive the arguments
// ParseSettings gives it.
class Parser {
public:
    Parser(const std::string& fileName, SettingsLoad& out) : fileName_(fileName), out_(out) {}

    // The password key is checked before Key is called, so a password line is judged even inside a
    // skipped section or outside any section, rather than passed over.
    void Line(int number, const std::string& raw)
    {
        line_ = number;
        const std::string text = Trim(raw);
        if (text.empty() || text[0] == '#' || text[0] == ';') return;
        if (text.front() == '[') return Section(text);
        const auto equals = text.find('=');
        if (equals == std::string::npos) {
            const std::string message = "expected 'key = value' or '[section]'";
            // A malformed line such as "password-sha256 abc" (no '=') still counts as a password
            // that could not be taken and locks access.
            return Lower(text).starts_with(kPasswordKey) ? PasswordFault(message) : Error(message);
        }
        const std::string key = Lower(Trim(text.substr(0, equals)));
        const std::string value = Trim(text.substr(equals + 1));
        if (key == kPasswordKey) return Password(value);
        Key(key, value);
    }

    // Must run after the last line: it commits the final section's binding, and only here does an
    // unreadable password clear the hash, whether it came from the defaults or from an earlier
    // valid line.
    void Finish()
    {
        CloseSection();
        if (passwordUnread_) out_.settings.passwordSha256.clear();
    }

private:
    // Every header starts afresh: a section that could not be read ends at the next header, so
    // that nothing below it (the password in [access] above all) is lost.
    void Section(const std::string& text)
    {
        // The previous section is committed before anything about the new header is judged.
        CloseSection();
        skipping_ = false;
        if (text.back() != ']') return SkipSection("a section header must end in ']'");
        // Names are trimmed but compared case-sensitively, so "[ sdo ]" is read and "[SDO]" is
        // not.
        const std::string name = Trim(text.substr(1, text.size() - 2));
        if (!IsBinding(name) && !IsPlain(name))
            return SkipSection("unknown section " + Quoted(name) +
                               " (expected KVPortal+, NIPortal+, access, sdo, eds or trace)");
        section_ = name;
        sectionLine_ = line_;
        if (IsPlain(section_)) return;
        // Starts from the binding already in force (default or set by an earlier section of the
        // same name), so only the keys given override it.
        binding_ = out_.settings.bindings[section_];
        // A header with no keys under it leaves the binding as it was.
        bindingTouched_ = false;
    }

    // The lines up to the next header are passed over without a report of their own.
    void SkipSection(const std::string& message)
    {
        Error(message);
        skipping_ = true;
    }

    void Key(const std::string& key, const std::string& value)
    {
        // Checked before the empty-section test, because a failed header also clears section_ and
        // would otherwise report every following key as outside a section.
        if (skipping_) return;
        if (section_.empty()) return Error(Quoted(key) + " outside a section");
        if (section_ == "access") return AccessKey(key, value);
        if (section_ == "sdo") return SdoKey(key, value);
        if (section_ == "eds") return EdsKey(key, value);
        if (section_ == "trace") return TraceKey(key, value);
        // Set even when the key or value turns out faulty, so such a section is still committed
        // and checked for a missing plugin.
        bindingTouched_ = true;
        if (key == "server") {
            // The server kind is matched in any case; plugin and device values keep their case.
            const std::string v = Lower(value);
            if (v == "simulated") {
                binding_.kind = ServerBinding::Kind::Simulated;
            } else if (v == "qtserialbus") {
                binding_.kind = ServerBinding::Kind::QtSerialBus;
            } else {
                Error("server must be 'simulated' or 'qtserialbus', not " + Quoted(value));
            }
        } else if (key == "nodes") {
            if (auto nodes = ParseNodes(value)) {
                binding_.nodes = *nodes;
            } else {
                Error(
                    "nodes must be a list of distinct node IDs 1..127, each with an optional :firmware "
                    "version 1..99");
            }
        } else if (key == "pacing") {
            if (auto flag = ParseFlag(value)) {
                binding_.pacing = *flag;
            } else {
                Error("pacing must be on or off");
            }
        } else if (key == "plugin") {
            if (value.empty()) return Error("plugin needs a name");
            binding_.plugin = value;
        } else if (key == "device") {
            if (value.empty()) return Error("device needs a name pattern");
            binding_.devicePattern = value;
        } else {
            Error("unknown key " + Quoted(key));
        }
    }

    // Password-sha256 is the only key [access] takes, and it is handled before Key runs.
    void AccessKey(const std::string& key, const std::string&) { Error("unknown key " + Quoted(key)); }

    void SdoKey(const std::string& key, const std::string& value)
    {
        SdoSettings& sdo = out_.settings.sdo;
        if (key == "max-transfer-size") {
            // The range is held in 64 bits so the upper limit 0xFFFFFFFF fits, and the cast to
            // uint32 below cannot lose bits.
            const auto size = WholeArgumentIn(value, 1, kLargestTransfer);
            if (!size) return Error("max-transfer-size must be a whole number of bytes, 1 to 4294967295");
            sdo.maxTransferSize = static_cast<std::uint32_t>(*size);
        } else if (key == "block-threshold") {
            const auto size = WholeArgumentIn(value, 0, kLargestTransfer);
            if (!size) return Error("block-threshold must be a whole number of bytes, 0 to 4294967295");
            sdo.blockThreshold = static_cast<std::uint32_t>(*size);
        } else {
            Error("unknown key " + Quoted(key));
        }
    }

    void EdsKey(const std::string& key, const std::string& value)
    {
        if (key == "identify") {
            const auto flag = ParseFlag(value);
            if (!flag) return Error("identify must be on or off");
            out_.settings.identifyNodes = *flag;
            return;
        }
        if (key != "folder") return Error("unknown key " + Quoted(key));
        // An empty value fails this test too, so the folder is never set to empty from the file.
        if (!value.starts_with('/')) return Error("folder must be an absolute path, not " + Quoted(value));
        out_.settings.edsFolder = value;
    }

    void TraceKey(const std::string& key, const std::string& value)
    {
        if (key != "budget-mib") return Error("unknown key " + Quoted(key));
        const auto mib = WholeArgumentIn(value, 0, kLargestTraceBudgetMib);
        if (!mib) return Error("budget-mib must be a whole number of MiB, 0 to 1048576");
        out_.settings.traceBudgetMib = static_cast<std::uint32_t>(*mib);
    }

    static bool IsBinding(const std::string& name) { return name == "KVPortal+" || name == "NIPortal+"; }
    // Sections of plain keys, not server bindings.
    static bool IsPlain(const std::string& name)
    {
        return name == "access" || name == "sdo" || name == "eds" || name == "trace";
    }
    static constexpr std::int64_t kLargestTransfer = 0xFFFFFFFF;
    static constexpr std::int64_t kLargestTraceBudgetMib = 1024 * 1024;

    // A password the file names but that cannot be taken, wherever it stands, locks expert access
    // for good: falling back to the built-in one would open it to whoever knows that.
    void Password(const std::string& value)
    {
        // Checked first, so a second occurrence always locks access, even when the first was
        // valid.
        if (passwordLine_ != 0) {
            return PasswordFault("password-sha256 is given a second time (first on line " +
                                 std::to_string(passwordLine_) + ")");
        }
        // Recorded before the checks below, so a later repetition names this line even when this
        // one was refused.
        passwordLine_ = line_;
        if (skipping_) return PasswordFault("password-sha256 stands in a section that is not read");
        if (section_.empty()) return PasswordFault(Quoted(std::string(kPasswordKey)) + " outside a section");
        if (section_ != "access")
            return PasswordFault("password-sha256 belongs in [access], not [" + section_ + "]");
        if (!IsHex64(value)) return PasswordFault("password-sha256 must be 64 hexadecimal digits");
        out_.settings.passwordSha256 = Lower(value);
    }

    void PasswordFault(const std::string& message)
    {
        Error(message + "; expert access stays locked");
        passwordUnread_ = true;
    }

    void CloseSection()
    {
        // Plain sections, skipped sections, untouched bindings and the state before the first
        // header commit nothing.
        if (section_.empty() || IsPlain(section_) || skipping_ || !bindingTouched_) {
            section_.clear();
            return;
        }
        // Because binding_ began as a copy, [NIPortal+] with only "server = qtserialbus" keeps the
        // default plugin "socketcan" and passes; [KVPortal+] with the same line has no plugin and
        // is refused.
        if (binding_.kind == ServerBinding::Kind::QtSerialBus && binding_.plugin.empty()) {
            // The fault is reported against the section's header line rather than the line that
            // ended it.
            line_ = sectionLine_;
            Error("[" + section_ + "] binds qtserialbus without a plugin; the default binding stays");
        } else {
            // The binding replaces the stored one as a whole.
            out_.settings.bindings[section_] = binding_;
        }
        section_.clear();
    }

    void Error(const std::string& message)
    {
        out_.errors.push_back(fileName_ + ":" + std::to_string(line_) + ": " + message);
    }

    const std::string& fileName_;
    SettingsLoad& out_;
    int line_ = 0;
    // Line of the current section's header, for faults found only when the section closes.
    int sectionLine_ = 0;
    std::string section_;
    bool skipping_ = false;
    bool bindingTouched_ = false;
    // Working copy of the current binding section; reaches the settings only through CloseSection.
    ServerBinding binding_;
    int passwordLine_ = 0;  // where the file first names the password; 0 while it does not
    // Set by any password fault; read by Finish.
    bool passwordUnread_ = false;
};

}  // namespace

// Two bindings, a simulated KVPortal+ with nodes 5 and 6 and a socketcan NIPortal+, plus the
// built-in password hash; every other field keeps its struct default.
Settings DefaultSettings()
{
    Settings settings;
    ServerBinding simulated;
    simulated.kind = ServerBinding::Kind::Simulated;
    simulated.nodes = {{5, 42}, {6, 36}};
    simulated.pacing = true;
    settings.bindings["KVPortal+"] = simulated;

    ServerBinding socketCan;
    socketCan.kind = ServerBinding::Kind::QtSerialBus;
    socketCan.plugin = "socketcan";
    socketCan.devicePattern = "{port}";
    settings.bindings["NIPortal+"] = socketCan;

    settings.passwordSha256 = kDefaultPasswordSha256;
    return settings;
}

SettingsLoad ParseSettings(const std::string& text, const std::string& fileName)
{
    SettingsLoad load;
    // The file is applied over the defaults, so anything it fails to set keeps its default value.
    load.settings = DefaultSettings();
    Parser parser(fileName, load);
    // The byte order mark is dropped only at the very start of the text, before lines are split
    // and numbered.
    std::stringstream lines(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) parser.Line(++number, line);
    parser.Finish();
    return load;
}

}  // namespace orvane
