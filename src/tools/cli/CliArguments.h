// The command line of orvane-cli, read into a request, and its help texts.
//
//   orvane-cli [--card NAME] [--port PORT] [--bitrate N] [--json] COMMAND ...
//
// Options may stand anywhere, as "--name value" or "--name=value". Numbers are decimal or
// hexadecimal with "0x", read whole: "12abc", "1.5", "0x" or a number outside its range is a usage
// error, never another number.
//
// Thread rule: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canopen/NetworkCommands.h"
#include "protocol/DataType.h"

namespace orvane::cli {

enum class Command {
    Help,
    Scan,
    Nmt,
    SdoRead,
    SdoWrite,
    Monitor,
    Export,
    Import,
    Dump,
    DcfExport,
    DcfImport,
    Decode,
    Record,
    Replay
};

struct Request {
    // Global options.
    int card = 0;                     // card family index ("Kvaser+")
    std::optional<std::string> port;  // nothing: the family's first port
    std::string bitRate = "125000";
    bool json = false;

    Command command = Command::Help;
    std::string helpTopic;  // Help: the command asked about; empty for the tool

    NmtCommand nmt = NmtCommand::Start;
    std::vector<int> nodes;  // nmt: node 0 for "all"; export: one; import: one or more
    int index = 0;
    int subIndex = 0;
    std::int64_t value = 0;
    int size = 4;
    int format = 0;  // monitor, decode: display format
    std::optional<std::int64_t> count;
    std::optional<std::int64_t> seconds;
    std::string file;   // record: --out
    bool pcap = false;  // record: a pcapng capture instead of a candump log
    bool dryRun = false;
    bool save = false;
    bool calibration = false;  // export, import: the calibration constants too

    // sdo read, sdo write with any of --type, --eds, --file, --block: a transfer of any size.
    bool typed = false;
    std::string objectName;                // with --eds: the entry's ParameterName instead of INDEX SUB
    std::optional<DataType> type;          // --type
    std::string eds;                       // --eds: sdo, dump, dcf export
    std::optional<std::string> valueText;  // sdo write: VALUE as typed (without --file)
    std::optional<std::string> dataFile;   // --file
    bool block = false;                    // --block

    // replay FILE (in file): the speed factor (0: as fast as possible) and the passes.
    double speed = 1.0;
    int loops = 1;
};

struct UsageError {
    std::string text;
    std::string command;  // whose usage to show; empty for the tool's
};

std::variant<Request, UsageError> ParseArguments(const std::vector<std::string>& args);

// "--help" of the tool (empty topic) or of one command ("sdo read", "import", ...).
std::string HelpText(std::string_view topic);
// The usage line shown after a usage error.
std::string UsageLine(std::string_view topic);

}  // namespace orvane::cli
