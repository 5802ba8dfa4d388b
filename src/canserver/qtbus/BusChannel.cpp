/*
 * Runs one CAN device for the server on the I/O thread. Open gets the device from DeviceOpener and
 * connects its signals. The open finishes at once, or later when OnStateChanged or the time-out
 * calls FinishOpen, which hands the caller's Done its one result. Received frames go from
 * OnFramesReceived through GatherFrame into a FrameDelivery for the sink, and writes pass Write's
 * checks into the WriteQueue. Every state change goes through Move, which also tells the
 * BusFollower, and the follower's hooks call back into ReportLost, ReportBack and Reopen; Fail
 * keeps each result's text in the shared ErrorTextTable, so a Done needs only the number.
 */
#include "canserver/qtbus/BusChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "canserver/qtbus/CanInterfaceMtu.h"
#include "canserver/qtbus/FrameDelivery.h"
#include "canserver/qtbus/FrameStamp.h"
#include "canserver/qtbus/QtBusResult.h"
#include "traffic/CanFrame.h"

namespace orvane {

namespace {

std::string Narrow(const QString& text)
{
    return text.toStdString();
}

// Hex identifier for messages: eight digits for an extended id, three for a standard one, so 0x7f
// reads "07f".
std::string CobIdText(const QCanBusFrame& frame)
{
    char text[16];
    std::snprintf(text, sizeof text, frame.hasExtendedFrameFormat() ? "%08x" : "%03x",
                  static_cast<unsigned>(frame.frameId()));
    return text;
}

std::uint64_t StampOf(const QCanBusFrame& frame)
{
    const QCanBusFrame::TimeStamp time = frame.timeStamp();
    return StampFromUnixTime(time.seconds(), time.microSeconds());
}

// An extended or FD frame of the plugin as the program keeps it.
CanFrame Layer2Frame(const QCanBusFrame& received)
{
    const QByteArray payload = received.payload();
    CanFrame frame;
    frame.timeStamp = StampOf(received);
    // Extended ids keep their 29 bits in extendedId; standard ids keep 11 bits in cobId.
    if (received.hasExtendedFrameFormat()) {
        frame.format |= kFrameExtended;
        frame.extendedId = received.frameId() & 0x1fffffff;
    } else {
        frame.cobId = static_cast<std::uint16_t>(received.frameId() & 0x7ff);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.constData());
    // The payload is cut to kMaxFdBytes here and to 8 below for classic frames.
    const int length = static_cast<int>(std::min<qsizetype>(payload.size(), kMaxFdBytes));
    if (received.hasFlexibleDataRateFormat()) {
        frame.format |= kFrameFd;
        if (received.hasBitrateSwitch()) frame.format |= kFrameBitRateSwitch;
        if (received.hasErrorStateIndicator()) frame.format |= kFrameErrorState;
        SetFrameBytes(frame, bytes, length);
    } else if (received.frameType() == QCanBusFrame::RemoteRequestFrame) {
        frame.rtr = 1;
        frame.dlc = static_cast<std::uint8_t>(std::min(length, 8));
    } else {
        SetFrameBytes(frame, bytes, std::min(length, 8));
    }
    return frame;
}

// Adds one frame the plugin read to the delivery; frames of other types are passed over.
void GatherFrame(FrameDelivery& delivery, const QCanBusFrame& frame)
{
    const QByteArray payload = frame.payload();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.constData());
    switch (frame.frameType()) {
        case QCanBusFrame::DataFrame:
        case QCanBusFrame::RemoteRequestFrame:
            // What this device sent: shown by the transmit path already.
            if (frame.hasLocalEcho()) return;
            // Only classic frames with a standard id fit Data's 16-bit id and 8 bytes; every other
            // data or remote frame goes to Layer2.
            if (frame.hasExtendedFrameFormat() || frame.hasFlexibleDataRateFormat()) {
                delivery.Layer2(Layer2Frame(frame));
                return;
            }
            delivery.Data(static_cast<std::uint16_t>(frame.frameId()),
                          frame.frameType() == QCanBusFrame::RemoteRequestFrame,
                          static_cast<std::uint8_t>(std::min<qsizetype>(payload.size(), 8)), bytes,
                          StampOf(frame));
            return;
        case QCanBusFrame::ErrorFrame:
            // An error frame passes the plugin's error flags and its payload at full length.
            delivery.Error(static_cast<std::uint32_t>(frame.error()), bytes, payload.size(), StampOf(frame));
            return;
        default:
            return;
    }
}

}  // namespace

// writes_ gets a getter rather than the pointer, so each retry uses whichever device is current,
// and a failure maker that records that device's error text.
BusChannel::BusChannel(DeviceFactory factory, std::shared_ptr<ErrorTextTable> texts, BusFollow follow,
                       QObject* parent)
    : QObject(parent),
      texts_(std::move(texts)),
      opener_(std::move(factory), texts_, this),
      follow_(follow),
      follower_(follow, FollowerHooks(), this),
      writes_([this] { return device_; },
              [this](const QCanBusFrame& frame) {
                  return Fail(kQtBusWriteFailed, "Cannot write frame " + CobIdText(frame) + " on " +
                                                     busName_ + ": " + Narrow(device_->errorString()));
              })
{
    // Single-shot, one time-out per open; FinishOpen stops it when the device answers first.
    openTimer_.setSingleShot(true);
    connect(&openTimer_, &QTimer::timeout, this, [this] {
        FinishOpen(Fail(kQtBusConnectTimeout, "The CAN device of " + busName_ + " did not connect within " +
                                                  std::to_string(kOpenTimeoutMs) + " ms"));
    });
}

// Shut comes first so no callback runs while the device goes; a pending open's Done still gets
// kQtBusClosed, so its caller is answered.
BusChannel::~BusChannel()
{
    Shut();
    CloseDevice();
    if (openDone_) std::exchange(openDone_, nullptr)(kQtBusClosed);
}

BusFollower::Hooks BusChannel::FollowerHooks()
{
    // back uses ChannelEvent::Back because the same device returned; a device made anew reports
    // its return as Connected from Reopen or OnStateChanged.
    return BusFollower::Hooks{
        .lost = [this](const std::string& reason) { ReportLost(reason); },
        .back = [this](const std::string& reason) { ReportBack(reason, ChannelEvent::Back); },
        .reopen = [this](const std::string& reason) { Reopen(reason); },
        .notice = [this](std::int32_t number,
                         const std::string& text) { ReportBusError(number, text, CurrentTimeStamp()); },
    };
}

void BusChannel::Move(ChannelEvent event, const std::string& why)
{
    // The follower gets the state moved from, because its steps depend on it: the link watch
    // starts only on Connected from Opening.
    const ChannelState from = state_;
    state_ = Next(from, event);
    follower_.Moved(from, event, why);
}

void BusChannel::Shut()
{
    // Shut is set before anything is torn down, so every IsShut test holds from here on; the
    // device's signals are cut, but the device is not closed.
    Move(ChannelEvent::Shut);
    reading_.StopDirect();
    sink_.reset();
    if (device_ != nullptr) device_->disconnect(this);
}

int BusChannel::Fail(int result, const std::string& text)
{
    texts_->Set(result, text);
    return result;
}

void BusChannel::Open(std::string busName, const QString& deviceName, std::uint32_t bitRate,
                      IoThread::Done done)
{
    if (IsShut()) {
        done(kQtBusClosed);
        return;
    }
    // A second Open while one is pending answers the first with kQtBusClosed before anything else
    // changes.
    if (openDone_) std::exchange(openDone_, nullptr)(Fail(kQtBusClosed, "Superseded by a later OpenBus"));
    CloseDevice();
    Move(ChannelEvent::OpenAsked);
    busName_ = std::move(busName);
    deviceName_ = deviceName;
    follower_.SetDevice(deviceName);
    bitRate_ = bitRate;
    const DeviceOpener::Opened opened = opener_.Open(deviceName, bitRate);
    // Kept for Reopen: after a refusal the reopened interface keeps its own rate again.
    bitRateNotice_ = opened.bitRateRefusal;
    device_ = opened.device;
    if (device_ == nullptr) {
        Move(ChannelEvent::OpenFailed);
        done(opened.result);
        return;
    }
    // Signals are connected before the state check, so a later connection or error is heard.
    Follow(*device_);
    // The exit handler is registered once per process, on the first device made.
    static std::once_flag exitHandlerOnce;
    std::call_once(exitHandlerOnce, IoThread::RegisterExitHandler);
    openDone_ = std::move(done);
    // A device already connected finishes now; otherwise OnStateChanged or the time-out finishes
    // the open.
    if (device_->state() == QCanBusDevice::ConnectedState) {
        FinishOpen(kQtBusOk);
    } else {
        openTimer_.start(kOpenTimeoutMs);
    }
}

void BusChannel::Follow(QCanBusDevice& device)
{
    connect(&device, &QCanBusDevice::errorOccurred, this, &BusChannel::OnDeviceError);
    connect(&device, &QCanBusDevice::framesReceived, this, &BusChannel::OnFramesReceived);
    connect(&device, &QCanBusDevice::stateChanged, this, &BusChannel::OnStateChanged);
}

void BusChannel::FinishOpen(int result)
{
    // Stopped first, so a time-out cannot finish the same open a second time.
    openTimer_.stop();
    if (result == kQtBusOk) {
        WatchReceiveQueue();
        // The follower starts watching the link now.
        Move(ChannelEvent::Connected);
    } else {
        Move(ChannelEvent::OpenFailed);
        CloseDevice();
    }
    // openDone_ is emptied before the call, so a Done that opens again does not find itself
    // pending, and an empty openDone_ means no open is running.
    if (openDone_) std::exchange(openDone_, nullptr)(result);
}

void BusChannel::Reopen(const std::string& reason)
{
    CloseDevice();
    Move(ChannelEvent::ReopenStarted);
    // The rate the interface kept last time is the one it keeps now.
    const std::optional<std::uint32_t> rate =
        bitRateNotice_.empty() ? std::optional<std::uint32_t>(bitRate_) : std::nullopt;
    const DeviceOpener::Opened opened = opener_.OpenOnce(deviceName_, rate);
    const int result = opened.result;
    device_ = opened.device;
    if (device_ != nullptr) Follow(*device_);
    // A device still connecting is left to OnStateChanged, which takes the reason back from the
    // follower once it connects.
    if (device_ != nullptr && device_->state() == QCanBusDevice::ConnectingState) {
        follower_.AwaitReturn(reason);
        return;
    }
    if (device_ == nullptr || device_->state() != QCanBusDevice::ConnectedState) {
        Move(ChannelEvent::ReopenFailed);
        const std::string text = texts_->Get(result).value_or("The CAN device could not be opened again");
        // kQtBusOk without a connected device is still a failure, so it is reported as
        // kQtBusConnectFailed; the text falls back when the table has none.
        ReportBusError(result == kQtBusOk ? kQtBusConnectFailed : result,
                       reason + ", but it could not be opened again: " + text, CurrentTimeStamp());
        return;
    }
    WatchReceiveQueue();
    ReportBack(reason + "; the bus was opened anew", ChannelEvent::Connected);
}

void BusChannel::ReportLost(const std::string& reason)
{
    // A bus already lost stays quiet, so OnBusLink reports each loss once.
    if (IsLost(state_)) return;
    Move(ChannelEvent::Lost, reason);
    // Writes still queued fail with the loss as their text.
    writes_.FailAll(Fail(kQtBusNotOpen, "The bus " + busName_ + " was lost: " + reason));
    // Read after Move, so for a virtual server the probe already exists and the text names the
    // address being knocked at.
    const std::string said = follower_.LossText();
    // Copies, so a callback that replaces the sink or opens anew cannot change what this call
    // uses.
    const std::shared_ptr<ICanCallBack> sink = sink_;
    const std::string busName = busName_;
    const std::uint64_t stamp = CurrentTimeStamp();
    if (sink) sink->OnBusLink(busName.c_str(), false, said.c_str(), &stamp);
}

void BusChannel::ReportBack(const std::string& reason, ChannelEvent event)
{
    // Only a lost bus can come back; a return reported while open is ignored.
    if (!IsLost(state_)) return;
    Move(event);
    const std::shared_ptr<ICanCallBack> sink = sink_;
    const std::string busName = busName_;
    const std::uint64_t stamp = CurrentTimeStamp();
    if (sink) sink->OnBusLink(busName.c_str(), true, reason.c_str(), &stamp);
}

void BusChannel::OnStateChanged(QCanBusDevice::CanBusDeviceState state)
{
    // Signals from an earlier device, still waiting for deleteLater, are ignored.
    if (sender() != device_) return;
    // The device closes its socket before it says so: nothing may watch that number any more.
    if (state == QCanBusDevice::UnconnectedState) reading_.StopDirect();
    // No open pending: either a device made anew finishing its connection, or an open bus
    // dropping.
    if (!openDone_) {
        if (state == QCanBusDevice::ConnectedState) {
            if (const std::optional<std::string> returning = follower_.TakeReturn()) {
                WatchReceiveQueue();
                ReportBack(*returning + "; the bus was opened anew", ChannelEvent::Connected);
                return;
            }
        }
        // Open before: the device dropped its connection by itself (or did not get it back).
        if (state == QCanBusDevice::UnconnectedState && !IsShut()) {
            // A device made anew that could not connect after all: the bus stays lost and the
            // follower knocks again.
            if (follower_.TakeReturn()) Move(ChannelEvent::ReopenFailed);
            const std::string error = Narrow(device_->errorString());
            ReportLost("the CAN device " + Narrow(deviceName_) + " lost its connection" +
                       (error.empty() ? std::string() : " (" + error + ")"));
        }
        return;
    }
    // With an open pending, only Connected and Unconnected decide it; other states wait for the
    // next change or the time-out.
    if (state == QCanBusDevice::ConnectedState) {
        FinishOpen(kQtBusOk);
    } else if (state == QCanBusDevice::UnconnectedState) {
        FinishOpen(Fail(kQtBusConnectFailed, "The CAN device of " + busName_ +
                                                 " could not connect: " + Narrow(device_->errorString())));
    }
}

void BusChannel::OnDeviceError(QCanBusDevice::CanBusError error)
{
    auto* device = qobject_cast<QCanBusDevice*>(sender());
    if (device == nullptr) return;
    // A refused write is retried and, if it stays refused, reported by the write's own result.
    if (error == QCanBusDevice::WriteError || device != device_) return;
    // During an open a connection error is only reported; the open itself ends by the state change
    // or the time-out.
    if (error == QCanBusDevice::ConnectionError && !openDone_) {
        ReportLost("the CAN device " + Narrow(deviceName_) + " lost its connection (" +
                   Narrow(device->errorString()) + ")");
        return;
    }
    // Other errors are numbered kQtBusDeviceError plus the plugin's error value, so each kind
    // keeps a number of its own.
    ReportBusError(kQtBusDeviceError + static_cast<int>(error), Narrow(device->errorString()),
                   CurrentTimeStamp());
}

void BusChannel::OnFramesReceived()
{
    // Without a sink the frames are still read, emptying the plugin's queue, and then dropped.
    if (IsShut() || device_ == nullptr) return;
    const QList<QCanBusFrame> frames = device_->readAllFrames();
    // Copies: a callback may open the bus anew or let go of the sink.
    const std::shared_ptr<ICanCallBack> sink = sink_;
    const std::string busName = busName_;
    if (sink) {
        // The shut test is passed in because a callback run during delivery may shut the channel.
        FrameDelivery delivery(*sink, busName, [this] { return IsShut(); });
        for (const QCanBusFrame& frame : frames) GatherFrame(delivery, frame);
        delivery.Flush();
    }
    // Checked after the batch, so frames the kernel dropped are reported after the ones that
    // arrived.
    if (!IsShut()) ReportDroppedFrames();
}

void BusChannel::WatchReceiveQueue()
{
    if (device_ == nullptr) return;
    // Direct reading is asked for only when the bus follows the kernel's link, that is SocketCAN.
    reading_.Start(*device_, follow_ == BusFollow::KernelLink);
    if (reading_.ReadsDirectly()) StartReceiver();
}

void BusChannel::StartReceiver()
{
    // Any earlier receiver is stopped first, so at most one reads the socket; SetSink comes back
    // here for a new sink.
    reading_.StopReceiver();
    if (!reading_.ReadsDirectly() || !sink_ || IsShut()) return;
    if (!reading_.StartReceiver(SocketCanReceiver::Target{sink_, busName_, Narrow(deviceName_)})) {
        ReportBusError(kQtBusDeviceError + static_cast<int>(QCanBusDevice::ReadError),
                       "Cannot start reading the CAN socket of " + Narrow(deviceName_), CurrentTimeStamp());
    }
}

void BusChannel::ReportDroppedFrames()
{
    // The count since the last take: 3 gives "3 received frames left out", 1 gives "frame".
    const std::uint32_t dropped = reading_.TakeDropped();
    if (dropped == 0) return;
    ReportBusError(kQtBusReceiveOverflow,
                   std::to_string(dropped) + " received frame" + (dropped == 1 ? "" : "s") +
                       " left out: the receive queue of " + Narrow(deviceName_) +
                       " was full before the program could read them",
                   CurrentTimeStamp());
}

void BusChannel::ReportBusError(std::int32_t number, const std::string& text, std::uint64_t stamp)
{
    const std::shared_ptr<ICanCallBack> sink = sink_;
    if (!sink || IsShut()) return;
    const std::string busName = busName_;
    FrameDelivery(*sink, busName, [this] { return IsShut(); }).BusError(number, text, stamp);
}

void BusChannel::Write(const std::string& busName, const QCanBusFrame& frame, IoThread::Done done)
{
    // A lost bus answers with why it was lost rather than a plain "not open".
    if (IsLost(state_) && busName == busName_) {
        done(Fail(kQtBusNotOpen, "The bus " + busName + " was lost: " + follower_.LostReason()));
        return;
    }
    // Writes are refused while an open is pending, for another bus name, or when the device is not
    // connected.
    if (IsShut() || device_ == nullptr || openDone_ || busName != busName_ ||
        device_->state() != QCanBusDevice::ConnectedState) {
        done(Fail(kQtBusNotOpen, "The bus " + busName + " is not open"));
        return;
    }
    if (frame.hasFlexibleDataRateFormat()) {
        if (const std::optional<std::string> refusal = FdRefusal()) {
            done(Fail(kQtBusNoFd, *refusal));
            return;
        }
    }
    reading_.FrameSent();
    writes_.Push(frame, std::move(done));
}

std::optional<std::string> BusChannel::FdRefusal()
{
    const std::string notFd =
        "The CAN device " + Narrow(deviceName_) + " of " + busName_ + " is not a CAN FD interface";
    // A SocketCAN interface says so by its MTU (the kernel would refuse the write without a reason).
    if (follow_ == BusFollow::KernelLink) {
        if (const std::optional<int> mtu = CanInterfaceMtu(Narrow(deviceName_)); mtu && !IsCanFdMtu(*mtu))
            return notFd + " (MTU " + std::to_string(*mtu) + ")";
    }
    // Another device that names itself says whether it can; one that does not is tried.
    const QCanBusDeviceInfo info = device_->deviceInfo();
    // A device that names itself without FD support is refused at once; one with no name is tried.
    if (!info.name().isEmpty() && !info.hasFlexibleDataRate()) return notFd;
    if (device_->configurationParameter(QCanBusDevice::CanFdKey).toBool()) return std::nullopt;
    // Turning the option on is checked by reading it back; if it stays off, the device's error
    // text goes with the refusal.
    device_->setConfigurationParameter(QCanBusDevice::CanFdKey, true);
    if (device_->configurationParameter(QCanBusDevice::CanFdKey).toBool()) return std::nullopt;
    const std::string error = Narrow(device_->errorString());
    return "The CAN device " + Narrow(deviceName_) + " of " + busName_ + " does not take CAN FD frames" +
           (error.empty() ? std::string() : " (" + error + ")");
}

void BusChannel::CloseDevice()
{
    // Queued writes fail before the device goes, and the reading closes before the socket does.
    writes_.FailAll(kQtBusClosed);
    reading_.Close();
    if (device_ == nullptr) return;
    // device_ is cleared first, so anything run during the disconnect sees no device.
    QCanBusDevice* device = std::exchange(device_, nullptr);
    device->disconnect(this);
    if (device->state() != QCanBusDevice::UnconnectedState) device->disconnectDevice();
    // Later, not now: this may run inside one of the device's own signals.
    device->deleteLater();
}

}  // namespace orvane
