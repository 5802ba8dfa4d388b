// A simulated TOVA analog I/O node: a CANopen slave with 64 analog inputs, close enough to the real
// device for every TOVA window of the program to commission it.
//
// Services: NMT (start, stop, pre-operational, reset node, reset communication, to its ID or to
// all), boot-up, node guarding with toggle bit, life guarding (guard time 0x100C x factor 0x100D,
// emergency 0x8130 when the guard requests stop), heartbeat (0x1017), an SDO server (expedited, segmented,
// block) in pre-operational and operational (TovaSdoServer), an EEPROM image that survives resets and power
// cycles (TovaObjectDictionary), moving inputs (TovaSignals), the exceed counter (TovaExceedMonitor)
// and three transmit PDOs in operational (TovaTransmitPdos). The inputs are scanned at the ADC
// conversion rate (0x2100 sub 2) divided by the number of active channels (0x2100 sub 1).
// A non-zero 0x3200 sub 2 (auto-start) takes the node to operational right after its boot-up.
//
// Fault injection (TovaFaults): answer latency, lost answers, chosen aborts, chosen upload answers,
// transfers that break the protocol, SDO answers for another node ID, a silent node (which neither hears nor
// sends anything), broken input wires (reported by emergencies).
//
// Thread rule: like every SimNode, called by one bus thread at a time; no locks inside. Faults()
// may be changed only on that thread (or before the node is put on a bus).
#pragma once

#include <optional>
#include <set>

#include "sim/NmtState.h"
#include "sim/SimNode.h"
#include "sim/TovaConfig.h"
#include "sim/TovaExceedMonitor.h"
#include "sim/TovaFaultInjector.h"
#include "sim/TovaObjectDictionary.h"
#include "sim/TovaSdoServer.h"
#include "sim/TovaSignals.h"
#include "sim/TovaTransmitPdos.h"

namespace orvane::sim {

class TovaNode : public SimNode {
public:
    explicit TovaNode(const TovaConfig& config);
    TovaNode(const TovaNode&) = delete;
    TovaNode& operator=(const TovaNode&) = delete;

    int NodeId() const override { return config_.nodeId; }
    int BitRate() const override { return config_.bitRate; }
    void PowerOn(SimTime now, NodeOutput& out) override;
    void PowerOff() override { powered_ = false; }
    void OnFrame(const SimFrame& frame, SimTime now, NodeOutput& out) override;
    std::optional<SimTime> NextWake() const override;
    void Tick(SimTime now, NodeOutput& out) override;

    NmtState State() const { return state_; }
    // What the inputs read at a moment, as the node converts them with its current settings.
    TovaInputs Inputs(SimTime now) const;
    TovaFaults& Faults() { return faults_.Faults(); }

private:
    void Boot(SimTime now, TovaParamSet reload, NodeOutput& out);
    void EnterState(NmtState state, SimTime now);
    void HandleNmt(const SimFrame& frame, SimTime now, NodeOutput& out);
    void HandleGuard(SimTime now, NodeOutput& out);
    void HandleSdo(const SimFrame& frame, SimTime now, NodeOutput& out);
    void HandleRemotePdo(const SimFrame& frame, SimTime now, NodeOutput& out);
    void AfterWrite(std::uint16_t index, SimTime now);
    void Scan(SimTime now, NodeOutput& out);
    void CheckLifeGuarding(SimTime now, NodeOutput& out);
    void ReportBrokenChannels(NodeOutput& out);
    void SendEmergency(std::uint16_t code, std::uint8_t errorRegister, NodeOutput& out,
                       std::uint8_t detail = 0);
    void Answer(const SimFrame& frame, NodeOutput& out);
    void AnswerSdo(SimFrame frame, NodeOutput& out);
    void ScheduleHeartbeat(SimTime now);
    void ScheduleLifeGuarding(SimTime now);
    SimTime ScanPeriod() const;
    bool Hears() const { return powered_ && !faults_.Faults().silent; }

    TovaConfig config_;
    TovaObjectDictionary od_;
    TovaSdoServer sdo_;
    TovaSignals signals_;
    TovaTransmitPdos pdos_;
    TovaExceedMonitor exceed_;
    TovaFaultInjector faults_;
    NmtState state_ = NmtState::kInitialising;
    bool powered_ = false;
    bool toggle_ = false;
    bool lifeGuardFailed_ = false;
    std::optional<SimTime> nextScan_;
    std::optional<SimTime> nextHeartbeat_;
    std::optional<SimTime> lastGuardRequest_;
    std::optional<SimTime> lifeDeadline_;
    std::set<int> reportedBroken_;  // broken channels already reported since the last boot
};

}  // namespace orvane::sim
