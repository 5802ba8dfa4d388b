// The three transmit PDOs of the simulated TOVA node, driven by their parameters 0x1800..0x1802
// (sub 1 COB-ID, bit 31 = not valid, bit 30 = no remote request; sub 2 transmission type; sub 5
// event timer in ms):
//
//   TPDO1 (0x180 + node): the 16 digital inputs, DLC 2, input 1 in bit 0 of byte 0.
//   TPDO2 (0x280 + node): one frame per active analog channel, DLC 4: byte 0 channel, byte 1 zero,
//                         bytes 2-3 ADC counts little-endian.
//   TPDO3 (0x380 + node): one frame per active analog channel, DLC 6: byte 0 channel, byte 1 zero,
//                         bytes 2-5 voltage in µV, signed 32-bit little-endian.
//
// Transmission types: 1..240 send every channel on every n-th SYNC; 0 sends on the next SYNC the
// channels that had an event since the last one; 254 and 255 send a channel at its event and every
// channel each time the event timer (if not 0) runs out; 252 and 253 send only on a remote request.
// A remote request sends every channel of that PDO whatever the type.
// Events: an analog channel whose value moved by more than its delta (0x6426, 0 = never) from the
// value last sent, with delta mode (0x2130) and the global analog interrupt (0x6423) enabled, or that
// left its window (window mode 0x2140) with 0x6423 enabled; digital inputs that changed under the
// interrupt masks 0x6006 with the global digital interrupt (0x6005) enabled.
//
// The node calls these only while operational. Not thread-safe: owned by one TovaNode and used only
// on the bus thread that drives it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

#include "sim/SimNode.h"
#include "sim/TovaObjectDictionary.h"
#include "sim/TovaSignals.h"

namespace orvane::sim {

class TovaTransmitPdos {
public:
    // Entering operational or after a parameter change: the current inputs become the values last
    // sent, SYNC counts start again, event timers run from now.
    void Restart(SimTime now, const TovaInputs& in, const TovaObjectDictionary& od);
    void OnSync(const TovaInputs& in, const TovaObjectDictionary& od, NodeOutput& out);
    void OnRemoteRequest(std::uint16_t cobId, const TovaInputs& in, const TovaObjectDictionary& od,
                         NodeOutput& out);
    // A new scan of the inputs; windowLeft marks channels that just left their window.
    void OnScan(const TovaInputs& in, const std::bitset<64>& windowLeft, const TovaObjectDictionary& od,
                NodeOutput& out);
    // Event timers that have run out by now.
    void OnTimers(SimTime now, const TovaInputs& in, const TovaObjectDictionary& od, NodeOutput& out);
    std::optional<SimTime> NextTimer() const;

private:
    struct Pdo {
        int syncCount = 0;
        std::optional<SimTime> nextTimer;
        std::array<std::int32_t, 64> lastSent{};  // µV per channel, or the digital word in [0]
        std::bitset<64> pending;                  // events awaiting the next SYNC (type 0)
    };

    void SendAll(int pdo, const TovaInputs& in, const TovaObjectDictionary& od, NodeOutput& out);
    void SendOne(int pdo, int channel, const TovaInputs& in, const TovaObjectDictionary& od, NodeOutput& out);
    std::bitset<64> Events(int pdo, const TovaInputs& in, const std::bitset<64>& windowLeft,
                           const TovaObjectDictionary& od) const;

    std::array<Pdo, 3> pdos_;
};

}  // namespace orvane::sim
