// Shared helpers of the simulated TOVA node tests: a recording NodeOutput, frame builders and a
// harness that drives a node on a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "sim/TovaNode.h"
#include "support/SdoBytes.h"

namespace orvane::sim {

// Readable frames in failure messages: "585 [8] 43 00 10 00 91 01 03 00", "705 R".
inline void PrintTo(const SimFrame& f, std::ostream* os)
{
    char text[64];
    int n = std::snprintf(text, sizeof text, "%03x %s", f.cobId, f.rtr ? "R" : "");
    for (int i = 0; i < f.dlc && i < 8 && !f.rtr; ++i)
        n += std::snprintf(text + n, sizeof text - n, " %02x", f.data[i]);
    *os << text;
}

}  // namespace orvane::sim

namespace orvane::sim::test {

using namespace std::chrono_literals;

struct SentFrame {
    SimFrame frame;
    SimTime delay{0};
};

class RecordingOutput : public NodeOutput {
public:
    void Send(const SimFrame& frame, SimTime delay) override { sent.push_back({frame, delay}); }

    std::vector<SimFrame> Frames() const
    {
        std::vector<SimFrame> frames;
        for (const SentFrame& s : sent) frames.push_back(s.frame);
        return frames;
    }
    std::vector<SimFrame> FramesOn(std::uint16_t cobId) const
    {
        std::vector<SimFrame> frames;
        for (const SentFrame& s : sent) {
            if (s.frame.cobId == cobId) frames.push_back(s.frame);
        }
        return frames;
    }

    std::vector<SentFrame> sent;
};

inline SimFrame Data(std::uint16_t cobId, std::initializer_list<std::uint8_t> bytes)
{
    SimFrame f;
    f.cobId = cobId;
    f.dlc = static_cast<std::uint8_t>(bytes.size());
    std::size_t i = 0;
    for (std::uint8_t b : bytes) f.data[i++] = b;
    return f;
}

inline SimFrame Remote(std::uint16_t cobId)
{
    SimFrame f;
    f.cobId = cobId;
    f.rtr = true;
    return f;
}

inline SimFrame Nmt(std::uint8_t command, std::uint8_t node)
{
    return Data(0x000, {command, node});
}

inline std::uint8_t Byte(std::uint32_t v, int n)
{
    return static_cast<std::uint8_t>(v >> (8 * n));
}

// An SDO request with a 32-bit value in bytes 4 to 7.
inline SimFrame Sdo(int node, std::uint8_t command, std::uint16_t index, std::uint8_t sub,
                    std::uint32_t value = 0)
{
    SimFrame f;
    f.cobId = static_cast<std::uint16_t>(0x600 + node);
    f.dlc = 8;
    f.data = orvane::test::SdoBytes(command, index, sub, value);
    return f;
}

// A node on a virtual clock, powered on at time 0, with every frame it sends recorded.
class TovaHarness {
public:
    explicit TovaHarness(const TovaConfig& config = {}) : node(config) { node.PowerOn(now, out); }

    int Id() const { return node.NodeId(); }

    // Delivers a frame at the current time and returns what the node sent in answer.
    std::vector<SimFrame> Deliver(const SimFrame& frame)
    {
        const std::size_t before = out.sent.size();
        node.OnFrame(frame, now, out);
        return Since(before);
    }

    // The single answer to an SDO request (fails the test when there is not exactly one).
    SimFrame Request(std::uint8_t command, std::uint16_t index, std::uint8_t sub, std::uint32_t value = 0)
    {
        const auto answers = Deliver(Sdo(Id(), command, index, sub, value));
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? SimFrame{} : answers.front();
    }
    std::uint32_t Read(std::uint16_t index, std::uint8_t sub)
    {
        const SimFrame a = Request(0x40, index, sub);
        EXPECT_NE(a.data[0], 0x80) << std::hex << index << " sub " << int{sub};
        return a.data[4] | a.data[5] << 8 | a.data[6] << 16 | static_cast<std::uint32_t>(a.data[7]) << 24;
    }
    bool Write(std::uint16_t index, std::uint8_t sub, std::uint32_t value)
    {
        return Request(0x22, index, sub, value).data[0] == 0x60;
    }

    // Runs the node's timed work up to and including time t; returns what it sent meanwhile.
    std::vector<SimFrame> RunUntil(SimTime t)
    {
        const std::size_t before = out.sent.size();
        for (auto wake = node.NextWake(); wake && *wake <= t; wake = node.NextWake()) {
            now = std::max(now, *wake);
            node.Tick(now, out);
        }
        now = std::max(now, t);
        return Since(before);
    }
    std::vector<SimFrame> RunFor(SimTime d) { return RunUntil(now + d); }

    std::vector<SimFrame> Since(std::size_t before) const
    {
        std::vector<SimFrame> frames;
        for (std::size_t i = before; i < out.sent.size(); ++i) frames.push_back(out.sent[i].frame);
        return frames;
    }

    TovaNode node;
    RecordingOutput out;
    SimTime now{0};
};

inline std::vector<SimFrame> OnCob(const std::vector<SimFrame>& frames, std::uint16_t cobId)
{
    std::vector<SimFrame> result;
    for (const SimFrame& f : frames) {
        if (f.cobId == cobId) result.push_back(f);
    }
    return result;
}

}  // namespace orvane::sim::test
