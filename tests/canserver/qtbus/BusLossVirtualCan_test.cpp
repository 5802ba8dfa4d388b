// A port on a virtualcan bus whose server lives in another process: killing that process loses the
// bus, which the port says once, as an error; sends then say "not open" once instead of listing
// frames; once a host is back, the port finds its server by itself and opens the bus anew, and
// opening the port again (as Interface > Initialise does) works as well.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canserver/CardTable.h"
#include "canserver/ComponentRegistry.h"
#include "canserver/PortConnection.h"
#include "canserver/qtbus/QtBusServer.h"
#include "canserver/qtbus/QtBusTestSupport.h"
#include "canserver/qtbus/VirtualCanHost.h"

namespace orvane::test {
namespace {

constexpr int kWaitMs = 20000;

// The port's lines, recorded from any thread.
class PortLines : public MessageSink {
public:
    void AddLine(std::string line, MessageKind kind) override
    {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back({std::move(line), kind});
        }
        changed_.notify_all();
    }
    int Count(const std::string& part) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& line) {
            return line.first.find(part) != std::string::npos;
        }));
    }
    bool WaitForCount(const std::string& part, int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGenerousWait, [&] {
            return std::count_if(lines_.begin(), lines_.end(), [&](const auto& line) {
                       return line.first.find(part) != std::string::npos;
                   }) >= count;
        });
    }
    std::vector<std::string> Dump() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& line : lines_) out.push_back(line.first);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, MessageKind>> lines_;
};

// Lists what it hears, as the port window does.
class ListeningPort : public PortConnection {
public:
    using PortConnection::PortConnection;
    void HandleReceived(const CanFrame& frame) override { ShowFrame(frame, MessageKind::Incoming); }
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class BusLossVirtualCanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QtBusServer::PluginAvailable("virtualcan")) GTEST_FAIL() << "virtualcan plugin missing";
        const int tcpPort = FreeLoopbackPort();
        ASSERT_NE(tcpPort, 0);
        url_ = "tcp://127.0.0.1:" + std::to_string(tcpPort) + "/";
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+", ServerFactory{[pattern = url_ + "{port}"] {
                                                      return std::make_shared<QtBusServer>("virtualcan",
                                                                                           pattern);
                                                  },
                                                  {}});
        port_ = std::make_unique<ListeningPort>(registry);
        port_->SetMessageSink(&lines_);
    }

    void TearDown() override
    {
        port_.reset();
        StopHost();
    }

    // The bus's server, in a process of its own: the first device on the port hosts it.
    void StartHost()
    {
        host_ = std::make_unique<QProcess>();
        host_->setProgram(QCoreApplication::applicationFilePath());
        host_->setArguments({kVirtualCanHostOption, QString::fromStdString(url_ + "can0")});
        host_->start();
        ASSERT_TRUE(host_->waitForStarted(kWaitMs));
        QByteArray said;
        while (!said.contains("hosting") && host_->waitForReadyRead(kWaitMs))
            said += host_->readAllStandardOutput();
        ASSERT_TRUE(said.contains("hosting")) << host_->readAllStandardError().toStdString();
    }

    void StopHost()
    {
        if (!host_) return;
        host_->kill();
        host_->waitForFinished(kWaitMs);
        host_.reset();
    }

    // Sends 0x123 and waits for the host's answer on 0x124.
    void ExpectEcho(int answersBefore)
    {
        const std::uint8_t data[1] = {0x2a};
        ASSERT_TRUE(port_->Send(0x123, 0, 1, data));
        EXPECT_TRUE(lines_.WaitForCount(" 124 0 1 2a", answersBefore + 1)) << Joined(lines_.Dump());
    }

    std::string url_;
    std::unique_ptr<QProcess> host_;
    PortLines lines_;  // outlives the port
    std::unique_ptr<ListeningPort> port_;
};

TEST_F(BusLossVirtualCanTest, LossIsSaidOnceSendsSayNotOpenAndInitialiseBringsFramesBack)
{
    StartHost();
    ASSERT_EQ(port_->Connect(0), PortConnected);
    ASSERT_EQ(port_->Initialise(std::string("can0"), std::string("125000")), 0) << Joined(lines_.Dump());
    ExpectEcho(0);

    StopHost();
    ASSERT_TRUE(lines_.WaitForCount("Lost the bus KVPortal+:can0", 1)) << Joined(lines_.Dump());
    EXPECT_EQ(lines_.Count("*ERROR*: Lost the bus KVPortal+:can0: the CAN device " + url_ + "can0"), 1)
        << Joined(lines_.Dump());
    EXPECT_FALSE(port_->IsPortOpen()) << Joined(lines_.Dump());
    EXPECT_TRUE(port_->IsBusLost());

    const int sentBefore = lines_.Count(" 123 0 1 2a");
    const std::uint8_t data[1] = {0x2a};
    EXPECT_FALSE(port_->Send(0x123, 0, 1, data));
    EXPECT_FALSE(port_->Send(0x000, 0, 2, data));
    EXPECT_EQ(lines_.Count("*ERROR*: Nothing was sent: the bus KVPortal+:can0 is not open (lost)"), 1)
        << Joined(lines_.Dump());
    EXPECT_EQ(lines_.Count(" 123 0 1 2a"), sentBefore) << "no frame is listed as sent";
    EXPECT_EQ(lines_.Count("###ncWrite"), 0);

    // Back: the window's Interface > Initialise closes, connects and initialises.
    StartHost();
    port_->Close();
    ASSERT_EQ(port_->Connect(0), PortConnected);
    ASSERT_EQ(port_->Initialise(std::nullopt, std::nullopt), 0) << Joined(lines_.Dump());
    EXPECT_TRUE(port_->IsPortOpen());
    ExpectEcho(1);
    EXPECT_EQ(lines_.Count("Lost the bus"), 1) << "closing the lost port is no second loss";
}

// The port knocks at the server's address while the bus is lost and opens it anew once a host
// answers there again, saying so; frames then flow without Initialise.
TEST_F(BusLossVirtualCanTest, PortFindsTheReturningServerByItself)
{
    StartHost();
    ASSERT_EQ(port_->Connect(0), PortConnected);
    ASSERT_EQ(port_->Initialise(std::string("can0"), std::string("125000")), 0) << Joined(lines_.Dump());
    const std::string server = url_.substr(std::string("tcp://").size(), url_.size() - 7);

    StopHost();
    ASSERT_TRUE(lines_.WaitForCount("Lost the bus KVPortal+:can0", 1)) << Joined(lines_.Dump());
    EXPECT_EQ(lines_.Count("waiting for the virtual CAN server at " + server + " to answer again"), 1)
        << Joined(lines_.Dump());

    StartHost();
    ASSERT_TRUE(lines_.WaitForCount(
        "The bus KVPortal+:can0 is back (the virtual CAN server at " + server + " answers again", 1))
        << Joined(lines_.Dump());
    EXPECT_FALSE(port_->IsBusLost());
    ExpectEcho(0);
    EXPECT_EQ(lines_.Count("Lost the bus"), 1);
}

// Without Close, opening the lost bus again through the same server works as well.
TEST_F(BusLossVirtualCanTest, InitialiseOnTheSameServerReopensTheLostBus)
{
    StartHost();
    ASSERT_EQ(port_->Connect(0), PortConnected);
    ASSERT_EQ(port_->Initialise(std::string("can0"), std::string("125000")), 0);
    StopHost();
    ASSERT_TRUE(lines_.WaitForCount("Lost the bus", 1)) << Joined(lines_.Dump());
    StartHost();
    ASSERT_EQ(port_->Initialise(std::nullopt, std::nullopt), 0) << Joined(lines_.Dump());
    ExpectEcho(0);
    EXPECT_EQ(lines_.Count("Lost the bus"), 1);
}

}  // namespace
}  // namespace orvane::test
