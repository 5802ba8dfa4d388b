// The calibration sequences' sink for a window: every report is queued to the window thread and
// handled there; the sequence never waits. Calls still queued when the window object is destroyed
// are dropped with it.
//
// Thread rule: the CalibrationSink calls run on the sequences' thread and only queue; the handlers
// run on the window thread. The sink must outlive the jobs that use it (declare it before them).
#pragma once

#include <QObject>
#include <functional>

#include "device/CalibrationTransfer.h"

namespace orvane {

class QueuedCalibrationSink : public CalibrationSink {
public:
    struct Handlers {
        std::function<void(int column, int row, std::optional<std::int32_t> value)> constantRead;
        std::function<void(const CalibrationReport&)> ended;
    };
    QueuedCalibrationSink(QObject& receiver, Handlers handlers)
        : receiver_(receiver), handlers_(std::move(handlers))
    {
    }

    void ConstantRead(int column, int row, std::optional<std::int32_t> value) override;
    void Ended(const CalibrationReport& report) override;

private:
    QObject& receiver_;
    const Handlers handlers_;
};

}  // namespace orvane
