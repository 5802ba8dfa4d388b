// What the parameter engine's workers hand back to their window, and the interface through which
// they do it. The window implements the sink by queueing each call to the window thread; the
// workers never wait for it.
//
// Thread rule: the sink is called on the engine's worker threads, one call at a time per worker,
// and must return at once.
#pragma once

#include <cstdint>
#include <vector>

#include "canopen/SdoClient.h"

namespace orvane {

// A read or write of every item; run numbers count from 1 per engine.
enum class RunKind { Read, Write };
struct RunReport {
    std::uint64_t run = 0;
    RunKind kind = RunKind::Read;
    // Write: some item was sent, or refused for a field without a valid value.
    bool attempted = false;
    // Items whose read or write failed (transfers and refused fields).
    int failed = 0;
};

// The short requests of a window, each on a worker of its own.
enum class TaskKind { Save, SetAll, Flags, ExceedRead, ExceedWrite };
struct TaskReport {
    TaskKind kind = TaskKind::Save;
    std::uint16_t index = 0;  // SetAll: the array written
    std::vector<SdoResult> results;
    bool Ok() const
    {
        for (const SdoResult& r : results) {
            if (!r.Ok()) return false;
        }
        return !results.empty();
    }
};

class ParameterSink {
public:
    virtual ~ParameterSink() = default;
    // Item n (from 1) of count is being read or written.
    virtual void Progress(std::uint64_t run, int item, int count) = 0;
    // A run that was not cancelled has ended.
    virtual void RunEnded(const RunReport& report) = 0;
    virtual void TaskEnded(const TaskReport& report) = 0;
};

}  // namespace orvane
