/*
 * Each calibration report is forwarded by posting a lambda to the receiver's event queue with
 * Qt::QueuedConnection, so the handler later runs on the receiver's thread with copies of the
 * arguments.
 */
#include "windows/tova/QueuedCalibrationSink.h"

#include <QMetaObject>

namespace orvane {

void QueuedCalibrationSink::ConstantRead(int column, int row, std::optional<std::int32_t> value)
{
    QMetaObject::invokeMethod(
        &receiver_, [this, column, row, value] { handlers_.constantRead(column, row, value); },
        Qt::QueuedConnection);
}

void QueuedCalibrationSink::Ended(const CalibrationReport& report)
{
    QMetaObject::invokeMethod(
        &receiver_, [this, report] { handlers_.ended(report); }, Qt::QueuedConnection);
}

}  // namespace orvane
