// Runs an SDO transfer state machine against a script of frames, as the protocol spells them: the
// frames the client must send ('C'), the node's frames it is given ('N'), a silent node ('T') and a
// cancel ('X'), in the order they happen on the bus. The transcript of what really happened is
// compared with the script as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "canopen/SdoTransferStep.h"

namespace orvane::test {

struct SdoEvent {
    char who;  // 'C' client frame, 'N' node frame, 'T' time-out, 'X' cancel
    std::array<std::uint8_t, 8> bytes{};
};
inline SdoEvent C(std::array<std::uint8_t, 8> bytes)
{
    return {'C', bytes};
}
inline SdoEvent N(std::array<std::uint8_t, 8> bytes)
{
    return {'N', bytes};
}
inline const SdoEvent kSilence{'T', {}};
inline const SdoEvent kCancel{'X', {}};

inline std::string ToText(const std::vector<SdoEvent>& events)
{
    std::string text;
    for (const SdoEvent& event : events) {
        text += event.who;
        if (event.who == 'C' || event.who == 'N') {
            for (const std::uint8_t byte : event.bytes) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", byte);
                text += hex;
            }
        }
        text += '\n';
    }
    return text;
}

// Plays the script's node frames, silences and cancels to machine; returns the transcript (as text,
// so that a difference shows where) and the last step.
template <class Machine>
std::string Play(Machine& machine, const std::vector<SdoEvent>& script, SdoStep* last)
{
    std::vector<SdoEvent> transcript;
    auto record = [&](const SdoStep& step) {
        for (const auto& frame : step.send) transcript.push_back(C(frame));
        *last = step;
    };
    record(machine.Start());
    for (const SdoEvent& event : script) {
        if (event.who == 'C') continue;
        if (last->state != SdoStep::State::kWait) break;  // the transfer ended: the rest stays unplayed
        transcript.push_back(event);
        if (event.who == 'N') record(machine.OnAnswer(event.bytes));
        if (event.who == 'T') record(machine.OnTimeout());
        if (event.who == 'X') record(machine.Cancel());
    }
    return ToText(transcript);
}

// Seven data bytes after a segment's command byte.
inline std::array<std::uint8_t, 8> Segment(std::uint8_t command, const std::vector<std::uint8_t>& data)
{
    std::array<std::uint8_t, 8> bytes{command};
    for (std::size_t i = 0; i < data.size() && i < 7; ++i) bytes[i + 1] = data[i];
    return bytes;
}

}  // namespace orvane::test
