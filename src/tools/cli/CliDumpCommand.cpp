// dump: every readable entry of a node's EDS (or of the CiA 301 communication objects) with its
// value, or with the reason it could not be read.
#include <cstdio>

#include "base/VisibleText.h"
#include "dictionary/CommunicationProfile.h"
#include "dictionary/EdsReader.h"
#include "protocol/DataTypes.h"
#include "protocol/SdoAbortCode.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliDictionaryRead.h"
#include "tools/cli/CliValues.h"

namespace orvane::cli {

namespace {

// A longer DOMAIN is told by its size on the terminal; the document holds it whole.
constexpr std::size_t kShownDomainBytes = 32;

// Without an EDS the communication objects are a guess: an object or sub-index the node does not
// have is no failure.
bool NodeLacksIt(const SdoDataResult& result)
{
    // Counts only aborts sent by the node with the no-object or no-sub-index codes; a time-out or
    // any other abort stays a failure.
    return result.outcome == SdoDataResult::Outcome::Aborted &&
           result.abortedBy == SdoDataResult::AbortedBy::Node &&
           (result.abortCode == static_cast<std::uint32_t>(SdoAbortCode::kNoObject) ||
            result.abortCode == static_cast<std::uint32_t>(SdoAbortCode::kNoSubIndex));
}

// Fixed columns of 13 and 36 characters before the value; snprintf cuts a head longer than the
// 80-byte buffer.
std::string Line(EntryKey key, const std::string& name, const std::string& value)
{
    char head[80];
    std::snprintf(head, sizeof head, "%-13s %-36s ", EntryLabel(key).c_str(), name.c_str());
    return head + value;
}

}  // namespace

// Reads the node against the given EDS or, without one, against the communication profile. It
// prints one line and one JSON item per reading, then the counts. With an EDS every failed reading
// is a failure; without one, entries the node lacks are counted apart as absent.
int DumpNode(CommandIo& io, SdoClient& sdo)
{
    const int node = io.request.nodes.front();
    io.json["command"] = "dump";
    io.json["node"] = node;
    std::optional<dictionary::EdsRead> eds;
    if (!io.request.eds.empty()) {
        io.json["eds"] = VisibleText(io.request.eds);
        eds = dictionary::ReadEdsFile(io.request.eds);
        if (!eds->Ok()) {
            io.Fault(eds->fault);
            return io.Finish(kFailure);
        }
    }
    // Without --eds the communication profile is the frame, and its entries may be missing from a
    // node.
    const dictionary::DeviceDescription& description =
        eds ? *eds->description : dictionary::CommunicationProfile();
    const DictionaryRead read = ReadDictionary(io, sdo, description);

    io.json["entries"] = Json::array();
    std::size_t values = 0;
    std::size_t failures = 0;
    std::size_t absent = 0;
    for (const EntryReading& reading : read.readings) {
        const dictionary::Entry& entry = *description.Find(reading.key.index, reading.key.sub);
        // Absent entries are counted but neither printed nor put in the document; with an EDS the
        // same aborts count as failures.
        if (!eds && NodeLacksIt(reading.result)) {
            ++absent;
            continue;
        }
        const std::optional<DataType> type = EntryType(entry);
        Json item;
        item["index"] = reading.key.index;
        item["subindex"] = reading.key.sub;
        item["name"] = VisibleText(entry.parameterName);
        if (type) item["type"] = std::string(DataTypeShortName(*type));
        std::string shown;
        if (reading.result.Ok()) {
            // A transfer that succeeded still counts as a failure when its bytes do not form a
            // value of the entry's type.
            const ValueText text = ShowBytes(type, reading.result.data);
            item["size"] = reading.result.data.size();
            if (text.ok()) {
                ++values;
                item["value"] = VisibleText(text.text);
                shown = text.text;
                // A DOMAIN over 32 bytes shows only its size on the terminal, while the document
                // holds the whole value: 100 bytes shows "100 bytes (sdo read --file takes them)".
                if (type == DataType::Domain && reading.result.data.size() > kShownDomainBytes)
                    shown =
                        std::to_string(reading.result.data.size()) + " bytes (sdo read --file takes them)";
            } else {
                ++failures;
                item["error"] = VisibleText(text.reason);
                shown = "not read: the node sent " + std::to_string(reading.result.data.size()) +
                        " bytes: " + text.reason;
            }
        } else {
            ++failures;
            const std::string reason = SdoDataFailureReason(reading.result, sdo.Timeout());
            item["error"] = VisibleText(reason);
            // Abort details go into the item whichever side aborted; a failure without an abort
            // has only the error text.
            if (reading.result.abortedBy != SdoDataResult::AbortedBy::Nobody)
                PutAbort(item, "abort", reading.result.abortCode);
            shown = "not read: " + reason;
        }
        io.Say(Line(reading.key, entry.parameterName, shown));
        io.json["entries"].push_back(std::move(item));
    }
    // Keys left after an early end of the read; they are neither values nor failures but still
    // fail the command.
    const std::size_t unread = read.keys.size() - read.readings.size();
    io.json["read"] = values;
    io.json["failed"] = failures;
    io.json["notRead"] = unread;
    if (!eds) io.json["absent"] = absent;
    std::string summary = "Node " + std::to_string(node) + ": " + std::to_string(values) + " of " +
                          std::to_string(read.keys.size() - absent) + " entries read";
    if (absent > 0)
        summary +=
            "; " + std::to_string(absent) + " entries of the communication objects are not in the node";
    io.Say(summary);
    if (failures > 0)
        io.Fault("Node " + std::to_string(node) + ": " + std::to_string(failures) +
                 (failures == 1 ? " entry could not be read" : " entries could not be read"));
    if (unread > 0) io.Fault(read.stopReason);
    // Absent entries do not fail the command; any failed or unread entry does.
    return io.Finish(failures == 0 && unread == 0 ? kSuccess : kFailure);
}

}  // namespace orvane::cli
