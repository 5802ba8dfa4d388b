// The ADC configuration read against a simulated TOVA node (node 5: range 5V, rate code 2, bipolar,
// 8 channels, serial "S005", build digits "0123"): what reaches the window, in order, and which
// entries are asked for, for each firmware branch and each failing step; the node's answers in
// each step's result.
#include "device/AdcConfigRead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "canopen/SdoClient.h"
#include "device/AdcConfigMessages.h"
#include "device/RecordingAdcView.h"
#include "support/InlineTovaServer.h"

namespace orvane::test {
namespace {

using Entry = std::pair<std::uint16_t, std::uint8_t>;
using Lines = std::vector<std::string>;

// SDO wait per request. Each unanswered entry costs this long before its step fails, which keeps
// the failing rows fast.
constexpr std::chrono::milliseconds kLostAnswer{20};
// Used both to make the simulated node refuse an entry and as the abort code the results must
// carry.
constexpr std::uint32_t kNoObject = 0x06020000;

// The four list lines the view records for node 5's answers, in the order the lists are read.
const Lines kListsRead = {"Range 4", "Rate 2", "Mode 0", "Channels 8"};

// first is taken by value, so the caller's list is left unchanged and the copy gets second
// appended.
Lines Join(Lines first, const Lines& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// "2100/3" for each upload request written.
std::vector<std::string> UploadsAsked(const std::vector<sim::SimFrame>& writes)
{
    std::vector<std::string> asked;
    for (const sim::SimFrame& f : writes) {
        // Only frames sent to 0x605 whose first byte is the upload request count. Other writes,
        // and requests sent to any other COB-ID, are skipped.
        if (f.cobId != 0x605 || f.data[0] != kSdoUploadRequest) continue;
        char text[16];
        // The index is little-endian in bytes 1-2, so byte 2 prints first. For example, bytes 00
        // 21 03 give "2100/3"; the subindex is unpadded hex.
        std::snprintf(text, sizeof text, "%02x%02x/%x", f.data[2], f.data[1], f.data[3]);
        asked.push_back(text);
    }
    return asked;
}

// Only node id and firmware version are set; everything else keeps the simulator's defaults.
sim::TovaConfig Node5(int firmware)
{
    sim::TovaConfig config;
    config.nodeId = 5;
    config.firmwareVersion = firmware;
    return config;
}

TEST(AdcConfigRead, EachFirmwareBranchAndFailingStep)
{
    // The four list entries are always asked first, in this order, before any firmware-dependent
    // entry.
    const std::vector<std::string> listsAsked = {"2100/3", "2100/2", "2100/4", "2100/1"};
    const auto asked = [&](std::vector<std::string> more) {
        std::vector<std::string> all = listsAsked;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    struct Row {
        const char* what;
        int firmware;
        std::vector<Entry> unanswered;
        std::vector<Entry> aborted;
        Lines lines;
        std::vector<std::string> asked;
    };
    // Entries asked by firmware: 42 adds 100a/1 for build digits; 40 and 37 skip it but still ask
    // 3100/0; 36 asks neither. An unanswered 100a/0 ends the asking there.
    const Row rows[] = {
        {"version 42: build digits, serial, store-only groups",
         42,
         {},
         {},
         Join(kListsRead, {"firmware V142-0123", "serial S005", "store-only on"}),
         asked({"100a/0", "100a/1", "3100/0"})},
        {"version 40: serial without build digits",
         40,
         {},
         {},
         Join(kListsRead, {"firmware V140", "serial S005", "store-only off"}),
         asked({"100a/0", "3100/0"})},
        {"version 37: the first with a serial number",
         37,
         {},
         {},
         Join(kListsRead, {"firmware V137", "serial S005", "store-only off"}),
         asked({"100a/0", "3100/0"})},
        {"version 36: no serial number asked for",
         36,
         {},
         {},
         Join(kListsRead, {"firmware V136", "store-only off", "serial <Not held in version>"}),
         asked({"100a/0"})},
        {"no answer to the software version",
         42,
         {{0x100A, 0}},
         {},
         Join(kListsRead, {"error SW Version could not be read.\nSerial number read aborted",
                           "firmware <Unknown>", "store-only off", "serial <Not held in version>"}),
         asked({"100a/0"})},
        {"build digits lost: the version text alone, no message",
         42,
         {{0x100A, 1}},
         {},
         Join(kListsRead, {"firmware V142", "serial S005", "store-only on"}),
         asked({"100a/0", "100a/1", "3100/0"})},
        {"serial number refused",
         42,
         {},
         {{0x3100, 0}},
         Join(kListsRead, {"firmware V142-0123", "error Serial Number could not be read", "serial <Unknown>",
                           "store-only on"}),
         asked({"100a/0", "100a/1", "3100/0"})},
        {"failed lists leave theirs alone and the read goes on",
         40,
         {{0x2100, 2}, {0x2100, 1}},
         {{0x2100, 3}, {0x2100, 4}},
         {"error Range could not be read", "error Rate could not be read", "error Mode could not be read",
          "error Number of channels could not be read", "firmware V140", "serial S005", "store-only off"},
         asked({"100a/0", "3100/0"})},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sim::TovaConfig config = Node5(r.firmware);
        // Refusals go into the node's configuration before the port is built; unanswered entries
        // are set on the running server afterwards.
        for (const Entry& entry : r.aborted) config.faults.abortOn[entry] = kNoObject;
        InlineTovaPort bus({config});
        for (const auto& [index, sub] : r.unanswered) bus.server->LeaveUnanswered(index, sub);
        SdoClient sdo(bus.port, kLostAnswer);
        RecordingAdcView view;
        // An empty stop token lets the read run to its end. Each step is passed to ShowAdcRead,
        // which records its lines in the view.
        ReadAdcConfiguration(sdo, 5, {}, [&view](const AdcReadStep& step) { ShowAdcRead(step, view); });
        EXPECT_EQ(view.Lines(), r.lines);
        // Compares the upload requests in the order they were written, not just as a set.
        EXPECT_EQ(UploadsAsked(bus.server->Writes()), r.asked);
    }
}

// The steps hand on the node's answers: a refused list or serial number with its abort code, and
// what each step made of its answers.
TEST(AdcConfigRead, EachStepHandsOnTheNodesAnswers)
{
    sim::TovaConfig config = Node5(42);
    config.faults.abortOn[{0x2100, 3}] = kNoObject;
    config.faults.abortOn[{0x3100, 0}] = kNoObject;
    InlineTovaPort bus({config});
    SdoClient sdo(bus.port, kLostAnswer);
    std::vector<AdcReadStep> steps;
    ReadAdcConfiguration(sdo, 5, {}, [&steps](const AdcReadStep& step) { steps.push_back(step); });
    // Six steps in order: Range, Rate, Mode, Channels, firmware, serial.
    ASSERT_EQ(steps.size(), 6u);
    const auto& range = std::get<AdcListRead>(steps[0]);
    EXPECT_EQ(range.list, AdcList::Range);
    EXPECT_EQ(range.result.outcome, SdoResult::Outcome::Aborted);
    EXPECT_EQ(range.result.abortCode, kNoObject);
    // A refused list has no position to select.
    EXPECT_EQ(range.Position(), std::nullopt);
    EXPECT_EQ(std::get<AdcListRead>(steps[1]).Position(), 2) << "rate";
    const auto& firmware = std::get<FirmwareRead>(steps[4]);
    EXPECT_EQ(firmware.Text(), "V142-0123");
    EXPECT_EQ(firmware.Number(), 42);
    const auto& serial = std::get<SerialRead>(steps[5]);
    ASSERT_TRUE(serial.serial.has_value());
    EXPECT_EQ(serial.serial->abortCode, kNoObject);
    // A refused serial gives no text, yet storeOnlyGroups still follows version 42.
    EXPECT_EQ(serial.Text(), std::nullopt);
    EXPECT_TRUE(serial.storeOnlyGroups);
}

// Nobody answers node 9. A stop ends the wait in progress at once; nothing more is reported or
// asked for.
TEST(AdcConfigRead, StopEndsTheReadAtOnceWithoutReports)
{
    InlineTovaPort bus({Node5(42)});
    // The SDO wait is 30 seconds, so only the stop can end the read well within it.
    SdoClient sdo(bus.port, std::chrono::seconds(30));
    RecordingAdcView view;
    std::jthread read([&](std::stop_token stop) {
        ReadAdcConfiguration(sdo, 9, stop, [&view](const AdcReadStep& step) { ShowAdcRead(step, view); });
    });
    while (bus.server->Writes().empty()) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    read.request_stop();
    read.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the wait ran out";
    EXPECT_TRUE(view.Lines().empty());
    // Exactly one request: the first upload, with nothing sent after the stop.
    EXPECT_EQ(bus.server->Writes().size(), 1u);
}

}  // namespace
}  // namespace orvane::test
