/*
 * Turns a device description into a node on the simulated bus. OnFrame sends NMT commands, guard
 * requests and SDO requests to their handlers. Tick sends the heartbeat and any SDO time-out abort
 * once NextWake's time has come. SDO answers leave through AnswerSdo, so the configured delay and
 * answering node ID apply. Boot is the single path through power-on and both NMT resets, and the
 * heartbeat period is read again from 0x1017 sub 0 at every boot and after every write to it.
 */
#include "sim/EdsNode.h"

#include <chrono>

#include "protocol/FunctionCodes.h"

namespace orvane::sim {

namespace {

constexpr std::uint16_t kHeartbeatTime = 0x1017;
// How long a transfer waits for the client's next frame: longer than the program's own SDO time-out,
// so that a client gives up first.
constexpr SimTime kSdoServerTimeout = std::chrono::seconds(3);

SdoServerSettings ServerSettings(const EdsNodeConfig& config)
{
    SdoServerSettings settings;
    // The client's silence counts from when the server's answer is on the bus.
    settings.timeout = kSdoServerTimeout + config.answerLatency;
    settings.faults = config.sdoFaults;
    return settings;
}

}  // namespace

// dictionary_ is declared before sdo_ in the header, so it is built first and sdo_ gets a
// reference to a finished dictionary.
EdsNode::EdsNode(const dictionary::DeviceDescription& description, const EdsNodeConfig& config)
    : config_(config),
      dictionary_(description, config.nodeId),
      sdo_(config.nodeId, dictionary_, ServerSettings(config))
{
}

void EdsNode::PowerOn(SimTime now, NodeOutput& out)
{
    powered_ = true;
    Boot(now, EdsResetScope::kAll, out);
}

void EdsNode::PowerOff()
{
    powered_ = false;
    nextHeartbeat_.reset();
    sdo_.Reset();
}

void EdsNode::Boot(SimTime now, EdsResetScope scope, NodeOutput& out)
{
    state_ = NmtState::kInitialising;
    // Values are reset before ScheduleHeartbeat reads 0x1017, so the heartbeat restarts at its
    // default period; a reset communication restores it too, as 0x1017 lies in 0x1000..0x1FFF.
    dictionary_.Reset(scope);
    sdo_.Reset();
    toggle_ = false;
    // The boot-up carries the initialising state byte and goes out before the state moves to
    // pre-operational.
    out.Send(ErrorControl(kNmtStateBootUp));
    state_ = NmtState::kPreOperational;
    ScheduleHeartbeat(now);
}

void EdsNode::OnFrame(const SimFrame& frame, SimTime now, NodeOutput& out)
{
    if (!powered_) return;
    const auto id = static_cast<std::uint16_t>(config_.nodeId);
    if (frame.cobId == kCobNmt && !frame.rtr) {
        HandleNmt(frame, now, out);
    } else if (frame.cobId == kCobErrorControl + id && frame.rtr) {
        HandleGuard(out);
    } else if (frame.cobId == kCobSdoRequest + id && !frame.rtr) {
        HandleSdo(frame, now, out);
    }
}

void EdsNode::HandleNmt(const SimFrame& frame, SimTime now, NodeOutput& out)
{
    // An NMT command needs its command byte and its node byte; a node byte of 0 addresses every
    // node.
    if (frame.dlc < 2) return;
    if (frame.data[1] != 0 && frame.data[1] != config_.nodeId) return;
    switch (static_cast<NmtCommand>(frame.data[0])) {
        case NmtCommand::Start:
            state_ = NmtState::kOperational;
            break;
        case NmtCommand::Stop:
            // A stopped node serves no SDO: a transfer in progress is gone without a word.
            sdo_.Reset();
            state_ = NmtState::kStopped;
            break;
        case NmtCommand::PreOperational:
            state_ = NmtState::kPreOperational;
            break;
        case NmtCommand::Reset:
            Boot(now, EdsResetScope::kAll, out);
            break;
        case NmtCommand::ResetCommunication:
            Boot(now, EdsResetScope::kCommunication, out);
            break;
        // Unknown command bytes are ignored and the state stays as it was.
        default:
            break;
    }
}

void EdsNode::HandleGuard(NodeOutput& out)
{
    SimFrame answer = ErrorControl(static_cast<std::uint8_t>(state_));
    // The first answer after a boot has the toggle bit clear, the next has it set, and so on.
    if (toggle_) answer.data[0] |= kNmtToggleBit;
    toggle_ = !toggle_;
    out.Send(answer);
}

void EdsNode::HandleSdo(const SimFrame& frame, SimTime now, NodeOutput& out)
{
    // Requests in the stopped or initialising state get no answer and leave the server's transfer
    // untouched.
    if (state_ != NmtState::kPreOperational && state_ != NmtState::kOperational) return;
    const SdoServerAnswer result = sdo_.Handle(frame, now);
    for (const SimFrame& answer : result.frames) AnswerSdo(answer, out);
    // Any completed write to index 0x1017, whatever its sub-index, restarts the heartbeat timer
    // from now with the value of sub 0.
    if (result.wrote && result.wrote->index == kHeartbeatTime) ScheduleHeartbeat(now);
}

void EdsNode::AnswerSdo(SimFrame frame, NodeOutput& out)
{
    // Only a positive answerAsNode replaces the COB-ID; 0 or a negative value keeps the server's
    // own.
    if (config_.answerAsNode > 0)
        frame.cobId = static_cast<std::uint16_t>(kCobSdoAnswer + config_.answerAsNode);
    out.Send(frame, config_.answerLatency);
}

std::optional<SimTime> EdsNode::NextWake() const
{
    if (!powered_) return std::nullopt;
    std::optional<SimTime> next = nextHeartbeat_;
    // The earlier of the heartbeat and the SDO time-out; nothing when neither is pending.
    if (const auto deadline = sdo_.Deadline(); deadline && (!next || *deadline < *next)) next = deadline;
    return next;
}

void EdsNode::Tick(SimTime now, NodeOutput& out)
{
    if (!powered_) return;
    if (nextHeartbeat_ && now >= *nextHeartbeat_) {
        out.Send(ErrorControl(static_cast<std::uint8_t>(state_)));
        // The next beat counts from this tick, not from the due time: with a 1000 ms period, a
        // beat due at 1000 ms and sent at 1003 ms is followed by one due at 2003 ms.
        ScheduleHeartbeat(now);
    }
    if (const auto deadline = sdo_.Deadline(); deadline && now >= *deadline) {
        // sdo_.Tick answers with the abort frame and ends the transfer, which clears the deadline.
        for (const SimFrame& abort : sdo_.Tick(now)) AnswerSdo(abort, out);
    }
}

void EdsNode::ScheduleHeartbeat(SimTime now)
{
    nextHeartbeat_.reset();
    const std::optional<std::vector<std::uint8_t>> value = dictionary_.Value(kHeartbeatTime, 0);
    // Only a two-byte value counts as a period; a missing entry or any other size leaves the
    // heartbeat off.
    if (!value || value->size() != 2) return;
    // Lowest byte first: E8 03 gives 1000 ms, and 0 turns the heartbeat off.
    const unsigned ms = (*value)[0] | (*value)[1] << 8;
    if (ms > 0) nextHeartbeat_ = now + std::chrono::milliseconds(ms);
}

SimFrame EdsNode::ErrorControl(std::uint8_t state) const
{
    SimFrame frame;
    frame.cobId = static_cast<std::uint16_t>(kCobErrorControl + config_.nodeId);
    frame.dlc = 1;
    frame.data[0] = state;
    return frame;
}

}  // namespace orvane::sim
