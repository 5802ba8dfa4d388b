// orvane-simnode: puts simulated TOVA nodes onto a QtSerialBus bus, for trying the program against
// a node without hardware.
//
//   orvane-simnode --plugin virtualcan --device can0 --node 5 --node 6:36 --bitrate 125000 --seed 1
//
// --node takes a node ID and optionally ":" and a firmware version number (default 42). All logic
// lives in TovaNode; this program only moves frames between the device and the nodes and drives
// their time from a monotonic clock on the Qt event loop (one thread).
#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <vector>

#include "sim/TovaNode.h"

namespace {

using orvane::sim::SimFrame;
using orvane::sim::SimTime;
using orvane::sim::TovaConfig;
using orvane::sim::TovaNode;

// Joins the nodes to one QCanBusDevice. Frames a node sends go to the device and to the other
// nodes, frames read from the device go to every node, and one single-shot timer wakes the nodes
// at their earliest NextWake. sender_ names the node currently being called, so Send knows where a
// frame came from.
class NodeHost : public orvane::sim::NodeOutput {
public:
    explicit NodeHost(QCanBusDevice* device) : device_(device)
    {
        // One timer serves all nodes; Reschedule restarts it after every delivery or tick.
        wake_.setSingleShot(true);
        QObject::connect(&wake_, &QTimer::timeout, [this] { TickDue(); });
        QObject::connect(device_, &QCanBusDevice::framesReceived, [this] { ReadFrames(); });
    }

    void Add(const TovaConfig& config) { nodes_.push_back(std::make_unique<TovaNode>(config)); }

    // The clock starts before power-on so bus time begins near zero; sender_ is set for each node
    // so its own boot frames are not delivered back to it.
    void Start()
    {
        clock_.start();
        for (auto& node : nodes_) {
            sender_ = node.get();
            node->PowerOn(Now(), *this);
        }
        Reschedule();
    }

    // A frame from a node: to the bus and to the other nodes (the device does not echo it).
    void Send(const SimFrame& frame, SimTime delay) override
    {
        // Captured now: by the time a delayed frame goes out, sender_ may name another node.
        TovaNode* from = sender_;
        if (delay > SimTime{0}) {
            // SimTime counts microseconds, so the delay is truncated to whole milliseconds: 1500
            // µs gives 1 ms, and anything under 1000 µs gives 0.
            QTimer::singleShot(static_cast<int>(delay.count() / 1000),
                               [this, frame, from] { Transmit(frame, from); });
        } else {
            Transmit(frame, from);
        }
    }

private:
    SimTime Now() const { return SimTime{clock_.nsecsElapsed() / 1000}; }

    void Transmit(const SimFrame& frame, TovaNode* from)
    {
        QCanBusFrame out(frame.cobId,
                         QByteArray(reinterpret_cast<const char*>(frame.data.data()), frame.dlc));
        if (frame.rtr) out.setFrameType(QCanBusFrame::RemoteRequestFrame);
        device_->writeFrame(out);
        // The other nodes are fed here directly, and the sender is excluded so it never receives
        // its own frame.
        Deliver(frame, from);
    }

    void Deliver(const SimFrame& frame, TovaNode* except)
    {
        for (auto& node : nodes_) {
            if (node.get() == except) continue;
            // OnFrame may send at once and so re-enter Deliver; restoring sender_ keeps the outer
            // call's origin right.
            TovaNode* previous = sender_;
            sender_ = node.get();
            node->OnFrame(frame, Now(), *this);
            sender_ = previous;
        }
        Reschedule();
    }

    void ReadFrames()
    {
        for (const QCanBusFrame& in : device_->readAllFrames()) {
            const bool remote = in.frameType() == QCanBusFrame::RemoteRequestFrame;
            // Only standard-format data and remote frames reach the nodes; error frames and 29-bit
            // identifiers are dropped.
            if ((in.frameType() != QCanBusFrame::DataFrame && !remote) || in.hasExtendedFrameFormat())
                continue;
            SimFrame frame;
            frame.cobId = static_cast<std::uint16_t>(in.frameId());
            frame.rtr = remote;
            const QByteArray payload = in.payload();
            // DLC is capped at 8; a remote frame keeps its length but gets no data.
            frame.dlc = static_cast<std::uint8_t>(std::min<qsizetype>(payload.size(), 8));
            for (int i = 0; i < frame.dlc && !remote; ++i)
                frame.data[i] = static_cast<std::uint8_t>(payload[i]);
            // Bus frames come from no node, so every node receives them.
            Deliver(frame, nullptr);
        }
    }

    void TickDue()
    {
        const SimTime now = Now();
        for (auto& node : nodes_) {
            const auto wake = node->NextWake();
            // Only nodes whose wake has passed are ticked.
            if (!wake || *wake > now) continue;
            sender_ = node.get();
            node->Tick(now, *this);
        }
        Reschedule();
    }

    void Reschedule()
    {
        std::optional<SimTime> next;
        for (auto& node : nodes_) {
            const auto wake = node->NextWake();
            if (wake && (!next || *wake < *next)) next = wake;
        }
        // No wake pending anywhere: the timer stops.
        if (!next) return wake_.stop();
        // Rounded up to whole milliseconds so the timer never fires early: 1001 µs gives 2 ms, and
        // a wake already past gives 0.
        const auto ms = std::max<std::int64_t>(0, (*next - Now()).count() + 999) / 1000;
        wake_.start(static_cast<int>(ms));
    }

    QCanBusDevice* device_;
    std::vector<std::unique_ptr<TovaNode>> nodes_;
    TovaNode* sender_ = nullptr;
    QElapsedTimer clock_;
    QTimer wake_;
};

// "6:36" gives node 6 with version 36, "5" keeps the default version, and "1:2:3" fails on the
// part count; IDs must be 1..127 and versions 0..99.
bool ParseNode(const QString& text, TovaConfig& config)
{
    const QStringList parts = text.split(':');
    bool idOk = false, versionOk = true;
    config.nodeId = parts[0].toInt(&idOk);
    if (parts.size() > 1) config.firmwareVersion = parts[1].toInt(&versionOk);
    return idOk && versionOk && parts.size() <= 2 && config.nodeId >= 1 && config.nodeId <= 127 &&
           config.firmwareVersion >= 0 && config.firmwareVersion <= 99;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated TOVA nodes on a CAN bus");
    parser.addHelpOption();
    parser.addOptions({
        {"plugin", "QtSerialBus plugin (socketcan, virtualcan, ...).", "name", "virtualcan"},
        {"device", "Interface of the plugin.", "name", "can0"},
        {"node", "Node ID, optionally :firmware version (repeatable; default 5).", "id[:version]"},
        {"bitrate", "Bit rate in bit/s.", "rate", "125000"},
        {"seed", "Seed of the input signals (each node adds its ID).", "n", "1"},
        {"latency", "Answer latency in ms.", "ms", "0"},
    });
    parser.process(app);

    QString error;
    std::unique_ptr<QCanBusDevice> device(
        QCanBus::instance()->createDevice(parser.value("plugin"), parser.value("device"), &error));
    if (!device) {
        std::fprintf(stderr, "orvane-simnode: %s\n", qPrintable(error));
        return 1;
    }
    const int bitRate = parser.value("bitrate").toInt();
    device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(bitRate));
    if (!device->connectDevice()) {
        std::fprintf(stderr, "orvane-simnode: %s\n", qPrintable(device->errorString()));
        return 1;
    }

    NodeHost host(device.get());
    QStringList nodes = parser.values("node");
    // Without any --node, one node with ID 5 runs.
    if (nodes.isEmpty()) nodes << "5";
    for (const QString& text : nodes) {
        TovaConfig config;
        if (!ParseNode(text, config)) {
            std::fprintf(stderr, "orvane-simnode: bad --node %s\n", qPrintable(text));
            return 1;
        }
        config.bitRate = bitRate;
        // Adding the node ID gives each node its own signals under one --seed.
        config.seed = parser.value("seed").toULongLong() + static_cast<std::uint64_t>(config.nodeId);
        config.faults.answerLatency = std::chrono::milliseconds(parser.value("latency").toInt());
        host.Add(config);
        std::printf("node %d, firmware version %d\n", config.nodeId, config.firmwareVersion);
    }
    std::fflush(stdout);
    // Some plugins (virtualcan) finish connecting on the event loop; boot the nodes only then.
    if (device->state() == QCanBusDevice::ConnectedState) {
        host.Start();
    } else {
        QObject::connect(device.get(), &QCanBusDevice::stateChanged,
                         [&host](QCanBusDevice::CanBusDeviceState s) {
                             if (s == QCanBusDevice::ConnectedState) host.Start();
                         });
    }
    return app.exec();
}
