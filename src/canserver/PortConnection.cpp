/*
 * Drives one port through three steps. Connect resolves the card's ProgID in the registry, creates
 * the server and attaches a CallbackSink; Initialise opens the bus with the stored name and rate;
 * Close detaches the sink and releases the server. Fields under stateMutex_ are copied out under
 * the lock and used without it, so no server call holds the mutex. Senders and callback threads
 * read the atomic flags; a port counts as open after a successful Initialise while its bus is not
 * lost. Every send passes through Transmit, which stamps, writes, shows and records the frame, and
 * turns a refusal into an error line.
 */
#include "canserver/PortConnection.h"

#include <charconv>
#include <cstdio>

#include "base/VisibleText.h"
#include "canserver/CallbackSink.h"
#include "canserver/ComponentRegistry.h"
#include "canserver/WideText.h"

namespace orvane {

PortConnection::PortConnection(std::shared_ptr<const ComponentRegistry> registry)
    : registry_(std::move(registry))
{
}

PortConnection::~PortConnection()
{
    // The sink is detached before members are destroyed, so no callback reaches a half-destroyed
    // port.
    Close();
}

int PortConnection::Connect(int cardIndex)
{
    {
        std::lock_guard lock(stateMutex_);
        // Cleared first, so a fault from an earlier attempt never outlives a new Connect, even one
        // that fails for another reason.
        connectFault_.clear();
    }
    if (connected_.load() || portOpen_.load()) return PortAlreadyOpen;
    if (cardIndex == kNoCard) return PortNoInterface;
    {
        std::lock_guard lock(stateMutex_);
        // Stored before the registry checks, so CardIndex reports the requested family even when
        // Connect fails below.
        cardIndex_ = cardIndex;
    }
    if (registry_ == nullptr || registry_->LayerFailed()) return PortComponentLayerFailed;
    const std::optional<std::string> progId = CardProgId(cardIndex);
    // A card index outside the table has no ProgID and ends as PortProgIdNotFound, like a ProgID
    // nobody bound.
    const ServerFactory* factory = progId ? registry_->Resolve(*progId) : nullptr;
    if (factory == nullptr) return PortProgIdNotFound;
    // An unset unavailable callback means the server can run. A reason stops Connect before
    // anything is created and is kept for ConnectFault.
    if (std::optional<std::string> why = factory->unavailable ? factory->unavailable() : std::nullopt) {
        std::lock_guard lock(stateMutex_);
        connectFault_ = std::move(*why);
        return PortCreateFailed;
    }
    std::shared_ptr<ICanServer> server = factory->create();
    if (server == nullptr) return PortCreateFailed;

    // The sink holds a raw pointer back to this port; Detach cuts that link when the port lets go.
    auto sink = std::make_shared<CallbackSink>(this);
    if (server->Advise(sink) != 0) {
        // Detached on failure because the server may have kept a reference to the sink; otherwise
        // a later callback could reach this port.
        sink->Detach();
        return PortAdviseFailed;
    }
    {
        std::lock_guard lock(stateMutex_);
        server_ = std::move(server);
    }
    sink_ = std::move(sink);
    // Set last, so connected_ is true only once server_ and sink_ are both in place.
    connected_.store(true);
    return PortConnected;
}

int PortConnection::Initialise(const std::optional<std::string>& portName,
                               const std::optional<std::string>& bitRate)
{
    if (!connected_.load()) return 1;
    std::string interfaceName;
    std::string rate;
    std::shared_ptr<ICanServer> server;
    {
        std::lock_guard lock(stateMutex_);
        // A new port name is prefixed with the card's ProgID: card 1 with "can0" gives
        // "NIPortal+:can0".
        if (portName) interfaceName_ = CardProgId(cardIndex_).value_or("") + ":" + *portName;
        if (bitRate) bitRate_ = *bitRate;
        interfaceName = interfaceName_;
        rate = bitRate_;
        server = server_;
    }
    // Either value may come from this call or an earlier one. If either is missing, there is
    // nothing to open.
    if (rate.empty() || interfaceName.empty() || server == nullptr) return 1;

    // The port name comes from outside (a settings file, a command line): shown only as escapes.
    const std::string shownName = VisibleText(interfaceName);
    // The trace holds what happened since the port opened.
    trace_.Clear();
    ShowPlainNotice("Initializing CAN-interface " + shownName + " - bitrate = " + VisibleText(rate) +
                    " Bit/s");
    const int result = server->OpenBus(interfaceName.c_str(), rate.c_str());
    // Remembered so NotOpenReason can tell a failed open from one never tried.
    openFailed_.store(result != 0);
    if (result != 0) {
        ShowNotice("Cannot open the bus " + shownName + " (" + OpenFailureReason(result) + ")", std::nullopt,
                   true);
        return result;
    }
    const std::optional<std::string> refusal = server->BitRateRefusal(interfaceName.c_str());
    // Feeds BitRateValue, which reports 0 while the interface keeps its own rate.
    bitRateApplied_.store(!refusal);
    if (!refusal) {
        ShowPlainNotice("CAN-interface " + shownName + " - bitrate = " + VisibleText(rate) +
                        " Bit/s initialised");
    } else {
        ShowPlainNotice("CAN-interface " + shownName + " initialised at its own bitrate; " +
                        VisibleText(rate) + " Bit/s could not be set (" + *refusal + ")");
    }
    // Reset before portOpen_ goes true, so the reopened port reads as open, and the first refused
    // send after it is reported again.
    busLost_.store(false);
    notOpenSaid_.store(false);
    // A bus opened anew has said nothing yet.
    meter_.SetStatus(BusStatus::Unknown);
    // Set last, so senders pass the open check only after the notices and the meter reset.
    portOpen_.store(true);
    return 0;
}

std::string PortConnection::OpenFailureReason(int result) const
{
    if (const std::optional<std::string> reason = ErrorText(result); reason && !reason->empty())
        return *reason;
    char number[32];
    // Example: a server with no text for result 0x12 gives "error 12" (hex, without a 0x prefix).
    std::snprintf(number, sizeof number, "error %x", static_cast<unsigned>(result));
    return number;
}

bool PortConnection::SetBusLost(bool lost)
{
    // exchange returns the old value. No change gives false and leaves notOpenSaid_ as it is.
    if (busLost_.exchange(lost) == lost) return false;
    // Back again: the next refused send (should the bus go once more) is worth a line again.
    if (!lost) notOpenSaid_.store(false);
    return true;
}

void PortConnection::Close()
{
    // Cleared first, so senders stop before the server goes away.
    portOpen_.store(false);
    if (sink_ != nullptr) {
        // Detach waits for callbacks in flight before the server reference is dropped.
        sink_->Detach();
        sink_.reset();
    }
    std::shared_ptr<ICanServer> server;
    {
        std::lock_guard lock(stateMutex_);
        // Moved out under the lock, so Server() returns null at once. A sender holding its own
        // copy keeps that server alive until its write returns.
        server = std::move(server_);
        server_.reset();
    }
    connected_.store(false);
    // No callback runs any more: what the old server reported is over.
    busLost_.store(false);
    openFailed_.store(false);
    // The last reference ends the subscription; drop it outside the lock.
    server.reset();
}

void PortConnection::HandleReceived(const CanFrame&) {}

void PortConnection::HandleSent(const CanFrame&) {}

void PortConnection::ShowFrame(const CanFrame& frame, MessageKind kind)
{
    // Loaded once into a local, so the null check and the call use the same pointer.
    MessageSink* sink = messageSink_.load();
    if (sink == nullptr) return;
    sink->AddLine(FormatRawLine(frame, ShowDate()), kind);
}

void PortConnection::ShowPlainNotice(const std::string& text)
{
    // The trace gets the notice even when no sink is set.
    trace_.AppendNotice(CurrentTimeStamp(), text, false);
    MessageSink* sink = messageSink_.load();
    if (sink != nullptr) sink->AddLine(text, MessageKind::Notice);
}

void PortConnection::ShowNotice(const std::string& text, std::optional<std::uint64_t> time, bool isError)
{
    // Without a given time, the trace entry is stamped now. FormatNotice still receives time as
    // given, empty or not.
    trace_.AppendNotice(time.value_or(CurrentTimeStamp()), text, isError);
    MessageSink* sink = messageSink_.load();
    if (sink == nullptr) return;
    sink->AddLine(FormatNotice(text, time, isError, ShowDate()), MessageKind::Notice);
}

int PortConnection::CardIndex() const
{
    std::lock_guard lock(stateMutex_);
    return cardIndex_;
}

std::string PortConnection::ConnectFault() const
{
    std::lock_guard lock(stateMutex_);
    return connectFault_;
}

std::string PortConnection::InterfaceName() const
{
    std::lock_guard lock(stateMutex_);
    return interfaceName_;
}

std::string PortConnection::BitRate() const
{
    std::lock_guard lock(stateMutex_);
    return bitRate_;
}

int PortConnection::BitRateValue() const
{
    // A refused rate gives 0, although bitRate_ still holds the requested text.
    if (!BitRateApplied()) return 0;
    const std::string text = BitRate();
    int rate = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    // Only a whole positive decimal counts: "500000" gives 500000, while "500k", "" or "-1" give
    // 0.
    if (error != std::errc{} || end != text.data() + text.size() || rate <= 0) return 0;
    return rate;
}

std::shared_ptr<ICanServer> PortConnection::Server() const
{
    std::lock_guard lock(stateMutex_);
    return server_;
}

std::optional<std::string> PortConnection::ErrorText(std::int32_t errorNumber) const
{
    const std::shared_ptr<ICanServer> server = Server();
    // A closed port has no server to ask, so there is no text.
    if (server == nullptr) return std::nullopt;
    std::optional<std::wstring> text;
    server->GetErrorText(errorNumber, text);
    // The fixed text is used only for kLayer2NotSupported, and only when the server gave none.
    if ((!text || text->empty()) && errorNumber == kLayer2NotSupported) return kLayer2NotSupportedText;
    if (!text) return std::nullopt;
    return NarrowText(*text);
}

// --- The transmit path: every frame the program puts on the bus leaves here. ---

bool PortConnection::Send(int cobId, int remote, int dlc, const std::uint8_t* data)
{
    if (!IsPortOpen()) {
        ReportNotOpen();
        return false;
    }
    CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(cobId);
    frame.rtr = static_cast<std::uint8_t>(remote);
    frame.dlc = static_cast<std::uint8_t>(dlc);
    frame.SetData(data, dlc);
    // A non-zero remote makes the frame a remote request, which Write sends by cobId alone.
    return Transmit(frame, remote != 0);
}

bool PortConnection::SendFrame(CanFrame* frame, std::string* refusal)
{
    if (frame == nullptr) return false;
    if (!IsPortOpen()) {
        ReportNotOpen();
        // Example refusal: "the port is not open (not initialised)".
        if (refusal != nullptr) *refusal = "the port is not open (" + NotOpenReason() + ")";
        return false;
    }
    return Transmit(*frame, frame->rtr != 0, refusal);
}

void PortConnection::ReportNotOpen()
{
    // exchange lets only one thread print the line when several refuse at once. Initialise and
    // SetBusLost(false) re-arm it.
    if (notOpenSaid_.exchange(true)) return;
    const std::string name = VisibleText(InterfaceName());
    const std::string what = name.empty() ? "the port" : "the bus " + name;
    ShowNotice(
        "Nothing was sent: " + what + " is not open (" + NotOpenReason() + "); choose Interface > Initialise",
        std::nullopt, true);
}

std::string PortConnection::NotOpenReason() const
{
    // A lost bus takes precedence over the other reasons, and a failed open over one never tried.
    if (busLost_.load()) return "lost";
    if (!connected_.load()) return "not connected";
    if (openFailed_.load()) return "it could not be opened";
    return "not initialised";
}

int PortConnection::Write(ICanServer& server, const std::string& name, const CanFrame& frame, bool remote)
{
    // An extended or FD frame goes out whole, never as the base frame its cobId field would make.
    if (IsLayer2Only(frame)) return server.WriteLayer2Frame(name.c_str(), frame);
    // Tested after the layer-2 check, so an extended remote frame goes through WriteLayer2Frame
    // with its rtr flag.
    if (remote) return server.WriteRemoteRequest(name.c_str(), frame.cobId);
    // The server may read all 8 data bytes, so it always gets the record's full buffer.
    return server.WriteFrame(name.c_str(), frame.cobId, frame.dlc, frame.data.data());
}

bool PortConnection::Transmit(CanFrame& frame, bool remote, std::string* refusal)
{
    // The stamp is the moment just before the frame is handed over.
    const std::uint64_t stamp = CurrentTimeStamp();
    // Server and name are copies, so a Close on another thread cannot pull them away mid-write.
    const std::shared_ptr<ICanServer> server = Server();
    const std::string name = InterfaceName();
    // With no server (closed since the open check), the write counts as refused with result 1.
    int result = 1;
    if (server != nullptr) result = Write(*server, name, frame, remote);
    // Set even on refusal, so both the shown line and the caller's frame carry the stamp and the
    // name.
    frame.timeStamp = stamp;
    frame.portName = name;
    // Shown before the result is checked, so a refused frame still appears as outgoing, followed
    // by its error line.
    ShowFrame(frame, MessageKind::Outgoing);
    if (result == 0) {
        // Only accepted frames go into the trace and the meter.
        trace_.Append(frame, TraceKind::Sent);
        meter_.CountSent(frame);
        // Sent extended and FD frames are no CANopen either (an extended frame's cobId field is 0,
        // which would read as an NMT command).
        if (!IsLayer2Only(frame)) HandleSent(frame);
        return true;
    }
    char number[32];
    // Example: result 0x7f01 from a server without its own text gives "###ncWrite: 7f01 (this CAN
    // server sends no extended (29-bit) or CAN FD frames)".
    std::snprintf(number, sizeof number, "###ncWrite: %x", static_cast<unsigned>(result));
    std::string text = number;
    // The server's reason beside the number, when it has one.
    if (const std::optional<std::string> reason = ErrorText(result); reason && !reason->empty())
        text += " (" + *reason + ")";
    ShowNotice(text, std::nullopt, true);
    // The caller's refusal receives exactly the text of the error line shown.
    if (refusal != nullptr) *refusal = std::move(text);
    return false;
}

}  // namespace orvane
