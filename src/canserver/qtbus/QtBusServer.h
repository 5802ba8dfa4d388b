// A CAN server on top of a QtSerialBus plugin ("socketcan", "virtualcan", ...).
//
// The port of the interface name "<ProgID>:<port>" becomes the device name through the device
// pattern (ExpandDevicePattern). Every device call runs on the server's I/O thread (IoThread: the
// process-wide one unless the server was given its own); OpenBus and the writes carry their work
// there and wait for its result. Callbacks arrive on the I/O thread: OnFrame for data frames and remote
// requests (base, extended and FD frames alike; the device's own echoes left out), OnBusStatus and OnBusError
// for decoded error frames, OnBusError for device errors. When the plugin refuses the requested bit rate
// (socketcan without privileges), OpenBus still opens the interface at its configured rate and says so
// through BitRateRefusal, whose text names rate and device. OnBusLink says when the open bus is lost (the
// device's connection dropped; for socketcan also the kernel's word that the interface went down or was
// deleted) and, for socketcan, when it is back.
//
// Thread rule: every operation may be called from any thread, including from inside a callback.
// io_ and channel_ are set in the constructor; channel_ is used only inside jobs on the I/O thread;
// texts_ has its own lock. The destructor returns once the device is closed and no callback runs or
// will run; run on the I/O thread itself (the last owner let go inside a callback), it stops the
// callbacks at once and leaves the device's deletion to the I/O thread's event loop.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "canserver/ICanServer.h"
#include "canserver/qtbus/BusFollow.h"
#include "canserver/qtbus/DeviceFactory.h"
#include "canserver/qtbus/ErrorTextTable.h"

class QCanBusFrame;

namespace orvane {

class BusChannel;
class IoThread;

class QtBusServer : public ICanServer {
public:
    QtBusServer(std::string plugin, std::string devicePattern);
    // With a factory of its own (tests, or a plugin that needs setting up before use). follow: how a
    // lost bus is seen to come back (the plugin's own way for the first constructor). io: the I/O
    // thread to work on, which must outlive the server; null: the shared one.
    QtBusServer(DeviceFactory factory, std::string devicePattern, BusFollow follow = BusFollow::None,
                IoThread* io = nullptr);
    ~QtBusServer() override;
    QtBusServer(const QtBusServer&) = delete;
    QtBusServer& operator=(const QtBusServer&) = delete;

    // True when QCanBus lists the plugin.
    static bool PluginAvailable(const std::string& plugin);

    int Advise(std::shared_ptr<ICanCallBack> sink) override;
    int OpenBus(const char* interfaceName, const char* bitRate) override;
    int WriteFrame(const char* interfaceName, std::uint16_t cobId, std::uint8_t dlc,
                   const std::uint8_t* data) override;
    int WriteRemoteRequest(const char* interfaceName, std::uint16_t cobId) override;
    // Extended frames on any device; FD frames on a device that can send them (else kQtBusNoFd with
    // the reason: the interface is no CAN FD interface or refused the CAN FD option). A frame out of
    // range: kQtBusBadLayer2Frame.
    int WriteLayer2Frame(const char* interfaceName, const CanFrame& frame) override;
    int GetErrorText(std::int32_t errorNumber, std::optional<std::wstring>& text) override;
    std::optional<std::string> BitRateRefusal(const char* interfaceName) override;

private:
    // The I/O thread to work on; null once it has stopped.
    IoThread* Io() const;
    int Fail(int result, const std::string& text);
    // Hands a frame to the I/O thread and waits for the device's answer.
    int Write(const std::string& busName, const QCanBusFrame& frame);

    std::string devicePattern_;
    IoThread* const io_;  // null: the shared I/O thread
    std::shared_ptr<ErrorTextTable> texts_ = std::make_shared<ErrorTextTable>();
    BusChannel* channel_ = nullptr;  // lives on the I/O thread; null when it had ended already
    // Why the last open kept the interface's bit rate; set on the I/O thread when an open finishes,
    // read by any thread; shared, as a late finish may outlive a call. Its mutex guards its text.
    struct BitRateNote {
        std::mutex mutex;
        std::optional<std::string> refusal;
    };
    std::shared_ptr<BitRateNote> bitRateNote_ = std::make_shared<BitRateNote>();
};

}  // namespace orvane
