/*
 * Reads a description's readable entries from one node, one transfer at a time. The key list is
 * fixed first, leaving out entries whose own or whose object's ObjFlags refuse reading on scan.
 * Each key is then read in order and its reading appended, so readings stays a prefix of keys. A
 * stop request, an empty result, a cancelled transfer, a time-out, an unsent request or a conflict
 * ends the loop with stopReason set. An abort by the node is kept as a reading and the loop goes
 * on.
 */
#include "tools/cli/CliDictionaryRead.h"

#include <span>

#include "tools/cli/CliValues.h"

namespace orvane::cli {

namespace {

// ObjFlags bit 1: a tool reading the node does not read this entry.
constexpr std::uint32_t kRefuseReadOnScan = 0x2;

bool Skipped(const dictionary::DeviceDescription& description, EntryKey key)
{
    // entry and object are dereferenced unchecked, so the key must come from this description's
    // own entries.
    const dictionary::Entry* entry = description.Find(key.index, key.sub);
    const auto object = description.objects.find(key.index);
    return (entry->objFlags.value_or(0) & kRefuseReadOnScan) != 0 ||
           (object->second.objFlags.value_or(0) & kRefuseReadOnScan) != 0;
}

}  // namespace

DictionaryRead ReadDictionary(CommandIo& io, SdoClient& sdo, const dictionary::DeviceDescription& description)
{
    const int node = io.request.nodes.front();
    DictionaryRead read;
    for (const EntryKey& key : ReadableEntries(description))
        if (!Skipped(description, key)) read.keys.push_back(key);
    const auto typeOf = [&](EntryKey key) { return description.Find(key.index, key.sub)->dataType; };
    const std::size_t total = read.keys.size();
    for (std::size_t i = 0; i < total; ++i) {
        if (io.env.stop.stop_requested()) {
            read.stopReason = "cancelled";
            break;
        }
        std::vector<EntryReading> one =
            ReadEntries(sdo, node, std::span(&read.keys[i], 1), typeOf, LimitsOf(io.env), {}, io.env.stopNow);
        if (one.empty()) {
            read.stopReason = "cancelled";
            break;
        }
        const std::size_t done = i + 1;
        if (done == 1 || done == total || done % 50 == 0)
            io.env.err << "node " << node << ": Reading " << done << "/" << total << "\n";
        read.readings.push_back(std::move(one.front()));
        const SdoDataResult::Outcome outcome = read.readings.back().result.outcome;
        if (outcome == SdoDataResult::Outcome::Cancelled) {
            read.stopReason = "cancelled";
            break;
        }
        if (outcome == SdoDataResult::Outcome::TimedOut || outcome == SdoDataResult::Outcome::NotSent ||
            outcome == SdoDataResult::Outcome::Conflict) {
            // With 200 keys and the node silent at the 10th, this reads "190 entries not read"; a
            // conflict replaces it with the result's own conflict text.
            read.stopReason = "Node " + std::to_string(node) + ": " + std::to_string(total - done) +
                              " entries not read after the node stopped answering";
            if (outcome == SdoDataResult::Outcome::Conflict)
                read.stopReason = read.readings.back().result.conflict;
            break;
        }
    }
    return read;
}

}  // namespace orvane::cli
