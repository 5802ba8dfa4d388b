/*
 * Reads a TOVA node's configuration entries over SDO, finds where they differ from a file's
 * values, and writes back only those entries, reading each one back to verify it.
 * ReadNodeConfiguration first probes the device type, then takes the ADC lists, firmware and
 * serial from one ReadAdcConfiguration pass (ReadIdentityAndAdc), then reads every other wanted
 * entry through ReadEntry. ApplyConfigDifferences sends each difference through WriteEntry and
 * reads it back through ReadEntry; it sends the EEPROM store only when every difference was
 * verified. A time-out, an unsent request or a conflict ends either run (NodeGone). DescribeImport
 * turns the ImportResult into text for a person.
 */
#include "device/NodeConfigTransfer.h"

#include <array>
#include <chrono>
#include <map>
#include <variant>

#include "canopen/SdoClient.h"
#include "device/AdcConfigRead.h"
#include "device/AdcConfigWrite.h"
#include "device/CalibrationTransfer.h"
#include "device/EepromGroups.h"
#include "device/EepromRequest.h"
#include "device/EepromValuesTable.h"
#include "device/NodeConfigEntries.h"
#include "device/ParameterRules.h"

namespace orvane {

namespace {

// The steps of the configuration window's ADC read, kept as they come.
struct AdcReading {
    std::map<AdcList, AdcListRead> lists;
    std::optional<FirmwareRead> firmware;
    std::optional<SerialRead> serial;

    // Keyed by list, so a list reported twice keeps only its last read.
    void operator()(const AdcListRead& read) { lists.insert_or_assign(read.list, read); }
    void operator()(const FirmwareRead& read) { firmware = read; }
    void operator()(const SerialRead& read) { serial = read; }
};

// The node's abort code, when it aborted the transfer.
std::optional<std::uint32_t> AbortCodeOf(const SdoResult& result)
{
    // Any other outcome gives nothing, even if abortCode holds a value.
    if (result.outcome != SdoResult::Outcome::Aborted) return std::nullopt;
    return result.abortCode;
}

// The node did not answer or the request did not leave: the node is taken to be gone. Two devices
// answering for the node end the run as well: none of their answers can be trusted.
bool NodeGone(const SdoResult& result)
{
    // Aborted and Cancelled give false: an abort means the node answered, and the caller handles a
    // cancel on its own.
    return result.outcome == SdoResult::Outcome::TimedOut || result.outcome == SdoResult::Outcome::NotSent ||
           result.outcome == SdoResult::Outcome::Conflict;
}

// Whether the node answers at all, asked once before anything else, so that a missing node ends
// the run after one time-out rather than after one per identity read. The reason when it does not.
std::optional<std::string> NodeMissing(SdoClient& sdo, int nodeId, std::stop_token stop)
{
    constexpr int kDeviceType = 0x1000;  // every CANopen node holds it
    const SdoResult probe = sdo.Upload(nodeId, kDeviceType, 0, stop);
    // A time-out gets a short text naming the node. NotSent and Conflict take SdoFailureReason's
    // text. Any other outcome, an abort included, counts as the node being present.
    if (probe.outcome == SdoResult::Outcome::TimedOut)
        return "node " + std::to_string(nodeId) + " does not answer";
    if (probe.outcome == SdoResult::Outcome::NotSent || probe.outcome == SdoResult::Outcome::Conflict)
        return SdoFailureReason(probe, sdo.Timeout());
    return std::nullopt;
}

// Only ReadEntry sets value. The write helpers fill in only result and, on failure, reason.
struct EntryValue {
    SdoResult result;
    std::optional<std::int32_t> value;
    std::string reason;  // when no value
};

// One entry read as its window reads it, and kept only when a file could hold it.
EntryValue ReadEntry(SdoClient& sdo, int nodeId, const ConfigEntry& entry, std::stop_token stop)
{
    // Calibration constants are decoded by ConstantOf with no range check. ADC lists map their raw
    // code byte to a list position. Every other entry is decoded through its table and then
    // checked against its range.
    EntryValue read;
    read.result = sdo.Upload(nodeId, entry.item.index, entry.item.subIndex, stop);
    if (!read.result.Ok()) {
        read.reason = SdoFailureReason(read.result, sdo.Timeout());
        return read;
    }
    if (entry.calibration) {
        read.value = ConstantOf(read.result);
        return read;
    }
    // Taken for every non-calibration entry, but used only by the ADC-list branch.
    const std::uint8_t code = read.result.answer[kSdoValue];
    if (entry.adcList) {
        // A code missing from the list leaves value empty with a reason, so the caller counts the
        // entry as not read.
        read.value = AdcListPosition(*entry.adcList, code);
        if (!read.value)
            read.reason = "the node holds code " + std::to_string(code) + ", which the list does not have";
        return read;
    }
    // entry.table is dereferenced here, so every entry that is neither an ADC list nor a
    // calibration constant must have a table.
    const std::int64_t value = DecodeAnswer(*entry.table, read.result);
    // For example, with range 0..5000000 and a node holding 6000000, this returns no value and the
    // reason "the node holds 6000000, outside 0..5000000".
    if (!entry.range.Holds(value)) {
        read.reason = "the node holds " + std::to_string(value) + ", outside " +
                      std::to_string(entry.range.min) + ".." + std::to_string(entry.range.max);
        return read;
    }
    read.value = static_cast<std::int32_t>(value);
    return read;
}

void ReadIdentityAndAdc(SdoClient& sdo, int nodeId, std::stop_token stop, NodeRead& read,
                        const NodeConfiguration* wanted)
{
    AdcReading adc;
    // ReadAdcConfiguration reports each step through the callback, and std::visit sends the step
    // to the matching AdcReading overload.
    ReadAdcConfiguration(sdo, nodeId, stop, [&adc](const AdcReadStep& step) { std::visit(adc, step); });
    // On a stop, the run returns before any identity is filled in, so nodeId stays empty too.
    if (stop.stop_requested()) return;
    read.config.identity.nodeId = nodeId;
    if (adc.firmware) read.config.identity.firmware = adc.firmware->Text();
    if (adc.serial) read.config.identity.serial = adc.serial->Text();
    const std::span<const ConfigEntry> entries = ConfigEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Only ADC-list entries are handled here. When wanted is given, only the lists it holds
        // are taken; otherwise every list is taken, whatever the calibration flag.
        if (!entries[i].adcList || (wanted != nullptr && !wanted->values[i])) continue;
        const auto list = adc.lists.find(*entries[i].adcList);
        // A list that was never reported and a list whose transfer failed get the same text. A
        // code outside the list gets its own text.
        if (list == adc.lists.end() || !list->second.result.Ok()) {
            read.failures.push_back(entries[i].Name() + ": could not be read");
        } else if (const std::optional<int> position = list->second.Position()) {
            read.config.values[i] = *position;
        } else {
            read.failures.push_back(entries[i].Name() + ": the node holds a code outside the list");
        }
    }
    // A failed DAC count read leaves dacChannels empty, adds no failure and is not counted in the
    // progress total.
    const tova::Entry dac = tova::kDacChannelCount;
    const SdoResult count = sdo.Upload(nodeId, dac.index, dac.subIndex, stop);
    if (count.Ok())
        read.config.identity.dacChannels = static_cast<int>(DecodeAnswer(EepromValuesTable(), count));
}

// The list's code, as the configuration window writes it.
EntryValue WriteAdcEntry(SdoClient& sdo, int nodeId, AdcList list, std::int32_t code, std::stop_token stop)
{
    EntryValue written;
    written.result = WriteAdcList(sdo, nodeId, list, code, stop);
    if (!written.result.Ok()) written.reason = SdoFailureReason(written.result, sdo.Timeout());
    return written;
}

// The write enable, then the constant, as the calibration window writes it.
EntryValue WriteCalibrationEntry(SdoClient& sdo, int nodeId, const ConfigEntry& entry, std::int32_t value,
                                 std::stop_token stop)
{
    const ConstantWriteResult done =
        WriteConstantAfterEnable(sdo, nodeId, entry.item.index, entry.item.subIndex, value, stop);
    EntryValue written;
    written.result = done.result;
    // The "write enable: " prefix appears only when the enable itself failed, so the text tells
    // which of the two transfers went wrong.
    if (!done.result.Ok())
        written.reason =
            (done.enabled ? "" : "write enable: ") + SdoFailureReason(done.result, sdo.Timeout());
    return written;
}

EntryValue WriteEntry(SdoClient& sdo, int nodeId, const ConfigEntry& entry,
                      const ConfigDifference& difference, std::stop_token stop)
{
    // ADC lists are tested first, then calibration constants; everything else goes through the
    // item table.
    if (entry.adcList) return WriteAdcEntry(sdo, nodeId, *entry.adcList, difference.inFile, stop);
    if (entry.calibration) return WriteCalibrationEntry(sdo, nodeId, entry, difference.inFile, stop);
    EntryValue written;
    // DecideWrite gets the file value as the text of an edited field and the node value as the
    // known one. Anything other than Send leaves result at its default and sets only reason.
    const WriteStep step = DecideWrite(entry.item, std::to_string(difference.inFile), difference.inNode);
    if (step.action != WriteStep::Action::Send) {
        written.reason = "not a value this entry takes";
        return written;
    }
    // The value is sent as 32 bits little-endian. The transfer size comes from the item's kind and
    // the size indication from the entry's table.
    written.result = sdo.Download(nodeId, entry.item.index, entry.item.subIndex,
                                  PackLittleEndian(static_cast<std::uint32_t>(step.value)),
                                  BytesOf(entry.item.kind), entry.table->indicateSize, stop);
    if (!written.result.Ok()) written.reason = SdoFailureReason(written.result, sdo.Timeout());
    return written;
}

void Report(const TransferProgress& progress, const char* stage, int done, int total)
{
    // Progress is optional; an empty function is skipped.
    if (progress) progress(stage, done, total);
}

// Reasons for an Unconfirmed entry: the first is for a cancel during the write, the second for a
// stop before the read back.
constexpr const char* kSentNotConfirmed = "sent, but not confirmed: stopped before the node answered";
constexpr const char* kWrittenNotReadBack = "written, but not confirmed: stopped before it was read back";

std::string NameOf(const ConfigDifference& difference)
{
    // difference.entry must index ConfigEntries().
    return ConfigEntries()[difference.entry].Name();
}

}  // namespace

bool DropCalibration(NodeConfiguration& config)
{
    bool held = false;
    const std::span<const ConfigEntry> entries = ConfigEntries();
    // Bounded by both sizes, so a values vector shorter than ConfigEntries() is not overrun.
    // Returns true when at least one constant was held and cleared.
    for (std::size_t i = 0; i < entries.size() && i < config.values.size(); ++i) {
        if (!entries[i].calibration || !config.values[i]) continue;
        config.values[i].reset();
        held = true;
    }
    return held;
}

NodeRead ReadNodeConfiguration(SdoClient& sdo, int nodeId, std::stop_token stop,
                               const TransferProgress& progress, const NodeConfiguration* wanted,
                               bool calibration)
{
    NodeRead read;
    read.config = NodeConfiguration::Empty();
    const std::span<const ConfigEntry> entries = ConfigEntries();
    // With wanted given, exactly the entries it holds are read and the calibration flag is
    // ignored. Otherwise every entry is read, except calibration constants unless calibration is
    // true.
    const auto isWanted = [&](std::size_t i) {
        if (wanted != nullptr) return wanted->values[i].has_value();
        return !entries[i].calibration || calibration;
    };
    // Step 1 covers the probe and the whole ADC read; each wanted non-ADC entry adds one. With
    // three such entries, total is 4: "Reading 1/4" first, then 2, 3 and 4.
    int total = 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].adcList && isWanted(i)) ++total;
    }
    Report(progress, "Reading", 1, total);
    // Set kConflictMemory earlier than now, so the ConflictSince check at the end looks back that
    // much further than the run's start.
    const auto began = std::chrono::steady_clock::now() - SdoChannel::kConflictMemory;
    if (const std::optional<std::string> missing = NodeMissing(sdo, nodeId, stop)) {
        // A probe that fails because of a stop counts as a cancel, with no failure text.
        read.cancelled = stop.stop_requested();
        if (!read.cancelled) read.failures.push_back(*missing);
        return read;
    }
    ReadIdentityAndAdc(sdo, nodeId, stop, read, wanted);
    int done = 1;
    for (std::size_t i = 0; i < entries.size() && !stop.stop_requested(); ++i) {
        if (entries[i].adcList || !isWanted(i)) continue;
        Report(progress, "Reading", ++done, total);
        if (stop.stop_requested()) break;
        const EntryValue value = ReadEntry(sdo, nodeId, entries[i], stop);
        // A cancelled read ends the loop with no failure text; read.cancelled is set after the
        // loop.
        if (value.result.outcome == SdoResult::Outcome::Cancelled) break;
        if (value.value) {
            read.config.values[i] = value.value;
            continue;
        }
        // A conflict is not reported per entry; the conflict is reported once, below, through
        // ConflictSince.
        if (value.result.outcome == SdoResult::Outcome::Conflict) break;
        read.failures.push_back(entries[i].Name() + ": " + value.reason);
        if (NodeGone(value.result)) {
            // The note about later entries is added only when this entry is not the last one
            // counted.
            if (done < total)
                read.failures.push_back("the node stopped answering; the entries after it were not read");
            break;
        }
    }
    read.cancelled = stop.stop_requested();
    // Two devices on the node ID spoil every value read, the identity's included.
    if (const std::optional<std::string> conflict = sdo.ConflictSince(nodeId, began)) {
        read.failures.push_back(*conflict);
    }
    return read;
}

std::vector<ConfigDifference> ConfigDifferences(const NodeConfiguration& node, const NodeConfiguration& file)
{
    std::vector<ConfigDifference> differences;
    // Entries that only one side holds are skipped, and the loop stops at the shorter of the two.
    for (std::size_t i = 0; i < node.values.size() && i < file.values.size(); ++i) {
        if (node.values[i] && file.values[i] && *node.values[i] != *file.values[i])
            differences.push_back({i, *node.values[i], *file.values[i]});
    }
    return differences;
}

int ImportResult::Count(EntryOutcome::State state) const
{
    int count = 0;
    for (const EntryOutcome& entry : entries) count += entry.state == state ? 1 : 0;
    return count;
}

bool ImportResult::Complete() const
{
    // saved == true is false for an empty optional, so an unanswered save is not complete. With no
    // differences and no save asked, the result is complete.
    return !cancelled && Count(EntryOutcome::State::Verified) == static_cast<int>(entries.size()) &&
           (!saveAsked || saved == true);
}

ImportResult ApplyConfigDifferences(SdoClient& sdo, int nodeId,
                                    const std::vector<ConfigDifference>& differences, bool save,
                                    std::stop_token stop, const TransferProgress& progress,
                                    std::stop_token stopBetween)
{
    // Only stop is passed into the transfers, so stopBetween takes effect only at the checks
    // between steps.
    const auto stopped = [&] { return stop.stop_requested() || stopBetween.stop_requested(); };
    ImportResult result;
    result.saveAsked = save;
    // Every difference starts as NotAttempted, so entries after a break keep that state.
    for (const ConfigDifference& difference : differences)
        result.entries.push_back({difference, EntryOutcome::State::NotAttempted, {}});
    const int total = static_cast<int>(differences.size());
    bool gone = false;
    // When a transfer finds the node gone, the loop ends after that entry, which is already
    // recorded as Failed.
    for (int i = 0; i < total && !gone; ++i) {
        EntryOutcome& outcome = result.entries[i];
        const ConfigEntry& entry = ConfigEntries()[outcome.difference.entry];
        Report(progress, "Writing", i + 1, total);
        if (stopped()) break;
        const EntryValue written = WriteEntry(sdo, nodeId, entry, outcome.difference, stop);
        // A cancelled write may already have left, so its entry is Unconfirmed and the run ends.
        if (written.result.outcome == SdoResult::Outcome::Cancelled) {
            outcome.state = EntryOutcome::State::Unconfirmed;
            outcome.reason = kSentNotConfirmed;
            break;
        }
        // Failed is the default here; only a matching read back changes it to Verified.
        outcome.state = EntryOutcome::State::Failed;
        gone = NodeGone(written.result);
        if (!written.result.Ok()) {
            outcome.reason = "not written: " + written.reason;
            outcome.abortCode = AbortCodeOf(written.result);
            continue;
        }
        Report(progress, "Verifying", i + 1, total);
        EntryValue back;
        // back starts as Cancelled, so a stop before the read back is handled like a cancelled
        // read: the entry becomes Unconfirmed.
        back.result.outcome = SdoResult::Outcome::Cancelled;
        // Tests only stop, not stopBetween, so the gentler stop still lets this entry be read
        // back.
        if (!stop.stop_requested()) back = ReadEntry(sdo, nodeId, entry, stop);
        if (back.result.outcome == SdoResult::Outcome::Cancelled) {
            outcome.state = EntryOutcome::State::Unconfirmed;
            outcome.reason = kWrittenNotReadBack;
            break;
        }
        gone = NodeGone(back.result);
        if (!back.value) {
            outcome.reason = "written, but not read back: " + back.reason;
            outcome.abortCode = AbortCodeOf(back.result);
        } else if (*back.value != outcome.difference.inFile) {
            outcome.reason = "written, but the node holds " + std::to_string(*back.value);
        } else {
            outcome.state = EntryOutcome::State::Verified;
        }
    }
    result.cancelled = stopped();
    // The store is sent only when it was asked, nothing stopped the run and every difference was
    // verified. With no differences, total is 0 and an asked store is still sent.
    if (!save || result.cancelled || result.Count(EntryOutcome::State::Verified) != total) return result;
    Report(progress, "Saving", 1, 1);
    if (stopped()) {
        result.cancelled = true;
        return result;
    }
    // Set before the transfer, so a later cancel still shows that the store may have left.
    result.saveSent = true;
    const std::optional<SdoResult> stored = StoreParameters(sdo, nodeId, kEepromGroups[0], stop);
    // No result from StoreParameters is taken as a cancel, and saved stays empty.
    if (!stored) {
        result.cancelled = true;
        return result;
    }
    result.saved = stored->Ok();
    if (!stored->Ok()) {
        result.saveReason = SdoFailureReason(*stored, sdo.Timeout());
        result.saveAbortCode = AbortCodeOf(*stored);
    }
    return result;
}

std::vector<std::string> DescribeImport(int nodeId, const ImportResult& result)
{
    const std::string node = "Node " + std::to_string(nodeId) + ": ";
    std::vector<std::string> lines;
    std::string notAttempted;
    for (const EntryOutcome& entry : result.entries) {
        // Failed and Unconfirmed entries each get a line. NotAttempted names are joined into one
        // line.
        if (entry.state == EntryOutcome::State::Failed || entry.state == EntryOutcome::State::Unconfirmed)
            lines.push_back(node + NameOf(entry.difference) + " " + entry.reason);
        if (entry.state == EntryOutcome::State::NotAttempted)
            notAttempted += (notAttempted.empty() ? "" : ", ") + NameOf(entry.difference);
    }
    if (!notAttempted.empty()) lines.push_back(node + "not written: " + notAttempted);
    const int total = static_cast<int>(result.entries.size());
    std::string summary = node + std::to_string(result.Count(EntryOutcome::State::Verified)) + " of " +
                          std::to_string(total) + " entries written and verified";
    if (const int failed = result.Count(EntryOutcome::State::Failed); failed > 0)
        summary += ", " + std::to_string(failed) + " failed";
    if (const int unknown = result.Count(EntryOutcome::State::Unconfirmed); unknown > 0)
        summary += ", " + std::to_string(unknown) + " sent but not confirmed";
    if (const int left = result.Count(EntryOutcome::State::NotAttempted); left > 0)
        summary += ", " + std::to_string(left) + " not attempted";
    if (result.cancelled) summary += "; cancelled";
    if (result.saved == true) summary += "; stored in EEPROM";
    if (result.saved == false)
        summary += "; not stored in EEPROM" + (result.saveReason.empty() ? "" : ": " + result.saveReason);
    // !saved is true only when the optional is empty, so this part covers a store that left with
    // no answer recorded; a refused store is covered just above.
    if (result.saveSent && !result.saved) summary += "; the store in EEPROM was not confirmed";
    // Covers a store that was asked but never sent because some difference was not verified. After
    // a cancel, "; cancelled" says enough.
    if (result.saveAsked && !result.saveSent && !result.cancelled) summary += "; not stored in EEPROM";
    lines.push_back(summary);
    return lines;
}

}  // namespace orvane
