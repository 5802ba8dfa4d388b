/*
 * Parses one command line and runs it, turning the result into output text, an optional JSON
 * document and an exit code. Run wraps RunParsed so that any exception becomes an internal-error
 * report. RunParsed handles usage errors, help and decode itself, since none of them needs a port.
 * Every other request goes to a CommandRun, which opens the card's port, dispatches on the command
 * and ends through CommandIo::Finish. For monitor, a LineQueue is installed as the connection's
 * sink before the port opens, so lines decoded on the port's callback threads reach the command's
 * thread. Single SDO transactions linger afterwards and check the SDO ledger for a second answer
 * from a duplicate node ID.
 */
#include "tools/cli/CliRunner.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "base/VisibleText.h"
#include "canopen/CanopenConnection.h"
#include "canopen/NetworkCommands.h"
#include "canserver/CardTable.h"
#include "canserver/ComponentRegistry.h"
#include "device/NodeConfigEntries.h"
#include "device/NodeConfigFile.h"
#include "device/NodeConfigTransfer.h"
#include "protocol/SdoAbortCode.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliCommandIo.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliReplay.h"
#include "tools/cli/CliTraceCommands.h"

namespace orvane::cli {

namespace {

// Matches "--json" only as a whole argument. It scans the raw arguments rather than the parsed
// request, so it still works when parsing failed or an exception escaped.
bool AsksForJson(const std::vector<std::string>& args)
{
    return std::find(args.begin(), args.end(), "--json") != args.end();
}

// How long a single transaction's command listens after its answer for a second one.
constexpr std::chrono::milliseconds kSecondAnswerGrace{100};

// Hands the port's decoded lines from the callback threads to the command's thread.
class LineQueue : public MessageSink {
public:
    // Runs on the port's callback threads, and the message kind is ignored. The notify comes after
    // the lock is released, so the woken thread does not block again at once on mutex_.
    void AddLine(std::string line, MessageKind) override
    {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(line));
        }
        added_.notify_one();
    }
    // The next line, or nothing at the deadline or on a stop.
    std::optional<std::string> Next(std::chrono::steady_clock::time_point deadline, std::stop_token stop)
    {
        std::unique_lock lock(mutex_);
        // The stop-token wait returns the predicate's final value, so it gives nothing only when
        // the queue is still empty at the deadline or on a stop. A line already queued is still
        // handed out.
        if (!added_.wait_until(lock, stop, deadline, [this] { return !lines_.empty(); })) return std::nullopt;
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }

private:
    std::mutex mutex_;  // guards lines_
    std::condition_variable_any added_;
    std::deque<std::string> lines_;
};

// One command on one open port.
class CommandRun {
public:
    // json_ binds to io_.json; this is valid because io_ is declared, and so built, before json_.
    CommandRun(const Request& request, const Environment& env)
        : request_(request), env_(env), io_{request, env}, connection_(env.registry)
    {
    }
    // The port is closed before the sink is detached, so callbacks still running during Close find
    // the queue in place.
    ~CommandRun()
    {
        connection_.Close();
        connection_.SetMessageSink(nullptr);
    }

    // Settings warnings come first. For monitor, the display format and sink are set before Open,
    // so no line decoded after the port opens is lost.
    int Run()
    {
        for (const std::string& warning : env_.warnings) Warn(warning);
        if (request_.command == Command::Monitor) {
            connection_.SetDisplayFormat(request_.format);
            connection_.SetMessageSink(&lines_);
        }
        if (!Open()) return Finish(kFailure);
        switch (request_.command) {
            case Command::Scan:
                return Scan();
            case Command::Nmt:
                return Nmt();
            case Command::SdoRead:
                // A typed request uses the any-size transfers in CliSdoCommands.cpp. Otherwise the
                // plain transaction below yields a single integer value.
                return request_.typed ? RunOnSdo(TypedSdoRead) : SdoRead();
            case Command::SdoWrite:
                return request_.typed ? RunOnSdo(TypedSdoWrite) : SdoWrite();
            case Command::Dump:
                return RunOnSdo(DumpNode);
            case Command::DcfExport:
                return RunOnSdo(ExportDcf);
            case Command::DcfImport:
                return RunOnSdo(ImportDcf);
            case Command::Monitor:
                return Monitor();
            case Command::Export:
                return Export();
            case Command::Import:
                return Import();
            case Command::Record:
                return RecordTrace(io_, connection_.Trace(), port_);
            case Command::Replay:
                return ReplayRecording(io_, connection_, TraceFileOpener(request_.file));
            // Help and Decode are handled in RunParsed before a CommandRun exists, so reaching
            // them here falls through to the usage exit code.
            case Command::Help:
            case Command::Decode:
                break;
        }
        return kUsage;
    }

private:
    // Without --port, the port is port 0 of the card. std::stoi throws on a bit rate that is not a
    // number, and Run reports that as an internal error. The card is connected first, and only
    // then is the port initialised at the rate.
    bool Open()
    {
        const int card = request_.card;
        const std::string port = request_.port.value_or(PortName(card, 0));
        port_ = port;
        json_["card"] = VisibleText(CardName(card).value_or(""));
        json_["port"] = VisibleText(port);
        json_["bitrate"] = std::stoi(request_.bitRate);
        const int status = connection_.Connect(card);
        if (status != PortConnected) {
            std::string reason = PortStatusMessage(status);
            // Connect's own fault text, when present, is added after the status message, as in
            // "card: status: fault".
            if (const std::string fault = connection_.ConnectFault(); !fault.empty()) reason += ": " + fault;
            return Fault(CardName(card).value_or("") + ": " + reason);
        }
        // Initialise returns 0 on success. Any other code is shown through ErrorText, or as "error
        // N" when that has no text for it.
        const int result = connection_.Initialise(port, request_.bitRate);
        if (result != 0)
            return Fault("port " + port + " could not be opened at " + request_.bitRate + " bit/s (" +
                         connection_.ErrorText(result).value_or("error " + std::to_string(result)) + ")");
        return true;
    }

    bool Fault(const std::string& text) { return io_.Fault(text); }
    void Warn(const std::string& text) { io_.Warn(text); }
    int Finish(int code) { return io_.Finish(code); }
    void Say(const std::string& line) { io_.Say(line); }

    // Each such command gets a fresh SdoClient over the same connection, together with io_ for its
    // output.
    int RunOnSdo(int (*command)(CommandIo&, SdoClient&))
    {
        SdoClient sdo = Sdo();
        return command(io_, sdo);
    }

    SdoClient Sdo() { return SdoClient(connection_, env_.sdoTimeout); }

    // Waits a little for a second answer to the last request, or until a stop.
    void LingerForSecondAnswers()
    {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // Nothing ever notifies this variable and the predicate is never true, so this is a sleep
        // of kSecondAnswerGrace that ends early when env_.stop is requested.
        never.wait_for(lock, env_.stop, kSecondAnswerGrace, [] { return false; });
    }

    // A failure line about one node: "node 5: ..." unless the text names the node itself.
    static std::string AboutNode(const std::string& prefix, int node, const std::string& text)
    {
        const std::string own = "node " + std::to_string(node) + " ";
        // The text is kept when it already starts with its own node prefix. Example: for node 5,
        // "node 5 timed out" stays as it is, while "timed out" with prefix "Node 5" becomes "Node
        // 5: timed out".
        return text.rfind(own, 0) == 0 ? text : prefix + ": " + text;
    }

    int Scan()
    {
        json_["command"] = "scan";
        // The window starts kConflictMemory before now, so conflicts the ledger recorded within
        // that span before the scan also count.
        const auto started = std::chrono::steady_clock::now() - SdoChannel::kConflictMemory;
        ScanBus(connection_);
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // Answers arrive on callback threads during this wait, for scanWait or until a stop, and
        // fill connection_.Nodes().
        never.wait_for(lock, env_.stop, env_.scanWait, [] { return false; });
        json_["nodes"] = Json::array();
        for (int node : connection_.Nodes().Nodes()) {
            Say(std::to_string(node));
            json_["nodes"].push_back(node);
        }
        // A node ID answered by two devices is listed once: say so.
        const auto conflicts = connection_.Sdo().Ledger().ConflictsSince(started);
        // Each conflict is both printed and recorded as a fault, and any conflict makes the scan
        // exit as failed.
        for (const auto& [node, reason] : conflicts) {
            Say(reason);
            Fault(reason);
        }
        return Finish(conflicts.empty() ? kSuccess : kFailure);
    }

    int Nmt()
    {
        json_["command"] = "nmt";
        const int node = request_.nodes.front();
        // Node 0 is written to JSON as "all".
        json_["node"] = node == 0 ? Json("all") : Json(node);
        if (!SendNmt(connection_, request_.nmt, node)) {
            Fault("the NMT command could not be sent");
            return Finish(kFailure);
        }
        return Finish(kSuccess);
    }

    void Target()
    {
        json_["node"] = request_.nodes.front();
        json_["index"] = request_.index;
        json_["subindex"] = request_.subIndex;
    }

    int SdoFailure(const SdoResult& result)
    {
        // An abort puts its code in the JSON along with its text. Any other failure is worded by
        // SdoFailureReason, which gets the timeout to quote.
        if (result.outcome == SdoResult::Outcome::Aborted) {
            PutAbort(json_, "abort", result.abortCode);
            Fault(SdoAbortText(result.abortCode));
        } else {
            Fault(SdoFailureReason(result, env_.sdoTimeout));
        }
        return Finish(kFailure);
    }

    // The single answer of a command's transaction may have had a twin from a second device with
    // the same node ID: listen a moment longer. True (and said) when one came.
    bool SecondAnswerCame(std::chrono::steady_clock::time_point since)
    {
        // This always waits the whole grace period, so each successful single transaction takes up
        // to kSecondAnswerGrace longer.
        LingerForSecondAnswers();
        const std::optional<std::string> conflict =
            connection_.Sdo().Ledger().ConflictSince(request_.nodes.front(), since);
        if (conflict) Fault(*conflict);
        return conflict.has_value();
    }

    int SdoRead()
    {
        json_["command"] = "sdo read";
        Target();
        const auto started = std::chrono::steady_clock::now() - SdoChannel::kConflictMemory;
        // stopNow is passed, not stop, so only the second Ctrl+C gives up the transaction in
        // flight.
        const SdoResult result =
            Sdo().Upload(request_.nodes.front(), request_.index, request_.subIndex, env_.stopNow);
        if (!result.Ok()) return SdoFailure(result);
        // When a second device answered, the value read is not shown and the command fails.
        if (SecondAnswerCame(started)) return Finish(kFailure);
        json_["value"] = result.Value();
        json_["size"] = result.size;
        // Example: value 258 with size 2 gives "258 (2 bytes)".
        Say(std::to_string(result.Value()) + " (" + std::to_string(result.size) +
            (result.size == 1 ? " byte)" : " bytes)"));
        return Finish(kSuccess);
    }

    int SdoWrite()
    {
        json_["command"] = "sdo write";
        Target();
        json_["value"] = request_.value;
        json_["size"] = request_.size;
        const auto started = std::chrono::steady_clock::now() - SdoChannel::kConflictMemory;
        // The value is truncated to 32 bits and packed little-endian, and request_.size decides
        // how many of those bytes are sent.
        const SdoResult result = Sdo().Download(request_.nodes.front(), request_.index, request_.subIndex,
                                                PackLittleEndian(static_cast<std::uint32_t>(request_.value)),
                                                request_.size, true, env_.stopNow);
        if (!result.Ok()) return SdoFailure(result);
        if (SecondAnswerCame(started)) return Finish(kFailure);
        return Finish(kSuccess);
    }

    int Monitor()
    {
        json_["command"] = "monitor";
        json_["lines"] = Json::array();
        // Without --seconds the deadline is time_point::max, so only --count or a stop ends the
        // loop.
        const auto deadline = request_.seconds
                                  ? std::chrono::steady_clock::now() + std::chrono::seconds(*request_.seconds)
                                  : std::chrono::steady_clock::time_point::max();
        std::int64_t shown = 0;
        // Without --count there is no limit; with --count 3 the loop ends after the third line. A
        // deadline or stop breaks out too, and every way out ends in success.
        while (!request_.count || shown < *request_.count) {
            const std::optional<std::string> line = lines_.Next(deadline, env_.stop);
            if (!line) break;
            ++shown;
            json_["lines"].push_back(*line);
            // With --json the lines go only into the document. Otherwise each is also printed, and
            // endl flushes it at once.
            if (!request_.json) env_.out << *line << std::endl;
        }
        return Finish(kSuccess);
    }

    TransferProgress Progress(int node)
    {
        return [this, node](const std::string& stage, int done, int total) {
            // Prints the first step, the last and every 50th. Example: with 120 steps it prints 1,
            // 50, 100 and 120.
            if (done == 1 || done == total || done % 50 == 0)
                env_.err << "node " << node << ": " << stage << " " << done << "/" << total << "\n";
        };
    }

    int Export()
    {
        const int node = request_.nodes.front();
        json_["command"] = "export";
        json_["node"] = node;
        json_["file"] = VisibleText(request_.file);
        SdoClient sdo = Sdo();
        NodeRead read =
            ReadNodeConfiguration(sdo, node, env_.stop, Progress(node), nullptr, request_.calibration);
        for (const std::string& failure : read.failures)
            Fault(AboutNode("node " + std::to_string(node), node, failure));
        if (read.cancelled) Fault("cancelled");
        // An incomplete read writes no file, even when some entries were read.
        if (!read.Complete()) {
            Fault("nothing was written to " + request_.file);
            return Finish(kFailure);
        }
        // The read time is stamped in whole seconds of the system clock.
        read.config.identity.readAt =
            std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        if (auto error = SaveNodeConfiguration(request_.file, read.config)) {
            Fault(*error);
            return Finish(kFailure);
        }
        int entries = 0;
        // Only entries that hold a value are counted.
        for (const auto& value : read.config.values) entries += value ? 1 : 0;
        json_["entries"] = entries;
        Say("Node " + std::to_string(node) + ": " + std::to_string(entries) + " entries written to " +
            request_.file);
        return Finish(kSuccess);
    }

    int Import()
    {
        json_["command"] = "import";
        json_["file"] = VisibleText(request_.file);
        json_["dryRun"] = request_.dryRun;
        ConfigFileRead file = LoadNodeConfiguration(request_.file);
        if (!file.config) {
            for (const std::string& error : file.errors) Fault(error);
            Fault("nothing was written to any node");
            return Finish(kFailure);
        }
        // Without --calibration the constants are removed before any node is compared; the warning
        // appears only when DropCalibration returns true.
        if (!request_.calibration && DropCalibration(*file.config))
            Warn(request_.file +
                 ": the calibration constants of the file are left out (--calibration --yes writes them)");
        json_["nodes"] = Json::array();
        bool complete = true;
        // Nodes are handled in order. After a stop, each remaining node gets a fault and no JSON
        // entry.
        for (int node : request_.nodes) {
            if (env_.stop.stop_requested()) {
                Fault("Node " + std::to_string(node) + ": stopped before it; nothing was sent to it");
                continue;
            }
            Json result;
            // ImportNode comes first in the && so it still runs after an earlier node has failed.
            complete = ImportNode(node, *file.config, result) && complete;
            json_["nodes"].push_back(std::move(result));
        }
        // A stop during the last node also marks the whole run as cancelled.
        if (env_.stop.stop_requested()) {
            Fault("cancelled");
            complete = false;
        }
        return Finish(complete ? kSuccess : kFailure);
    }

    bool ImportNode(int node, const NodeConfiguration& file, Json& json)
    {
        const std::string name = "Node " + std::to_string(node);
        json["node"] = node;
        SdoClient sdo = Sdo();
        const NodeRead read = ReadNodeConfiguration(sdo, node, env_.stop, Progress(node), &file);
        // A node that cannot be fully read gets no write at all, and its failures are reported
        // first.
        if (!read.Complete()) {
            for (const std::string& failure : read.failures) Fault(AboutNode(name, node, failure));
            Fault(name + ": could not be read; nothing was written to it");
            json["ok"] = false;
            return false;
        }
        const std::vector<ConfigDifference> differences = ConfigDifferences(read.config, file);
        Say(name + ": " + std::to_string(differences.size()) +
            (differences.size() == 1 ? " entry differs" : " entries differ"));
        for (const ConfigDifference& difference : differences) {
            char line[96];
            // snprintf cuts the line to 95 characters. The entry name is padded to 34 columns and
            // the node's value right-aligned in 10.
            std::snprintf(line, sizeof line, "  %-34s %10d -> %d",
                          ConfigEntries()[difference.entry].Name().c_str(), difference.inNode,
                          difference.inFile);
            Say(line);
        }
        // A dry run shows and records the differences but sends nothing, and counts as complete.
        if (request_.dryRun) {
            json["ok"] = true;
            json["differences"] = DifferencesJson(differences, nullptr);
            return true;
        }
        // The first stop lets the entry in flight finish; the second gives it up.
        const ImportResult result = ApplyConfigDifferences(sdo, node, differences, request_.save,
                                                           env_.stopNow, Progress(node), env_.stop);
        for (const std::string& line : DescribeImport(node, result)) Say(line);
        json["ok"] = result.Complete();
        json["differences"] = DifferencesJson(differences, &result);
        json["saved"] = result.saved ? Json(*result.saved) : Json(nullptr);
        // saved is optional and compares equal to false only when a save was attempted and failed;
        // only then are the reason and abort code added.
        if (result.saved == false) {
            json["saveReason"] = VisibleText(result.saveReason);
            if (result.saveAbortCode) PutAbort(json, "saveAbort", *result.saveAbortCode);
        }
        json["report"] = DescribeImport(node, result);
        // The failure also goes into the top-level "errors", besides this node's entry.
        if (!result.Complete()) json_["errors"].push_back(name + ": import incomplete");
        return result.Complete();
    }

    // result->entries[i] is read for differences[i], so the two lists must match by index. Each
    // state's enum value picks its text from kStates.
    static Json DifferencesJson(const std::vector<ConfigDifference>& differences, const ImportResult* result)
    {
        static constexpr const char* kStates[] = {"not attempted", "verified", "failed", "unconfirmed"};
        Json list = Json::array();
        for (std::size_t i = 0; i < differences.size(); ++i) {
            Json entry;
            entry["entry"] = ConfigEntries()[differences[i].entry].Name();
            entry["node"] = differences[i].inNode;
            entry["file"] = differences[i].inFile;
            if (result != nullptr) {
                entry["state"] = kStates[static_cast<int>(result->entries[i].state)];
                if (!result->entries[i].reason.empty())
                    entry["reason"] = VisibleText(result->entries[i].reason);
                if (result->entries[i].abortCode) PutAbort(entry, "abort", *result->entries[i].abortCode);
            }
            list.push_back(std::move(entry));
        }
        return list;
    }

    const Request& request_;
    const Environment& env_;
    LineQueue lines_;  // before the connection: the port's sink outlives its callbacks
    CommandIo io_;
    Json& json_ = io_.json;
    CanopenConnection connection_;
    // Set by Open, and handed to the record command.
    std::string port_;  // the port opened
};

// A usage error goes to standard error with the warnings. The JSON document is printed only when
// the raw arguments ask for it, and the exit is kUsage. Help and decode run here without a port.
int RunParsed(const std::vector<std::string>& args, const Environment& env)
{
    const std::variant<Request, UsageError> parsed = ParseArguments(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        Json json = Json::object();
        for (const std::string& warning : env.warnings) {
            env.err << "orvane-cli: " << VisibleText(warning) << "\n";
            json["warnings"].push_back(VisibleText(warning));
        }
        const std::string text = VisibleText(error->text);
        const std::string usage = UsageLine(error->command);
        env.err << "orvane-cli: " << text << "\n" << usage << "\n";
        json["ok"] = false;
        json["usageError"] = text;
        json["usage"] = usage;
        if (AsksForJson(args)) env.out << DumpJson(json) << "\n";
        return kUsage;
    }
    const Request& request = std::get<Request>(parsed);
    if (request.command == Command::Help) {
        for (const std::string& warning : env.warnings)
            env.err << "orvane-cli: " << VisibleText(warning) << "\n";
        env.out << HelpText(request.helpTopic);
        return kSuccess;
    }
    if (request.command == Command::Decode) {
        CommandIo io{request, env};
        for (const std::string& warning : env.warnings) io.Warn(warning);
        return DecodeTraceFile(io);
    }
    // The temporary CommandRun is destroyed once Run returns, closing the port after the command
    // has finished its output.
    return CommandRun(request, env).Run();
}

}  // namespace

int Run(const std::vector<std::string>& args, const Environment& env)
{
    // No exception leaves Run: each becomes a report and a failure exit.
    try {
        return RunParsed(args, env);
    } catch (const std::exception& error) {
        return ReportUnexpected(args, error.what(), env.out, env.err);
    } catch (...) {
        return ReportUnexpected(args, "an unknown exception", env.out, env.err);
    }
}

int ReportUnexpected(const std::vector<std::string>& args, const std::string& what, std::ostream& out,
                     std::ostream& err)
{
    // what is escaped by VisibleText, so the line and the JSON stay readable whatever bytes it
    // held.
    const std::string text = "internal error: " + VisibleText(what);
    err << "orvane-cli: " << text << "\n";
    if (AsksForJson(args)) out << DumpJson(Json{{"ok", false}, {"errors", Json::array({text})}}) << "\n";
    return kFailure;
}

}  // namespace orvane::cli
