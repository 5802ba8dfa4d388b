// Writing the selected ADC lists and the EEPROM requests to a simulated TOVA node: the exact
// request frames, and the messages when the node refuses or does not answer.
#include "device/AdcConfigWrite.h"

#include <gtest/gtest.h>

#include <chrono>

#include "canopen/SdoClient.h"
#include "device/AdcConfigMessages.h"
#include "device/EepromRequest.h"
#include "device/RecordingAdcView.h"
#include "support/InlineTovaServer.h"

namespace orvane::test {
namespace {

using Bytes = std::array<std::uint8_t, 8>;

// Runs WriteAdcConfiguration and the EEPROM restore and store requests against an InlineTovaPort
// that simulates node 5, then compares the request frames its server recorded and the window
// messages with fixed expectations. Faults are set per object: abortOn makes the node refuse an
// index and sub-index with an abort code, and LeaveUnanswered drops its answer. The 20 ms client
// time-out turns each dropped answer into a quick time-out.
constexpr std::chrono::milliseconds kLostAnswer{20};
// Abort code the simulated node refuses a faulted object with; the tests check that it reaches
// SdoResult::abortCode unchanged.
constexpr std::uint32_t kCannotStore = 0x08000020;

// Keeps the payloads of frames sent to COB-ID 0x605, the CANopen SDO request identifier of node 5
// (0x600 + node id), in the order they were recorded, so the node's answers stay out of the
// comparison.
std::vector<Bytes> RequestsTo5(const std::vector<sim::SimFrame>& writes)
{
    std::vector<Bytes> requests;
    for (const sim::SimFrame& f : writes) {
        if (f.cobId == 0x605) requests.push_back(f.data);
    }
    return requests;
}

sim::TovaConfig Node5()
{
    sim::TovaConfig config;
    config.nodeId = 5;
    return config;
}

// What the window says of the write, line by line.
void Write(SdoClient& sdo, const AdcSelections& selections, RecordingAdcView& view)
{
    WriteAdcConfiguration(sdo, 5, selections, {},
                          [&view](const AdcListWrite& write) { ShowAdcWrite(write, view); });
}

// The boxes the window shows for the EEPROM requests' results; nothing when a stop ended them.
std::optional<FormMessage> Restore(SdoClient& sdo, int node, const EepromGroup& group,
                                   std::stop_token stop = {})
{
    // A nullopt result means a stop ended the request, so no box is made; every SdoResult, success
    // or failure, becomes the box RestoreMessage gives.
    const std::optional<SdoResult> result = RestoreDefaults(sdo, node, group, stop);
    if (!result) return std::nullopt;
    return RestoreMessage(*result);
}
std::optional<FormMessage> Store(SdoClient& sdo, int node, const EepromGroup& group,
                                 std::stop_token stop = {})
{
    const std::optional<SdoResult> result = StoreParameters(sdo, node, group, stop);
    if (!result) return std::nullopt;
    return StoreMessage(*result);
}

TEST(AdcConfigWrite, OnlySelectedListsInRangeRateModeChannelsOrder)
{
    struct Row {
        const char* what;
        AdcSelections selections;
        std::vector<Bytes> requests;
    };
    // Frames are one-byte expedited downloads (0x2F) to index 0x2100, sent little-endian as 0x00
    // 0x21, with the sub-index in byte 3 and the value in byte 4. Lists go out in the order range
    // (sub 3), rate (2), mode (4), channels (1), so rate 7 becomes {0x2F,0x00,0x21,0x02,7,0,0,0}.
    // A selection of 0 is still sent; only nullopt skips a list.
    const Row rows[] = {
        {"all four",
         {.rate = 7, .range = 3, .channels = 64, .mode = 1},
         {{0x2F, 0x00, 0x21, 0x03, 3, 0, 0, 0},
          {0x2F, 0x00, 0x21, 0x02, 7, 0, 0, 0},
          {0x2F, 0x00, 0x21, 0x04, 1, 0, 0, 0},
          {0x2F, 0x00, 0x21, 0x01, 64, 0, 0, 0}}},
        {"mode unselected",
         {.rate = 0, .range = 5, .channels = 0, .mode = std::nullopt},
         {{0x2F, 0x00, 0x21, 0x03, 5, 0, 0, 0},
          {0x2F, 0x00, 0x21, 0x02, 0, 0, 0, 0},
          {0x2F, 0x00, 0x21, 0x01, 0, 0, 0, 0}}},
        {"nothing selected", {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        InlineTovaPort bus({Node5()});
        SdoClient sdo(bus.port, kLostAnswer);
        RecordingAdcView view;
        Write(sdo, r.selections, view);
        EXPECT_EQ(RequestsTo5(bus.server->Writes()), r.requests);
        EXPECT_TRUE(view.Lines().empty()) << "success says nothing";
    }
}

TEST(AdcConfigWrite, EachFailureIsSaidAndTheNextWriteGoesOn)
{
    sim::TovaConfig config = Node5();
    config.faults.abortOn[{0x2100, 3}] = kCannotStore;
    config.faults.abortOn[{0x2100, 4}] = kCannotStore;
    InlineTovaPort bus({config});
    // Rate and channels get no answer. The expected lines show that a refusal and a time-out give
    // the same "not set" line, in write order, and the node still receives all four requests.
    bus.server->LeaveUnanswered(0x2100, 2);
    bus.server->LeaveUnanswered(0x2100, 1);
    SdoClient sdo(bus.port, kLostAnswer);
    RecordingAdcView view;
    Write(sdo, {.rate = 1, .range = 1, .channels = 1, .mode = 1}, view);
    EXPECT_EQ(view.Lines(), (std::vector<std::string>{"error Range not set", "error Rate not set",
                                                      "error Mode not set", "error Channels not set"}));
    EXPECT_EQ(RequestsTo5(bus.server->Writes()).size(), 4u);
}

// What the write hands on is the node's own answer: the abort code of a refusal, a time-out apart.
TEST(AdcConfigWrite, EachWriteHandsOnTheNodesAnswer)
{
    sim::TovaConfig config = Node5();
    config.faults.abortOn[{0x2100, 3}] = kCannotStore;
    InlineTovaPort bus({config});
    bus.server->LeaveUnanswered(0x2100, 4);
    SdoClient sdo(bus.port, kLostAnswer);
    std::vector<AdcListWrite> writes;
    // With channels nullopt only three writes are reported. Each carries the raw SdoResult, so an
    // abort with its code stays distinct from a time-out.
    WriteAdcConfiguration(sdo, 5, {.rate = 1, .range = 1, .channels = std::nullopt, .mode = 1}, {},
                          [&writes](const AdcListWrite& write) { writes.push_back(write); });
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].list, AdcList::Range);
    EXPECT_EQ(writes[0].result.outcome, SdoResult::Outcome::Aborted);
    EXPECT_EQ(writes[0].result.abortCode, kCannotStore);
    EXPECT_EQ(writes[1].list, AdcList::Rate);
    EXPECT_TRUE(writes[1].result.Ok());
    EXPECT_EQ(writes[2].list, AdcList::Mode);
    EXPECT_EQ(writes[2].result.outcome, SdoResult::Outcome::TimedOut);
}

// Each radio button: the frame of "Invalidate" (0x1011, "load") and of "Save" (0x1010, "save"),
// with the size indicated (0x23), and the box on success.
TEST(EepromRequest, EachGroupRestoresAndStoresAtItsSubIndex)
{
    struct Row {
        std::string_view group;
        std::uint8_t restoreSub;
        std::uint8_t storeSub;
    };
    // Rows follow the order of kEepromGroups, which the size assertion and the name check enforce.
    // Restore uses 0x1011 and store uses 0x1010; the delta-change and ADC limit groups restore
    // through sub 1 but store at subs 4 and 5.
    const Row rows[] = {{"All parameters", 1, 1},
                        {"Communication parameters", 2, 2},
                        {"Application parameters", 3, 3},
                        {"Delta-change parameters", 1, 4},
                        {"ADC upper/lower limit parameters", 1, 5}};
    ASSERT_EQ(std::size(rows), kEepromGroups.size());
    for (std::size_t i = 0; i < kEepromGroups.size(); ++i) {
        const Row& r = rows[i];
        const EepromGroup& group = kEepromGroups[i];
        SCOPED_TRACE(std::string(r.group));
        EXPECT_EQ(group.name, r.group);
        InlineTovaPort bus({Node5()});
        SdoClient sdo(bus.port, kLostAnswer);
        EXPECT_EQ(Restore(sdo, 5, group),
                  (FormMessage{"Success", "Default configuration loaded successfully"}));
        EXPECT_EQ(Store(sdo, 5, group), (FormMessage{"Success", "Configuration saved successfully"}));
        // Bytes 1-2 carry the index little-endian, and bytes 4-7 carry the text "load" or "save"
        // as the four data bytes.
        EXPECT_EQ(RequestsTo5(bus.server->Writes()),
                  (std::vector<Bytes>{{0x23, 0x11, 0x10, r.restoreSub, 'l', 'o', 'a', 'd'},
                                      {0x23, 0x10, 0x10, r.storeSub, 's', 'a', 'v', 'e'}}));
    }
}

TEST(EepromRequest, RefusedOrUnansweredRequestsSayFailure)
{
    // This group restores at 0x1011 sub 1 and stores at 0x1010 sub 4, which are exactly the two
    // objects faulted below.
    const EepromGroup& delta = kEepromGroups[3];
    sim::TovaConfig config = Node5();
    config.faults.abortOn[{0x1010, 4}] = kCannotStore;
    InlineTovaPort bus({config});
    bus.server->LeaveUnanswered(0x1011, 1);
    SdoClient sdo(bus.port, kLostAnswer);
    EXPECT_EQ(Restore(sdo, 5, delta), (FormMessage{"Failure", "Default configuration load failure"}));
    EXPECT_EQ(Store(sdo, 5, delta), (FormMessage{"Failure", "Configuration save failure"}));
    // Storing again exposes the result behind the Failure box: the abort and its code.
    const std::optional<SdoResult> refused = StoreParameters(sdo, 5, delta, {});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->outcome, SdoResult::Outcome::Aborted);
    EXPECT_EQ(refused->abortCode, kCannotStore);
    // A stop ends the wait: no box at all, the window is going.
    std::stop_source stop;
    stop.request_stop();
    SdoClient patient(bus.port, std::chrono::seconds(30));
    // Node 9 is not simulated and this client would wait 30 s, but the stop was requested before
    // the call. A nullopt therefore shows that the wait ended at the stop rather than timing out
    // into a Failure box.
    EXPECT_EQ(Store(patient, 9, delta, stop.get_token()), std::nullopt);
}

}  // namespace
}  // namespace orvane::test
