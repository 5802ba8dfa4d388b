// Export and import of a node configuration: reading a TOVA node's entries, the differences
// between the node and a file, and writing only those, each read back to verify it, with an
// optional store of all parameters in EEPROM (0x1010 sub 1 "save") at the end.
//
// Reads and writes follow the windows' own rules: the ADC lists through ReadAdcConfiguration and
// WriteAdcList, the other entries through their item table (DecodeAnswer, DecideWrite,
// the table's write size and size indication); a calibration constant is written right after the
// write enable (0xA5 to 0x2D00 sub 0), both without size indication. A value the node holds
// outside its entry's range counts as not read: a file could not hold it.
//
// A read first asks the node's device type (0x1000 sub 0): a node that does not answer ends the
// run there, after one time-out, as "node 20 does not answer". A later transfer that gets no
// answer (or cannot be sent) ends the run too: the node is taken to be gone, and the entries after
// it are reported as not read or not attempted, rather than waiting out one time-out per entry. A
// transfer the node aborts fails that entry alone. Two devices answering for the node ("node 5
// answered twice: two devices may share node ID 5") end the run with that reason.
//
// Thread rule: every function runs on the caller's thread (a worker or a command-line tool) and
// blocks for its transfers; progress is called on that thread. A stop request ends a run at once;
// an import also takes a gentler stop that lets the entry in flight finish (see below).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "device/NodeConfiguration.h"

namespace orvane {

class SdoClient;

// Called before each transfer: the stage ("Reading", "Writing", "Verifying", "Saving"), the
// transfer's number from 1 and the stage's count.
using TransferProgress = std::function<void(const std::string& stage, int done, int total)>;

struct NodeRead {
    NodeConfiguration config;           // what could be read, with the node's identity
    std::vector<std::string> failures;  // "delta.ch05: the node aborted the transfer: 0x..."
    bool cancelled = false;
    bool Complete() const { return failures.empty() && !cancelled; }
};

// Reads the identity, the ADC configuration and every other entry (the calibration constants
// only with calibration), or of those only the entries wanted holds (as a file does).
NodeRead ReadNodeConfiguration(SdoClient& sdo, int nodeId, std::stop_token stop,
                               const TransferProgress& progress = {},
                               const NodeConfiguration* wanted = nullptr, bool calibration = false);

// The configuration without its calibration constants; true when it held any.
bool DropCalibration(NodeConfiguration& config);

struct ConfigDifference {
    std::size_t entry = 0;  // in ConfigEntries()
    std::int32_t inNode = 0;
    std::int32_t inFile = 0;
    bool operator==(const ConfigDifference&) const = default;
};

// Entries that both hold, with different values, in entry order.
std::vector<ConfigDifference> ConfigDifferences(const NodeConfiguration& node, const NodeConfiguration& file);

struct EntryOutcome {
    // NotAttempted: nothing of the entry was sent. Verified: written and read back with the file's
    // value. Failed: the node refused it, did not answer or holds another value. Unconfirmed: its
    // write left, but a stop ended the run before the answer or the read back: the node may hold
    // either value.
    enum class State { NotAttempted, Verified, Failed, Unconfirmed };
    ConfigDifference difference;
    State state = State::NotAttempted;
    std::string reason;  // Failed, Unconfirmed: why
    // Failed: the code with which the node aborted the entry's write or its read back.
    std::optional<std::uint32_t> abortCode = std::nullopt;
};

struct ImportResult {
    std::vector<EntryOutcome> entries;  // one per difference, in order
    bool saveAsked = false;
    std::optional<bool> saved;  // nothing when the save was not sent or not answered
    bool saveSent = false;      // the save left (its answer may not have come)
    // saved false: why ("the node aborted the transfer: 0x08000020: ...", "no answer within
    // 2500 ms"), and the code with which the node aborted it.
    std::string saveReason;
    std::optional<std::uint32_t> saveAbortCode;
    bool cancelled = false;
    int Count(EntryOutcome::State state) const;
    // Every difference verified, and stored when that was asked.
    bool Complete() const;
};

// Writes each difference's file value and reads it back. save: then "save" to 0x1010 sub 1, sent
// only when every difference was verified. stop ends the run at once, giving up the transfer in
// flight (its entry is then Unconfirmed); stopBetween ends it before the next entry or the save,
// once the entry in flight is written and read back.
ImportResult ApplyConfigDifferences(SdoClient& sdo, int nodeId,
                                    const std::vector<ConfigDifference>& differences, bool save,
                                    std::stop_token stop, const TransferProgress& progress = {},
                                    std::stop_token stopBetween = {});

// The outcome for a person, one line per entry that was not verified and a closing line:
// "Node 5: 3 of 3 entries written and verified; stored in EEPROM", or "...; not stored in EEPROM:
// the node aborted the transfer: 0x08000020: ..." when the store failed.
std::vector<std::string> DescribeImport(int nodeId, const ImportResult& result);

}  // namespace orvane
