/*
 * Each Start call posts one task that runs the matching sequence on the queue's thread with the
 * shared client and sink, passing the queue's stop token.
 */
#include "device/CalibrationJobs.h"

#include <utility>

namespace orvane {

void CalibrationJobs::StartRead(int nodeId, RangeSelection ranges)
{
    tasks_.Post([this, nodeId, ranges](std::stop_token stop) {
        ReadCalibration(client_, nodeId, ranges, sink_, stop);
    });
}

void CalibrationJobs::StartWrite(int nodeId, RangeSelection ranges, CalibrationTexts fields)
{
    // The texts are moved into the task, so later edits in the window never reach a write already
    // started.
    tasks_.Post([this, nodeId, ranges, fields = std::move(fields)](std::stop_token stop) {
        WriteCalibration(client_, nodeId, ranges, fields, sink_, stop);
    });
}

void CalibrationJobs::StartErase(int nodeId, RangeSelection ranges)
{
    tasks_.Post([this, nodeId, ranges](std::stop_token stop) {
        EraseCalibration(client_, nodeId, ranges, sink_, stop);
    });
}

}  // namespace orvane
