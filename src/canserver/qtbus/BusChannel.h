// One server's CAN device on the I/O thread: opens it, writes through it with a short retry when its
// queue is full, and turns what it receives into ICanCallBack calls.
//
// Once open, a bus that can no longer carry frames is reported by OnBusLink at once, and only once:
// the device dropping its connection (the virtualcan server ended) or, following the kernel's link
// messages (SocketCAN), the interface going down or being deleted. Its return is reported too: an
// interface made anew gets a new device first, as the old socket is bound to the interface that is
// gone; a virtual bus whose server answers again is opened anew as well. A lost bus refuses writes
// until it returns or is opened again.
//
// Its states and the events that move it are ChannelState's table. Its other jobs have classes of
// their own: opening with the bit-rate fallback (DeviceOpener), the write queue with its retry (WriteQueue),
// the reading of the device (DeviceReading, with a SocketCanReceiver for the raw socket), the delivery of
// what was read (FrameDelivery), the loss and return of the bus (BusFollower, with the kernel's link
// messages or the knocking at a virtual CAN server) and the texts of results (ErrorTextTable). The
// channel ties them to the device and to one another.
//
// Thread rule: a BusChannel lives on the I/O thread (a child of IoThread::Context) and every member,
// the constructor and destructor included, is used on that thread only, so its fields need no lock.
// Callbacks run on the I/O thread, except received frames of a SocketCAN device, which its
// SocketCanReceiver delivers on its own thread. Shut stops all further callbacks at once (it waits
// for the receiver to end); deleting the channel also disconnects and destroys the device and fails
// writes still waiting.
#pragma once

#include <QCanBusDevice>
#include <QCanBusDeviceInfo>
#include <QCanBusFrame>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "canserver/ICanCallBack.h"
#include "canserver/qtbus/BusFollow.h"
#include "canserver/qtbus/BusFollower.h"
#include "canserver/qtbus/ChannelState.h"
#include "canserver/qtbus/DeviceFactory.h"
#include "canserver/qtbus/DeviceOpener.h"
#include "canserver/qtbus/DeviceReading.h"
#include "canserver/qtbus/ErrorTextTable.h"
#include "canserver/qtbus/IoThread.h"
#include "canserver/qtbus/SocketCanReceiver.h"
#include "canserver/qtbus/WriteQueue.h"

namespace orvane {

class BusChannel : public QObject {
public:
    // How long OpenBus waits for the device to finish connecting.
    static constexpr int kOpenTimeoutMs = 5000;

    BusChannel(DeviceFactory factory, std::shared_ptr<ErrorTextTable> texts, BusFollow follow,
               QObject* parent);
    ~BusChannel() override;

    void SetSink(std::shared_ptr<ICanCallBack> sink)
    {
        sink_ = std::move(sink);
        if (reading_.ReadsDirectly()) StartReceiver();
    }
    // Closes any open device, then opens deviceName at bitRate; reports 0 once it is connected.
    void Open(std::string busName, const QString& deviceName, std::uint32_t bitRate, IoThread::Done done);
    // Writes a frame on the open bus busName; reports 0 once the device took it. An FD frame first
    // turns the device's CAN FD option on; a device that is no FD interface refuses it (kQtBusNoFd,
    // with the reason).
    void Write(const std::string& busName, const QCanBusFrame& frame, IoThread::Done done);
    // Why the last open kept the interface's own bit rate (the plugin refused ours); nothing when
    // it runs at ours.
    std::optional<std::string> BitRateRefusal() const
    {
        if (bitRateNotice_.empty()) return std::nullopt;
        return bitRateNotice_;
    }
    // No callback runs after this returns; the device stays until the channel is deleted.
    void Shut();

private:
    // Hears the device's errors, frames and state changes from now on.
    void Follow(QCanBusDevice& device);
    void FinishOpen(int result);
    void OnStateChanged(QCanBusDevice::CanBusDeviceState state);
    void OnDeviceError(QCanBusDevice::CanBusError error);
    void OnFramesReceived();
    // (Re)starts reading the socket on a thread of its own, when it is read so (SocketCAN).
    void StartReceiver();
    // Follows the connected device's socket, when it shows one, for frames the kernel dropped, and
    // for SocketCAN reads it directly instead of through the plugin's reader on this thread.
    void WatchReceiveQueue();
    void ReportDroppedFrames();
    // Says a bus error of the device (not of a received frame) with its text.
    void ReportBusError(std::int32_t number, const std::string& text, std::uint64_t stamp);
    void CloseDevice();
    // Why the open device cannot send an FD frame; nothing once its CAN FD option is on.
    std::optional<std::string> FdRefusal();
    int Fail(int result, const std::string& text);
    // What the follower asks of the channel.
    BusFollower::Hooks FollowerHooks();
    // A new device for the interface that came back under the same name; a device that connects
    // later reports the return from OnStateChanged.
    void Reopen(const std::string& reason);
    void ReportLost(const std::string& reason);
    // event: Back for the same device, Connected for one made anew.
    void ReportBack(const std::string& reason, ChannelEvent event);
    // Moves the state and tells the follower; why: the reason of a loss.
    void Move(ChannelEvent event, const std::string& why = {});
    bool IsShut() const { return state_ == ChannelState::Shut; }

    std::shared_ptr<ErrorTextTable> texts_;
    DeviceOpener opener_;
    std::shared_ptr<ICanCallBack> sink_;
    QCanBusDevice* device_ = nullptr;  // child of this
    std::string busName_;
    QString deviceName_;
    std::uint32_t bitRate_ = 0;
    // Where the channel is in its life (see ChannelState for the moves).
    ChannelState state_ = ChannelState::Idle;
    const BusFollow follow_;
    // Follows the loss and return of the open bus and keeps why it was lost.
    BusFollower follower_;
    // While opening: the caller's Done and the time-out.
    IoThread::Done openDone_;
    QTimer openTimer_;
    // Why the last open kept the interface's own bit rate; empty when it runs at ours.
    std::string bitRateNotice_;
    // How the connected device is read; its direct reading stops before the device closes the
    // socket and before the sink changes.
    DeviceReading reading_;
    WriteQueue writes_;  // frames waiting for the device, retried while it refuses them
};

}  // namespace orvane
