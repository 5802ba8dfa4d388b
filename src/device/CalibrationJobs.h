// The reads, writes and erases of one calibration window, run one after the other in the order
// started, on a task queue of their own: a write enable always reaches the node right before the
// constant or erase it is meant for, never before a request of another of the window's sequences.
// Each sequence works from what it was given when it was started (node ID, chosen ranges, field
// texts) and reports through the sink.
//
// Thread rule: Start* on any one thread (the window thread); the sequences run on the queue's
// thread and use client_ (its channel guards itself) and sink_. The port session behind the
// client and the sink must outlive this object; the destructor stops the running sequence (an SDO
// wait ends at once), drops those still waiting and joins, so no sequence outlives it.
#pragma once

#include "canopen/SdoClient.h"
#include "device/CalibrationTransfer.h"
#include "device/TaskQueue.h"

namespace orvane {

class CalibrationJobs {
public:
    CalibrationJobs(SdoClient client, CalibrationSink& sink) : client_(client), sink_(sink) {}
    CalibrationJobs(const CalibrationJobs&) = delete;
    CalibrationJobs& operator=(const CalibrationJobs&) = delete;

    void StartRead(int nodeId, RangeSelection ranges);
    void StartWrite(int nodeId, RangeSelection ranges, CalibrationTexts fields);
    void StartErase(int nodeId, RangeSelection ranges);

private:
    SdoClient client_;
    CalibrationSink& sink_;
    TaskQueue tasks_;  // last: stopped and joined before the rest goes
};

}  // namespace orvane
