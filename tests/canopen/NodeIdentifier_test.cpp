// Background identification against simulated TOVA nodes on a simulated bus: the identity read
// after a boot-up or a scan answer, the EDS file it matches in a folder, the reason when a node
// does not answer, one read for a node queued twice, and a prompt end while a read waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "canopen/CanopenConnection.h"
#include "canopen/NetworkCommands.h"
#include "canopen/NodeIdentifier.h"
#include "canopen/NodeIdentities.h"
#include "canserver/ComponentRegistry.h"
#include "sim/SimServer.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

namespace orvane {
namespace {

using dictionary::EdsMatchKind;
using namespace std::chrono_literals;

class NodeIdentifierTest : public test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        edsFolder_ = Path("eds");
        std::filesystem::create_directory(edsFolder_);
        std::filesystem::copy_file(ORVANE_TOVA_EDS, edsFolder_ + "/tova-analog-io.eds");
        const std::vector<SimNodeSpec> nodes{{5, 42}, {6, 36}};
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+",
                       ServerFactory{[nodes] { return std::make_shared<sim::SimServer>(nodes, false); }, {}});
        port_ = std::make_unique<CanopenConnection>(registry);
        port_->SetMessageSink(&lines_);
        ASSERT_EQ(port_->Connect(0), PortConnected);
    }
    void TearDown() override
    {
        if (port_) port_->SetAnnouncedCallback({});
        identifier_.reset();
        if (port_) port_->Close();
        TempFolderTest::TearDown();
    }

    // An identifier fed from the port's receive road, as the port window wires it.
    void StartIdentifier(std::string folder, std::chrono::milliseconds timeout = kSdoTimeout)
    {
        identifier_ =
            std::make_unique<NodeIdentifier>(SdoClient(*port_, timeout), identities_, std::move(folder),
                                             [this] { return port_->IsPortOpen(); });
        port_->SetAnnouncedCallback([this](int node, NodeAnnouncement how) {
            if (how == NodeAnnouncement::BootUp) {
                identifier_->NodeBooted(node);
            } else {
                identifier_->NodeAnswered(node);
            }
        });
    }
    void OpenBus() { ASSERT_EQ(port_->Initialise("identify-" + Name(), std::string("125000")), 0); }
    bool WaitForNodes(std::initializer_list<int> nodes)
    {
        return test::WaitUntil([&] {
            for (int node : nodes)
                if (!identities_.Find(node)) return false;
            return true;
        });
    }
    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    std::string edsFolder_;
    test::RecordingSink lines_;
    std::unique_ptr<CanopenConnection> port_;
    NodeIdentities identities_;
    std::unique_ptr<NodeIdentifier> identifier_;
};

TEST_F(NodeIdentifierTest, BootUpsLeadToTheIdentityAndTheMatchedFile)
{
    std::atomic<int> changes{0};
    identities_.SetChangedCallback([&] { ++changes; });
    StartIdentifier(edsFolder_);
    OpenBus();
    ASSERT_TRUE(WaitForNodes({5, 6}));

    const NodeIdentification five = *identities_.Find(5);
    ASSERT_TRUE(five.identity);
    EXPECT_EQ(five.identity->vendor, 0x000003A7u);
    EXPECT_EQ(five.identity->product, 0x00000401u);
    EXPECT_EQ(five.identity->revision, 0x0001002Au);
    EXPECT_TRUE(five.identity->serial);
    EXPECT_EQ(five.lookup, EdsLookup::Matched);
    ASSERT_TRUE(five.eds);
    EXPECT_EQ(five.eds->path, edsFolder_ + "/tova-analog-io.eds");
    EXPECT_EQ(five.eds->kind, EdsMatchKind::ExactRevision);

    // Firmware 36 is an older revision than the file describes: matched, and said so.
    const NodeIdentification six = *identities_.Find(6);
    ASSERT_TRUE(six.identity);
    EXPECT_EQ(six.identity->revision, 0x00010024u);
    ASSERT_TRUE(six.eds);
    EXPECT_EQ(six.eds->kind, EdsMatchKind::HigherRevision);
    ASSERT_TRUE(test::WaitUntil([&] { return changes.load() == 2; }));
    identities_.SetChangedCallback({});

    // A scan answer of an identified node reads nothing again; after the port forgot, the scan
    // answers identify both nodes again.
    EXPECT_FALSE(identifier_->NodeAnswered(5));
    identities_.Clear();
    ScanBus(*port_);
    ASSERT_TRUE(WaitForNodes({5, 6}));
    EXPECT_TRUE(identities_.Identified(5));
    EXPECT_TRUE(identities_.Identified(6));
}

TEST_F(NodeIdentifierTest, WithoutAFileForTheNodeTheLookupSaysWhy)
{
    OpenBus();
    ASSERT_TRUE(lines_.WaitFor(" 706 0 1 00"));
    std::filesystem::create_directory(Path("empty"));
    const struct {
        std::string folder;
        EdsLookup lookup;
    } cases[] = {
        {"", EdsLookup::NoFolder},
        {Path("missing"), EdsLookup::FolderFault},
        {Path("empty"), EdsLookup::NoMatch},
        {edsFolder_, EdsLookup::Matched},
    };
    for (const auto& c : cases) {
        identities_.Clear();
        identifier_ = std::make_unique<NodeIdentifier>(SdoClient(*port_), identities_, c.folder);
        ASSERT_TRUE(identifier_->NodeBooted(5));
        ASSERT_TRUE(WaitForNodes({5})) << c.folder;
        const NodeIdentification found = *identities_.Find(5);
        EXPECT_TRUE(found.identity) << c.folder;
        EXPECT_EQ(found.lookup, c.lookup) << c.folder;
        EXPECT_EQ(found.eds.has_value(), c.lookup == EdsLookup::Matched) << c.folder;
        EXPECT_EQ(found.folderFault.empty(), c.lookup != EdsLookup::FolderFault) << c.folder;
    }
}

TEST_F(NodeIdentifierTest, ANodeThatDoesNotAnswerGivesAReasonAndIsReadOnce)
{
    OpenBus();
    ASSERT_TRUE(lines_.WaitFor(" 706 0 1 00"));
    StartIdentifier(edsFolder_, 300ms);
    EXPECT_FALSE(identifier_->NodeBooted(0));
    EXPECT_FALSE(identifier_->NodeBooted(128));
    ASSERT_TRUE(identifier_->NodeBooted(9));
    ASSERT_TRUE(lines_.WaitFor(" 609 "));
    // While node 9 is read: node 10 goes into the queue once, however it is announced; node 9
    // booting again is read again, but its scan answer is not.
    EXPECT_TRUE(identifier_->NodeBooted(10));
    EXPECT_FALSE(identifier_->NodeBooted(10));
    EXPECT_FALSE(identifier_->NodeAnswered(10));
    EXPECT_TRUE(identifier_->NodeBooted(9));
    EXPECT_FALSE(identifier_->NodeAnswered(9));
    ASSERT_TRUE(WaitForNodes({9, 10}));
    ASSERT_TRUE(test::WaitUntil([&] { return lines_.Count(" 609 0 8 40 18 10 01") == 2; }));

    const NodeIdentification ten = *identities_.Find(10);
    EXPECT_FALSE(ten.identity);
    EXPECT_EQ(ten.failure.outcome, SdoDataResult::Outcome::TimedOut);
    EXPECT_FALSE(SdoDataFailureReason(ten.failure, 300ms).empty());
    EXPECT_FALSE(identities_.Identified(10));
    EXPECT_EQ(lines_.Count(" 60a 0 8 40 18 10 01"), 1);
}

TEST_F(NodeIdentifierTest, DestroyingItEndsAReadPromptly)
{
    OpenBus();
    ASSERT_TRUE(lines_.WaitFor(" 706 0 1 00"));
    StartIdentifier(edsFolder_, std::chrono::minutes(5));
    ASSERT_TRUE(identifier_->NodeBooted(9));
    ASSERT_TRUE(lines_.WaitFor(" 609 "));
    port_->SetAnnouncedCallback({});
    const auto before = std::chrono::steady_clock::now();
    identifier_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::minutes(1));
    // A read ended by the stop says nothing of the node.
    EXPECT_FALSE(identities_.Find(9));
}

// The nodes boot while their port is still being opened: a node queued then is read once the port
// is open, not failed without a frame sent.
TEST_F(NodeIdentifierTest, ANodeQueuedBeforeThePortOpensIsReadOnceItIs)
{
    StartIdentifier(edsFolder_);
    ASSERT_FALSE(port_->IsPortOpen());
    EXPECT_TRUE(identifier_->NodeBooted(5));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(identities_.Find(5)) << "nothing is recorded while the port is not open";
    OpenBus();
    ASSERT_TRUE(WaitForNodes({5}));
    const NodeIdentification five = *identities_.Find(5);
    EXPECT_TRUE(five.identity) << SdoDataFailureReason(five.failure, kSdoTimeout);
}

}  // namespace
}  // namespace orvane
