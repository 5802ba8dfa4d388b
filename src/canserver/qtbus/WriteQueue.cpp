/*
 * Writes queued frames in arrival order through Pump. Push adds a frame with its own deadline and
 * pumps unless a retry is already pending. The single-shot retry timer pumps again after a
 * refusal, and FailAll ends every wait.
 */
#include "canserver/qtbus/WriteQueue.h"

#include <utility>

#include "canserver/qtbus/QtBusResult.h"

namespace orvane {

WriteQueue::WriteQueue(std::function<QCanBusDevice*()> device,
                       std::function<int(const QCanBusFrame&)> refused)
    : device_(std::move(device)), refused_(std::move(refused))
{
    retryTimer_.setSingleShot(true);
    retryTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&retryTimer_, &QTimer::timeout, &retryTimer_, [this] { Pump(); });
}

void WriteQueue::Push(const QCanBusFrame& frame, IoThread::Done done)
{
    // The deadline starts at the push, so time spent waiting behind earlier frames counts against
    // this frame's window.
    pending_.push_back({frame, std::move(done), QDeadlineTimer(kRetryWindowMs, Qt::PreciseTimer)});
    if (!retryTimer_.isActive()) Pump();
}

void WriteQueue::Pump()
{
    QCanBusDevice* device = nullptr;
    while (!pending_.empty() && (device = device_()) != nullptr) {
        PendingWrite& next = pending_.front();
        if (device->writeFrame(next.frame)) {
            IoThread::Done done = std::move(next.done);
            pending_.pop_front();
            done(kQtBusOk);
            continue;
        }
        // A refused frame is retried only while its window lasts and the device is connected,
        // which comes to about ten one-millisecond retries. Otherwise it fails at once with the
        // refused_ result.
        if (!next.deadline.hasExpired() && device->state() == QCanBusDevice::ConnectedState) {
            retryTimer_.start(kRetryIntervalMs);
            return;
        }
        const QCanBusFrame frame = next.frame;
        IoThread::Done done = std::move(next.done);
        pending_.pop_front();
        done(refused_(frame));
    }
}

void WriteQueue::FailAll(int result)
{
    retryTimer_.stop();
    std::deque<PendingWrite> failed;
    // The queue is swapped out first, so a frame pushed from a done callback goes to the fresh
    // queue and is not failed here.
    failed.swap(pending_);
    for (PendingWrite& write : failed) write.done(result);
}

}  // namespace orvane
