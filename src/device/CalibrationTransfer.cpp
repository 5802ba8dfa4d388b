/*
 * Runs the read, write and erase sequences over the chosen ranges in range-code order, and turns a
 * sequence's report into the window's closing box. A write first plans every non-empty field of a
 * chosen range, then sends each valid one through WriteConstantAfterEnable, which holds the
 * channel so the enable and its constant go out back to back; an erase holds the channel the same
 * way for its enable and erase byte. Every sequence checks the stop token before and after each
 * transaction and returns without calling Ended once stopped.
 */
#include "device/CalibrationTransfer.h"

#include <algorithm>
#include <array>

#include "canopen/SdoClient.h"

namespace orvane {

namespace {

constexpr int kByte = 1;
constexpr int kConstantBytes = 4;
constexpr bool kNoSizeIndication = false;

// Row 0 ("#1") goes to sub 1, row 3 to sub 4.
std::uint8_t ConstantSubIndex(int row)
{
    return static_cast<std::uint8_t>(row + 1);
}

// Sends one byte; nothing once stopped.
std::optional<bool> SendByte(SdoClient& sdo, int nodeId, std::uint16_t index, std::uint8_t subIndex,
                             std::uint8_t byte, std::stop_token stop)
{
    // Checked before the call so a stop sends nothing, and again after it so a transfer cut short
    // by the stop reads as stopped rather than failed.
    if (stop.stop_requested()) return std::nullopt;
    const SdoResult result =
        sdo.Download(nodeId, index, subIndex, {byte, 0, 0, 0}, kByte, kNoSizeIndication, stop);
    if (stop.stop_requested()) return std::nullopt;
    return result.Ok();
}

// In this file only the erase sends the enable on its own, and it holds the channel around it
// itself.
std::optional<bool> EnableWrite(SdoClient& sdo, int nodeId, std::stop_token stop)
{
    return SendByte(sdo, nodeId, tova::kCalibrationWriteEnable.index, tova::kCalibrationWriteEnable.subIndex,
                    tova::kWriteEnableByte, stop);
}

// The write enable, then the constant; nothing once stopped.
std::optional<bool> WriteConstant(SdoClient& sdo, int nodeId, int rangeCode, int row, std::int32_t value,
                                  std::stop_token stop)
{
    if (stop.stop_requested()) return std::nullopt;
    const ConstantWriteResult written = WriteConstantAfterEnable(
        sdo, nodeId, tova::CalibrationConstantsIndex(rangeCode), ConstantSubIndex(row), value, stop);
    if (stop.stop_requested()) return std::nullopt;
    // A failed enable also gives false, as its result stays in written.result.
    return written.result.Ok();
}

}  // namespace

// The four bytes are taken as a 32-bit pattern and cast to signed, so bytes F4 FF FF FF give -12.
std::int32_t ConstantOf(const SdoResult& answer)
{
    // Nodes differ in the size they indicate; the constant is always all four bytes.
    return static_cast<std::int32_t>(UnpackLittleEndian(answer.answer.data() + kSdoValue, kConstantBytes));
}

ConstantWriteResult WriteConstantAfterEnable(SdoClient& sdo, int nodeId, std::uint16_t index,
                                             std::uint8_t subIndex, std::int32_t value, std::stop_token stop)
{
    const tova::Entry enable = tova::kCalibrationWriteEnable;
    // Nobody else's request may come between the write enable and the constant it enables.
    const SdoChannel::Sequence held = sdo.HoldChannel(stop);
    ConstantWriteResult written;
    written.result = sdo.Download(nodeId, enable.index, enable.subIndex, {tova::kWriteEnableByte, 0, 0, 0},
                                  kByte, kNoSizeIndication, stop);
    // Returning here keeps the constant from a node whose enable was not confirmed; held is
    // released on either return.
    if (!written.result.Ok()) return written;
    written.enabled = true;
    // The value's bit pattern goes as unsigned, so -12 is sent as 0xFFFFFFF4.
    written.result =
        sdo.Download(nodeId, index, subIndex, PackLittleEndian(static_cast<std::uint32_t>(value)),
                     kConstantBytes, kNoSizeIndication, stop);
    return written;
}

bool AnyRange(const RangeSelection& ranges)
{
    // An all-false selection makes Read and Erase report nothing attempted.
    return std::any_of(ranges.begin(), ranges.end(), [](bool chosen) { return chosen; });
}

std::vector<ConstantWrite> PlanConstantWrites(const RangeSelection& ranges, const CalibrationTexts& fields)
{
    std::vector<ConstantWrite> plan;
    // Codes 0 to 5 mapped to their columns give the node's order (100mV first), not the window's
    // column order.
    for (int code = 0; code < tova::kRangeCodes; ++code) {
        const int column = ColumnOfRangeCode(code);
        if (!ranges[column]) continue;
        for (int row = 0; row < kCalibrationRows; ++row) {
            const FieldValue value = ReadConstantField(fields[column][row]);
            // Invalid fields stay in the plan so the write can count and name them; only Empty
            // ones are dropped.
            if (value.state != FieldValue::State::Empty) plan.push_back({code, column, row, value});
        }
    }
    return plan;
}

void ReadCalibration(SdoClient& sdo, int nodeId, const RangeSelection& ranges, CalibrationSink& sink,
                     std::stop_token stop)
{
    // attempted depends on the selection alone, so a read whose every upload fails still ends with
    // a warning box.
    CalibrationReport report{CalibrationOperation::Read, AnyRange(ranges), 0, {}};
    for (int code = 0; code < tova::kRangeCodes; ++code) {
        const int column = ColumnOfRangeCode(code);
        if (!ranges[column]) continue;
        for (int row = 0; row < kCalibrationRows; ++row) {
            // A stop returns without Ended, so the sink hears nothing more after it.
            if (stop.stop_requested()) return;
            const SdoResult result =
                sdo.Upload(nodeId, tova::CalibrationConstantsIndex(code), ConstantSubIndex(row), stop);
            if (stop.stop_requested()) return;
            std::optional<std::int32_t> value;
            if (result.Ok()) {
                value = ConstantOf(result);
            } else {
                // The empty value tells the sink to blank the field; the count drives the closing
                // warning.
                ++report.failed;
            }
            sink.ConstantRead(column, row, value);
        }
    }
    sink.Ended(report);
}

void WriteCalibration(SdoClient& sdo, int nodeId, const RangeSelection& ranges,
                      const CalibrationTexts& fields, CalibrationSink& sink, std::stop_token stop)
{
    const std::vector<ConstantWrite> plan = PlanConstantWrites(ranges, fields);
    // Chosen ranges whose fields are all blank give an empty plan, so nothing is attempted and no
    // box is shown.
    CalibrationReport report{CalibrationOperation::Write, !plan.empty(), 0, {}};
    for (const ConstantWrite& write : plan) {
        // An Invalid field is never sent: it is counted as failed and named, e.g. "2.5V #3".
        if (write.value.state != FieldValue::State::Value) {
            ++report.failed;
            report.refused.push_back(CalibrationFieldName(write.column, write.row));
            continue;
        }
        const std::optional<bool> done =
            WriteConstant(sdo, nodeId, write.rangeCode, write.row, write.value.value, stop);
        if (!done) return;
        if (!*done) ++report.failed;
    }
    sink.Ended(report);
}

void EraseCalibration(SdoClient& sdo, int nodeId, const RangeSelection& ranges, CalibrationSink& sink,
                      std::stop_token stop)
{
    // One enable and one erase byte per chosen range, so failed counts ranges, not constants.
    CalibrationReport report{CalibrationOperation::Erase, AnyRange(ranges), 0, {}};
    for (int code = 0; code < tova::kRangeCodes; ++code) {
        if (!ranges[ColumnOfRangeCode(code)]) continue;
        // The hold covers this range's enable and erase byte and ends with the loop pass, so other
        // requests may come between ranges.
        const SdoChannel::Sequence held = sdo.HoldChannel(stop);
        std::optional<bool> done = EnableWrite(sdo, nodeId, stop);
        // The erase byte goes only after a confirmed enable; a failed enable counts the range as
        // failed, and a stop leaves done empty.
        if (done && *done)
            done = SendByte(sdo, nodeId, tova::CalibrationEraseIndex(code), 0, tova::kEraseByte, stop);
        if (!done) return;
        if (!*done) ++report.failed;
    }
    sink.Ended(report);
}

std::optional<FormMessage> CalibrationSummary(const CalibrationReport& report)
{
    if (!report.attempted) return std::nullopt;
    const bool ok = report.failed == 0;
    switch (report.operation) {
        case CalibrationOperation::Read:
            if (ok)
                return FormMessage{"Success",
                                   "All values selected have been successfully read from the TOVA"};
            return FormMessage{"Warning", "Not all values could be read\nThese fields have been left blank"};
        case CalibrationOperation::Write: {
            if (ok)
                return FormMessage{"Success",
                                   "All values selected have successfully been written to the TOVA"};
            FormMessage warning{
                "Warning",
                "Not all values could be written\nThese fields should be read back and compared "
                "with what was entered"};
            if (!report.refused.empty()) {
                warning.text +=
                    "\n\nNot written, as their text is no whole number from -2147483648 to 2147483647:";
                for (const std::string& field : report.refused) warning.text += "\n" + field;
            }
            return warning;
        }
        case CalibrationOperation::Erase:
            // Erase leaves the switch and takes the boxes below.
            break;
    }
    if (ok) return FormMessage{"Success", "All values selected have successfully been erased from the TOVA"};
    return FormMessage{
        "Warning",
        "Not all selected values could be erased\nThese fields should be read back and compared to "
        "find those that were unsuccessful"};
}

namespace {

constexpr const char* kWarningCaption = "!!!VERY STRONG WARNING!!!";
constexpr const char* kWarningTail =
    " the calibration constants for the selected ranges.\nThis should only be done by an expert.\nThis "
    "operation CANNOT be reversed.\nAre you sure you want to do this?";

}  // namespace

FormMessage ExpertAccessNeeded()
{
    return {"Error", "The calibration constants need expert access\nNothing has been done"};
}

// Both questions share the caption and the tail; they differ in the verb and the cancelled text.
CalibrationQuestion WriteQuestion()
{
    return {{kWarningCaption, std::string("This will replace") + kWarningTail},
            {"Cancelled", "Operation cancelled by user request"}};
}

CalibrationQuestion EraseQuestion()
{
    return {{kWarningCaption, std::string("This will erase") + kWarningTail},
            {"Cancelled", "Operation cancelled at user request"}};
}

}  // namespace orvane
