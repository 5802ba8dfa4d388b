// dcf export: a node's values with its EDS as the frame, written to a DCF. dcf import: the DCF's
// values compared with the node's, the differing ones written and read back, and on request
// stored (0x1010 sub 1 "save").
#include <ctime>
#include <string>

#include "base/FileReplacement.h"
#include "base/VisibleText.h"
#include "dictionary/DcfWriter.h"
#include "dictionary/EdsReader.h"
#include "protocol/SdoProtocol.h"
#include "protocol/StoreRestore.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliDictionaryRead.h"
#include "tools/cli/CliValues.h"

namespace orvane::cli {

namespace {

// ObjFlags bit 0: a tool writing the node does not write this entry.
constexpr std::uint32_t kRefuseWriteOnDownload = 0x1;

// Only '/' separates directories, and a path without one is returned whole: "out/node5.dcf" gives
// "node5.dcf", "node5.dcf" stays as it is.
std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Formats the current local time with strftime into 32 bytes, enough for the DCF's "%I:%M%p" (for
// example "03:07PM") and "%m-%d-%Y" forms.
std::string Now(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// The entry's label and its parameter name, as used in every message and summary line about an
// entry.
std::string Named(EntryKey key, const dictionary::Entry& entry)
{
    return EntryLabel(key) + " " + entry.parameterName;
}

// One entry of an import: the value in the file and what became of it.
struct ImportEntry {
    EntryKey key;
    // Points into the DCF's description, so that description must outlive the plan and every
    // pointer taken from it.
    const dictionary::Entry* entry = nullptr;
    DataType type = DataType::Unsigned32;
    // The file's value converted to bytes of type; written only when it differs from inNode.
    std::vector<std::uint8_t> inFile;
    // The node's value from ReadNodeValues before anything is written; empty until then.
    std::vector<std::uint8_t> inNode;
    // Stays NotAttempted for a dry run and for entries not reached after a stop request;
    // DifferenceJson indexes its state names by this order.
    enum class State { NotAttempted, Verified, Failed } state = State::NotAttempted;
    std::string reason;
    // Set only when the node itself aborted the write or the read back.
    std::optional<std::uint32_t> abortCode;
};

// Bytes that do not fit the type (for example a size that does not match) are shown untyped rather
// than hidden behind a display error.
std::string Shown(DataType type, const std::vector<std::uint8_t>& bytes)
{
    const ValueText text = ShowBytes(type, bytes);
    return text.ok() ? text.text : ShowBytes(std::nullopt, bytes).text;
}

// The entries the file gives values for that an import writes; false (and said) on a fault of
// the file.
bool PlanImport(CommandIo& io, const dictionary::DeviceDescription& dcf, std::vector<ImportEntry>& plan)
{
    // Import has one target node, taken from the front of nodes, which must not be empty.
    const int node = io.request.nodes.front();
    bool ok = true;
    for (const auto& [index, object] : dcf.objects) {
        // Type definition objects and the store and restore objects never carry parameter values
        // for the node.
        if (dictionary::DeviceDescription::IsTypeDefinitionIndex(index)) continue;
        // Store and restore are commands, not parameters.
        if (index == kStoreParameters || index == kRestoreDefaults) continue;
        for (const auto& [sub, entry] : object.entries) {
            const EntryKey key{index, sub};
            // Only entries the file gives a value for and whose access type allows writing are
            // candidates.
            if (!entry.parameterValue || !dictionary::IsWritable(entry.accessType)) continue;
            // The refuse-write flag counts whether it is set on the entry or on its whole object.
            if (((entry.objFlags.value_or(0) | object.objFlags.value_or(0)) & kRefuseWriteOnDownload) != 0)
                continue;
            // A write-only entry cannot be read back for verification, so it is warned about and
            // left out instead of being written blind.
            if (!dictionary::IsReadable(entry.accessType)) {
                io.Warn(io.request.file + ": " + Named(key, entry) +
                        " is write-only and cannot be verified: it is not written");
                continue;
            }
            const std::optional<DataType> type = EntryType(entry);
            const std::string where =
                io.request.file + ":" + std::to_string(entry.line) + ": " + Named(key, entry);
            // Fault returns false, so ok turns false but the loop goes on, reporting every fault
            // of the file in one run rather than only the first.
            if (!type) {
                ok = io.Fault(where + ": data type has no value form");
                continue;
            }
            // Converts the file's value text into bytes of the entry's type, with the target node
            // passed in; a text that does not convert is a fault of the file.
            ValueBytes bytes = FieldBytes(*entry.parameterValue, *type, node);
            if (!bytes.ok()) {
                ok = io.Fault(where + ": " + bytes.reason);
                continue;
            }
            ImportEntry item;
            item.key = key;
            item.entry = &entry;
            item.type = *type;
            item.inFile = std::move(bytes.bytes);
            plan.push_back(std::move(item));
        }
    }
    // plan may hold entries even when this is false; the caller then writes nothing at all.
    return ok;
}

// Reads the node's value of every planned entry; false (and said) when any could not be read.
bool ReadNodeValues(CommandIo& io, SdoClient& sdo, std::vector<ImportEntry>& plan)
{
    const int node = io.request.nodes.front();
    for (std::size_t i = 0; i < plan.size(); ++i) {
        ImportEntry& item = plan[i];
        // Checked before each transfer; Fault returns false, so a stop ends the read as a failure.
        if (io.env.stop.stop_requested()) return io.Fault("cancelled");
        const std::size_t done = i + 1;
        // Progress is throttled to the first, every 50th and the last entry: for 120 entries it
        // prints 1, 50, 100 and 120.
        if (done == 1 || done == plan.size() || done % 50 == 0)
            io.env.err << "node " << node << ": Reading " << done << "/" << plan.size() << "\n";
        const SdoDataResult result =
            sdo.UploadData(node, item.key.index, item.key.sub,
                           UploadOptionsFor(item.entry->dataType, LimitsOf(io.env)), io.env.stopNow);
        // The first entry that cannot be read ends the read; the entries after it keep an empty
        // inNode and the caller writes nothing.
        if (!result.Ok()) {
            io.Fault("Node " + std::to_string(node) + ": " + Named(item.key, *item.entry) + ": " +
                     SdoDataFailureReason(result, sdo.Timeout()));
            return false;
        }
        item.inNode = result.data;
    }
    return true;
}

void WriteAndVerify(CommandIo& io, SdoClient& sdo, ImportEntry& item, std::size_t done, std::size_t total)
{
    const int node = io.request.nodes.front();
    // Unlike the reads, every write prints its progress, since only differing entries are written.
    io.env.err << "node " << node << ": Writing " << done << "/" << total << "\n";
    const SdoDataResult written = sdo.DownloadData(
        node, item.key.index, item.key.sub, item.inFile,
        DownloadOptionsFor(item.entry->dataType, item.inFile.size(), LimitsOf(io.env)), io.env.stopNow);
    // failed ends up pointing at whichever step failed: the download, or the read back after a
    // download that succeeded; nullptr when both succeed.
    const SdoDataResult* failed = &written;
    SdoDataResult back;
    if (written.Ok()) {
        back = sdo.UploadData(node, item.key.index, item.key.sub,
                              UploadOptionsFor(item.entry->dataType, LimitsOf(io.env)), io.env.stopNow);
        failed = back.Ok() ? nullptr : &back;
    }
    if (failed != nullptr) {
        item.state = ImportEntry::State::Failed;
        item.reason = SdoDataFailureReason(*failed, sdo.Timeout());
        // An abort code is kept only when the node aborted; a time-out or a failure on the tool's
        // side leaves it empty.
        if (failed->abortedBy == SdoDataResult::AbortedBy::Node) item.abortCode = failed->abortCode;
        return;
    }
    // A write the node accepted counts as failed when the value read back differs byte for byte
    // from the file's, and the reason shows what the node holds.
    if (back.data != item.inFile) {
        item.state = ImportEntry::State::Failed;
        item.reason = "reads back " + Shown(item.type, back.data);
        return;
    }
    item.state = ImportEntry::State::Verified;
}

Json DifferenceJson(const ImportEntry& item, bool written)
{
    // Indexed by ImportEntry::State, so these strings must stay in the enum's order.
    static constexpr const char* kStates[] = {"not attempted", "verified", "failed"};
    Json json;
    json["index"] = item.key.index;
    json["subindex"] = item.key.sub;
    json["name"] = VisibleText(item.entry->parameterName);
    json["node"] = VisibleText(Shown(item.type, item.inNode));
    json["file"] = VisibleText(Shown(item.type, item.inFile));
    // A dry run lists only the two values; state, reason and abort appear only after writing was
    // attempted.
    if (written) {
        json["state"] = kStates[static_cast<int>(item.state)];
        if (!item.reason.empty()) json["reason"] = VisibleText(item.reason);
        if (item.abortCode) PutAbort(json, "abort", *item.abortCode);
    }
    return json;
}

}  // namespace

// Reads the EDS, reads the node's entries through ReadDictionary, then writes the DCF. An early
// end of the read writes no file. Single entries that fail are reported but still leave a file,
// and the exit code then marks the failure.
int ExportDcf(CommandIo& io, SdoClient& sdo)
{
    const int node = io.request.nodes.front();
    const std::string& out = io.request.file;
    io.json["command"] = "dcf export";
    io.json["node"] = node;
    io.json["eds"] = VisibleText(io.request.eds);
    io.json["file"] = VisibleText(out);
    const dictionary::EdsRead eds = dictionary::ReadEdsFile(io.request.eds);
    if (!eds.Ok()) {
        io.Fault(eds.fault);
        return io.Finish(kFailure);
    }
    const DictionaryRead read = ReadDictionary(io, sdo, *eds.description);
    // Fewer readings than keys means the read ended early (cancelled, no answer, conflict), and a
    // partial DCF is not written.
    if (read.readings.size() < read.keys.size()) {
        io.Fault(read.stopReason);
        io.Fault("nothing was written to " + out);
        return io.Finish(kFailure);
    }
    dictionary::DcfNode dcf;
    dcf.nodeId = static_cast<std::uint8_t>(node);
    // The bit rate in kbit/s: "125000" gives 125, any remainder below 1000 being dropped.
    dcf.baudrate = static_cast<std::uint32_t>(std::stoul(io.request.bitRate) / 1000);
    dcf.fileName = FileNameOf(out);
    dcf.modificationTime = Now("%I:%M%p");
    dcf.modificationDate = Now("%m-%d-%Y");
    dcf.modifiedBy = "orvane-cli";
    io.json["notRead"] = Json::array();
    for (const EntryReading& reading : read.readings) {
        // Only readings that succeeded become values; each failure is a fault and an item of
        // notRead, and the file is written without it.
        if (reading.result.Ok()) {
            dcf.values[{reading.key.index, reading.key.sub}] = reading.result.data;
            continue;
        }
        // Find is dereferenced unchecked because every reading's key came from this same
        // description.
        const dictionary::Entry& entry = *eds.description->Find(reading.key.index, reading.key.sub);
        const std::string reason = SdoDataFailureReason(reading.result, sdo.Timeout());
        io.Fault("Node " + std::to_string(node) + ": " + Named(reading.key, entry) + " not read: " + reason);
        io.json["notRead"].push_back(Json{
            {"index", reading.key.index}, {"subindex", reading.key.sub}, {"reason", VisibleText(reason)}});
    }
    const dictionary::DcfText text = dictionary::WriteDcf(*eds.description, dcf);
    // ReplaceFile returns a fault only on failure; any fault there ends the command before values
    // are counted.
    if (auto fault = ReplaceFile(out, text.text)) {
        io.Fault(out + ": " + fault->reason);
        return io.Finish(kFailure);
    }
    io.json["notWritten"] = Json::array();
    for (const std::string& left : text.notWritten) {
        io.Warn(out + ": value not written: " + left);
        io.json["notWritten"].push_back(VisibleText(left));
    }
    // Values that WriteDcf could not put in the file are subtracted: 40 read, 2 not written gives
    // 38.
    const std::size_t values = dcf.values.size() - text.notWritten.size();
    io.json["values"] = values;
    io.Say("Node " + std::to_string(node) + ": " + std::to_string(dcf.values.size()) + " of " +
           std::to_string(read.keys.size()) + " entries read, " + std::to_string(values) +
           " values written to " + out);
    // Success needs every key read; values WriteDcf left out only warn and do not fail the
    // command.
    return io.Finish(dcf.values.size() == read.keys.size() ? kSuccess : kFailure);
}

// Runs in a fixed order: read and plan the DCF, read every planned entry from the node, compare,
// show the differences, then write and verify each one and optionally store. Nothing is written
// unless the file plans cleanly and every planned entry was read.
int ImportDcf(CommandIo& io, SdoClient& sdo)
{
    const int node = io.request.nodes.front();
    const std::string name = "Node " + std::to_string(node);
    io.json["command"] = "dcf import";
    io.json["node"] = node;
    io.json["file"] = VisibleText(io.request.file);
    io.json["dryRun"] = io.request.dryRun;
    const dictionary::EdsRead dcf = dictionary::ReadEdsFile(io.request.file);
    std::vector<ImportEntry> plan;
    // Short-circuit: PlanImport runs only on a DCF that was read; any fault of either kind stops
    // the import before the node is touched.
    if (!dcf.Ok() || !PlanImport(io, *dcf.description, plan)) {
        if (!dcf.Ok()) io.Fault(dcf.fault);
        io.Fault("nothing was written to the node");
        return io.Finish(kFailure);
    }
    // A DCF made for another node id is only warned about; its values still go to the requested
    // node.
    if (const auto& commissioning = dcf.description->commissioning;
        commissioning && commissioning->nodeId && *commissioning->nodeId != node)
        io.Warn(io.request.file + " was made for node " + std::to_string(*commissioning->nodeId) +
                "; its values are written to node " + std::to_string(node));
    // All values are read before the first write, so a node that cannot be read is left untouched
    // rather than half written.
    if (!ReadNodeValues(io, sdo, plan)) {
        io.Fault(name + ": could not be read; nothing was written to it");
        return io.Finish(kFailure);
    }
    std::vector<ImportEntry*> differences;
    // Only entries whose node value differs from the file's are written; equal ones are neither
    // written nor listed.
    for (ImportEntry& item : plan)
        if (item.inNode != item.inFile) differences.push_back(&item);
    io.Say(name + ": " + std::to_string(differences.size()) +
           (differences.size() == 1 ? " entry differs" : " entries differ"));
    for (const ImportEntry* item : differences) {
        // Fixed columns of 13 and 34 characters; snprintf cuts a head longer than the buffer
        // rather than overflow it.
        char line[160];
        std::snprintf(line, sizeof line, "  %-13s %-34s ", EntryLabel(item->key).c_str(),
                      item->entry->parameterName.c_str());
        io.Say(line + Shown(item->type, item->inNode) + " -> " + Shown(item->type, item->inFile));
    }
    io.json["differences"] = Json::array();
    // A dry run stops after showing and listing the differences and succeeds without writing or
    // storing.
    if (io.request.dryRun) {
        for (const ImportEntry* item : differences)
            io.json["differences"].push_back(DifferenceJson(*item, false));
        return io.Finish(kSuccess);
    }
    bool cancelled = false;
    for (std::size_t i = 0; i < differences.size(); ++i) {
        // The stop is checked between entries; entries not yet reached stay NotAttempted and the
        // import counts as cancelled.
        if (io.env.stop.stop_requested()) {
            cancelled = true;
            break;
        }
        WriteAndVerify(io, sdo, *differences[i], i + 1, differences.size());
    }
    std::size_t verified = 0;
    for (const ImportEntry* item : differences) {
        verified += item->state == ImportEntry::State::Verified ? 1 : 0;
        if (item->state == ImportEntry::State::Failed)
            io.Say(name + ": " + Named(item->key, *item->entry) + " " + item->reason);
        io.json["differences"].push_back(DifferenceJson(*item, true));
    }
    // With no differences this is 0 == 0, true, so an import with nothing to write is complete and
    // may still store.
    const bool allVerified = verified == differences.size();
    std::string summary = name + ": " + std::to_string(verified) + " of " +
                          std::to_string(differences.size()) + " entries written and verified";
    // Without a stop every unverified entry has failed: 5 differences with 3 verified gives "3 of
    // 5 entries written and verified, 2 failed". After a stop the count would include entries
    // never attempted, so it is left out.
    if (const std::size_t failed = differences.size() - verified; failed > 0 && !cancelled)
        summary += ", " + std::to_string(failed) + " failed";
    if (cancelled) summary += "; cancelled";
    std::optional<bool> saved;
    // Storing is attempted only when every difference was verified and no stop was asked for;
    // otherwise a --save request is reported as not stored.
    if (io.request.save && allVerified && !io.env.stop.stop_requested()) {
        const SdoResult store = sdo.Download(node, kStoreParameters, 1, PackLittleEndian(kSaveSignature), 4,
                                             true, io.env.stopNow);
        saved = store.Ok();
        if (store.Ok()) {
            summary += "; stored (0x1010 sub 1)";
        } else {
            const std::string reason = SdoFailureReason(store, sdo.Timeout());
            summary += "; not stored: " + reason;
            io.json["saveReason"] = VisibleText(reason);
            if (store.outcome == SdoResult::Outcome::Aborted) PutAbort(io.json, "saveAbort", store.abortCode);
        }
    } else if (io.request.save) {
        summary += "; not stored";
    }
    // null when no store was attempted, true or false for the store's result.
    io.json["saved"] = saved ? Json(*saved) : Json(nullptr);
    io.Say(summary);
    // With --save the import is complete only if the store succeeded as well; a cancel or any
    // failed entry always makes it incomplete.
    const bool complete = allVerified && !cancelled && (!io.request.save || saved == true);
    if (!complete) io.Fault(name + ": import incomplete");
    return io.Finish(complete ? kSuccess : kFailure);
}

}  // namespace orvane::cli
