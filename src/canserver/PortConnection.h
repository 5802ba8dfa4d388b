// One CAN port as the program sees it: the link to one CAN server instance, the callback sink
// through which that instance reports, and the hand-over points for received frames, sent frames
// and notices.
//
// Thread rule:
// - Connect, Initialise and Close run on the window thread.
// - Send, SendFrame, ShowNotice and the SDO client run on any thread (window thread, workers,
//   the timed-SYNC worker).
// - HandleReceived and ShowFrame(Incoming) run on the CAN server's callback threads, possibly on
//   several at once. Close waits for callbacks in flight, and no callback starts after it.
// - stateMutex_ guards server_, interfaceName_, bitRate_, cardIndex_ and connectFault_ (copied out
//   under the lock, used without it); connected_, portOpen_, busLost_, openFailed_, notOpenSaid_,
//   bitRateApplied_, showDate_ and messageSink_ are atomics; meter_ and trace_ guard themselves.
// - SetBusLost runs on the server's callback threads (through the sink).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "canserver/CardTable.h"
#include "canserver/ICanServer.h"
#include "traffic/BusMeter.h"
#include "traffic/CanFrame.h"
#include "traffic/FrameStore.h"
#include "traffic/MessageSink.h"

namespace orvane {

class CallbackSink;
class ComponentRegistry;

class PortConnection {
public:
    explicit PortConnection(std::shared_ptr<const ComponentRegistry> registry);
    virtual ~PortConnection();
    PortConnection(const PortConnection&) = delete;
    PortConnection& operator=(const PortConnection&) = delete;

    // Creates the card family's server and attaches the callback sink. Returns a PortStatus.
    int Connect(int cardIndex);
    // Why the last Connect failed, beyond what its status says ("The CAN plugin 'xyz' is not
    // installed"); empty when the status says it all or Connect succeeded.
    std::string ConnectFault() const;
    // Opens the bus. 0 = open; 1 = not connected, or no interface name / bit rate known; else the
    // server's result. Empty optionals reuse the stored values.
    int Initialise(const std::optional<std::string>& portName, const std::optional<std::string>& bitRate);
    // Detaches the sink (waiting for callbacks in flight) and releases the server.
    void Close();

    // Transmit path. False when the port is not open or the server refused the frame. A send on a
    // port that is not open says so once, as an error line, until the port opens (or its bus
    // returns) again.
    bool Send(int cobId, int remote, int dlc, const std::uint8_t* data);
    // As Send, for a frame of any kind: base frames and remote requests as Send, extended and FD
    // frames through the server's WriteLayer2Frame (a server or interface that cannot send them
    // refuses, and the error line gives its reason). On return the frame carries the send time and
    // the interface name.
    // refusal, when given, gets the reason of a false return: the text of the error line the port
    // shows for it, or that the port is not open.
    bool SendFrame(CanFrame* frame, std::string* refusal = nullptr);

    // Hand-over points. HandleReceived gets every received base frame (a bare port does nothing
    // with it), never an extended or FD one (IsLayer2Only): those go to ShowFrame(Incoming) alone.
    // ShowFrame puts a frame in the list as a raw line.
    virtual void HandleReceived(const CanFrame& frame);
    // Every base frame the server took for sending, after it was shown (a bare port does nothing);
    // never an extended or FD one.
    virtual void HandleSent(const CanFrame& frame);
    virtual void ShowFrame(const CanFrame& frame, MessageKind kind);
    void ShowNotice(const std::string& text, std::optional<std::uint64_t> time, bool isError);

    // Where lines go; null drops them. The sink must outlive every line handed to it, i.e. stay set
    // or be cleared only after Close.
    void SetMessageSink(MessageSink* sink) { messageSink_.store(sink); }
    MessageSink* GetMessageSink() const { return messageSink_.load(); }

    void SetShowDate(bool on) { showDate_.store(on); }
    bool ShowDate() const { return showDate_.load(); }
    bool IsConnected() const { return connected_.load(); }
    // Open and its bus not lost.
    bool IsPortOpen() const { return portOpen_.load() && !busLost_.load(); }
    bool IsBusLost() const { return busLost_.load(); }
    // The server lost the open bus (true) or has it back (false); true when that changed the state.
    bool SetBusLost(bool lost);
    // Whether the open bus runs at the stored bit rate (false: the interface kept its own).
    bool BitRateApplied() const { return bitRateApplied_.load(); }
    int CardIndex() const;
    std::string InterfaceName() const;
    std::string BitRate() const;

    // Totals of the frames received and sent, error frames and the bus status, for the status
    // line. Received frames are counted by the callback sink, sent ones by the transmit path.
    BusMeter& Meter() { return meter_; }
    const BusMeter& Meter() const { return meter_; }
    // Every frame received and sent and every notice and error line since the port last opened
    // (Initialise empties it), up to its budget. Fed from the callback threads and the senders.
    FrameStore& Trace() { return trace_; }
    const FrameStore& Trace() const { return trace_; }

    // The bit rate the bus runs at, in bit/s; 0 when unknown (the interface kept a rate of its own).
    int BitRateValue() const;

    // The server's text for the result of a call (OpenBus, a write); empty when it has none or the
    // port is closed. Bus errors bring their own text with the event.
    std::optional<std::string> ErrorText(std::int32_t errorNumber) const;

private:
    std::shared_ptr<ICanServer> Server() const;
    // A notice line as it is, without time or mark (the port-opening notices).
    void ShowPlainNotice(const std::string& text);
    // Stamps, hands over, shows and reports one frame.
    bool Transmit(CanFrame& frame, bool remote, std::string* refusal = nullptr);
    // Hands one frame to the server by its kind (base, remote request, extended or FD); the result.
    static int Write(ICanServer& server, const std::string& name, const CanFrame& frame, bool remote);
    // The first refused send since the port last opened says why nothing goes out.
    void ReportNotOpen();
    // The server's text for a failed OpenBus, else its number.
    std::string OpenFailureReason(int result) const;
    // Why the port is not open, in a word or two ("lost", "not initialised").
    std::string NotOpenReason() const;

    const std::shared_ptr<const ComponentRegistry> registry_;
    std::atomic<MessageSink*> messageSink_{nullptr};
    std::atomic<bool> showDate_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> portOpen_{false};
    std::atomic<bool> busLost_{false};
    std::atomic<bool> openFailed_{false};
    std::atomic<bool> notOpenSaid_{false};
    std::atomic<bool> bitRateApplied_{true};
    BusMeter meter_;
    FrameStore trace_;

    mutable std::mutex stateMutex_;
    std::string bitRate_;
    std::string interfaceName_;
    int cardIndex_ = kNoCard;
    std::string connectFault_;
    std::shared_ptr<ICanServer> server_;
    // Owned jointly with the server; only the window thread touches this pointer.
    std::shared_ptr<CallbackSink> sink_;
};

}  // namespace orvane
