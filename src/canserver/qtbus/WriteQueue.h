// The frames waiting for a bus channel's device: each is written as soon as the ones before it are,
// and a frame the device refuses (its transmit queue is full) is tried again every
// kRetryIntervalMs until kRetryWindowMs have passed since it came; then its writer hears that it
// failed. Each writer hears its result exactly once.
//
// Thread rule: lives on the I/O thread and is used there only (its retry timer fires there), so its
// fields need no lock.
#pragma once

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QDeadlineTimer>
#include <QTimer>
#include <deque>
#include <functional>

#include "canserver/qtbus/IoThread.h"

namespace orvane {

class WriteQueue {
public:
    static constexpr int kRetryWindowMs = 10;
    static constexpr int kRetryIntervalMs = 1;

    // device: the device to write through now (null: none). refused: the result for a frame the
    // device kept refusing (it keeps the reason's text).
    WriteQueue(std::function<QCanBusDevice*()> device, std::function<int(const QCanBusFrame&)> refused);
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // Queues frame; done hears 0 once the device took it.
    void Push(const QCanBusFrame& frame, IoThread::Done done);
    // Tells every waiting writer result and empties the queue.
    void FailAll(int result);

private:
    struct PendingWrite {
        QCanBusFrame frame;
        IoThread::Done done;
        QDeadlineTimer deadline;
    };

    void Pump();

    const std::function<QCanBusDevice*()> device_;
    const std::function<int(const QCanBusFrame&)> refused_;
    std::deque<PendingWrite> pending_;
    QTimer retryTimer_;
};

}  // namespace orvane
