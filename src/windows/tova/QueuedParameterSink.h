// The parameter engine's sink for a window: every report a worker makes is queued to the window
// thread and handled there; the worker never waits. Calls still queued when the window object is
// destroyed are dropped with it.
//
// Thread rule: the ParameterSink calls run on the engine's workers and only queue; the handlers
// run on the window thread. The sink must outlive the engine (declare it before the engine).
#pragma once

#include <QObject>
#include <functional>

#include "device/ParameterReports.h"

namespace orvane {

class QueuedParameterSink : public ParameterSink {
public:
    struct Handlers {
        std::function<void(std::uint64_t run, int item, int count)> progress;
        std::function<void(const RunReport&)> runEnded;
        std::function<void(const TaskReport&)> taskEnded;
    };
    QueuedParameterSink(QObject& receiver, Handlers handlers)
        : receiver_(receiver), handlers_(std::move(handlers))
    {
    }

    void Progress(std::uint64_t run, int item, int count) override;
    void RunEnded(const RunReport& report) override;
    void TaskEnded(const TaskReport& report) override;

private:
    QObject& receiver_;
    const Handlers handlers_;
};

}  // namespace orvane
