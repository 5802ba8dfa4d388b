// The adapter over the socketcan plugin. Needs SocketCAN interfaces can0 (vcan or real) and is
// therefore disabled in the normal run; run it where the kernel has them, e.g. under the CAN VM:
//   qtbus_tests --gtest_also_run_disabled_tests --gtest_filter='*SocketCan*'
#include <gtest/gtest.h>

#include <memory>

#include "canserver/qtbus/QtBusResult.h"
#include "canserver/qtbus/QtBusServer.h"
#include "canserver/qtbus/QtBusTestSupport.h"

namespace orvane::test {
namespace {

constexpr const char* kBus = "NIPortal+:can0";

struct SocketCanEndpoint {
    std::shared_ptr<QtBusServer> server = std::make_shared<QtBusServer>("socketcan", "{port}");
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();

    SocketCanEndpoint()
    {
        sink->SetServer(server);
        EXPECT_EQ(server->Advise(sink), 0);
    }
};

TEST(QtBusSocketCanTest, DISABLED_OpensExchangesAndReportsTheBitRate)
{
    ASSERT_TRUE(QtBusServer::PluginAvailable("socketcan"));
    SocketCanEndpoint sender;
    SocketCanEndpoint receiver;
    ASSERT_EQ(sender.server->OpenBus(kBus, "125000"), 0);
    ASSERT_EQ(receiver.server->OpenBus(kBus, "125000"), 0);
    // A vcan interface has no bit timing: the adapter opens it as it is and says so, as a note of
    // the open, not as a bus error.
    const std::optional<std::string> refusal = receiver.server->BitRateRefusal(kBus);
    ASSERT_TRUE(refusal.has_value()) << "a vcan interface keeps its own timing";
    std::printf("bit-rate note: %s\n", refusal->c_str());

    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        if (i % 2 == 0) {
            ASSERT_EQ(sender.server->WriteRemoteRequest(kBus, 0x700 + i % 128), 0) << i;
        } else {
            const std::uint8_t data[2] = {static_cast<std::uint8_t>(i), 0x5a};
            ASSERT_EQ(sender.server->WriteFrame(kBus, 0x600 + i % 128, 2, data), 0) << i;
        }
    }
    ASSERT_TRUE(receiver.sink->WaitForFrames(kCount)) << receiver.sink->FrameCount();
    const std::vector<ReceivedFrame> frames = receiver.sink->Frames();
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].flags, i % 2 == 0 ? 1u : 0u);
        EXPECT_EQ(frames[i].cobId, (i % 2 == 0 ? 0x700 : 0x600) + i % 128);
        if (i % 2 == 1) {
            EXPECT_EQ(frames[i].data[0], static_cast<std::uint8_t>(i));
        }
    }
}

TEST(QtBusSocketCanTest, DISABLED_MissingInterfaceIsRefused)
{
    SocketCanEndpoint endpoint;
    const int result = endpoint.server->OpenBus("NIPortal+:can9", "125000");
    EXPECT_NE(result, 0);
    std::optional<std::wstring> text;
    endpoint.server->GetErrorText(result, text);
    EXPECT_NE(Narrow(text).find("can9"), std::string::npos) << Narrow(text);
    std::printf("missing interface: %s\n", Narrow(text).c_str());
}

}  // namespace
}  // namespace orvane::test
