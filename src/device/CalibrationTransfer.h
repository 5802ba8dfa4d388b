// Reading, writing and erasing the calibration constants of the chosen ranges of one TOVA node,
// and what the window says about it.
//
// Every range is visited in range-code order (device/CalibrationTable.h), every row #1 to #4.
//   Read:  an upload of each constant; each answer is reported at once (nothing: failed, the
//          field is emptied). The constant is bytes 4 to 7 of the answer, whatever size it
//          indicates.
//   Write: for each field that holds a constant, 0xA5 as one byte to 0x2D00 sub 0 (the write
//          enable, before every single constant), then the value as 4 bytes to the range's
//          constants entry, sub-index = row number; both without size indication (0x22). When
//          the write enable fails the constant is not sent. An empty field is skipped; a field
//          whose text is no constant ("1.5", "12abc") is never sent and counts as failed.
//   Erase: for each range, the write enable, then 0xEE as one byte to the range's erase entry.
// A failed request counts as failed and the sequence goes on; nothing is retried.
//
// A stop request ends a sequence at once (the wait in progress with it); it reports nothing more.
//
// Thread rule: the sequences run on the caller's thread (a worker) and block for each
// transaction; they call the sink on that thread.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "canopen/SdoClient.h"
#include "canopen/SdoClientForm.h"
#include "device/CalibrationTable.h"

namespace orvane {

enum class CalibrationOperation { Read, Write, Erase };

struct CalibrationReport {
    CalibrationOperation operation = CalibrationOperation::Read;
    // Read, Erase: some range was chosen. Write: some field was not empty.
    bool attempted = false;
    // Constants (ranges for Erase) whose transfer failed or whose text was refused.
    int failed = 0;
    // Write: the fields not sent because their text is no constant, e.g. "25mV #1".
    std::vector<std::string> refused;
};

class CalibrationSink {
public:
    virtual ~CalibrationSink() = default;
    // Read: the constant of that field, or nothing when it could not be read.
    virtual void ConstantRead(int column, int row, std::optional<std::int32_t> value) = 0;
    // A sequence that was not stopped has ended.
    virtual void Ended(const CalibrationReport& report) = 0;
};

// The constant of a read's answer: bytes 4 to 7 as a signed 32-bit number, whatever size the
// answer indicates.
std::int32_t ConstantOf(const SdoResult& answer);

// One field of a write: its place and what its text holds (never Empty).
struct ConstantWrite {
    int rangeCode = 0;
    int column = 0;
    int row = 0;
    FieldValue value;
};
// One constant's write: the write enable, then value as 4 bytes to index/subIndex, both without
// size indication; the constant is not sent when the enable failed. Every writer of a constant
// goes through here.
struct ConstantWriteResult {
    bool enabled = false;  // the write enable was confirmed
    SdoResult result;      // the constant's result once enabled, else the write enable's
};
ConstantWriteResult WriteConstantAfterEnable(SdoClient& sdo, int nodeId, std::uint16_t index,
                                             std::uint8_t subIndex, std::int32_t value, std::stop_token stop);

// The fields a write would visit, in the order it visits them: every field of a chosen range
// that is not empty.
std::vector<ConstantWrite> PlanConstantWrites(const RangeSelection& ranges, const CalibrationTexts& fields);
bool AnyRange(const RangeSelection& ranges);

void ReadCalibration(SdoClient& sdo, int nodeId, const RangeSelection& ranges, CalibrationSink& sink,
                     std::stop_token stop);
void WriteCalibration(SdoClient& sdo, int nodeId, const RangeSelection& ranges,
                      const CalibrationTexts& fields, CalibrationSink& sink, std::stop_token stop);
void EraseCalibration(SdoClient& sdo, int nodeId, const RangeSelection& ranges, CalibrationSink& sink,
                      std::stop_token stop);

// The box at the end of a sequence ("Success" or "Warning"); nothing when nothing was attempted.
std::optional<FormMessage> CalibrationSummary(const CalibrationReport& report);

// The warning asked before a write or an erase (Yes and No, No the default), and the box when the
// answer is not Yes.
struct CalibrationQuestion {
    FormMessage warning;
    FormMessage cancelled;
};
CalibrationQuestion WriteQuestion();
CalibrationQuestion EraseQuestion();

// The box when calibration constants are asked for while expert access is locked.
FormMessage ExpertAccessNeeded();

}  // namespace orvane
