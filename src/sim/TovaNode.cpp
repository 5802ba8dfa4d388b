/*
 * Drives one simulated node from bus frames and timer ticks. OnFrame dispatches NMT, SYNC, guard,
 * SDO and remote requests, and Tick fires whichever of the scan, heartbeat, life-guarding, SDO and
 * PDO deadlines are due; NextWake reports the earliest of them. The object dictionary is the
 * shared state: SDO writes land in it, AfterWrite re-arms the timers that depend on the written
 * object, and scans, PDOs and the exceed monitor read their settings from it. PowerOn boots the
 * node unless it is silent, and until a boot leaves kInitialising, Tick and NextWake do nothing.
 * Answers to requests pass through the fault injector, while boot-up, heartbeat and emergency
 * frames are sent directly.
 */
#include "sim/TovaNode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "protocol/FunctionCodes.h"
#include "protocol/NmtProtocol.h"
#include "sim/TovaDictionaryLayout.h"

namespace orvane::sim {

namespace {

constexpr std::uint16_t kLifeGuardError = 0x8130;
constexpr std::uint8_t kCommunicationError = 0x11;  // generic + communication bits of 0x1001
constexpr std::uint16_t kDeviceHardwareError = 0x5000;
constexpr std::uint8_t kGenericError = 0x01;  // generic bit of 0x1001
// How long a transfer waits for the client's next frame: longer than the program's own SDO time-out,
// so that a client gives up first.
constexpr SimTime kSdoServerTimeout = std::chrono::seconds(3);
// Indexed by 0x2100 sub 2; ScanPeriod falls back to entry 2 for an index past the end.
constexpr std::array<double, 8> kRateHz{15.0, 30.0, 61.6, 84.5, 101.1, 1.88, 3.76, 7.51};

}  // namespace

TovaNode::TovaNode(const TovaConfig& config)
    : config_(config),
      od_(TovaDictionaryLayout(config)),
      sdo_(config.nodeId, od_),
      signals_(config.seed),
      faults_(config.faults, config.seed)
{
}

void TovaNode::PowerOn(SimTime now, NodeOutput& out)
{
    powered_ = true;
    if (faults_.Faults().silent) return;
    Boot(now, TovaParamSet::kAll, out);
}

void TovaNode::Boot(SimTime now, TovaParamSet reload, NodeOutput& out)
{
    state_ = NmtState::kInitialising;
    od_.Reload(reload);
    sdo_.Reset();
    // A full reset also forgets which channels have left their window, while reset communication
    // keeps that.
    if (reload == TovaParamSet::kAll) exceed_.Reset();
    toggle_ = false;
    lifeGuardFailed_ = false;
    // Life guarding stays disarmed until the first guard request after a boot.
    lastGuardRequest_.reset();
    lifeDeadline_.reset();
    reportedBroken_.clear();
    SimFrame bootUp;
    bootUp.cobId = static_cast<std::uint16_t>(kCobErrorControl + config_.nodeId);
    bootUp.dlc = 1;
    // Sent directly rather than through Answer, so loss and latency faults never touch the boot-up
    // frame.
    out.Send(bootUp);
    state_ = NmtState::kPreOperational;
    ScheduleHeartbeat(now);
    nextScan_ = now + ScanPeriod();
    // Auto-start is read after the reload, so the value in the EEPROM image decides it.
    if (od_.Value(0x3200, 2) != 0) EnterState(NmtState::kOperational, now);
}

void TovaNode::EnterState(NmtState state, SimTime now)
{
    // PDOs restart only on a transition into operational, so a repeated Start leaves their timers
    // running.
    if (state == NmtState::kOperational && state_ != NmtState::kOperational) {
        pdos_.Restart(now, Inputs(now), od_);
    }
    // A stopped node serves no SDO: a transfer in progress is gone without a word.
    if (state == NmtState::kStopped) sdo_.EndTransfer();
    state_ = state;
}

void TovaNode::OnFrame(const SimFrame& frame, SimTime now, NodeOutput& out)
{
    if (!Hears()) return;
    const auto id = static_cast<std::uint16_t>(config_.nodeId);
    if (frame.cobId == kCobNmt && !frame.rtr) {
        HandleNmt(frame, now, out);
    } else if (frame.cobId == kCobSync && !frame.rtr) {
        if (state_ == NmtState::kOperational) pdos_.OnSync(Inputs(now), od_, out);
    } else if (frame.cobId == kCobErrorControl + id && frame.rtr) {
        HandleGuard(now, out);
    } else if (frame.cobId == kCobSdoRequest + id && !frame.rtr) {
        HandleSdo(frame, now, out);
    } else if (frame.rtr) {
        HandleRemotePdo(frame, now, out);
    }
}

void TovaNode::HandleNmt(const SimFrame& frame, SimTime now, NodeOutput& out)
{
    if (frame.dlc < 2) return;
    // Node ID 0 addresses every node; commands for other IDs are ignored.
    if (frame.data[1] != 0 && frame.data[1] != config_.nodeId) return;
    switch (static_cast<NmtCommand>(frame.data[0])) {
        case NmtCommand::Start:
            EnterState(NmtState::kOperational, now);
            break;
        case NmtCommand::Stop:
            EnterState(NmtState::kStopped, now);
            break;
        case NmtCommand::PreOperational:
            EnterState(NmtState::kPreOperational, now);
            break;
        case NmtCommand::Reset:
            Boot(now, TovaParamSet::kAll, out);
            break;
        case NmtCommand::ResetCommunication:
            Boot(now, TovaParamSet::kCommunication, out);
            break;
        default:
            break;
    }
}

void TovaNode::HandleGuard(SimTime now, NodeOutput& out)
{
    // A guard request after a life-guarding failure ends it: the error register is cleared and an
    // emergency with code 0x0000 reports the recovery.
    if (lifeGuardFailed_) {
        lifeGuardFailed_ = false;
        od_.Set(0x1001, 0, 0);
        SendEmergency(0x0000, 0, out);
    }
    lastGuardRequest_ = now;
    ScheduleLifeGuarding(now);
    SimFrame answer;
    answer.cobId = static_cast<std::uint16_t>(kCobErrorControl + config_.nodeId);
    answer.dlc = 1;
    // The toggle bit alternates with each answer, starting cleared after each boot, and it flips
    // even when the fault injector loses this answer.
    answer.data[0] =
        static_cast<std::uint8_t>((toggle_ ? kNmtToggleBit : 0x00) | static_cast<std::uint8_t>(state_));
    toggle_ = !toggle_;
    Answer(answer, out);
}

void TovaNode::HandleSdo(const SimFrame& frame, SimTime now, NodeOutput& out)
{
    if (state_ != NmtState::kPreOperational && state_ != NmtState::kOperational) return;
    const TovaFaults& faults = faults_.Faults();
    // The client's silence counts from when the server's answer is on the bus.
    sdo_.Settings().timeout = kSdoServerTimeout + faults.answerLatency;
    sdo_.Settings().faults = faults.transfers;
    // The top three bits of the first byte: 1 starts a download and 2 an upload. An empty frame
    // gets 0xFF, which matches neither.
    const std::uint8_t ccs = frame.dlc >= 1 ? frame.data[0] >> 5 : 0xFF;
    // Chosen aborts and answers apply only to initiate requests carrying an index. They are
    // skipped while block segments are coming in, since those frames carry no command specifier.
    if (frame.dlc >= 4 && (ccs == 1 || ccs == 2) && !sdo_.TakesBlockSegments()) {
        const auto index = static_cast<std::uint16_t>(frame.data[1] | frame.data[2] << 8);
        if (const auto code = faults_.AbortFor(index, frame.data[3])) {
            AnswerSdo(sdo_.AbortFrame(index, frame.data[3], *code), out);
            return;
        }
        // An abort chosen for the entry wins over a chosen upload answer, and downloads never get
        // a forced answer.
        const auto forced = ccs == 2 ? faults_.AnswerFor(index, frame.data[3]) : std::nullopt;
        if (forced) {
            AnswerSdo(sdo_.UploadFrame(index, frame.data[3], forced->value, forced->size), out);
            return;
        }
    }
    const SdoServerAnswer result = sdo_.Handle(frame, now);
    for (const SimFrame& answer : result.frames) AnswerSdo(answer, out);
    if (result.wrote) AfterWrite(result.wrote->index, now);
}

void TovaNode::AnswerSdo(SimFrame frame, NodeOutput& out)
{
    const int asNode = faults_.Faults().answerAsNode;
    // Only the identifier changes, so the frame appears as another node's SDO answer; 0 or less
    // keeps the node's own.
    if (asNode > 0) frame.cobId = static_cast<std::uint16_t>(kCobSdoAnswer + asNode);
    Answer(frame, out);
}

void TovaNode::HandleRemotePdo(const SimFrame& frame, SimTime now, NodeOutput& out)
{
    // Remote requests are served only in operational and only while 0x3200 sub 1 is zero.
    if (state_ != NmtState::kOperational || od_.Value(0x3200, 1) != 0) return;
    pdos_.OnRemoteRequest(frame.cobId, Inputs(now), od_, out);
}

void TovaNode::AfterWrite(std::uint16_t index, SimTime now)
{
    if (index == 0x1017) ScheduleHeartbeat(now);
    if (index == 0x100C || index == 0x100D) ScheduleLifeGuarding(now);
    // A write to a TPDO communication object or to the conversion settings, while operational,
    // restarts the PDOs so they use the new values at once.
    const bool pdoSettings = (index >= 0x1800 && index <= 0x1802) || index == 0x2100;
    if (pdoSettings && state_ == NmtState::kOperational) pdos_.Restart(now, Inputs(now), od_);
}

std::optional<SimTime> TovaNode::NextWake() const
{
    // None while the node cannot hear or has not finished booting; otherwise the earliest pending
    // deadline.
    if (!Hears() || state_ == NmtState::kInitialising) return std::nullopt;
    std::optional<SimTime> next;
    auto consider = [&next](const std::optional<SimTime>& t) {
        if (t && (!next || *t < *next)) next = t;
    };
    consider(nextScan_);
    consider(nextHeartbeat_);
    consider(lifeDeadline_);
    consider(sdo_.Deadline());
    if (state_ == NmtState::kOperational) consider(pdos_.NextTimer());
    return next;
}

void TovaNode::Tick(SimTime now, NodeOutput& out)
{
    if (!Hears() || state_ == NmtState::kInitialising) return;
    if (nextScan_ && now >= *nextScan_) {
        Scan(now, out);
        // Rescheduled from now rather than from the missed time, so a late tick produces one scan,
        // not a burst.
        nextScan_ = now + ScanPeriod();
    }
    if (nextHeartbeat_ && now >= *nextHeartbeat_) {
        SimFrame beat;
        beat.cobId = static_cast<std::uint16_t>(kCobErrorControl + config_.nodeId);
        beat.dlc = 1;
        beat.data[0] = static_cast<std::uint8_t>(state_);
        out.Send(beat);
        // Heartbeats bypass Answer, so faults never lose or delay them; a heartbeat time of zero
        // stops them.
        ScheduleHeartbeat(now);
    }
    CheckLifeGuarding(now, out);
    for (const SimFrame& abort : sdo_.Tick(now)) AnswerSdo(abort, out);
    if (state_ == NmtState::kOperational) pdos_.OnTimers(now, Inputs(now), od_, out);
}

void TovaNode::Scan(SimTime now, NodeOutput& out)
{
    ReportBrokenChannels(out);
    const TovaInputs in = Inputs(now);
    // The exceed counter runs in every state that scans, including pre-operational and stopped;
    // only the PDO output needs operational.
    const auto left = exceed_.Update(in.analog, od_);
    if (state_ == NmtState::kOperational) pdos_.OnScan(in, left, od_, out);
}

void TovaNode::CheckLifeGuarding(SimTime now, NodeOutput& out)
{
    if (!lifeDeadline_ || now < *lifeDeadline_) return;
    // Fires once per expiry: the deadline is cleared, and lifeGuardFailed_ keeps
    // ScheduleLifeGuarding from arming another until a guard request arrives.
    lifeDeadline_.reset();
    lifeGuardFailed_ = true;
    od_.Set(0x1001, 0, kCommunicationError);
    SendEmergency(kLifeGuardError, kCommunicationError, out);
}

void TovaNode::ReportBrokenChannels(NodeOutput& out)
{
    // Out-of-range channel numbers in the fault settings are dropped, and the set removes
    // duplicates.
    std::set<int> broken;
    for (const int channel : faults_.Faults().brokenChannels) {
        if (channel >= 0 && channel < tova::kChannels) broken.insert(channel);
    }
    // Read once, so every emergency of this scan carries the register as it was before the scan,
    // plus the generic bit.
    const auto errorRegister = static_cast<std::uint8_t>(od_.Value(0x1001, 0));
    for (const int channel : broken) {
        if (reportedBroken_.count(channel) != 0) continue;
        od_.Set(0x1001, 0, errorRegister | kGenericError);
        SendEmergency(kDeviceHardwareError, static_cast<std::uint8_t>(errorRegister | kGenericError), out,
                      static_cast<std::uint8_t>(channel));
    }
    // The generic bit is cleared and 0x0000 sent only once no channel is broken; repairing some of
    // several broken channels sends nothing.
    if (broken.empty() && !reportedBroken_.empty()) {
        const auto cleared = static_cast<std::uint8_t>(errorRegister & ~kGenericError);
        od_.Set(0x1001, 0, cleared);
        SendEmergency(0x0000, cleared, out);
    }
    // Because the set is replaced, a channel that is repaired and then breaks again is reported
    // anew.
    reportedBroken_ = std::move(broken);
}

void TovaNode::SendEmergency(std::uint16_t code, std::uint8_t errorRegister, NodeOutput& out,
                             std::uint8_t detail)
{
    SimFrame emcy;
    emcy.cobId = static_cast<std::uint16_t>(kCobEmergency + config_.nodeId);
    // The code goes in bytes 0 and 1 (low byte first), the error register in byte 2 and the detail
    // in byte 3. Emergencies bypass the fault injector.
    emcy.dlc = 8;
    emcy.data[0] = static_cast<std::uint8_t>(code & 0xFF);
    emcy.data[1] = static_cast<std::uint8_t>(code >> 8);
    emcy.data[2] = errorRegister;
    emcy.data[3] = detail;
    out.Send(emcy);
}

void TovaNode::Answer(const SimFrame& frame, NodeOutput& out)
{
    // Loss is decided before latency, and every call counts towards dropEveryNth.
    if (faults_.LoseAnswer()) return;
    out.Send(frame, faults_.Faults().answerLatency);
}

void TovaNode::ScheduleHeartbeat(SimTime now)
{
    const std::uint32_t ms = od_.Value(0x1017, 0);
    nextHeartbeat_.reset();
    if (ms > 0) nextHeartbeat_ = now + std::chrono::milliseconds(ms);
}

void TovaNode::ScheduleLifeGuarding(SimTime now)
{
    // Guard time times life-time factor: for example 100 × 3 gives 300 ms. Either one being zero
    // disables life guarding.
    const std::uint32_t lifeMs = od_.Value(0x100C, 0) * od_.Value(0x100D, 0);
    lifeDeadline_.reset();
    if (lifeMs > 0 && lastGuardRequest_ && !lifeGuardFailed_) {
        // Counted from the later of now and the last guard request.
        lifeDeadline_ = std::max(now, *lastGuardRequest_) + std::chrono::milliseconds(lifeMs);
    }
}

SimTime TovaNode::ScanPeriod() const
{
    const std::uint32_t rate = od_.Value(0x2100, 2);
    const double hz = kRateHz[rate < kRateHz.size() ? rate : 2];
    const double channels = std::max<std::uint32_t>(1, od_.Value(0x2100, 1));
    // The period in microseconds is channels × 1e6 / rate: for example, 4 channels at 15 Hz give
    // 266667. At least one channel is assumed, and the period is never below 1000.
    const auto us = static_cast<std::int64_t>(std::llround(channels * 1e6 / hz));
    return SimTime{std::max<std::int64_t>(us, 1000)};
}

TovaInputs TovaNode::Inputs(SimTime now) const
{
    TovaInputs in;
    in.digital = signals_.DigitalInputs(now);
    // Unlike ScanPeriod, a channel count of zero yields no analog samples, and counts above
    // tova::kChannels are clamped.
    const int channels = static_cast<int>(std::min<std::uint32_t>(od_.Value(0x2100, 1), tova::kChannels));
    const int range = static_cast<int>(od_.Value(0x2100, 3));
    const int mode = static_cast<int>(od_.Value(0x2100, 4));
    in.analog.reserve(static_cast<std::size_t>(channels));
    for (int ch = 0; ch < channels; ++ch) in.analog.push_back(signals_.Sample(ch, now, range, mode));
    return in;
}

}  // namespace orvane::sim
