/*
 * Each parameter-engine report is posted to the receiver's thread as a queued lambda holding
 * copies of its arguments, so the calling worker returns at once.
 */
#include "windows/tova/QueuedParameterSink.h"

#include <QMetaObject>

namespace orvane {

void QueuedParameterSink::Progress(std::uint64_t run, int item, int count)
{
    QMetaObject::invokeMethod(
        &receiver_, [this, run, item, count] { handlers_.progress(run, item, count); }, Qt::QueuedConnection);
}

void QueuedParameterSink::RunEnded(const RunReport& report)
{
    QMetaObject::invokeMethod(
        &receiver_, [this, report] { handlers_.runEnded(report); }, Qt::QueuedConnection);
}

void QueuedParameterSink::TaskEnded(const TaskReport& report)
{
    // The queued lambda reaches handlers_ through this, so the sink has to exist until the
    // receiver has run or dropped the call.
    QMetaObject::invokeMethod(
        &receiver_, [this, report] { handlers_.taskEnded(report); }, Qt::QueuedConnection);
}

}  // namespace orvane
