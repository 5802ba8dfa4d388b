// The program's own SDO client against a generic node made from the shipped TOVA description, on a
// simulated bus: a whole read as the description lists it gives every default, strings and the data
// block move segmented and by block, and the node's refusals come back with their codes.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "canopen/CanopenConnection.h"
#include "canopen/DictionaryReadout.h"
#include "canopen/SdoClient.h"
#include "canserver/ComponentRegistry.h"
#include "dictionary/EdsReader.h"
#include "sim/EdsNode.h"
#include "sim/SimServer.h"
#include "support/RecordingSink.h"

namespace orvane {
namespace {

using Mode = SdoTransferOptions::Mode;

// The one simulated node's number; the boot-up SetUp waits for is on 0x700 + 9 = 0x709.
constexpr int kNode = 9;

// Each test reads the description at ORVANE_TOVA_EDS, binds KVPortal+ to a SimServer whose only
// node is an EdsNode made from it, connects, initialises, waits for the node's boot-up and only
// then makes the SDO client; a failed ASSERT in SetUp ends the test before its body.
class EdsNodeTransfers : public ::testing::Test {
protected:
    void SetUp() override
    {
        dictionary::EdsRead read = dictionary::ReadEdsFile(ORVANE_TOVA_EDS);
        ASSERT_TRUE(read.Ok()) << read.fault;
        eds_ = std::make_shared<dictionary::DeviceDescription>(std::move(*read.description));
        const std::vector<SimNodeSpec> nodes{{kNode, 0}};
        // The maker captures its own copy of the shared pointer, so the description lives as long
        // as the maker, not only as long as the fixture.
        const auto eds = eds_;
        const sim::SimBus::NodeMaker makeNode = [eds](const SimNodeSpec& spec) {
            sim::EdsNodeConfig config;
            config.nodeId = spec.nodeId;
            return std::make_unique<sim::EdsNode>(*eds, config);
        };
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind(
            "KVPortal+",
            ServerFactory{
                [nodes, makeNode] { return std::make_shared<sim::SimServer>(nodes, false, makeNode); }, {}});
        port_ = std::make_unique<CanopenConnection>(registry);
        port_->SetMessageSink(&lines_);
        ASSERT_EQ(port_->Connect(0), PortConnected);
        // The current test's name goes into the initialise string, so each test's connection
        // carries a different one.
        ASSERT_EQ(port_->Initialise(std::string("eds-node-") + Name(), std::string("125000")), 0);
        // No SDO is sent before the node has reported its boot-up.
        ASSERT_TRUE(lines_.WaitFor(" 709 0 1 00"));  // the boot-up
        client_ = std::make_unique<SdoClient>(*port_);
    }
    void TearDown() override
    {
        // The client was made from *port_, so it is released before the port closes.
        client_.reset();
        // port_ is null when SetUp failed before creating it.
        if (port_) port_->Close();
    }
    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    std::shared_ptr<dictionary::DeviceDescription> eds_;
    test::RecordingSink lines_;
    std::unique_ptr<CanopenConnection> port_;
    std::unique_ptr<SdoClient> client_;
};

TEST_F(EdsNodeTransfers, AWholeReadGivesEveryDefault)
{
    // Every entry the description lists as readable; this file must give more than 50.
    const std::vector<EntryKey> keys = ReadableEntries(*eds_);
    ASSERT_GT(keys.size(), 50u);
    // Find's result is not checked because each key came from the same description.
    const auto typeOf = [&](EntryKey key) { return eds_->Find(key.index, key.sub)->dataType; };
    const std::vector<EntryReading> readings = ReadEntries(*client_, kNode, keys, typeOf, {}, {}, {});
    ASSERT_EQ(readings.size(), keys.size());
    // The node's own dictionary, made the same way, says what each default is.
    const sim::EdsDictionary expected(*eds_, kNode);
    for (const EntryReading& reading : readings) {
        ASSERT_TRUE(reading.result.Ok()) << std::hex << reading.key.index << " sub " << int(reading.key.sub)
                                         << ": " << SdoDataFailureReason(reading.result, client_->Timeout());
        EXPECT_EQ(reading.result.data, expected.Value(reading.key.index, reading.key.sub))
            << std::hex << reading.key.index << " sub " << int(reading.key.sub);
    }
    // The identity read over SDO must match the vendor and product numbers the description
    // declares.
    const std::optional<NodeIdentity> identity = ReadIdentity(*client_, kNode, {});
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->vendor, eds_->deviceInfo.vendorNumber);
    EXPECT_EQ(identity->product, eds_->deviceInfo.productNumber);
}

TEST_F(EdsNodeTransfers, StringsAndTheDataBlockMoveSegmentedAndByBlock)
{
    // Both passes read the name and write then read back 3000 bytes, first with Auto and then with
    // Block mode.
    for (const Mode mode : {Mode::Auto, Mode::Block}) {
        SdoTransferOptions options;
        options.mode = mode;
        const SdoDataResult name = client_->UploadData(kNode, 0x1008, 0, options);
        ASSERT_TRUE(name.Ok()) << SdoDataFailureReason(name, client_->Timeout());
        EXPECT_EQ(std::string(name.data.begin(), name.data.end()), "TOVA analog I/O node");

        std::vector<std::uint8_t> block(3000);
        // Auto fills 1, 2, 3 … and Block 2, 3, 4 …, each wrapping after 255 to 0, so the Block
        // pass must read back bytes other than those Auto left there.
        std::iota(block.begin(), block.end(), static_cast<std::uint8_t>(mode == Mode::Auto ? 1 : 2));
        const SdoDataResult written = client_->DownloadData(kNode, 0x2F00, 0, block, options);
        ASSERT_TRUE(written.Ok()) << SdoDataFailureReason(written, client_->Timeout());
        const SdoDataResult read = client_->UploadData(kNode, 0x2F00, 0, options);
        ASSERT_TRUE(read.Ok()) << SdoDataFailureReason(read, client_->Timeout());
        EXPECT_EQ(read.data, block);
    }
    const std::vector<std::uint8_t> name{'x', 'y', 'z', 'z', 'y'};
    // With default options the write must come back aborted by the node itself, not by the client,
    // with the node's code.
    const SdoDataResult refused = client_->DownloadData(kNode, 0x1008, 0, name);
    EXPECT_EQ(refused.outcome, SdoDataResult::Outcome::Aborted);
    EXPECT_EQ(refused.abortedBy, SdoDataResult::AbortedBy::Node);
    EXPECT_EQ(refused.abortCode, 0x06010002u);
    // An upload of 0x5000 is aborted too, with a different code.
    const SdoDataResult missing = client_->UploadData(kNode, 0x5000, 0);
    EXPECT_EQ(missing.outcome, SdoDataResult::Outcome::Aborted);
    EXPECT_EQ(missing.abortCode, 0x06020000u);
}

}  // namespace
}  // namespace orvane
