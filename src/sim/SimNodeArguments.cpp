/*
 * Turns the orvane-simnode argument list into SimNodeOptions or a usage error, and supplies the
 * help and usage texts. ParseSimNodeArguments walks the arguments once. Holds checks each option
 * name against kValueOptions, and its value comes from after '=' or from the next argument.
 * ReadOption then hands it to Number, ReadNode or ReadFault, which fill the shared options in
 * place. The first error stops parsing and is returned. Checks that join several options (--eds
 * against a versioned --node or --seed, and the virtualcan device) run after the loop, and the
 * default node is added last.
 */
#include "sim/SimNodeArguments.h"

#include <array>
#include <limits>
#include <optional>
#include <set>

#include "base/FieldNumbers.h"
#include "base/VisibleText.h"

namespace orvane::sim {

namespace {

// The same text opens SimNodeHelp and is returned by SimNodeUsageLine, so the short and long usage
// cannot disagree; the adjacent literals join into one string.
constexpr std::string_view kUsage =
    "Usage: orvane-simnode [--plugin NAME] [--device NAME] [--eds FILE] [--node ID[:VERSION]]... [--bitrate "
    "N] "
    "[--seed N] [--latency MS] [--sdo-fault NAME]... [--answer-as ID]";

// Every option that takes a value; --help, -h and --version are caught before this lookup and take
// none. A name added here also needs a branch in ReadOption, which otherwise accepts its value and
// does nothing with it.
constexpr std::array<std::string_view, 9> kValueOptions = {"--plugin",  "--device",    "--eds",
                                                           "--node",    "--bitrate",   "--seed",
                                                           "--latency", "--sdo-fault", "--answer-as"};

// Each fault's name and its switch.
struct FaultName {
    std::string_view name;
    // Pointer to a bool member of SdoServerFaults, so one table drives parsing, listing and
    // reporting through options.sdoFaults.*flag.
    bool SdoServerFaults::*flag;
};
// Table order is the order in which SdoFaultNames, SdoFaultsOn and ReadFault's error message give
// the names.
constexpr std::array<FaultName, 5> kFaultNames = {{
    {"toggle", &SdoServerFaults::brokenToggle},
    {"more-data", &SdoServerFaults::moreThanAnnounced},
    {"length-4gib", &SdoServerFaults::announceFourGiB},
    {"stop-in-block", &SdoServerFaults::stopMidBlock},
    {"crc", &SdoServerFaults::wrongCrc},
}};

bool Holds(std::string_view name)
{
    for (std::string_view option : kValueOptions) {
        if (option == name) return true;
    }
    return false;
}

bool IsOption(const std::string& arg)
{
    // Anything starting with "--" except a bare "--", plus "-h". So "-5" or "-x" can serve as the
    // value of the option before it, while a bare "--" is an unexpected argument. Also used to
    // refuse an option as a value: "--node --bitrate 250000" stops with "option --node needs a
    // value".
    return arg == "-h" || (arg.rfind("--", 0) == 0 && arg != "--");
}

SimNodeUsageError Error(std::string text)
{
    return SimNodeUsageError{std::move(text)};
}

// "must be a whole number in 1..127, not abc"
std::optional<SimNodeUsageError> Number(const std::string& what, const std::string& text, std::int64_t min,
                                        std::int64_t max, std::int64_t& out)
{
    // On failure out is left as it was and the message names the range, e.g. Number("--latency",
    // "70000", 0, 60000, n) gives "--latency must be a whole number in 0..60000, not " followed by
    // the text as VisibleText shows it.
    const std::optional<std::int64_t> value = WholeArgumentIn(text, min, max);
    if (!value)
        return Error(what + " must be a whole number in " + std::to_string(min) + ".." + std::to_string(max) +
                     ", not " + VisibleText(text));
    out = *value;
    return std::nullopt;
}

std::optional<SimNodeUsageError> ReadNode(const std::string& text, SimNodeOptions& options)
{
    // The ID is the text before the first colon, or all of it when there is none: "5:37" gives
    // node 5 with version 37, "5" gives node 5 with SimNodeNode's default version.
    const std::size_t colon = text.find(':');
    std::int64_t id = 0;
    std::int64_t version = SimNodeNode{}.firmwareVersion;
    if (auto error = Number("--node ID", text.substr(0, colon), 1, 127, id)) return error;
    if (colon != std::string::npos) {
        if (auto error = Number("--node VERSION", text.substr(colon + 1), 0, 99, version)) return error;
    }
    // Only IDs are compared, so "--node 5 --node 5:37" is refused although the versions differ.
    for (const SimNodeNode& node : options.nodes) {
        if (node.nodeId == id) return Error("node " + std::to_string(id) + " given twice");
    }
    options.nodes.push_back({static_cast<int>(id), static_cast<int>(version)});
    return std::nullopt;
}

std::optional<SimNodeUsageError> ReadFault(const std::string& name, SimNodeOptions& options)
{
    for (const FaultName& fault : kFaultNames) {
        if (fault.name != name) continue;
        if (options.sdoFaults.*fault.flag) return Error("--sdo-fault " + name + " given twice");
        options.sdoFaults.*fault.flag = true;
        return std::nullopt;
    }
    std::string names;
    for (const FaultName& fault : kFaultNames)
        names += std::string(names.empty() ? "" : ", ") + std::string(fault.name);
    return Error("--sdo-fault must be one of " + names + ", not " + VisibleText(name));
}

std::optional<SimNodeUsageError> ReadOption(const std::string& name, const std::string& value,
                                            SimNodeOptions& options)
{
    std::int64_t number = 0;
    if (name == "--plugin") {
        // The text options refuse only an empty value, as from "--eds="; anything else is stored
        // as given.
        if (value.empty()) return Error("--plugin needs a plugin name");
        options.plugin = value;
    } else if (name == "--device") {
        if (value.empty()) return Error("--device needs a device name");
        options.device = value;
    } else if (name == "--eds") {
        if (value.empty()) return Error("--eds needs a file name");
        options.eds = value;
    } else if (name == "--node") {
        return ReadNode(value, options);
    } else if (name == "--bitrate") {
        if (auto error = Number("--bitrate", value, 10000, 1000000, number)) return error;
        options.bitRate = static_cast<int>(number);
    } else if (name == "--seed") {
        // The upper bound leaves room to add a node ID of up to 127 without passing the int64
        // maximum.
        if (auto error = Number("--seed", value, 0, std::numeric_limits<std::int64_t>::max() - 127, number))
            return error;
        options.seed = static_cast<std::uint64_t>(number);
    } else if (name == "--latency") {
        if (auto error = Number("--latency", value, 0, 60000, number)) return error;
        options.latencyMs = static_cast<int>(number);
    } else if (name == "--sdo-fault") {
        return ReadFault(value, options);
    } else if (name == "--answer-as") {
        if (auto error = Number("--answer-as", value, 1, 127, number)) return error;
        options.answerAsNode = static_cast<int>(number);
    }
    return std::nullopt;
}

}  // namespace

std::variant<SimNodeOptions, SimNodeUsageError> ParseSimNodeArguments(const std::vector<std::string>& args)
{
    SimNodeOptions options;
    // given records the once-only options; --node and --sdo-fault stay out of it because they
    // repeat, and their readers check duplicates per ID or per fault name.
    std::set<std::string> given;
    std::string versionGiven;  // the first --node with a firmware version
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Flags only, and parsing goes on: "--help --bogus" is still a usage error, and these
        // flags may be repeated.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        if (!IsOption(arg)) return Error("unexpected argument " + VisibleText(arg));
        std::string name = arg;
        std::optional<std::string> value;
        // Only the first '=' splits: "--eds=a=b" names the file "a=b", and "--latency=" gives an
        // empty value that is not filled from the next argument.
        if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        // Checked on the name after the split, so "--help=1" is an unknown option.
        if (!Holds(name)) return Error("unknown option " + VisibleText(name));
        if (!value) {
            // A separate value is taken only if it does not look like an option, and i then steps
            // past it.
            if (i + 1 >= args.size() || IsOption(args[i + 1]))
                return Error("option " + name + " needs a value");
            value = args[++i];
        }
        // Checked before ReadOption applies the value, so a repeat fails even with the same value.
        if (name != "--node" && name != "--sdo-fault" && !given.insert(name).second)
            return Error("option " + name + " given twice");
        if (auto error = ReadOption(name, *value, options)) return *error;
        // Recorded only after the --node parsed, and only for the first one with a version; it is
        // judged after the loop because --eds may come after --node.
        if (name == "--node" && versionGiven.empty() && value->find(':') != std::string::npos)
            versionGiven = *value;
    }
    // A generic node has no firmware version and no moving inputs.
    if (!options.eds.empty()) {
        if (!versionGiven.empty())
            return Error("with --eds, --node takes a node ID only, not " + VisibleText(versionGiven));
        // Presence counts, not the value: even "--seed 1", the default, is refused with --eds.
        if (given.count("--seed") != 0) return Error("--seed has no meaning with --eds");
    }
    // The virtualcan plugin knows these two devices (after the URL of its server, if any); any other
    // name would quietly join can0.
    if (options.plugin == "virtualcan") {
        const std::size_t slash = options.device.rfind('/');
        const std::string channel =
            slash == std::string::npos ? options.device : options.device.substr(slash + 1);
        if (channel != "can0" && channel != "can1")
            return Error(
                "the virtualcan plugin has the devices can0 and can1 (each may follow tcp://HOST:PORT/), "
                "not " +
                VisibleText(options.device));
    }
    // Added last, so the default node 5 with version 42 never meets the --eds version check above.
    if (options.nodes.empty()) options.nodes.push_back({});
    return options;
}

std::string SimNodeHelp()
{
    return std::string(kUsage) +
           "\n\n"
           "Puts simulated TOVA nodes, or generic nodes of any EDS or DCF file, onto a CAN bus of a\n"
           "QtSerialBus plugin, for trying Orvane+ and orvane-cli against nodes without hardware. Runs\n"
           "until it is ended (Ctrl+C).\n"
           "\n"
           "Options:\n"
           "  --plugin NAME        QtSerialBus plugin: virtualcan (default), socketcan, ...\n"
           "  --device NAME        interface of the plugin (default can0; virtualcan: can0 or can1, each\n"
           "                       optionally after the server's URL, tcp://HOST:PORT/can1)\n"
           "  --eds FILE           every node is a generic node of this EDS or DCF file: its objects\n"
           "                       hold their default values (a DCF's parameter values; $NODEID\n"
           "                       resolved) and take writes within their access types and limits,\n"
           "                       refused with the standard SDO abort codes; boot-up, NMT, heartbeat\n"
           "                       (0x1017), node guarding, expedited, segmented and block SDO; no PDOs\n"
           "  --node ID[:VERSION]  a node, 1 to 127, with its firmware version 0 to 99 (default 42);\n"
           "                       repeatable (default node 5); with --eds the node ID only\n"
           "  --bitrate N          bit rate in bit/s, 10000 to 1000000 (default 125000)\n"
           "  --seed N             seed of the input signals; each node adds its ID (default 1; not\n"
           "                       with --eds)\n"
           "  --latency MS         answer latency in ms, 0 to 60000 (default 0)\n"
           "  --sdo-fault NAME     a hostile SDO server, for trying a client; repeatable:\n"
           "                         toggle         segments carry the wrong toggle from the second on\n"
           "                         more-data      uploads bring 7 bytes more than they announce\n"
           "                         length-4gib    uploads announce 4 GiB (0xFFFFFFFF bytes)\n"
           "                         stop-in-block  a block upload stops halfway through its first block\n"
           "                         crc            a block upload ends with a wrong CRC\n"
           "  --answer-as ID       SDO answers go out for node ID 1 to 127 instead of the node's own\n"
           "  --help               this text\n"
           "  --version            the version\n"
           "\n"
           "Numbers are decimal or hexadecimal with 0x. Exit codes: 0 ended normally, 1 the EDS file\n"
           "was refused (FILE:LINE: reason) or the bus could not be opened, 2 usage error.\n";
}

std::vector<std::string_view> SdoFaultNames()
{
    std::vector<std::string_view> names;
    for (const FaultName& fault : kFaultNames) names.push_back(fault.name);
    return names;
}

// Only the faults whose flag is set, in table order; none set gives an empty list.
std::vector<std::string_view> SdoFaultsOn(const SdoServerFaults& faults)
{
    std::vector<std::string_view> names;
    for (const FaultName& fault : kFaultNames) {
        if (faults.*fault.flag) names.push_back(fault.name);
    }
    return names;
}

std::string_view SimNodeUsageLine()
{
    return kUsage;
}

}  // namespace orvane::sim
