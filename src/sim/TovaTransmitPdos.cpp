/*
 * Produces the node's TPDO frames. PDO parameters are read from the dictionary on every call, so a
 * change applies at the next call. Each of the three PDOs keeps a SYNC count, an event timer, the
 * value last sent per channel and the events pending for type 0. OnScan compares new inputs with
 * the last-sent values; OnSync, OnTimers and OnRemoteRequest send; SendOne alone updates last-sent
 * values. Only Restart arms an event timer, since OnTimers re-arms only a timer that already
 * exists.
 */
#include "sim/TovaTransmitPdos.h"

#include <cstdlib>

#include "protocol/TovaSampleLayout.h"

namespace orvane::sim {

namespace {

constexpr std::uint32_t kInvalid = 0x80000000u;
constexpr std::uint32_t kNoRemote = 0x40000000u;
constexpr int kDigitalPdo = 0;
constexpr int kCountsPdo = 1;

std::uint16_t Index(int pdo)
{
    return static_cast<std::uint16_t>(0x1800 + pdo);
}
std::uint32_t CobIdEntry(int pdo, const TovaObjectDictionary& od)
{
    return od.Value(Index(pdo), 1);
}
std::uint32_t Type(int pdo, const TovaObjectDictionary& od)
{
    return od.Value(Index(pdo), 2);
}
bool Valid(int pdo, const TovaObjectDictionary& od)
{
    return (CobIdEntry(pdo, od) & kInvalid) == 0;
}
bool EventDriven(std::uint32_t type)
{
    // Types 0 and 254 and above react to events.
    return type == 0 || type >= 254;
}

std::optional<SimTime> TimerDeadline(int pdo, SimTime now, const TovaObjectDictionary& od)
{
    const std::uint32_t ms = od.Value(Index(pdo), 5);
    // Type 255 with sub 5 = 100 gives now + 100 ms; types below 254 or a zero timer give none.
    if (ms == 0 || Type(pdo, od) < 254) return std::nullopt;
    return now + std::chrono::milliseconds(ms);
}

std::int32_t Current(int pdo, int channel, const TovaInputs& in)
{
    // The counts PDO also yields microvolts here, so its delta events compare µV, not counts.
    return pdo == kDigitalPdo ? in.digital : in.analog[static_cast<std::size_t>(channel)].microvolts;
}

}  // namespace

void TovaTransmitPdos::Restart(SimTime now, const TovaInputs& in, const TovaObjectDictionary& od)
{
    for (int pdo = 0; pdo < 3; ++pdo) {
        Pdo& p = pdos_[static_cast<std::size_t>(pdo)];
        // Clears the SYNC count and pending events as well.
        p = Pdo{};
        p.nextTimer = TimerDeadline(pdo, now, od);
        const int channels = pdo == kDigitalPdo ? 1 : static_cast<int>(in.analog.size());
        for (int ch = 0; ch < channels; ++ch) p.lastSent[static_cast<std::size_t>(ch)] = Current(pdo, ch, in);
    }
}

void TovaTransmitPdos::OnSync(const TovaInputs& in, const TovaObjectDictionary& od, NodeOutput& out)
{
    for (int pdo = 0; pdo < 3; ++pdo) {
        Pdo& p = pdos_[static_cast<std::size_t>(pdo)];
        const std::uint32_t type = Type(pdo, od);
        // Types above 240 are not SYNC-driven; an invalid PDO neither sends nor counts SYNCs.
        if (!Valid(pdo, od) || type > 240) continue;
        if (type == 0) {
            // Copied and cleared before sending, so only events since the previous SYNC go out.
            const std::bitset<64> due = p.pending;
            p.pending.reset();
            for (int ch = 0; ch < 64; ++ch) {
                if (due[static_cast<std::size_t>(ch)]) SendOne(pdo, ch, in, od, out);
            }
        } else if (++p.syncCount >= static_cast<int>(type)) {
            p.syncCount = 0;
            SendAll(pdo, in, od, out);
        }
    }
}

void TovaTransmitPdos::OnRemoteRequest(std::uint16_t cobId, const TovaInputs& in,
                                       const TovaObjectDictionary& od, NodeOutput& out)
{
    for (int pdo = 0; pdo < 3; ++pdo) {
        const std::uint32_t entry = CobIdEntry(pdo, od);
        // Matches only the 11-bit identifier with the not-valid and no-remote bits both clear; the
        // type is not consulted.
        if ((entry & (kInvalid | kNoRemote)) == 0 && (entry & 0x7FF) == cobId) SendAll(pdo, in, od, out);
    }
}

void TovaTransmitPdos::OnScan(const TovaInputs& in, const std::bitset<64>& windowLeft,
                              const TovaObjectDictionary& od, NodeOutput& out)
{
    for (int pdo = 0; pdo < 3; ++pdo) {
        const std::uint32_t type = Type(pdo, od);
        if (!Valid(pdo, od) || !EventDriven(type)) continue;
        const std::bitset<64> events = Events(pdo, in, windowLeft, od);
        Pdo& p = pdos_[static_cast<std::size_t>(pdo)];
        // lastSent is not updated until the SYNC, so a channel may flag again on later scans; the
        // bitset absorbs repeats.
        if (type == 0) {
            p.pending |= events;
            continue;
        }
        for (int ch = 0; ch < 64; ++ch) {
            if (events[static_cast<std::size_t>(ch)]) SendOne(pdo, ch, in, od, out);
        }
    }
}

void TovaTransmitPdos::OnTimers(SimTime now, const TovaInputs& in, const TovaObjectDictionary& od,
                                NodeOutput& out)
{
    for (int pdo = 0; pdo < 3; ++pdo) {
        Pdo& p = pdos_[static_cast<std::size_t>(pdo)];
        if (!p.nextTimer || now < *p.nextTimer) continue;
        // The next deadline runs from now, not from the old one. It is dropped once the type or
        // timer no longer asks for one. An invalid PDO keeps its timer but sends nothing.
        p.nextTimer = TimerDeadline(pdo, now, od);
        if (Valid(pdo, od)) SendAll(pdo, in, od, out);
    }
}

std::optional<SimTime> TovaTransmitPdos::NextTimer() const
{
    std::optional<SimTime> next;
    for (const Pdo& p : pdos_) {
        if (p.nextTimer && (!next || *p.nextTimer < *next)) next = p.nextTimer;
    }
    return next;
}

std::bitset<64> TovaTransmitPdos::Events(int pdo, const TovaInputs& in, const std::bitset<64>& windowLeft,
                                         const TovaObjectDictionary& od) const
{
    std::bitset<64> events;
    const Pdo& p = pdos_[static_cast<std::size_t>(pdo)];
    if (pdo == kDigitalPdo) {
        // Sub 1 masks inputs 1..8 and sub 2 inputs 9..16: 0x01 and 0x80 give the mask 0x8001.
        const std::uint32_t mask = od.Value(0x6006, 1) | od.Value(0x6006, 2) << 8;
        const auto changed =
            static_cast<std::uint32_t>(in.digital ^ static_cast<std::uint16_t>(p.lastSent[0]));
        events[0] = od.Value(0x6005, 0) != 0 && (changed & mask) != 0;
        return events;
    }
    // With the global analog interrupt off, no channel raises an event, window exits included.
    if (od.Value(0x6423, 0) == 0) return events;
    const bool deltaMode = od.Value(0x2130, 0) != 0;
    for (std::size_t ch = 0; ch < in.analog.size() && ch < events.size(); ++ch) {
        const std::int64_t delta = od.Value(0x6426, static_cast<std::uint8_t>(ch + 1));
        // Taken in 64 bits so extreme values cannot overflow. The test is strict: delta 1000 after
        // 5000 fires at 6001, not at 6000.
        const std::int64_t moved = std::llabs(std::int64_t{in.analog[ch].microvolts} - p.lastSent[ch]);
        events[ch] = windowLeft[ch] || (deltaMode && delta > 0 && moved > delta);
    }
    return events;
}

void TovaTransmitPdos::SendAll(int pdo, const TovaInputs& in, const TovaObjectDictionary& od, NodeOutput& out)
{
    const int channels = pdo == kDigitalPdo ? 1 : static_cast<int>(in.analog.size());
    for (int ch = 0; ch < channels; ++ch) SendOne(pdo, ch, in, od, out);
}

void TovaTransmitPdos::SendOne(int pdo, int channel, const TovaInputs& in, const TovaObjectDictionary& od,
                               NodeOutput& out)
{
    // Analog channels beyond the active count are skipped without touching lastSent.
    if (pdo != kDigitalPdo && static_cast<std::size_t>(channel) >= in.analog.size()) return;
    SimFrame f;
    f.cobId = static_cast<std::uint16_t>(CobIdEntry(pdo, od) & 0x7FF);
    const std::int32_t value = Current(pdo, channel, in);
    // Set before the frame is built, so the next event comparison starts from this value.
    pdos_[static_cast<std::size_t>(pdo)].lastSent[static_cast<std::size_t>(channel)] = value;
    if (pdo == kDigitalPdo) {
        f.dlc = 2;
        f.data[0] = static_cast<std::uint8_t>(in.digital & 0xFF);
        f.data[1] = static_cast<std::uint8_t>(in.digital >> 8);
    } else {
        // The layout's frame for node 0 gives the bytes; the identifier is the PDO's own.
        const CanFrame sample =
            pdo == kCountsPdo
                ? tova::CountsFrame(0, channel, in.analog[static_cast<std::size_t>(channel)].counts)
                : tova::MicrovoltsFrame(0, channel, value);
        f.dlc = sample.dlc;
        f.data = sample.data;
    }
    out.Send(f);
}

}  // namespace orvane::sim
