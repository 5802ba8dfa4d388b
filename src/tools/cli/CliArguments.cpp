/*
 * Turns orvane-cli's argument list into a Request, or a UsageError, and supplies the help and
 * usage texts. SplitArguments first separates options, checked against the flag and value-option
 * lists and refused when repeated, from positional words. CommandReader then reads the global
 * options, joins the command word or words into a topic, and runs the reader for that command.
 * That reader checks word counts, ranges and option pairings while filling the Request, and
 * records each option it takes, so any option left unread becomes a usage error. HelpText and
 * UsageLine look topics up in kCommands, the same table that decides which commands exist.
 */
#include "tools/cli/CliArguments.h"

#include <array>
#include <charconv>
#include <map>
#include <set>

#include "base/FieldNumbers.h"
#include "canserver/CardTable.h"
#include "canserver/TextExcerpt.h"
#include "protocol/DataTypes.h"
#include "protocol/TypedValue.h"
#include "setup/BitRateChoices.h"
#include "traffic/DisplayFormat.h"

namespace orvane::cli {

namespace {

// One command's table entry. name is the topic matched against the command words, with two words
// joined by a space for sdo and dcf. usage follows "Usage: " and text is the body that HelpText
// appends.
struct CommandHelp {
    std::string_view name;
    std::string_view usage;
    std::string_view text;
};

// IsCommand accepts only a topic listed here, and FindHelp serves its texts from here. The array
// size must match the entry count. A new command also needs a branch in ReadCommand. A new
// two-word command also needs its pair added to the test in Read(), which joins only sdo
// read/write and dcf export/import into one topic.
constexpr std::array<CommandHelp, 13> kCommands = {{
    {"scan", "orvane-cli [global options] scan",
     "Asks every node address (0 to 127) for its device type and prints the node IDs that answered,\n"
     "one a line.\n"},
    {"nmt", "orvane-cli [global options] nmt start|stop|preop|reset|reset-comm NODE|all",
     "Sends an NMT command to one node (1 to 127) or to all nodes (all, or node 0).\n"},
    {"sdo read",
     "orvane-cli [global options] sdo read NODE INDEX SUB|NAME [--type T] [--eds FILE] [--file PATH] "
     "[--block]",
     "Reads one object-dictionary entry. Without the options below: an expedited upload, its value\n"
     "printed in decimal with its size. With them: a transfer of any size (expedited, segmented, or\n"
     "block with --block; a node that refuses block transfer is read segmented), the value printed\n"
     "in its type's text form:\n"
     "  --type T     the entry's data type: b, i8, i16, i24, i32, i40, i48, i56, i64, u8, u16, u24,\n"
     "               u32, u40, u48, u56, u64, r32, r64, vs (visible string), os (octet string, hex\n"
     "               bytes), us (unicode string), d (domain, hex bytes), t (time of day),\n"
     "               td (time difference)\n"
     "  --eds FILE   the type from the entry in this EDS or DCF (unless --type); the entry may be\n"
     "               named by its ParameterName instead of INDEX SUB\n"
     "  --file PATH  the data go to the file PATH (replaced whole), not to standard output\n"
     "  --block      a block transfer\n"
     "Without a type the data are shown as hex bytes. A refused read prints the abort code and its\n"
     "meaning. NODE is 1 to 127.\n"},
    {"sdo write",
     "orvane-cli [global options] sdo write NODE INDEX SUB|NAME VALUE|--file PATH [--size 1|2|4] [--type T] "
     "[--eds FILE] [--block]",
     "Writes VALUE to one object-dictionary entry. Without --type, --eds, --file and --block: an\n"
     "expedited download, size indicated, of 4 bytes unless --size says otherwise; VALUE must fit the\n"
     "size: -2^(8n-1) to 2^(8n)-1. With them: a transfer of any size, VALUE in the type's text form\n"
     "(see sdo read --help); with --eds it must also lie within the entry's limits. --file PATH\n"
     "writes the bytes of the regular file PATH instead of a VALUE. NODE is 1 to 127.\n"},
    {"monitor",
     "orvane-cli [global options] monitor [--format \"CAN Layer 2\"|CANopen|TOVA] [--count N] [--seconds S]",
     "Prints every frame on the bus as a decoded line until N lines or S seconds (or Ctrl+C).\n"},
    {"export", "orvane-cli [global options] export NODE FILE [--calibration]",
     "Reads the configuration of a TOVA node (ADC configuration, delta values, window limits, values\n"
     "held in EEPROM; with --calibration also its ADC calibration constants) and writes it to FILE,\n"
     "a TOML node configuration file. Nothing is written unless every entry could be read. NODE is\n"
     "1 to 127.\n"},
    {"import",
     "orvane-cli [global options] import NODE[,NODE...] FILE [--dry-run] [--save] [--calibration --yes]",
     "Reads FILE and each node, writes the entries whose value differs, reads each back to verify it\n"
     "and, with --save, stores all parameters in the node's EEPROM. A file with any fault writes\n"
     "nothing. --dry-run only lists the differences (entry, value in node, value in file).\n"
     "The file's calibration constants are left out unless --calibration is given; writing them\n"
     "cannot be undone, so it also needs --yes (not with --dry-run). Each NODE is 1 to 127.\n"
     "Ctrl+C stops after the entry in progress (written and read back); a second Ctrl+C stops at\n"
     "once. The report then says which entries were verified, which were sent but not confirmed\n"
     "and which were not sent.\n"},
    {"dump", "orvane-cli [global options] dump NODE [--eds FILE]",
     "Reads every readable entry the EDS or DCF FILE lists (without --eds: the CiA 301\n"
     "communication objects) and prints each with its value, or with the reason it could not be\n"
     "read. Exit code 0 only when every entry was read. NODE is 1 to 127.\n"},
    {"dcf export", "orvane-cli [global options] dcf export NODE --eds FILE OUT.dcf",
     "Reads every readable entry of the EDS FILE from the node and writes OUT.dcf: the EDS with the\n"
     "node's values. Entries that could not be read, and values a DCF cannot hold, are named; the\n"
     "file is written without them (exit code 1 when an entry could not be read). NODE is 1 to\n"
     "127.\n"},
    {"dcf import", "orvane-cli [global options] dcf import NODE IN.dcf [--dry-run] [--save]",
     "Reads the writable entries that have a ParameterValue in IN.dcf from the node, writes those\n"
     "whose value differs, reads each back to verify it and, with --save, stores all parameters\n"
     "(\"save\" to 0x1010 sub 1). A file with any fault writes nothing. --dry-run only lists the\n"
     "differences (entry, value in node, value in file). NODE is 1 to 127.\n"},
    {"decode", "orvane-cli decode FILE [--format \"CAN Layer 2\"|CANopen|TOVA] [--json]",
     "Prints every frame of FILE, a candump log (candump -L) or a pcap or pcapng capture of\n"
     "SocketCAN frames, as the message list shows it in the format (default \"CAN Layer 2\"), SDO\n"
     "second lines included. Opens no port. With --json: one JSON object a line per frame (time,\n"
     "direction, id, extended, fd, remote, dlc, data, text: the lines shown), then one with the\n"
     "counts. Lines and blocks that hold no frame (error frames among them) are passed over and\n"
     "counted. Exit code 1 when the file cannot be read to its end.\n"},
    {"record", "orvane-cli [global options] record --out FILE [--pcap] [--seconds S]",
     "Opens the port and writes every frame received and sent, from the opening on, to FILE: a\n"
     "candump log, or with --pcap a pcapng capture. Runs until Ctrl+C (or SIGTERM) or for S\n"
     "seconds, then puts FILE in place (an old FILE stays until then) and prints the number of\n"
     "frames written. Frames the port's trace had to drop before they were written are counted as\n"
     "lost, and the run then ends with exit code 1.\n"},
    {"replay", "orvane-cli [global options] replay FILE [--speed X|max] [--loop N]",
     "Sends the frames of FILE, a candump log or a pcap / pcapng capture of SocketCAN frames, onto\n"
     "the bus in their recorded order and timing: each frame at its time after the first one.\n"
     "  --speed X    X times as fast (0.01 to 1000; 1, the recorded timing, by default); max sends\n"
     "               every frame as soon as the bus takes it\n"
     "  --loop N     plays the file N times (1 to 1000000), each pass timed afresh\n"
     "Notices in a log are not sent. Prints how many frames went out; a frame the bus refused is\n"
     "counted with the first refusal's reason. The port stays open 0.2 s after the last frame, so\n"
     "that frames the interface still holds reach the bus. Exit code 1 when the bus refused any\n"
     "frame, when the file had lines that are no frame or ended in a fault, or on Ctrl+C.\n"},
}};

// Returned by HelpText for an empty or unknown topic. That covers orvane-cli --help, no command at
// all, and an unknown command given with --help.
constexpr std::string_view kToolHelp =
    "orvane-cli: the CANopen master of Orvane+ on the command line.\n"
    "\n"
    "Usage: orvane-cli [global options] COMMAND ...\n"
    "\n"
    "Global options:\n"
    "  --card NAME     card family: \"Kvaser+\" (default) or \"NICAN+\"\n"
    "  --port PORT     port of the card family (default its first port)\n"
    "  --bitrate N     50000, 125000 (default), 250000 or 500000\n"
    "  --json          one JSON document on standard output\n"
    "  --help          this text; COMMAND --help for a command\n"
    "\n"
    "Commands:\n"
    "  scan                                  the nodes on the bus\n"
    "  nmt start|stop|preop|reset|reset-comm NODE|all\n"
    "  sdo read NODE INDEX SUB|NAME [--type T] [--eds FILE] [--file PATH] [--block]\n"
    "  sdo write NODE INDEX SUB|NAME VALUE|--file PATH [--size 1|2|4] [--type T] [--eds FILE] [--block]\n"
    "  monitor [--format F] [--count N] [--seconds S]\n"
    "  export NODE FILE [--calibration]      a TOVA node's configuration to a file\n"
    "  import NODE[,NODE...] FILE [--dry-run] [--save] [--calibration --yes]\n"
    "  dump NODE [--eds FILE]                every readable entry with its value\n"
    "  dcf export NODE --eds FILE OUT.dcf    a node's values in a DCF\n"
    "  dcf import NODE IN.dcf [--dry-run] [--save]\n"
    "  decode FILE [--format F]              the frames of a candump log or capture file\n"
    "  record --out FILE [--pcap] [--seconds S]   the bus into a candump log or capture file\n"
    "  replay FILE [--speed X|max] [--loop N]  a candump log or capture sent onto the bus\n"
    "\n"
    "NODE is a node ID from 1 to 127; only nmt also takes 0, for all nodes.\n"
    "Numbers are decimal or hexadecimal with 0x. The card families and their servers are set in the\n"
    "program's settings file (~/.config/orvane.conf).\n"
    "Exit codes: 0 success, 1 failure or partial import, 2 usage error.\n";

// Options that carry a value, given as --name=value or as the next argument. SplitArguments
// rejects any option named in neither this list nor kFlags. The global --card, --port and
// --bitrate are listed here too, because splitting happens before the command is known.
constexpr std::array<std::string_view, 13> kValueOptions = {
    "--card", "--port", "--bitrate", "--size", "--format", "--count", "--seconds",
    "--type", "--eds",  "--file",    "--out",  "--speed",  "--loop"};
// Options without a value; --name=value is a usage error for these. -h is renamed --help before
// this lookup.
constexpr std::array<std::string_view, 8> kFlags = {"--json", "--dry-run", "--save",  "--calibration",
                                                    "--yes",  "--help",    "--block", "--pcap"};

// Maps the word after nmt to the command ReadNmt stores. Names are compared exactly, so case
// matters.
constexpr std::array<std::pair<std::string_view, NmtCommand>, 5> kNmtActions = {{
    {"start", NmtCommand::Start},
    {"stop", NmtCommand::Stop},
    {"preop", NmtCommand::PreOperational},
    {"reset", NmtCommand::Reset},
    {"reset-comm", NmtCommand::ResetCommunication},
}};

// Inclusive bounds for --speed; "max", stored as 0, does not go through them.
constexpr double kMinReplaySpeed = 0.01;
constexpr double kMaxReplaySpeed = 1000;

// A plain decimal number ("2", "0.5", "10.25"), read whole; no sign, exponent or hex.
std::optional<double> DecimalArgument(const std::string& text)
{
    // The character filter rejects a sign, an exponent, a hex prefix, spaces and letters before
    // from_chars sees the text, e.g. "-1", "1e3" or "0x2". An empty text is rejected here too.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    double value = 0;
    // from_chars does not depend on the locale, so '.' is the decimal point. A second point stops
    // the parse early: "1.2.3" ends at the second '.', and the end check below refuses it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A linear search, enough for these short lists; N lets it take either option array.
template <std::size_t N>
bool Holds(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (std::string_view n : names) {
        if (n == name) return true;
    }
    return false;
}

// Used only to decide whether the argument after a value option may serve as its value. -h and
// anything starting with -- except a bare -- count as options, so "--port -h" fails. "--speed -5"
// takes -5 as the value and is refused later as a speed; "--port --" takes "--".
bool IsOption(const std::string& arg)
{
    return arg == "-h" || (arg.rfind("--", 0) == 0 && arg != "--");
}

// The arguments split into options and the rest.
struct Split {
    // Keyed by option name without any =value part. A flag maps to an empty string, so for flags
    // only presence counts. A map keeps one entry per name, which is why a repeated option is
    // refused rather than overwritten.
    std::map<std::string, std::string> options;
    // Every non-option argument in order: the command word or words first, then positional
    // arguments. A bare "--" lands here as a word.
    std::vector<std::string> words;
};

// One pass from left to right, so options may come before or after the command. The first problem
// returns a UsageError with an empty topic, because the command is not known yet.
std::variant<Split, UsageError> SplitArguments(const std::vector<std::string>& args)
{
    Split split;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // -h is the only short option. Renaming it lets the rest treat it as --help, including the
        // duplicate check, so "-h --help" is reported as given twice.
        if (arg == "-h") arg = "--help";
        // Anything not starting with --, and a bare --, is a positional word. A single-dash
        // argument such as -5 is therefore a word here.
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            split.words.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only the first '=' splits, so --out=a=b gives --out the value "a=b". --port= gives an
        // empty value, which the readers test for where an empty value matters.
        if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (Holds(kFlags, name)) {
            if (value) return UsageError{"option " + TextExcerpt(name) + " takes no value", {}};
        } else if (Holds(kValueOptions, name)) {
            if (!value) {
                // The next argument is the value unless it is an option itself.
                if (i + 1 >= args.size() || IsOption(args[i + 1]))
                    return UsageError{"option " + name + " needs a value", {}};
                // Takes the following argument and skips it in the loop. For example, "--bitrate
                // 250000 scan" yields bitrate 250000 and the word scan.
                value = args[++i];
            }
        } else {
            return UsageError{"unknown option " + TextExcerpt(name), {}};
        }
        // The repeat check comes after the value is taken. So "--card A --card=B" fails here
        // rather than keeping one of the two.
        if (split.options.count(name) != 0) return UsageError{"option " + name + " given twice", {}};
        // A flag is stored with an empty string.
        split.options[name] = value.value_or("");
    }
    return split;
}

// Reads one Split into the caller's Request. Read is the only public method: it sets topic_ and
// words_, and the matching Read...() method then fills the Request. Finally NoOtherOptions
// compares the given options with used_.
class CommandReader {
public:
    // request_ is held by reference, so the Request must outlive the reader; ParseArguments keeps
    // both on its stack.
    CommandReader(Split split, Request& request) : split_(std::move(split)), request_(request) {}

    std::optional<UsageError> Read()
    {
        // Globals are checked first, so a bad --card, --port or --bitrate is reported even with
        // --help or with no command.
        if (auto error = ReadGlobals()) return error;
        // With no words, --json without --help is an error, because a JSON reader expects a
        // document. Otherwise the general help is chosen.
        if (split_.words.empty()) {
            // A JSON reader gets a document, never the help text.
            if (request_.json && split_.options.count("--help") == 0)
                return UsageError{"no command given", {}};
            return Help({});
        }
        const std::string first = split_.words[0];
        // sdo and dcf form two-word topics only when followed by one of their subcommands. "sdo"
        // alone or "sdo foo" keeps the topic sdo. That topic is not in kCommands, so it becomes an
        // unknown command.
        if ((first == "sdo" && split_.words.size() >= 2 &&
             (split_.words[1] == "read" || split_.words[1] == "write")) ||
            (first == "dcf" && split_.words.size() >= 2 &&
             (split_.words[1] == "export" || split_.words[1] == "import"))) {
            topic_ = first + " " + split_.words[1];
            words_.assign(split_.words.begin() + 2, split_.words.end());
        } else {
            topic_ = first;
            words_.assign(split_.words.begin() + 1, split_.words.end());
        }
        if (!IsCommand(topic_)) {
            // --help with an unknown command gives the general help rather than an error.
            if (split_.options.count("--help")) return Help({});
            return UsageError{"unknown command " + TextExcerpt(first), {}};
        }
        // Help returns before ReadCommand, so word counts and stray options next to --help are not
        // checked.
        if (split_.options.count("--help")) return Help(topic_);
        return ReadCommand();
    }

private:
    // A topic is a command only if kCommands lists it by exactly this name.
    static bool IsCommand(std::string_view topic)
    {
        for (const CommandHelp& help : kCommands) {
            if (help.name == topic) return true;
        }
        return false;
    }

    // Turns the request into a help request; an empty topic selects the general text in HelpText.
    // Returning nullopt means parsing succeeded.
    std::optional<UsageError> Help(std::string topic)
    {
        request_.command = Command::Help;
        request_.helpTopic = std::move(topic);
        return std::nullopt;
    }

    // Errors made here carry topic_, so the caller can name the command whose usage was wrong.
    // Errors built directly with {} carry no topic.
    std::optional<UsageError> Fail(std::string text) const { return UsageError{std::move(text), topic_}; }

    // Only validates and copies; fields for options not given keep the Request's defaults. Reading
    // through Option marks each global as used, so NoOtherOptions never refuses one.
    std::optional<UsageError> ReadGlobals()
    {
        if (auto card = Option("--card")) {
            request_.card = CardIndexFromName(*card);
            // kNoCard is what CardIndexFromName gives for a name it does not know.
            if (request_.card == kNoCard) return UsageError{"unknown card family " + TextExcerpt(*card), {}};
        }
        if (auto port = Option("--port")) {
            if (port->empty()) return UsageError{"--port needs a port name", {}};
            request_.port = *port;
        }
        if (auto rate = Option("--bitrate")) {
            // BitRateEntryIndex serves only as a validity test here. The Request keeps the text as
            // given, e.g. "250000".
            if (!BitRateEntryIndex(*rate))
                return UsageError{"--bitrate must be 50000, 125000, 250000 or 500000", {}};
            request_.bitRate = *rate;
        }
        // --json is read directly, not through Option, so it never enters used_; NoOtherOptions
        // exempts it by name instead.
        request_.json = split_.options.count("--json") != 0;
        return std::nullopt;
    }

    // Returns the option's value and records its name in used_; a flag yields an empty string.
    // Only options fetched through here or through Flag count as belonging to the command.
    std::optional<std::string> Option(const std::string& name)
    {
        const auto found = split_.options.find(name);
        if (found == split_.options.end()) return std::nullopt;
        used_.insert(name);
        return found->second;
    }
    // True when the flag was given; it also marks the flag as used.
    bool Flag(const std::string& name) { return Option(name).has_value(); }

    // Every option given belongs to this command.
    std::optional<UsageError> NoOtherOptions() const
    {
        // Any given option not fetched by the command's reader, other than --json, makes the
        // command fail.
        for (const auto& [name, value] : split_.options) {
            if (used_.count(name) == 0 && name != "--json")
                return Fail("option " + name + " does not belong to " + topic_);
        }
        return std::nullopt;
    }

    // Requires exactly count positional words after the topic. Too many reports the first surplus
    // word: Words(1) with the words a b names b.
    std::optional<UsageError> Words(std::size_t count)
    {
        if (words_.size() < count) return Fail("too few arguments");
        if (words_.size() > count) return Fail("unexpected argument " + TextExcerpt(words_[count]));
        return std::nullopt;
    }

    // WholeArgumentIn yields a value only for text within min..max. out is written only on
    // success.
    std::optional<UsageError> Number(const std::string& text, const char* what, std::int64_t min,
                                     std::int64_t max, std::int64_t& out)
    {
        const std::optional<std::int64_t> value = WholeArgumentIn(text, min, max);
        if (!value)
            return Fail(std::string(what) + " must be a whole number in " + std::to_string(min) + ".." +
                        std::to_string(max) + ", not " + TextExcerpt(text));
        out = *value;
        return std::nullopt;
    }

    // One node: 0 (all nodes) is for nmt alone.
    std::optional<UsageError> Node(const std::string& text)
    {
        // Node appends to request_.nodes instead of replacing it, which lets ReadImport call it
        // once per list item. Its range starts at 1, so 0 is refused everywhere except in ReadNmt.
        std::int64_t node = 0;
        if (auto error = Number(text, "NODE", 1, kMaxNodeId, node)) return error;
        request_.nodes.push_back(static_cast<int>(node));
        return std::nullopt;
    }

    // Read has already made sure topic_ is in kCommands, and each of its 13 names has exactly one
    // branch below, so exactly one reader runs.
    std::optional<UsageError> ReadCommand()
    {
        std::optional<UsageError> error;
        if (topic_ == "scan") error = ReadScan();
        if (topic_ == "nmt") error = ReadNmt();
        if (topic_ == "sdo read") error = ReadSdo(false);
        if (topic_ == "sdo write") error = ReadSdo(true);
        if (topic_ == "monitor") error = ReadMonitor();
        if (topic_ == "export") error = ReadExport();
        if (topic_ == "import") error = ReadImport();
        if (topic_ == "dump") error = ReadDump();
        if (topic_ == "dcf export") error = ReadDcfExport();
        if (topic_ == "dcf import") error = ReadDcfImport();
        if (topic_ == "decode") error = ReadDecode();
        if (topic_ == "record") error = ReadRecord();
        if (topic_ == "replay") error = ReadReplay();
        if (error) return error;
        // Runs last because each reader marks the options it took. For example, --size on an
        // untyped sdo read is never fetched and fails here.
        return NoOtherOptions();
    }

    std::optional<UsageError> ReadScan()
    {
        request_.command = Command::Scan;
        return Words(0);
    }

    std::optional<UsageError> ReadNmt()
    {
        // The command is stored before the checks; on any error ParseArguments discards the whole
        // Request.
        request_.command = Command::Nmt;
        if (auto error = Words(2)) return error;
        bool known = false;
        // Every entry is compared, and the names differ, so at most one sets nmt.
        for (const auto& [name, command] : kNmtActions) {
            if (words_[0] == name) {
                request_.nmt = command;
                known = true;
            }
        }
        if (!known) return Fail("unknown NMT command " + TextExcerpt(words_[0]));
        // "all" means node 0 and skips the number check. A number is checked against
        // kMinNodeId..kMaxNodeId rather than through Node, and it replaces the node list instead
        // of appending.
        if (words_[1] == "all") {
            request_.nodes = {0};
            return std::nullopt;
        }
        std::int64_t node = 0;
        if (auto error = Number(words_[1], "NODE", kMinNodeId, kMaxNodeId, node)) return error;
        request_.nodes = {static_cast<int>(node)};
        return std::nullopt;
    }

    std::optional<UsageError> ReadSdo(bool write)
    {
        // Any of --type, --eds, --file or --block switches to the typed reader, whose word layout
        // differs. Without them a read takes NODE INDEX SUB, and a write adds VALUE.
        request_.command = write ? Command::SdoWrite : Command::SdoRead;
        const bool typed = split_.options.count("--type") || split_.options.count("--eds") ||
                           split_.options.count("--file") || split_.options.count("--block");
        if (typed) return ReadTypedSdo(write);
        if (auto error = Words(write ? 4 : 3)) return error;
        if (auto error = Node(words_[0])) return error;
        std::int64_t index = 0;
        std::int64_t sub = 0;
        // INDEX and SUB are bounded to 16 and 8 bits, the widths of an object-dictionary address.
        if (auto error = Number(words_[1], "INDEX", 0, 0xFFFF, index)) return error;
        if (auto error = Number(words_[2], "SUB", 0, 0xFF, sub)) return error;
        request_.index = static_cast<int>(index);
        request_.subIndex = static_cast<int>(sub);
        // A read returns before --size is fetched, so --size on a read is later refused by
        // NoOtherOptions.
        if (!write) return std::nullopt;
        if (auto size = Option("--size")) {
            if (*size != "1" && *size != "2" && *size != "4") return Fail("--size must be 1, 2 or 4");
            // stoi cannot fail here: the text is one of the three values checked just above.
            request_.size = std::stoi(*size);
        }
        // The range admits both the signed and the unsigned reading of size bytes. With size 2,
        // bits is 16 and VALUE may run from -32768 to 65535; with size 1, from -128 to 255. The
        // size is at most 4, so the shifts stay far inside 64 bits.
        const int bits = 8 * request_.size;
        return Number(words_[3], "VALUE", -(std::int64_t{1} << (bits - 1)), (std::int64_t{1} << bits) - 1,
                      request_.value);
    }

    // sdo read/write NODE (INDEX SUB | NAME) [VALUE] with --type, --eds, --file or --block.
    std::optional<UsageError> ReadTypedSdo(bool write)
    {
        // Marks the request as a typed transfer before any check; the typed fields are then filled
        // one option at a time.
        request_.typed = true;
        // Tested by count rather than through Option, so --size is never marked used; on this path
        // it is always an error.
        if (split_.options.count("--size"))
            return Fail("--size goes with neither --type, --eds, --file nor --block");
        if (auto type = Option("--type")) {
            request_.type = DataTypeFromShortName(*type);
            if (!request_.type)
                return Fail(
                    "--type must be one of b, i8, i16, i24, i32, i40, i48, i56, i64, u8, u16, u24, "
                    "u32, u40, u48, u56, u64, r32, r64, vs, os, us, d, t, td, not " +
                    TextExcerpt(*type));
        }
        if (auto eds = Option("--eds")) {
            if (eds->empty()) return Fail("--eds needs a file name");
            request_.eds = *eds;
        }
        if (auto file = Option("--file")) {
            if (file->empty()) return Fail("--file needs a file name");
            request_.dataFile = *file;
        }
        request_.block = Flag("--block");
        // VALUE is expected only for a write without --file, because with --file the data come
        // from the file. So "sdo write 5 4096 1 --file data.bin" has three words.
        const std::size_t valueWords = write && !request_.dataFile ? 1 : 0;
        const std::size_t byName = request_.eds.empty() ? 0 : 1;
        // NODE NAME [VALUE] with --eds when the word after NODE is no number.
        const bool wordIsName = words_.size() >= 2 && !WholeArgumentIn(words_[1], 0, 0xFFFF);
        const bool named = byName && wordIsName;
        // This message appears only when the word count fits the NAME form exactly. Other counts
        // fall through to the INDEX SUB path and its errors.
        if (wordIsName && !byName && words_.size() == 2 + valueWords)
            return Fail("an entry named by its ParameterName needs --eds FILE");
        // The count is NODE, then NAME or INDEX SUB, then VALUE if there is one. A named write is
        // 1 + 1 + 1 = 3 words, and an indexed read is 1 + 2 + 0 = 3.
        if (auto error = Words(1 + (named ? 1 : 2) + valueWords)) return error;
        if (auto error = Node(words_[0])) return error;
        if (named) {
            request_.objectName = words_[1];
        } else {
            std::int64_t index = 0;
            std::int64_t sub = 0;
            if (auto error = Number(words_[1], "INDEX", 0, 0xFFFF, index)) return error;
            if (auto error = Number(words_[2], "SUB", 0, 0xFF, sub)) return error;
            request_.index = static_cast<int>(index);
            request_.subIndex = static_cast<int>(sub);
        }
        if (valueWords == 0) return std::nullopt;
        // VALUE is always the last word, whichever form names the entry.
        request_.valueText = words_.back();
        if (!request_.type && request_.eds.empty())
            return Fail("VALUE needs its type: --type T, or --eds FILE with the entry");
        // Without the EDS the type is known now: a VALUE that is none of it is a usage error.
        if (request_.type && request_.eds.empty()) {
            // The parsed bytes are thrown away; only the verdict counts here, and the Request
            // keeps the text. When --eds is given, no parse happens at this point.
            const ValueBytes value = ParseValue(*request_.type, *request_.valueText);
            if (!value.ok()) return Fail("VALUE: " + value.reason);
        }
        return std::nullopt;
    }

    std::optional<UsageError> ReadDump()
    {
        // --eds is optional here and, unlike on the typed sdo path, an empty --eds= is stored as
        // given.
        request_.command = Command::Dump;
        if (auto error = Words(1)) return error;
        if (auto eds = Option("--eds")) request_.eds = *eds;
        return Node(words_[0]);
    }

    std::optional<UsageError> ReadDcfExport()
    {
        // The word count and NODE are checked before --eds, so those errors are reported first.
        // The second word is the output file.
        request_.command = Command::DcfExport;
        if (auto error = Words(2)) return error;
        if (auto error = Node(words_[0])) return error;
        const std::optional<std::string> eds = Option("--eds");
        if (!eds || eds->empty()) return Fail("dcf export needs --eds FILE");
        request_.eds = *eds;
        request_.file = words_[1];
        return std::nullopt;
    }

    std::optional<UsageError> ReadDcfImport()
    {
        // Both flags are fetched before the exclusion test, so each is marked used. IN.dcf is
        // stored as given.
        request_.command = Command::DcfImport;
        if (auto error = Words(2)) return error;
        if (auto error = Node(words_[0])) return error;
        request_.file = words_[1];
        request_.dryRun = Flag("--dry-run");
        request_.save = Flag("--save");
        if (request_.dryRun && request_.save) return Fail("--dry-run and --save exclude each other");
        return std::nullopt;
    }

    std::optional<UsageError> ReadReplay()
    {
        // Speed 0 stands for max. For example, --speed 0.5 stores 0.5, while --speed 0.001 or
        // --speed 2x fails; without --speed the Request's default stays.
        request_.command = Command::Replay;
        if (auto error = Words(1)) return error;
        request_.file = words_[0];
        if (auto speed = Option("--speed")) {
            if (*speed == "max") {
                request_.speed = 0;
            } else if (const std::optional<double> factor = DecimalArgument(*speed);
                       factor && *factor >= kMinReplaySpeed && *factor <= kMaxReplaySpeed) {
                request_.speed = *factor;
            } else {
                return Fail("--speed must be a number from 0.01 to 1000, or max, not " + TextExcerpt(*speed));
            }
        }
        // The default of one pass is set here, so request_.loops is written on every successful
        // call.
        std::int64_t loops = 1;
        if (auto loop = Option("--loop")) {
            if (auto error = Number(*loop, "--loop", 1, 1000000, loops)) return error;
        }
        request_.loops = static_cast<int>(loops);
        return std::nullopt;
    }

    std::optional<UsageError> ReadMonitor()
    {
        // Without --count or --seconds those Request fields keep their defaults. number is shared
        // by both options; Number overwrites it before each copy.
        request_.command = Command::Monitor;
        if (auto error = Words(0)) return error;
        if (auto format = Option("--format")) {
            // DisplayFormatIndex maps a format name to the index stored in the Request; an unknown
            // name gives no index.
            const std::optional<int> index = DisplayFormatIndex(*format);
            if (!index) return Fail("--format must be \"CAN Layer 2\", CANopen or TOVA");
            request_.format = *index;
        }
        std::int64_t number = 0;
        if (auto count = Option("--count")) {
            if (auto error = Number(*count, "--count", 1, 1000000000, number)) return error;
            request_.count = number;
        }
        if (auto seconds = Option("--seconds")) {
            if (auto error = Number(*seconds, "--seconds", 1, 1000000, number)) return error;
            request_.seconds = number;
        }
        return std::nullopt;
    }

    std::optional<UsageError> ReadDecode()
    {
        // FILE is stored as given; nothing here opens it. Only --format is fetched as a command
        // option.
        request_.command = Command::Decode;
        if (auto error = Words(1)) return error;
        request_.file = words_[0];
        if (auto format = Option("--format")) {
            const std::optional<int> index = DisplayFormatIndex(*format);
            if (!index) return Fail("--format must be \"CAN Layer 2\", CANopen or TOVA");
            request_.format = *index;
        }
        return std::nullopt;
    }

    std::optional<UsageError> ReadRecord()
    {
        // --out is required and may not be empty. --pcap only sets a flag in the Request, and
        // --seconds is bounded as in monitor.
        request_.command = Command::Record;
        if (auto error = Words(0)) return error;
        const std::optional<std::string> out = Option("--out");
        if (!out || out->empty()) return Fail("record needs --out FILE");
        request_.file = *out;
        request_.pcap = Flag("--pcap");
        if (auto seconds = Option("--seconds")) {
            std::int64_t number = 0;
            if (auto error = Number(*seconds, "--seconds", 1, 1000000, number)) return error;
            request_.seconds = number;
        }
        return std::nullopt;
    }

    std::optional<UsageError> ReadExport()
    {
        // FILE is the output path; --calibration only sets a flag in the Request.
        request_.command = Command::Export;
        if (auto error = Words(2)) return error;
        if (auto error = Node(words_[0])) return error;
        request_.file = words_[1];
        request_.calibration = Flag("--calibration");
        return std::nullopt;
    }

    std::optional<UsageError> ReadImport()
    {
        request_.command = Command::Import;
        if (auto error = Words(2)) return error;
        // Splits NODE[,NODE...] at commas with one Node call per item, so "3,5,7" yields nodes 3,
        // 5 and 7. An empty item, as in "3,,5" or after a trailing comma, reaches Node as an empty
        // string. Repeats such as "3,3" are not refused here.
        std::string_view list = words_[0];
        while (true) {
            const std::size_t comma = list.find(',');
            if (auto error = Node(std::string(list.substr(0, comma)))) return error;
            // For the last item find returned npos and substr(0, npos) took the rest, so the loop
            // ends after it.
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
        request_.file = words_[1];
        request_.dryRun = Flag("--dry-run");
        request_.save = Flag("--save");
        if (request_.dryRun && request_.save) return Fail("--dry-run and --save exclude each other");
        request_.calibration = Flag("--calibration");
        // --yes is allowed only with --calibration, and --calibration needs --yes unless --dry-run
        // is given. So "--calibration --dry-run" passes without --yes.
        const bool yes = Flag("--yes");
        if (yes && !request_.calibration) return Fail("--yes goes only with --calibration");
        if (request_.calibration && !yes && !request_.dryRun)
            return Fail("--calibration writes calibration constants, which cannot be undone: add --yes");
        return std::nullopt;
    }

    // The split moved in from ParseArguments; only its options map and words vector are read.
    Split split_;
    Request& request_;
    // The command name as listed in kCommands, set by Read; Fail passes it along with each error.
    std::string topic_;
    // The positional words after the command word or words. The readers index into it only after
    // Words() has fixed its size.
    std::vector<std::string> words_;
    // Names of the options fetched through Option; NoOtherOptions treats any other given option,
    // --json excepted, as foreign.
    std::set<std::string> used_;
};

// Returns a pointer into the static kCommands table, valid for the whole run; null for an unknown
// or empty topic.
const CommandHelp* FindHelp(std::string_view topic)
{
    for (const CommandHelp& help : kCommands) {
        if (help.name == topic) return &help;
    }
    return nullptr;
}

}  // namespace

// A splitting error ends parsing before a Request exists. Otherwise the reader fills a local
// Request that is returned only if Read reports no error, so a failed parse never hands back a
// half-filled Request.
std::variant<Request, UsageError> ParseArguments(const std::vector<std::string>& args)
{
    auto split = SplitArguments(args);
    if (auto* error = std::get_if<UsageError>(&split)) return *error;
    Request request;
    // std::get on the moved variant lets the Split's map and vector be moved into the reader
    // rather than copied.
    CommandReader reader(std::get<Split>(std::move(split)), request);
    if (auto error = reader.Read()) return *error;
    return request;
}

// Builds one command's text from its table entry, plus a line pointing to the global options. An
// unknown or empty topic, as set by Help({}), returns the whole tool help.
std::string HelpText(std::string_view topic)
{
    const CommandHelp* help = FindHelp(topic);
    if (help == nullptr) return std::string(kToolHelp);
    return "Usage: " + std::string(help->usage) + "\n\n" + std::string(help->text) +
           "\nGlobal options: --card NAME, --port PORT, --bitrate N, --json (see orvane-cli --help).\n";
}

// A one-line reminder for a topic, e.g. the one a UsageError carries. Without a matching topic it
// points to orvane-cli --help.
std::string UsageLine(std::string_view topic)
{
    const CommandHelp* help = FindHelp(topic);
    if (help == nullptr) return "Usage: orvane-cli [global options] COMMAND ... (orvane-cli --help)";
    return "Usage: " + std::string(help->usage);
}

}  // namespace orvane::cli
