// orvane-simnode: puts simulated TOVA nodes, or generic nodes of an EDS, onto a QtSerialBus bus, for
// trying the program against a node without hardware.
//
//   orvane-simnode --plugin virtualcan --device can0 --node 5 --node 6:36 --bitrate 125000 --seed 1
//   orvane-simnode --node 5 --sdo-fault toggle --sdo-fault crc
//   orvane-simnode --eds data/eds/tova-analog-io.eds --node 9 --node 10
//
// The options are read by SimNodeArguments (--help lists them); a usage error ends with exit code
// 2, an EDS the reader refuses or a bus that cannot be opened with 1. All logic lives in TovaNode
// and EdsNode; this program only moves frames between the device and the nodes and drives their
// time from a monotonic clock on the Qt event loop (one thread).
#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/VisibleText.h"
#include "dictionary/EdsReader.h"
#include "sim/EdsNode.h"
#include "sim/SimNodeArguments.h"
#include "sim/TovaNode.h"

namespace {

using orvane::sim::SimFrame;
using orvane::sim::SimNode;
using orvane::sim::SimTime;
using orvane::sim::TovaConfig;
using orvane::sim::TovaNode;

class NodeHost : public orvane::sim::NodeOutput {
public:
    explicit NodeHost(QCanBusDevice* device) : device_(device)
    {
        wake_.setSingleShot(true);
        QObject::connect(&wake_, &QTimer::timeout, [this] { TickDue(); });
        QObject::connect(device_, &QCanBusDevice::framesReceived, [this] { ReadFrames(); });
    }

    void Add(std::unique_ptr<SimNode> node) { nodes_.push_back(std::move(node)); }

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
        SimNode* from = sender_;
        if (delay > SimTime{0}) {
            QTimer::singleShot(static_cast<int>(delay.count() / 1000),
                               [this, frame, from] { Transmit(frame, from); });
        } else {
            Transmit(frame, from);
        }
    }

private:
    SimTime Now() const { return SimTime{clock_.nsecsElapsed() / 1000}; }

    void Transmit(const SimFrame& frame, SimNode* from)
    {
        QCanBusFrame out(frame.cobId,
                         QByteArray(reinterpret_cast<const char*>(frame.data.data()), frame.dlc));
        if (frame.rtr) out.setFrameType(QCanBusFrame::RemoteRequestFrame);
        device_->writeFrame(out);
        Deliver(frame, from);
    }

    void Deliver(const SimFrame& frame, SimNode* except)
    {
        for (auto& node : nodes_) {
            if (node.get() == except) continue;
            SimNode* previous = sender_;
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
            // The nodes speak CANopen: extended and FD frames are not for them.
            if ((in.frameType() != QCanBusFrame::DataFrame && !remote) || in.hasExtendedFrameFormat() ||
                in.hasFlexibleDataRateFormat())
                continue;
            SimFrame frame;
            frame.cobId = static_cast<std::uint16_t>(in.frameId());
            frame.rtr = remote;
            const QByteArray payload = in.payload();
            frame.dlc = static_cast<std::uint8_t>(std::min<qsizetype>(payload.size(), 8));
            for (int i = 0; i < frame.dlc && !remote; ++i)
                frame.data[i] = static_cast<std::uint8_t>(payload[i]);
            Deliver(frame, nullptr);
        }
    }

    void TickDue()
    {
        const SimTime now = Now();
        for (auto& node : nodes_) {
            const auto wake = node->NextWake();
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
        if (!next) return wake_.stop();
        const auto ms = std::max<std::int64_t>(0, (*next - Now()).count() + 999) / 1000;
        wake_.start(static_cast<int>(ms));
    }

    QCanBusDevice* device_;
    std::vector<std::unique_ptr<SimNode>> nodes_;
    SimNode* sender_ = nullptr;
    QElapsedTimer clock_;
    QTimer wake_;
};

// Generic nodes of the description. Every node has the same warnings but for $NODEID: told once.
void AddGenericNodes(NodeHost& host, const orvane::dictionary::DeviceDescription& description,
                     const orvane::sim::SimNodeOptions& options)
{
    for (const orvane::sim::SimNodeNode& node : options.nodes) {
        orvane::sim::EdsNodeConfig config;
        config.nodeId = node.nodeId;
        config.bitRate = options.bitRate;
        config.answerLatency = std::chrono::milliseconds(options.latencyMs);
        config.answerAsNode = options.answerAsNode;
        config.sdoFaults = options.sdoFaults;
        auto generic = std::make_unique<orvane::sim::EdsNode>(description, config);
        if (&node == &options.nodes.front()) {
            for (const std::string& warning : generic->Warnings())
                std::fprintf(stderr, "orvane-simnode: warning: %s\n", orvane::VisibleText(warning).c_str());
        }
        host.Add(std::move(generic));
        std::printf("node %d, generic node of %s\n", node.nodeId, orvane::VisibleText(options.eds).c_str());
    }
}

void AddTovaNodes(NodeHost& host, const orvane::sim::SimNodeOptions& options)
{
    for (const orvane::sim::SimNodeNode& node : options.nodes) {
        TovaConfig config;
        config.nodeId = node.nodeId;
        config.firmwareVersion = node.firmwareVersion;
        config.bitRate = options.bitRate;
        config.seed = options.seed + static_cast<std::uint64_t>(config.nodeId);
        config.faults.answerLatency = std::chrono::milliseconds(options.latencyMs);
        config.faults.transfers = options.sdoFaults;
        config.faults.answerAsNode = options.answerAsNode;
        host.Add(std::make_unique<TovaNode>(config));
        std::printf("node %d, firmware version %d\n", config.nodeId, config.firmwareVersion);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const auto parsed = orvane::sim::ParseSimNodeArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<orvane::sim::SimNodeUsageError>(&parsed)) {
        std::fprintf(stderr, "orvane-simnode: %s\n%s\n", error->text.c_str(),
                     std::string(orvane::sim::SimNodeUsageLine()).c_str());
        return 2;
    }
    const orvane::sim::SimNodeOptions& options = std::get<orvane::sim::SimNodeOptions>(parsed);
    if (options.help) {
        std::fputs(orvane::sim::SimNodeHelp().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orvane-simnode (Orvane+) %s\n", ORVANE_VERSION);
        return 0;
    }
    // Generic nodes: the file is read before the bus is opened, and a file the reader refuses ends
    // the program with its reason.
    std::optional<orvane::dictionary::DeviceDescription> description;
    if (!options.eds.empty()) {
        orvane::dictionary::EdsRead read = orvane::dictionary::ReadEdsFile(options.eds);
        if (!read.Ok()) {
            std::fprintf(stderr, "orvane-simnode: %s\n", orvane::VisibleText(read.fault).c_str());
            return 1;
        }
        for (const std::string& warning : read.warnings)
            std::fprintf(stderr, "orvane-simnode: warning: %s\n", orvane::VisibleText(warning).c_str());
        description = std::move(read.description);
    }
    QCoreApplication app(argc, argv);
    QString error;
    std::unique_ptr<QCanBusDevice> device(QCanBus::instance()->createDevice(
        QString::fromStdString(options.plugin), QString::fromStdString(options.device), &error));
    if (!device) {
        std::fprintf(stderr, "orvane-simnode: %s\n", orvane::VisibleText(error.toStdString()).c_str());
        return 1;
    }
    device->setConfigurationParameter(QCanBusDevice::BitRateKey, QVariant(options.bitRate));
    if (!device->connectDevice()) {
        std::fprintf(stderr, "orvane-simnode: %s\n",
                     orvane::VisibleText(device->errorString().toStdString()).c_str());
        return 1;
    }

    NodeHost host(device.get());
    if (description) {
        AddGenericNodes(host, *description, options);
    } else {
        AddTovaNodes(host, options);
    }
    for (const std::string_view fault : orvane::sim::SdoFaultsOn(options.sdoFaults))
        std::printf("SDO fault: %.*s\n", static_cast<int>(fault.size()), fault.data());
    if (options.answerAsNode > 0) std::printf("SDO answers go out for node %d\n", options.answerAsNode);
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
