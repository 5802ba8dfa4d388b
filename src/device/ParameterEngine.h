// The engine of a TOVA parameter window: the value cache of its item table, the read and write of
// every item on a worker thread with cancellation, changed-only writes, and the window's short
// requests (the EEPROM save, set-all writes, flag and exceed-counter transfers), run in the order
// given on a task queue of their own. Workers report through the sink; the window shows what they
// report.
//
// A run (read or write) works from the node ID and a snapshot of the field texts taken on the
// window thread. Before each item it reports progress and checks for a stop; the stop token also
// ends a waiting SDO transaction at once. A cancelled run reports nothing more and changes no
// field: the items done so far stay in the cache, an item whose read was cut short keeps its
// value, one whose write was cut short becomes unset (the node may or may not have taken it).
// Write: a field that holds the cached value is skipped before it is checked (a value read from the
// node outside the item's range stays shown and untouched); an item is sent only when its field
// holds a valid value that differs from the cache; a changed field without a valid value is not
// sent, counts as failed and makes its entry unset; an empty field is skipped.
//
// Thread rule: every member function runs on the window thread; current_ and kind_ are only
// touched there. Workers use table_, client_ (its channel guards itself), cache_ (guards itself)
// and sink_. The SDO client's port session and the sink must outlive the engine; the destructor
// stops every worker and the task queue and joins them (an SDO wait ends at once on the stop), so
// no worker outlives the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "canopen/SdoClient.h"
#include "device/JobThreads.h"
#include "device/ParameterReports.h"
#include "device/ParameterTable.h"
#include "device/TaskQueue.h"
#include "device/ValueCache.h"
#include "protocol/TovaObjectMap.h"

namespace orvane {

enum class RunState { Idle, Reading, Writing };

class ParameterEngine {
public:
    ParameterEngine(const ParameterTable& table, SdoClient client, ParameterSink& sink);
    ParameterEngine(const ParameterEngine&) = delete;
    ParameterEngine& operator=(const ParameterEngine&) = delete;
    ~ParameterEngine();

    const ParameterTable& Table() const { return table_; }
    ValueCache& Cache() { return cache_; }

    // Start a run (when idle) and return its number, or 0 when one is running. fields holds one
    // text per item in table order ("1"/"0" for check boxes).
    std::uint64_t StartRead(int nodeId);
    std::uint64_t StartWrite(int nodeId, std::vector<std::string> fields);
    // Ends the running run at once: the engine is idle again; its worker reports nothing more.
    void Cancel();
    // The ending report of a run: true when it is the current run (now idle), false for a run
    // cancelled meanwhile.
    bool Settle(const RunReport& report);
    bool IsCurrent(std::uint64_t run) const { return run != 0 && run == current_; }
    RunState State() const { return current_ == 0 ? RunState::Idle : kind_; }

    // "save" to 0x1010 at the table's group (4 bytes, size indicated).
    void StartSave(int nodeId);
    // value to every channel of an array (sub-index 0xFF); on success every item of that array
    // takes it in the cache.
    void StartSetAll(int nodeId, std::uint16_t index, std::int32_t value);
    // The short requests run one after the other, in the order started.
    // Reads entries one after the other.
    void StartUploads(TaskKind kind, int nodeId, std::vector<tova::Entry> entries);
    // Writes one entry of entry.size bytes.
    void StartDownload(TaskKind kind, int nodeId, tova::Entry entry, std::uint32_t value, bool indicateSize);

private:
    void ReadAll(std::stop_token stop, std::uint64_t run, int nodeId);
    void WriteAll(std::stop_token stop, std::uint64_t run, int nodeId,
                  const std::vector<std::string>& fields);
    std::uint64_t Begin(RunKind kind);

    const ParameterTable& table_;
    SdoClient client_;
    ParameterSink& sink_;
    ValueCache cache_;
    std::uint64_t lastRun_ = 0;
    std::uint64_t current_ = 0;  // 0: idle
    RunState kind_ = RunState::Idle;
    std::stop_source currentStop_;
    std::unique_ptr<TaskQueue> tasks_;
    JobThreads jobs_;  // last: joined before everything above goes
};

}  // namespace orvane
