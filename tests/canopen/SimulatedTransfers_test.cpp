// Transfers of any size against the simulated TOVA node on a simulated bus: its texts and its data
// block, segmented and by block, both ways; and a whole read of the node as its EDS lists it.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "canopen/CanopenConnection.h"
#include "canopen/DictionaryReadout.h"
#include "canopen/SdoClient.h"
#include "canserver/ComponentRegistry.h"
#include "dictionary/EdsReader.h"
#include "sim/SimServer.h"
#include "support/RecordingSink.h"

namespace orvane {
namespace {

using Mode = SdoTransferOptions::Mode;

// Gives each test a fresh simulated server holding node 5 and a port opened on a bus of its own.
// The SDO client is built only after node 5's boot-up line has been seen.
class SimulatedTransfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<SimNodeSpec> nodes{{5, 42}};
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+",
                       ServerFactory{[nodes] { return std::make_shared<sim::SimServer>(nodes, false); }, {}});
        port_ = std::make_unique<CanopenConnection>(registry);
        port_->SetMessageSink(&lines_);
        ASSERT_EQ(port_->Connect(0), PortConnected);
        // Adding the test's name gives each test a distinct bus name.
        ASSERT_EQ(port_->Initialise(std::string("transfers-") + Name(), std::string("125000")), 0);
        ASSERT_TRUE(lines_.WaitFor(" 705 0 1 00"));  // the boot-up
        // The client is built on the open port, after the boot-up, so its first request meets a
        // node that has started.
        client_ = std::make_unique<SdoClient>(*port_);
    }
    void TearDown() override
    {
        // The client is reset before the port closes because it was constructed on that port.
        client_.reset();
        if (port_) port_->Close();
    }
    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    test::RecordingSink lines_;
    std::unique_ptr<CanopenConnection> port_;
    std::unique_ptr<SdoClient> client_;
};

// Turns the bytes into a string, one char per byte, for comparing texts.
std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

TEST_F(SimulatedTransfers, TextsAndTheDataBlockMoveSegmentedAndByBlock)
{
    // Each round repeats the read, write and read-back in Auto mode and then in Block mode.
    for (const Mode mode : {Mode::Auto, Mode::Block}) {
        SdoTransferOptions options;
        options.mode = mode;
        const SdoDataResult name = client_->UploadData(5, 0x1008, 0, options);
        ASSERT_TRUE(name.Ok()) << SdoDataFailureReason(name, client_->Timeout());
        EXPECT_EQ(Text(name.data), "TOVA analog I/O node");

        std::vector<std::uint8_t> block(2048);
        // Fills 2048 bytes counting up from 1 in the Auto round and from 2 in the Block round,
        // wrapping at 256. The Block round's read-back therefore cannot pass on data left behind
        // by the Auto round.
        std::iota(block.begin(), block.end(), static_cast<std::uint8_t>(mode == Mode::Auto ? 1 : 2));
        const SdoDataResult written = client_->DownloadData(5, 0x2F00, 0, block, options);
        ASSERT_TRUE(written.Ok()) << SdoDataFailureReason(written, client_->Timeout());
        const SdoDataResult read = client_->UploadData(5, 0x2F00, 0, options);
        ASSERT_TRUE(read.Ok()) << SdoDataFailureReason(read, client_->Timeout());
        EXPECT_EQ(read.data, block);
    }
    // A string is read-only: the node's abort comes back with its code, and nothing was taken.
    const std::vector<std::uint8_t> name{'x', 'y', 'z', 'z', 'y'};
    // Uses no options, so the defaults apply. The abort must be reported as sent by the node, with
    // its code carried through.
    const SdoDataResult refused = client_->DownloadData(5, 0x1008, 0, name);
    EXPECT_EQ(refused.outcome, SdoDataResult::Outcome::Aborted);
    EXPECT_EQ(refused.abortedBy, SdoDataResult::AbortedBy::Node);
    EXPECT_EQ(refused.abortCode, 0x06010002u);
}

TEST_F(SimulatedTransfers, AWholeReadAsTheEdsListsItAnswersEveryEntry)
{
    // ORVANE_TOVA_EDS is the path of the simulated node's EDS. A failed read leaves description
    // empty and explains why in fault.
    const dictionary::EdsRead eds = dictionary::ReadEdsFile(ORVANE_TOVA_EDS);
    ASSERT_TRUE(eds.description) << eds.fault;
    const std::vector<EntryKey> keys = ReadableEntries(*eds.description);
    ASSERT_GT(keys.size(), 50u);
    std::size_t reported = 0;
    // Dereferences Find's result directly; this relies on every key coming from ReadableEntries of
    // the same description.
    const auto typeOf = [&](EntryKey key) { return eds.description->Find(key.index, key.sub)->dataType; };
    // The progress callback's first argument is stored, so its last value can be compared with the
    // number of keys.
    const std::vector<EntryReading> readings = ReadEntries(
        *client_, 5, keys, typeOf, {}, [&](std::size_t done, std::size_t) { reported = done; }, {});
    ASSERT_EQ(readings.size(), keys.size());
    EXPECT_EQ(reported, keys.size());
    for (const EntryReading& reading : readings) {
        const dictionary::Entry& entry = *eds.description->Find(reading.key.index, reading.key.sub);
        EXPECT_TRUE(reading.result.Ok()) << std::hex << reading.key.index << " sub " << int(reading.key.sub)
                                         << ": " << SdoDataFailureReason(reading.result, client_->Timeout());
        if (const auto bits = dictionary::BasicTypeBits(entry.dataType)) {
            // For a basic type, the data must be the type's bit count rounded up to whole bytes.
            // For example, 16 bits gives (16 + 7) / 8 = 2 bytes and 24 bits gives 3.
            EXPECT_EQ(reading.result.data.size(), (*bits + 7) / 8) << std::hex << reading.key.index;
        }
    }

    const std::optional<NodeIdentity> identity = ReadIdentity(*client_, 5, {});
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->vendor, 0x000003A7u);
    EXPECT_EQ(identity->product, 0x00000401u);
    // The identity read from the node must match the EDS's device info, which ties the simulated
    // node to the file.
    EXPECT_EQ(eds.description->deviceInfo.vendorNumber, identity->vendor);
    EXPECT_EQ(eds.description->deviceInfo.productNumber, identity->product);

    std::stop_source stop;
    // Stop is requested before ReadEntries starts, so it must return without a single reading.
    stop.request_stop();
    EXPECT_TRUE(ReadEntries(*client_, 5, keys, typeOf, {}, {}, stop.get_token()).empty());
}

TEST_F(SimulatedTransfers, AReadOfANodeThatStoppedAnsweringEndsAfterThreeSilentEntries)
{
    // Node 9 is not on the bus: every entry times out, and the read gives up after three of them
    // instead of waiting out all twenty.
    SdoClient quick(*port_, std::chrono::milliseconds(20));
    std::vector<EntryKey> keys;
    // Twenty subentries of 0x2000, requested from node 9, which is not on the bus.
    for (std::uint8_t sub = 0; sub < 20; ++sub) keys.push_back({0x2000, sub});
    std::size_t reported = 0;
    const std::vector<EntryReading> readings =
        ReadEntries(quick, 9, keys, {}, {}, [&](std::size_t done, std::size_t) { reported = done; }, {});
    // Exactly kSilentEntriesToGiveUp readings come back, each timed out, with progress reported
    // for every one.
    ASSERT_EQ(readings.size(), std::size_t(kSilentEntriesToGiveUp));
    EXPECT_EQ(reported, readings.size());
    for (const EntryReading& reading : readings)
        EXPECT_EQ(reading.result.outcome, SdoDataResult::Outcome::TimedOut);
}

}  // namespace
}  // namespace orvane
