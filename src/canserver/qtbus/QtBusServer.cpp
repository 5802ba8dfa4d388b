/*
 * Public entry points check their arguments on the caller's thread, record a detailed text with
 * Fail for argument errors, and then pass the work to a BusChannel living on the I/O thread
 * through Run or Call. The channel is created on that thread by the constructor and deleted there
 * by the destructor. The plugin name chooses the device factory and how the link is followed. When
 * there is no I/O thread or no channel, calls return kQtBusNoIoThread.
 */
#include "canserver/qtbus/QtBusServer.h"

#include <QCanBus>
#include <QCanBusFrame>
#include <QString>
#include <charconv>
#include <cstring>
#include <optional>

#include "canserver/DevicePattern.h"
#include "canserver/WideText.h"
#include "canserver/qtbus/BusChannel.h"
#include "canserver/qtbus/IoThread.h"
#include "canserver/qtbus/QtBusResult.h"
#include "traffic/CanFrame.h"

namespace orvane {

namespace {

constexpr std::uint32_t kMaxBitRate = 1000000;
constexpr std::uint16_t kMaxCobId = 0x7ff;
constexpr std::uint32_t kMaxExtendedId = 0x1fffffff;

DeviceFactory PluginFactory(std::string plugin)
{
    // The plugin name is converted once here, and each call creates a device of that plugin on
    // whatever thread runs the factory.
    return [plugin = QString::fromStdString(plugin)](const QString& deviceName, QString* errorText) {
        return QCanBus::instance()->createDevice(plugin, deviceName, errorText);
    };
}

// The port part of "<ProgID>:<port>" (the whole text when there is no colon).
std::string PortOf(const std::string& interfaceName)
{
    const std::size_t colon = interfaceName.find(':');
    // "Prog.Id:can0" gives "can0", "can0" stays "can0", and "Prog.Id:" gives an empty port that
    // OpenBus rejects.
    return colon == std::string::npos ? interfaceName : interfaceName.substr(colon + 1);
}

std::optional<std::uint32_t> ParseBitRate(const char* text)
{
    const char* end = text + std::strlen(text);
    std::uint32_t value = 0;
    // from_chars accepts no sign or leading space, and stop != end rejects trailing text: "500000"
    // gives 500000, while "500k", "0" and "1000001" give nothing.
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || value == 0 || value > kMaxBitRate) return std::nullopt;
    return value;
}

// The plugin's frame for an extended or FD frame; nothing for a frame that cannot go on the bus.
std::optional<QCanBusFrame> Layer2BusFrame(const CanFrame& frame)
{
    const bool extended = (frame.format & kFrameExtended) != 0;
    const bool fd = (frame.format & kFrameFd) != 0;
    // Refused: frames that IsLayer2Only rejects, identifiers out of range for their format, FD
    // remote requests, and DLC above 15 (FD) or 8 (classic).
    if (!IsLayer2Only(frame) || (extended && frame.extendedId > kMaxExtendedId) ||
        (!extended && frame.cobId > kMaxCobId) || (fd ? frame.rtr != 0 || frame.dlc > 15 : frame.dlc > 8))
        return std::nullopt;
    QByteArray payload;
    // The payload is copied byte by byte, FrameLength(frame) bytes through FrameByte.
    const int length = FrameLength(frame);
    payload.reserve(length);
    for (int i = 0; i < length; ++i) payload.append(static_cast<char>(FrameByte(frame, i)));
    QCanBusFrame written(frame.rtr != 0 ? QCanBusFrame::RemoteRequestFrame : QCanBusFrame::DataFrame);
    written.setExtendedFrameFormat(extended);
    written.setFrameId(extended ? frame.extendedId : frame.cobId);
    if (frame.rtr != 0) {
        // A remote request's DLC is the size of its (empty) payload.
        written.setPayload(QByteArray(frame.dlc, '\0'));
        return written;
    }
    written.setFlexibleDataRateFormat(fd);
    written.setPayload(payload);
    if (fd) {
        written.setBitrateSwitch((frame.format & kFrameBitRateSwitch) != 0);
        written.setErrorStateIndicator((frame.format & kFrameErrorState) != 0);
    }
    return written;
}

BusFollow FollowOf(const std::string& plugin)
{
    // socketcan interfaces are followed through kernel link messages, virtualcan through its
    // server; any other plugin is not followed.
    if (plugin == "socketcan") return BusFollow::KernelLink;
    if (plugin == "virtualcan") return BusFollow::VirtualServer;
    return BusFollow::None;
}

}  // namespace

QtBusServer::QtBusServer(std::string plugin, std::string devicePattern)
    : QtBusServer(PluginFactory(plugin), std::move(devicePattern), FollowOf(plugin))
{
}

QtBusServer::QtBusServer(DeviceFactory factory, std::string devicePattern, BusFollow follow, IoThread* ownIo)
    : devicePattern_(std::move(devicePattern)), io_(ownIo)
{
    // With no I/O thread, channel_ stays null and every later call returns kQtBusNoIoThread.
    IoThread* io = Io();
    if (io == nullptr) return;
    io->Run(
        [&] {
            channel_ = new BusChannel(std::move(factory), texts_, follow, io->Context());
            return 0;
        },
        kQtBusNoIoThread);
}

QtBusServer::~QtBusServer()
{
    IoThread* io = Io();
    if (io == nullptr || channel_ == nullptr) return;
    BusChannel* channel = channel_;
    // On the I/O thread the channel is shut at once and deleted later from the event loop, not
    // inside the current call.
    if (io->IsCurrent()) {
        channel->Shut();
        channel->deleteLater();
        return;
    }
    // From another thread the channel is deleted on the I/O thread, and this waits for it, so the
    // channel is gone when the destructor returns.
    io->Run(
        [channel] {
            delete channel;
            return 0;
        },
        kQtBusNoIoThread);
}

IoThread* QtBusServer::Io() const
{
    if (io_ == nullptr) return IoThread::Instance();
    return io_->Stopped() ? nullptr : io_;
}

bool QtBusServer::PluginAvailable(const std::string& plugin)
{
    return QCanBus::instance()->plugins().contains(QString::fromStdString(plugin));
}

int QtBusServer::Fail(int result, const std::string& text)
{
    texts_->Set(result, text);
    return result;
}

int QtBusServer::Advise(std::shared_ptr<ICanCallBack> sink)
{
    IoThread* io = Io();
    // The sink is checked first, so a null sink gives kQtBusBadArgument with text even when there
    // is no I/O thread.
    if (!sink) return Fail(kQtBusBadArgument, "Advise needs a callback sink");
    if (io == nullptr || channel_ == nullptr) return kQtBusNoIoThread;
    BusChannel* channel = channel_;
    return io->Run(
        [channel, sink = std::move(sink)]() mutable {
            channel->SetSink(std::move(sink));
            return 0;
        },
        kQtBusNoIoThread);
}

int QtBusServer::OpenBus(const char* interfaceName, const char* bitRate)
{
    if (interfaceName == nullptr || bitRate == nullptr)
        return Fail(kQtBusBadArgument, "OpenBus needs a name and a bit rate");
    const std::string busName = interfaceName;
    const std::string port = PortOf(busName);
    if (port.empty()) return Fail(kQtBusBadArgument, "No port in the interface name \"" + busName + "\"");
    const std::optional<std::uint32_t> rate = ParseBitRate(bitRate);
    if (!rate)
        return Fail(kQtBusBadBitRate,
                    std::string("Bit rate \"") + bitRate + "\" is not a number of bit/s from 1 to 1000000");
    IoThread* io = Io();
    if (io == nullptr || channel_ == nullptr) return kQtBusNoIoThread;
    const QString deviceName = QString::fromStdString(ExpandDevicePattern(devicePattern_, port));
    BusChannel* channel = channel_;
    // The lambdas hold their own copy of the note pointer, so the note stays alive until the open
    // callback has run.
    const std::shared_ptr<BitRateNote> note = bitRateNote_;
    return io->Call(
        [=](IoThread::Done done) {
            // Open reports later through its callback. The refusal is stored before done, so
            // BitRateRefusal, read from any thread under the note's mutex, sees it once OpenBus
            // returns.
            channel->Open(busName, deviceName, *rate, [channel, note, done = std::move(done)](int result) {
                {
                    std::lock_guard lock(note->mutex);
                    note->refusal = channel->BitRateRefusal();
                }
                done(result);
            });
        },
        kQtBusClosed);
}

// The interface name is ignored: this is the refusal noted by the latest OpenBus of this server.
std::optional<std::string> QtBusServer::BitRateRefusal(const char*)
{
    std::lock_guard lock(bitRateNote_->mutex);
    return bitRateNote_->refusal;
}

int QtBusServer::WriteFrame(const char* interfaceName, std::uint16_t cobId, std::uint8_t dlc,
                            const std::uint8_t* data)
{
    // data may be null only when dlc is 0.
    if (interfaceName == nullptr || (data == nullptr && dlc > 0)) {
        return Fail(kQtBusBadArgument, "WriteFrame needs an interface name and the data bytes");
    }
    // Out-of-range frames return kQtBusBadFrame without recording a detailed text.
    if (cobId > kMaxCobId || dlc > 8) return kQtBusBadFrame;
    // The QByteArray copies the dlc bytes before the write is queued.
    return Write(interfaceName, QCanBusFrame(cobId, QByteArray(reinterpret_cast<const char*>(data), dlc)));
}

int QtBusServer::WriteRemoteRequest(const char* interfaceName, std::uint16_t cobId)
{
    if (interfaceName == nullptr)
        return Fail(kQtBusBadArgument, "WriteRemoteRequest needs an interface name");
    if (cobId > kMaxCobId) return kQtBusBadFrame;
    QCanBusFrame frame(QCanBusFrame::RemoteRequestFrame);
    frame.setFrameId(cobId);
    return Write(interfaceName, frame);
}

int QtBusServer::WriteLayer2Frame(const char* interfaceName, const CanFrame& frame)
{
    if (interfaceName == nullptr) return Fail(kQtBusBadArgument, "WriteLayer2Frame needs an interface name");
    const std::optional<QCanBusFrame> written = Layer2BusFrame(frame);
    if (!written) return kQtBusBadLayer2Frame;
    return Write(interfaceName, *written);
}

int QtBusServer::Write(const std::string& busName, const QCanBusFrame& frame)
{
    IoThread* io = Io();
    if (io == nullptr || channel_ == nullptr) return kQtBusNoIoThread;
    BusChannel* channel = channel_;
    // busName and frame are copied into the job. If the job is dropped unreported, for example
    // because the thread stopped, the result is kQtBusClosed.
    return io->Call([=](IoThread::Done done) { channel->Write(busName, frame, std::move(done)); },
                    kQtBusClosed);
}

int QtBusServer::GetErrorText(std::int32_t errorNumber, std::optional<std::wstring>& text)
{
    const std::optional<std::string> found = texts_->Get(errorNumber);
    if (!found) {
        text.reset();
        // Returns 1 with text cleared when no text is known for the number, and 0 with the text
        // widened.
        return 1;
    }
    text = WideText(*found);
    return 0;
}

}  // namespace orvane
