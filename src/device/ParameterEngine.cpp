/*
 * Runs whole-table parameter reads and writes as one job at a time, each tagged with a run number.
 * It also posts save, set-all and upload tasks to a task queue. Each job updates the value cache
 * and reports to the sink. StartRead and StartWrite refuse with 0 while a run is current, and
 * Settle or Cancel clears the current run. Stopped jobs and tasks return without reporting.
 */
#include "device/ParameterEngine.h"

#include "device/ParameterRules.h"
#include "protocol/SdoProtocol.h"

namespace orvane {

namespace {

constexpr int kSaveBytes = 4;

}  // namespace

ParameterEngine::ParameterEngine(const ParameterTable& table, SdoClient client, ParameterSink& sink)
    : table_(table),
      client_(client),
      sink_(sink),
      cache_(table.items.size(), table.unset, table.kept),
      tasks_(std::make_unique<TaskQueue>())
{
}

ParameterEngine::~ParameterEngine()
{
    // Running read and write jobs are asked to stop before the task queue is released; the jobs
    // and tasks both capture this.
    jobs_.StopAll();
    tasks_.reset();
}

std::uint64_t ParameterEngine::Begin(RunKind kind)
{
    // Run numbers start at 1 and only grow, so 0 never names a run; it means "no run" and is also
    // the refusal value.
    current_ = ++lastRun_;
    kind_ = kind == RunKind::Read ? RunState::Reading : RunState::Writing;
    return current_;
}

std::uint64_t ParameterEngine::StartRead(int nodeId)
{
    if (current_ != 0) return 0;
    const std::uint64_t run = Begin(RunKind::Read);
    currentStop_ = jobs_.Start([this, run, nodeId](std::stop_token stop) { ReadAll(stop, run, nodeId); });
    return run;
}

std::uint64_t ParameterEngine::StartWrite(int nodeId, std::vector<std::string> fields)
{
    if (current_ != 0) return 0;
    // Resized so that fields[i] exists for every item; items given no field get an empty text.
    fields.resize(table_.items.size());
    const std::uint64_t run = Begin(RunKind::Write);
    currentStop_ = jobs_.Start([this, run, nodeId, fields = std::move(fields)](std::stop_token stop) {
        WriteAll(stop, run, nodeId, fields);
    });
    return run;
}

void ParameterEngine::Cancel()
{
    if (current_ == 0) return;
    currentStop_.request_stop();
    // Clears the current run at once, without waiting for the job, so a new run can start while
    // the old one winds down.
    current_ = 0;
    kind_ = RunState::Idle;
}

bool ParameterEngine::Settle(const RunReport& report)
{
    if (!IsCurrent(report.run)) return false;
    current_ = 0;
    kind_ = RunState::Idle;
    return true;
}

void ParameterEngine::ReadAll(std::stop_token stop, std::uint64_t run, int nodeId)
{
    // A read always counts as attempted; failed counts the items that could not be read.
    RunReport report{run, RunKind::Read, true, 0};
    const int count = static_cast<int>(table_.items.size());
    for (int i = 0; i < count; ++i) {
        // A stop or a cancelled transfer returns without RunEnded, so a stopped run sends no
        // report.
        if (stop.stop_requested()) return;
        sink_.Progress(run, i + 1, count);
        const ParameterItem& item = table_.items[i];
        const SdoResult answer = client_.Upload(nodeId, item.index, item.subIndex, stop);
        if (answer.outcome == SdoResult::Outcome::Cancelled) return;
        if (answer.Ok()) {
            cache_.Store(i, DecodeAnswer(table_, answer));
        } else {
            // A failed read unsets the item so that the cache holds no value from before the run.
            cache_.Unset(i);
            ++report.failed;
        }
    }
    sink_.RunEnded(report);
}

void ParameterEngine::WriteAll(std::stop_token stop, std::uint64_t run, int nodeId,
                               const std::vector<std::string>& fields)
{
    // attempted becomes true only when some item is not skipped; a refused value counts as a
    // failure without any transfer.
    RunReport report{run, RunKind::Write, false, 0};
    const int count = static_cast<int>(table_.items.size());
    for (int i = 0; i < count; ++i) {
        if (stop.stop_requested()) return;
        sink_.Progress(run, i + 1, count);
        const ParameterItem& item = table_.items[i];
        // The field text is judged against the cached value, which is the node's last known value
        // for the item.
        const WriteStep step = DecideWrite(item, fields[i], cache_.Known(i));
        if (step.action == WriteStep::Action::Skip) continue;
        report.attempted = true;
        if (step.action == WriteStep::Action::Refuse) {
            cache_.Unset(i);
            ++report.failed;
            continue;
        }
        const SdoResult result = client_.Download(nodeId, item.index, item.subIndex,
                                                  PackLittleEndian(static_cast<std::uint32_t>(step.value)),
                                                  BytesOf(item.kind), table_.indicateSize, stop);
        if (result.Ok()) {
            cache_.Store(i, step.value);
            continue;
        }
        // The cache is unset even on a cancel, since the node may or may not hold the new value;
        // the cancel then ends the run with no report.
        cache_.Unset(i);
        if (result.outcome == SdoResult::Outcome::Cancelled) return;
        ++report.failed;
    }
    sink_.RunEnded(report);
}

void ParameterEngine::StartSave(int nodeId)
{
    // Writes the save signature to the store-parameters entry at the table's save group sub-index,
    // as 4 bytes with size indication.
    StartDownload(TaskKind::Save, nodeId, {tova::kStoreParameters, table_.saveGroup, kSaveBytes},
                  tova::kSaveSignature, true);
}

void ParameterEngine::StartSetAll(int nodeId, std::uint16_t index, std::int32_t value)
{
    tasks_->Post([this, nodeId, index, value](std::stop_token stop) {
        TaskReport report{TaskKind::SetAll, index, {}};
        // A single transfer to the kAllChannels sub-index. On success, every cached item with this
        // index takes the value, since no per-channel read confirms it.
        report.results.push_back(client_.Download(nodeId, index, tova::kAllChannels,
                                                  PackLittleEndian(static_cast<std::uint32_t>(value)), 4,
                                                  table_.indicateSize, stop));
        if (report.Ok()) {
            for (std::size_t i = 0; i < table_.items.size(); ++i) {
                if (table_.items[i].index == index) cache_.Store(i, value);
            }
        }
        // A stopped task sends no report.
        if (!stop.stop_requested()) sink_.TaskEnded(report);
    });
}

void ParameterEngine::StartUploads(TaskKind kind, int nodeId, std::vector<tova::Entry> entries)
{
    tasks_->Post([this, kind, nodeId, entries = std::move(entries)](std::stop_token stop) {
        TaskReport report{kind, 0, {}};
        for (const tova::Entry& entry : entries) {
            report.results.push_back(client_.Upload(nodeId, entry.index, entry.subIndex, stop));
        }
        if (!stop.stop_requested()) sink_.TaskEnded(report);
    });
}

void ParameterEngine::StartDownload(TaskKind kind, int nodeId, tova::Entry entry, std::uint32_t value,
                                    bool indicateSize)
{
    tasks_->Post([this, kind, nodeId, entry, value, indicateSize](std::stop_token stop) {
        TaskReport report{kind, entry.index, {}};
        report.results.push_back(client_.Download(nodeId, entry.index, entry.subIndex,
                                                  PackLittleEndian(value), entry.size, indicateSize, stop));
        if (!stop.stop_requested()) sink_.TaskEnded(report);
    });
}

}  // namespace orvane
