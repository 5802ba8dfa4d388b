// The adapter against a scripted QCanBusDevice: connecting late, refused bit rates, a full transmit
// queue, error frames, device errors and frames the kernel dropped from a full receive queue.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "canserver/qtbus/IoThread.h"
#include "canserver/qtbus/QtBusResult.h"
#include "canserver/qtbus/QtBusServer.h"
#include "canserver/qtbus/QtBusTestSupport.h"
#include "canserver/qtbus/ReceiveDropCounter.h"
#include "traffic/CanFrame.h"

namespace orvane::test {
namespace {

// The trailing 3 is what the device pattern "dev{number}" in Rig turns into the device name dev3,
// which several expected texts name.
constexpr const char* kBus = "KVPortal+:3";

// The fake logs its bit rate refusal under this plugin-style category; the logged-refusal case of
// the bit rate test expects the server to notice it there.
Q_LOGGING_CATEGORY(lcFakePlugin, "qt.canbus.plugins.fake")

// What the scripted device does.
struct Script {
    bool connectLater = false;       // stays Connecting for a moment after connectDevice
    bool refuseBitRate = false;      // a bit rate of ours makes open() fail with a configuration error
    bool complainBitRate = false;    // a bit rate of ours raises a configuration error, open() succeeds
    bool logBitRateRefusal = false;  // a bit rate of ours is only logged as refused (like socketcan)
    int refusedWrites = 0;           // writes refused before the device accepts again (-1: all)
    bool socketQueue = false;        // reads a kernel socket, like socketcan (a UDP one here)
    bool classicOnly = false;        // names itself as an interface without CAN FD
    bool refuseFdOption = false;     // the CAN FD option cannot be turned on
};

// A datagram socket on the loopback interface that a sender can overfill.
class LoopbackQueue {
public:
    // Binds to port 0 on the loopback address, so the kernel picks a free port, and getsockname
    // reads that port back into address_ for Flood to send to. The socket is non-blocking, so
    // reading an empty queue would not hang.
    LoopbackQueue()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address_;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &size);
    }
    ~LoopbackQueue() { close(fd_); }
    LoopbackQueue(const LoopbackQueue&) = delete;
    LoopbackQueue& operator=(const LoopbackQueue&) = delete;

    int Fd() const { return fd_; }
    // Sends count datagrams without anyone reading them.
    void Flood(int count) const
    {
        // A separate sender socket is used. Once the receiving socket's buffer is full, the kernel
        // drops further datagrams, and those drops are what ReceiveDropCounter counts.
        const int sender = socket(AF_INET, SOCK_DGRAM, 0);
        const char bytes[16] = {};
        for (int i = 0; i < count; ++i)
            sendto(sender, bytes, sizeof bytes, 0, reinterpret_cast<const sockaddr*>(&address_),
                   sizeof address_);
        close(sender);
    }

private:
    int fd_ = -1;
    sockaddr_in address_{};
};

// Lives on the I/O thread; the test reaches it only through IoThread::Run.
class FakeDevice : public QCanBusDevice {
public:
    // With socketQueue the device owns a loopback queue and a notifier on its descriptor; the
    // notifier is a child of the device, so Qt deletes it with the device.
    explicit FakeDevice(Script script) : script_(script)
    {
        if (script_.socketQueue) {
            queue_ = std::make_unique<LoopbackQueue>();
            // Only there to be found; nobody reads the queue.
            auto* notifier = new QSocketNotifier(queue_->Fd(), QSocketNotifier::Read, this);
            // Disabled so Qt never reports the queue as readable and the flood stays unread.
            notifier->setEnabled(false);
        }
        // Like socketcan: a default rate of its own.
        setConfigurationParameter(QCanBusDevice::BitRateKey, 500000);
    }

    // enqueueReceivedFrames puts the frame into Qt's receive queue and signals framesReceived, as
    // a plugin does on reception.
    void Receive(const QCanBusFrame& frame) { enqueueReceivedFrames({frame}); }
    // setError is protected in QCanBusDevice, and this makes it callable from the tests on the I/O
    // thread.
    void RaiseError(const QString& text, CanBusError kind) { setError(text, kind); }
    // The connection ends by itself (the virtualcan server went away).
    void Drop() { setState(QCanBusDevice::UnconnectedState); }

    // With classicOnly, reports device info for dev3 whose last flag says the interface has no CAN
    // FD; the FD refusal test relies on it.
    QCanBusDeviceInfo deviceInfo() const override
    {
        if (!script_.classicOnly) return QCanBusDevice::deviceInfo();
        return createDeviceInfo(QStringLiteral("fake"), QStringLiteral("dev3"), false, false);
    }
    // Refusing the FD option raises a configuration error and leaves the key unset. The server
    // thus sees the refusal, and its text ends up in the kQtBusNoFd reason.
    void setConfigurationParameter(ConfigurationKey key, const QVariant& value) override
    {
        if (key == QCanBusDevice::CanFdKey && script_.refuseFdOption) {
            setError(QStringLiteral("Protocol not available"), QCanBusDevice::ConfigurationError);
            return;
        }
        QCanBusDevice::setConfigurationParameter(key, value);
    }

    // Every frame the device accepted, in order; read only on the I/O thread through
    // Rig::OnDevice.
    std::vector<QCanBusFrame> written;
    // The bit rate in force when open() ran, so tests can see whether the server set its rate
    // before connecting.
    QVariant bitRateAtOpen;
    LoopbackQueue* Queue() { return queue_.get(); }

protected:
    bool open() override
    {
        bitRateAtOpen = configurationParameter(QCanBusDevice::BitRateKey);
        // Only a valid rate other than the constructor's 500000 counts as one set by the server,
        // and each bit rate script flag reacts only to such a rate.
        const bool ours = bitRateAtOpen.isValid() && bitRateAtOpen.toInt() != 500000;
        // complainBitRate raises the same error but goes on opening; only refuseBitRate makes
        // open() fail.
        if (ours && (script_.refuseBitRate || script_.complainBitRate)) {
            setError(QStringLiteral("Operation not permitted"), QCanBusDevice::ConfigurationError);
            if (script_.refuseBitRate) return false;
        }
        if (ours && script_.logBitRateRefusal) {
            qCWarning(lcFakePlugin, "Cannot apply parameter: %d with value: %d.",
                      int(QCanBusDevice::BitRateKey), bitRateAtOpen.toInt());
        }
        if (script_.connectLater) {
            setState(QCanBusDevice::ConnectingState);
            // The 20 ms timer fires on the device's thread, so that thread's event loop must keep
            // running while the server waits for ConnectedState.
            QTimer::singleShot(20, this, [this] { setState(QCanBusDevice::ConnectedState); });
        } else {
            setState(QCanBusDevice::ConnectedState);
        }
        return true;
    }
    void close() override { setState(QCanBusDevice::UnconnectedState); }
    bool writeFrame(const QCanBusFrame& frame) override
    {
        // Writes before connection or after a drop are refused without touching the refusal count.
        if (state() != ConnectedState) return false;
        if (script_.refusedWrites != 0) {
            // A positive count runs down to zero, and then writes succeed; -1 never reaches zero,
            // so every write is refused.
            if (script_.refusedWrites > 0) --script_.refusedWrites;
            setError(QStringLiteral("No buffer space available"), QCanBusDevice::WriteError);
            return false;
        }
        written.push_back(frame);
        // Reports the frame as written, as a plugin does after sending.
        emit framesWritten(1);
        return true;
    }
    // Gives an empty text, so the error frame texts the tests expect do not come from here.
    QString interpretErrorFrame(const QCanBusFrame&) override { return {}; }

private:
    Script script_;
    std::unique_ptr<LoopbackQueue> queue_;
};

// Builds a QtBusServer whose device factory creates a FakeDevice and records it, advises a
// RecordingSink, and runs checks on the device's thread.
struct Rig {
    std::shared_ptr<QtBusServer> server;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    // Shared with the factory lambda held inside the server. It holds the newest device the
    // factory made and stays null until the server first asks for one.
    std::shared_ptr<FakeDevice*> device = std::make_shared<FakeDevice*>(nullptr);  // I/O thread only
    std::shared_ptr<QString> deviceName = std::make_shared<QString>();             // I/O thread only

    IoThread* io = IoThread::Instance();

    explicit Rig(Script script, BusFollow follow = BusFollow::None, IoThread* ownIo = nullptr)
    {
        if (ownIo != nullptr) io = ownIo;
        // The factory stores the device name the server asks for and the new device; "dev{number}"
        // with KVPortal+:3 gives dev3.
        server = std::make_shared<QtBusServer>(
            [script, device = device, name = deviceName](const QString& deviceName, QString*) {
                *name = deviceName;
                *device = new FakeDevice(script);
                return static_cast<QCanBusDevice*>(*device);
            },
            "dev{number}", follow, ownIo);
        // Advise returns 0 when the sink is taken.
        EXPECT_EQ(server->Advise(sink), 0);
    }

    // Runs fn with the current device on the I/O thread.
    void OnDevice(const std::function<void(FakeDevice&)>& fn)
    {
        // The tests read values fn sets as soon as this returns, so Run is used as a call that
        // waits for fn; that is also why fn is captured by reference. It dereferences the recorded
        // device, so call it only after OpenBus.
        io->Run(
            [&] {
                fn(**device);
                return 0;
            },
            -1);
    }
};

// A server given an I/O thread of its own keeps its device there and calls back from there, not
// from the shared one.
TEST(QtBusFakeDeviceTest, AServerGivenItsOwnIoThreadWorksThere)
{
    // Runs a lambda on the given I/O thread and returns that thread's id.
    const auto threadOf = [](IoThread& io) {
        std::thread::id id;
        io.Run(
            [&] {
                id = std::this_thread::get_id();
                return 0;
            },
            -1);
        return id;
    };
    IoThread own;
    const std::thread::id ownThread = threadOf(own);
    // The two must differ, or the check below could not tell the threads apart.
    ASSERT_NE(ownThread, threadOf(*IoThread::Instance()));
    {
        // Scoped so the server and its device are torn down while own is still running.
        Rig rig({}, BusFollow::None, &own);
        ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
        // The frame must reach the sink from own's thread, where the server keeps the device.
        rig.OnDevice([](FakeDevice& device) { device.Receive(QCanBusFrame(0x181, QByteArray(1, 0))); });
        ASSERT_TRUE(rig.sink->WaitForFrames(1));
        EXPECT_EQ(rig.sink->Frames()[0].thread, ownThread);
    }
}

TEST(QtBusFakeDeviceTest, OpenBusWaitsUntilTheDeviceIsConnected)
{
    Rig rig({.connectLater = true});
    // With connectLater the device connects 20 ms after open(). The 0 here and the accepted write
    // below show that OpenBus waited for ConnectedState.
    ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
    const std::uint8_t data[2] = {1, 2};
    ASSERT_EQ(rig.server->WriteFrame(kBus, 0x201, 2, data), 0) << "a write right after OpenBus is not lost";
    rig.OnDevice([](FakeDevice& device) {
        EXPECT_EQ(device.state(), QCanBusDevice::ConnectedState);
        ASSERT_EQ(device.written.size(), 1u);
        EXPECT_EQ(device.written[0].frameId(), 0x201u);
        EXPECT_EQ(device.written[0].payload(), QByteArray("\x01\x02", 2));
        EXPECT_EQ(device.bitRateAtOpen, QVariant(125000u)) << "our rate, not the plugin's default";
    });
    // Nothing was refused, so there is no bit rate refusal text.
    EXPECT_EQ(rig.server->BitRateRefusal(kBus), std::nullopt);
    // The name the server asked the factory for came from the "dev{number}" pattern.
    rig.OnDevice([&](FakeDevice&) { EXPECT_EQ(*rig.deviceName, QStringLiteral("dev3")); });
}

TEST(QtBusFakeDeviceTest, RefusedBitRateOpensAtTheConfiguredRateAndSaysSo)
{
    // These are the three ways a plugin can turn down the rate: open() fails, open() succeeds with
    // an error, or there is only a log line. Each must still open and leave a refusal text instead
    // of a sink error.
    for (const Script script : {Script{.refuseBitRate = true}, Script{.complainBitRate = true},
                                Script{.logBitRateRefusal = true}}) {
        SCOPED_TRACE(script.refuseBitRate     ? "open refused"
                     : script.complainBitRate ? "open complained"
                                              : "logged");
        Rig rig(script);
        ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
        // value_or("") turns a missing refusal into an empty text, which fails both find checks
        // below.
        const std::string text = rig.server->BitRateRefusal(kBus).value_or("");
        EXPECT_TRUE(rig.sink->Errors().empty()) << "a kept bit rate is no bus error";
        EXPECT_NE(text.find("Bit rate 125000 could not be set on dev3"), std::string::npos) << text;
        EXPECT_NE(text.find("configured rate"), std::string::npos) << text;
        const std::uint8_t data[1] = {7};
        // The bus still carries frames after the refusal.
        EXPECT_EQ(rig.server->WriteFrame(kBus, 0x301, 1, data), 0);
    }
}

TEST(QtBusFakeDeviceTest, RefusedWritesAreRetriedBrieflyThenReported)
{
    {
        // Three refusals, then acceptance. The write still returns 0, so the server retried, and
        // the remote request reaches the device as a single frame.
        Rig rig({.refusedWrites = 3});
        ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
        ASSERT_EQ(rig.server->WriteRemoteRequest(kBus, 0x705), 0);
        rig.OnDevice([](FakeDevice& device) {
            ASSERT_EQ(device.written.size(), 1u);
            EXPECT_EQ(device.written[0].frameType(), QCanBusFrame::RemoteRequestFrame);
            EXPECT_EQ(device.written[0].frameId(), 0x705u);
        });
    }
    {
        // Every write is refused. The server returns kQtBusWriteFailed and keeps a text naming the
        // identifier in hex, the bus and the device's error string.
        Rig rig({.refusedWrites = -1});
        ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
        const std::uint8_t data[1] = {0};
        EXPECT_EQ(rig.server->WriteFrame(kBus, 0x1a5, 1, data), kQtBusWriteFailed);
        std::optional<std::wstring> text;
        rig.server->GetErrorText(kQtBusWriteFailed, text);
        EXPECT_NE(Narrow(text).find("Cannot write frame 1a5 on KVPortal+:3: No buffer space"),
                  std::string::npos)
            << Narrow(text);
        EXPECT_TRUE(rig.sink->Errors().empty()) << "refused writes are no bus errors";
    }
}

// Builds an error frame carrying the given error flags and payload, with a fixed time stamp.
QCanBusFrame ErrorFrame(QCanBusFrame::FrameErrors errors, QByteArray payload)
{
    QCanBusFrame frame(QCanBusFrame::ErrorFrame);
    frame.setError(errors);
    frame.setPayload(payload);
    frame.setTimeStamp(QCanBusFrame::TimeStamp(1700000000, 250000));
    return frame;
}

TEST(QtBusFakeDeviceTest, ErrorFramesAndDeviceErrorsReachTheSink)
{
    Rig rig({});
    ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
    rig.OnDevice([](FakeDevice& device) {
        // Each of the three frames gives one status: passive 1, 1, then 0 after the restart. Only
        // the bus-off frame also gives an error, and the read error adds the second one.
        device.Receive(
            ErrorFrame(QCanBusFrame::ControllerError, QByteArray("\x00\x20\x00\x00\x00\x00\x80\x00", 8)));
        device.Receive(ErrorFrame(QCanBusFrame::BusOffError, QByteArray(8, 0)));
        device.Receive(ErrorFrame(QCanBusFrame::ControllerRestartError, QByteArray(8, 0)));
        device.RaiseError(QStringLiteral("cable unplugged"), QCanBusDevice::ReadError);
    });
    ASSERT_TRUE(rig.sink->WaitForErrors(2));
    ASSERT_TRUE(rig.sink->WaitForStatuses(3));
    const std::vector<ReceivedStatus> statuses = rig.sink->Statuses();
    EXPECT_EQ(statuses[0].passive, 1);
    EXPECT_EQ(statuses[1].passive, 1);
    EXPECT_EQ(statuses[2].passive, 0);
    EXPECT_EQ(statuses[0].busName, kBus);

    // Texts were fetched from inside the callbacks.
    const std::vector<ReceivedError> errors = rig.sink->Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].number, kQtBusBusOff);
    EXPECT_NE(Narrow(errors[0].text).find("Bus off"), std::string::npos);
    // Device errors are numbered kQtBusDeviceError plus the QCanBusDevice error kind and carry the
    // device's own text.
    EXPECT_EQ(errors[1].number, kQtBusDeviceError + static_cast<int>(QCanBusDevice::ReadError));
    EXPECT_EQ(Narrow(errors[1].text), "cable unplugged");
}

// Two errors of one number, the second raised while the first is on its way to the sink (as the
// I/O thread and the socket's receiving thread do): each reaches the sink with its own text.
TEST(QtBusFakeDeviceTest, BusErrorsOfOneNumberEachKeepTheirOwnText)
{
    Rig rig({});
    ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
    // The hook runs during delivery of the first error and raises a second error of the same kind
    // on the device.
    rig.sink->SetOnError([&rig] {
        rig.OnDevice([](FakeDevice& device) {
            device.RaiseError(QStringLiteral("second read error"), QCanBusDevice::ReadError);
        });
    });
    rig.OnDevice([](FakeDevice& device) {
        device.RaiseError(QStringLiteral("first read error"), QCanBusDevice::ReadError);
    });
    ASSERT_TRUE(rig.sink->WaitForErrors(2));
    const std::vector<ReceivedError> errors = rig.sink->Errors();
    // The second, raised inside the first's delivery, arrives first.
    EXPECT_EQ(Narrow(errors[0].text), "second read error");
    EXPECT_EQ(Narrow(errors[1].text), "first read error");
    // Both carry the same number, so only a text kept with each delivery, not one kept per number,
    // can tell them apart.
    EXPECT_EQ(errors[0].number, errors[1].number);
}

// Frames the kernel dropped from the device's full receive queue are counted and said as a bus
// error with their number, while frames keep coming.
TEST(QtBusFakeDeviceTest, FramesDroppedFromAFullReceiveQueueAreCounted)
{
    Rig rig({.socketQueue = true});
    ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
    std::uint32_t dropped = 0;
    rig.OnDevice([&](FakeDevice& device) {
        // A counter of the test's own on the same socket, used on the I/O thread, gives the number
        // of datagrams the kernel dropped; the server's report must name that same number.
        ReceiveDropCounter counter(device.Queue()->Fd());
        ASSERT_TRUE(counter.Readable());
        // 20000 datagrams of 16 bytes each, enough that the assertion below expects some to be
        // dropped.
        device.Queue()->Flood(20000);
        dropped = counter.TakeNew();
    });
    ASSERT_GT(dropped, 0u) << "the flood overfilled the queue";
    // The count is read at most every quarter second, while frames come.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A frame arriving after the wait is what lets the server read its count and report it.
    rig.OnDevice([](FakeDevice& device) { device.Receive(QCanBusFrame(0x181, QByteArray(1, 0))); });
    ASSERT_TRUE(rig.sink->WaitForErrors(1));
    const std::vector<ReceivedError> errors = rig.sink->Errors();
    EXPECT_EQ(errors[0].number, kQtBusReceiveOverflow);
    EXPECT_EQ(Narrow(errors[0].text),
              std::to_string(dropped) +
                  " received frames left out: the receive queue of dev3 was full before the program could "
                  "read them");
    ASSERT_TRUE(rig.sink->WaitForFrames(1)) << "the frame itself is delivered";
}

// A device whose interface's link state cannot be followed (here: no network interface of that
// name) still opens, and the sink hears that a quiet loss would go unseen.
TEST(QtBusFakeDeviceTest, LinkStateThatCannotBeFollowedIsSaid)
{
    // KernelLink asks the server to follow the device's network interface. There is no interface
    // dev3 here, yet OpenBus still returns 0 and the sink gets a kQtBusLinkNotWatched error.
    Rig rig({}, BusFollow::KernelLink);
    ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
    ASSERT_TRUE(rig.sink->WaitForErrors(1));
    const std::vector<ReceivedError> errors = rig.sink->Errors();
    EXPECT_EQ(errors[0].number, kQtBusLinkNotWatched);
    EXPECT_EQ(Narrow(errors[0].text),
              "Not following the link state of dev3 (no network interface dev3): if the interface goes down "
              "while the bus is quiet, it will not be seen");
}

TEST(QtBusFakeDeviceTest, ReceivedFramesKeepTheirOwnTimeStamp)
{
    Rig rig({});
    ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
    rig.OnDevice([](FakeDevice& device) {
        QCanBusFrame stamped(0x181, QByteArray("\x11\x22\x33", 3));
        // 1700000000 s and 250000 µs (250 ms) must give the same stamp as
        // TimeStampFromUnixMs(1700000000250).
        stamped.setTimeStamp(QCanBusFrame::TimeStamp(1700000000, 250000));
        device.Receive(stamped);
        QCanBusFrame extended(0x18ff0001, QByteArray(1, 0));
        extended.setExtendedFrameFormat(true);
        device.Receive(extended);
        device.Receive(QCanBusFrame(0x182, QByteArray(1, 0)));  // no stamp
    });
    ASSERT_TRUE(rig.sink->WaitForFrames(3));
    const std::vector<ReceivedFrame> frames = rig.sink->Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].stamp, TimeStampFromUnixMs(1700000000250LL));
    EXPECT_EQ(frames[0].dlc, 3);
    // The three bytes land at the front of the eight-byte array, and the rest stay zero.
    EXPECT_EQ(frames[0].data, (std::array<std::uint8_t, 8>{0x11, 0x22, 0x33}));
    EXPECT_EQ(frames[1].whole.format, kFrameExtended);
    EXPECT_EQ(frames[1].whole.extendedId, 0x18ff0001u);
    EXPECT_EQ(frames[2].cobId, 0x182);
    ASSERT_TRUE(frames[2].stamp.has_value());
    // A stamp no more than a second behind the time read here counts as the current time.
    EXPECT_GE(*frames[2].stamp + kTicksPerSecond, CurrentTimeStamp()) << "no stamp: the current time";
}

// Extended and FD frames of the plugin arrive whole: identifier, format bits, FD DLC code and
// flags, all bytes; the device's own echoes stay out, as for base frames.
TEST(QtBusFakeDeviceTest, ExtendedAndFdFramesArriveWithTheirFormat)
{
    Rig rig({});
    ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
    QByteArray twenty;
    // Bytes 0x40 to 0x53, so the last of the twenty is 0x53.
    for (int i = 0; i < 20; ++i) twenty.append(static_cast<char>(0x40 + i));
    rig.OnDevice([&](FakeDevice& device) {
        QCanBusFrame extended(0x1abcdef0, QByteArray("\x11\x22", 2));
        extended.setExtendedFrameFormat(true);
        device.Receive(extended);
        QCanBusFrame remote(QCanBusFrame::RemoteRequestFrame);
        remote.setExtendedFrameFormat(true);
        remote.setFrameId(0x705);
        remote.setPayload(QByteArray(3, 0));
        // An extended remote request with a three-byte payload must arrive with rtr 1 and dlc 3.
        device.Receive(remote);
        QCanBusFrame fd(0x123, twenty);
        fd.setFlexibleDataRateFormat(true);
        fd.setBitrateSwitch(true);
        device.Receive(fd);
        QCanBusFrame fdExtended(0x00000705, QByteArray(1, 0));
        fdExtended.setExtendedFrameFormat(true);
        fdExtended.setFlexibleDataRateFormat(true);
        // The error state indicator must come through as kFrameErrorState.
        fdExtended.setErrorStateIndicator(true);
        device.Receive(fdExtended);
        QCanBusFrame echo(0x18ff0002, QByteArray(1, 0));
        echo.setExtendedFrameFormat(true);
        // A local echo is the device's own transmitted frame and must not be delivered.
        echo.setLocalEcho(true);
        device.Receive(echo);
        device.Receive(QCanBusFrame(0x182, QByteArray(1, 0)));
    });
    ASSERT_TRUE(rig.sink->WaitForFrames(5));
    const std::vector<ReceivedFrame> frames = rig.sink->Frames();
    ASSERT_EQ(frames.size(), 5u) << "the echo stays out";
    const CanFrame& extended = frames[0].whole;
    EXPECT_EQ(extended.format, kFrameExtended);
    EXPECT_EQ(extended.extendedId, 0x1abcdef0u);
    EXPECT_EQ(extended.dlc, 2);
    EXPECT_EQ(extended.data[1], 0x22);
    EXPECT_EQ(frames[1].whole.rtr, 1);
    EXPECT_EQ(frames[1].whole.dlc, 3);
    EXPECT_EQ(frames[1].whole.extendedId, 0x705u);
    const CanFrame& fd = frames[2].whole;
    EXPECT_EQ(fd.format, kFrameFd | kFrameBitRateSwitch);
    EXPECT_EQ(fd.cobId, 0x123);
    EXPECT_EQ(fd.dlc, 11) << "20 bytes: FD DLC code 11";
    // FrameLength turns DLC code 11 back into 20 bytes, and byte 19 is the last of them.
    EXPECT_EQ(FrameLength(fd), 20);
    EXPECT_EQ(FrameByte(fd, 19), 0x53);
    EXPECT_EQ(frames[3].whole.format, kFrameFd | kFrameExtended | kFrameErrorState);
    EXPECT_EQ(frames[3].whole.extendedId, 0x705u);
    // A plain base frame after the echo shows delivery went on, with no format bits.
    EXPECT_EQ(frames[4].cobId, 0x182);
    EXPECT_EQ(frames[4].whole.format, 0);
}

// Builds a CanFrame of the given format. An extended id goes to extendedId, any other to cobId cut
// to 16 bits, and the payload is length bytes counting up from 0xa0.
CanFrame Layer2Frame(std::uint8_t format, std::uint32_t id, int length)
{
    CanFrame frame;
    frame.format = format;
    if ((format & kFrameExtended) != 0) {
        frame.extendedId = id;
    } else {
        frame.cobId = static_cast<std::uint16_t>(id);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xa0 + i);
    SetFrameBytes(frame, bytes.data(), length);
    return frame;
}

// Extended frames go out on any device, FD frames with the device's CAN FD option turned on; the
// plugin gets them with their format, flags and every byte.
TEST(QtBusFakeDeviceTest, ExtendedAndFdFramesAreWrittenWhole)
{
    Rig rig({});
    ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
    CanFrame remote = Layer2Frame(kFrameExtended, 0x18ff0005, 0);
    remote.rtr = 1;
    // The remote request carries no bytes and its dlc of 2 is set afterwards; the device must
    // still receive a two-byte payload.
    remote.dlc = 2;
    EXPECT_EQ(rig.server->WriteLayer2Frame(kBus, Layer2Frame(kFrameExtended, 0x1abcdef0, 3)), 0);
    EXPECT_EQ(rig.server->WriteLayer2Frame(kBus, remote), 0);
    EXPECT_EQ(rig.server->WriteLayer2Frame(kBus, Layer2Frame(kFrameFd | kFrameBitRateSwitch, 0x123, 20)), 0);
    EXPECT_EQ(rig.server->WriteLayer2Frame(
                  kBus, Layer2Frame(kFrameFd | kFrameExtended | kFrameErrorState, 0x705, 64)),
              0);
    // 0x20000000 lies beyond the 29-bit extended identifier range, so the frame is refused before
    // it reaches the device.
    CanFrame tooHigh = Layer2Frame(kFrameExtended, 0x20000000, 1);
    EXPECT_EQ(rig.server->WriteLayer2Frame(kBus, tooHigh), kQtBusBadLayer2Frame);
    CanFrame remoteFd = Layer2Frame(kFrameFd, 0x123, 1);
    remoteFd.rtr = 1;
    EXPECT_EQ(rig.server->WriteLayer2Frame(kBus, remoteFd), kQtBusBadLayer2Frame)
        << "FD has no remote requests";
    rig.OnDevice([](FakeDevice& device) {
        // Only the four accepted frames reached the device, in the order written.
        ASSERT_EQ(device.written.size(), 4u);
        const QCanBusFrame& extended = device.written[0];
        EXPECT_TRUE(extended.hasExtendedFrameFormat());
        EXPECT_FALSE(extended.hasFlexibleDataRateFormat());
        EXPECT_EQ(extended.frameId(), 0x1abcdef0u);
        EXPECT_EQ(extended.payload(), QByteArray("\xa0\xa1\xa2", 3));
        EXPECT_EQ(device.written[1].frameType(), QCanBusFrame::RemoteRequestFrame);
        EXPECT_TRUE(device.written[1].hasExtendedFrameFormat());
        EXPECT_EQ(device.written[1].payload().size(), 2);
        const QCanBusFrame& fd = device.written[2];
        EXPECT_TRUE(fd.hasFlexibleDataRateFormat());
        EXPECT_TRUE(fd.hasBitrateSwitch());
        EXPECT_FALSE(fd.hasErrorStateIndicator());
        EXPECT_FALSE(fd.hasExtendedFrameFormat());
        EXPECT_EQ(fd.frameId(), 0x123u);
        ASSERT_EQ(fd.payload().size(), 20);
        EXPECT_EQ(static_cast<std::uint8_t>(fd.payload()[19]), 0xa0 + 19);
        EXPECT_TRUE(device.written[3].hasErrorStateIndicator());
        EXPECT_TRUE(device.written[3].hasExtendedFrameFormat());
        EXPECT_EQ(device.written[3].payload().size(), 64);
        // The server turned the device's CAN FD option on to send the FD frames.
        EXPECT_TRUE(device.configurationParameter(QCanBusDevice::CanFdKey).toBool());
    });
}

// A device that cannot send FD frames refuses them with its reason; extended classic frames still go.
TEST(QtBusFakeDeviceTest, FdFramesOnADeviceWithoutFdAreRefusedWithTheReason)
{
    struct Row {
        Script script;
        const char* text;
    };
    // Either flag makes the device refuse FD. classicOnly does it through its device info, and
    // refuseFdOption by failing to set CanFdKey, whose error text is quoted in the reason.
    const Row rows[] = {
        {Script{.classicOnly = true}, "The CAN device dev3 of KVPortal+:3 is not a CAN FD interface"},
        {Script{.refuseFdOption = true},
         "The CAN device dev3 of KVPortal+:3 does not take CAN FD frames (Protocol not available)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Rig rig(row.script);
        ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
        EXPECT_EQ(rig.server->WriteLayer2Frame(kBus, Layer2Frame(kFrameFd, 0x123, 8)), kQtBusNoFd);
        std::optional<std::wstring> text;
        rig.server->GetErrorText(kQtBusNoFd, text);
        EXPECT_EQ(Narrow(text), row.text);
        // The refusal concerns FD only, so an extended classic frame still goes through.
        EXPECT_EQ(rig.server->WriteLayer2Frame(kBus, Layer2Frame(kFrameExtended, 0x18ff0001, 8)), 0);
        rig.OnDevice([](FakeDevice& device) {
            // The refused FD frame never reached writeFrame.
            ASSERT_EQ(device.written.size(), 1u);
            EXPECT_TRUE(device.written[0].hasExtendedFrameFormat());
        });
    }
}

// However the device loses its connection, the sink hears it once, as a loss naming the device;
// writes are refused as "not open" with the reason until the bus is opened again.
TEST(QtBusFakeDeviceTest, LostConnectionIsReportedOnceAndRefusesWrites)
{
    struct Row {
        const char* name;
        std::function<void(FakeDevice&)> lose;
        const char* reasonPart;
    };
    const Row rows[] = {
        {"state drops", [](FakeDevice& d) { d.Drop(); }, "lost its connection"},
        {"connection error",
         [](FakeDevice& d) {
             d.RaiseError(QStringLiteral("peer went away"), QCanBusDevice::ConnectionError);
         },
         "peer went away"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig({});
        ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
        // Each way of losing is done twice, followed by a drop and another connection error, yet
        // the sink must hear a single loss.
        rig.OnDevice([&](FakeDevice& device) {
            row.lose(device);
            row.lose(device);
            device.Drop();
            device.RaiseError(QStringLiteral("again"), QCanBusDevice::ConnectionError);
        });
        // The loss must reach the sink before the write is tried.
        ASSERT_TRUE(rig.sink->WaitForLinks(1));
        const std::uint8_t data[1] = {7};
        // The write after the loss is refused as not open, with a text saying the connection was
        // lost.
        const int result = rig.server->WriteFrame(kBus, 0x181, 1, data);
        EXPECT_EQ(result, kQtBusNotOpen);
        std::optional<std::wstring> text;
        rig.server->GetErrorText(result, text);
        EXPECT_NE(Narrow(text).find("was lost"), std::string::npos) << Narrow(text);

        const std::vector<ReceivedLink> links = rig.sink->Links();
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].busName, kBus);
        EXPECT_FALSE(links[0].up);
        EXPECT_NE(links[0].reason.find("dev3"), std::string::npos) << links[0].reason;
        EXPECT_NE(links[0].reason.find(row.reasonPart), std::string::npos) << links[0].reason;
        EXPECT_TRUE(rig.sink->Errors().empty()) << "a loss is not also a bus error";

        // Opening again after the loss brings the bus back, and writes go through.
        ASSERT_EQ(rig.server->OpenBus(kBus, "125000"), 0);
        EXPECT_EQ(rig.server->WriteFrame(kBus, 0x181, 1, data), 0) << "opened again, it carries frames";
    }
}

}  // namespace
}  // namespace orvane::test
