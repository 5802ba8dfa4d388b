// The simulated nodes of the transfer benchmarks: an SDO node over a dictionary of its own (a 1 KiB
// and a 64 KiB DOMAIN, 300 entries to read all), and a silent tap that counts every frame that went
// over the bus.
//
// Thread rule: the nodes run on their bus's thread like every simulated node. The tap's counters are
// atomics, read by the benchmark thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "protocol/DataType.h"
#include "protocol/FunctionCodes.h"
#include "sim/SdoDictionary.h"
#include "sim/SdoServer.h"
#include "sim/SimNode.h"

namespace orvane::bench {

inline constexpr std::uint16_t kSmallDomain = 0x2000;  // 1 KiB
inline constexpr std::uint16_t kLargeDomain = 0x2001;  // 64 KiB
inline constexpr std::size_t kSmallDomainSize = 1024;
inline constexpr std::size_t kLargeDomainSize = 64 * 1024;
// The entries a "Read All" reads: 0x3000 to 0x301D, sub-indices 1 to 10 each.
inline constexpr std::uint16_t kReadoutFirstIndex = 0x3000;
inline constexpr int kReadoutEntries = 300;

// The bytes the domains hold: a pattern a lost or doubled segment breaks.
inline std::vector<std::uint8_t> DomainPattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

class BenchDictionary : public sim::SdoDictionary {
public:
    struct Entry {
        DataType type = DataType::Unsigned8;
        std::vector<std::uint8_t> value;
        std::size_t size = 0;   // fixed size, or the most a variable entry holds
        bool variable = false;  // strings and domains
    };
    using Key = std::pair<std::uint16_t, std::uint8_t>;

    BenchDictionary()
    {
        entries_[{kSmallDomain, 0}] = {DataType::Domain, DomainPattern(kSmallDomainSize), kSmallDomainSize,
                                       true};
        entries_[{kLargeDomain, 0}] = {DataType::Domain, DomainPattern(kLargeDomainSize), kLargeDomainSize,
                                       true};
        // Mostly numbers of 1 to 4 bytes; every 25th entry a string of 9 to 29 characters, which
        // goes segmented.
        static constexpr DataType kNumbers[] = {DataType::Unsigned8, DataType::Unsigned16,
                                                DataType::Integer24, DataType::Unsigned32};
        for (int i = 0; i < kReadoutEntries; ++i) {
            const Key key{static_cast<std::uint16_t>(kReadoutFirstIndex + i / 10),
                          static_cast<std::uint8_t>(1 + i % 10)};
            if (i % 25 == 0) {
                const std::string text =
                    "Channel " + std::to_string(i) + std::string(static_cast<std::size_t>(i / 15), '*');
                entries_[key] = {DataType::VisibleString, {text.begin(), text.end()}, 32, true};
                continue;
            }
            const std::size_t size = static_cast<std::size_t>(1 + i % 4);
            std::vector<std::uint8_t> value(size);
            for (std::size_t b = 0; b < size; ++b) value[b] = static_cast<std::uint8_t>(i + b);
            entries_[key] = {kNumbers[i % 4], std::move(value), size, false};
        }
    }

    // The keys of the "Read All", in index and sub-index order.
    std::vector<Key> ReadoutKeys() const
    {
        std::vector<Key> keys;
        for (const auto& [key, entry] : entries_)
            if (key.first >= kReadoutFirstIndex) keys.push_back(key);
        return keys;
    }
    DataType TypeOf(Key key) const
    {
        const auto it = entries_.find(key);
        return it == entries_.end() ? DataType::Domain : it->second.type;
    }

    SdoAbortCode Read(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t>& bytes) const override
    {
        const auto it = entries_.find({index, sub});
        if (it == entries_.end()) return SdoAbortCode::kNoObject;
        bytes = it->second.value;
        return SdoAbortCode::kNone;
    }
    sim::SdoWriteLimit WriteLimit(std::uint16_t index, std::uint8_t sub) const override
    {
        const auto it = entries_.find({index, sub});
        if (it == entries_.end()) return {SdoAbortCode::kNoObject};
        return {SdoAbortCode::kNone, it->second.size, it->second.variable};
    }
    SdoAbortCode Write(std::uint16_t index, std::uint8_t sub, std::span<const std::uint8_t> bytes) override
    {
        entries_[{index, sub}].value.assign(bytes.begin(), bytes.end());
        return SdoAbortCode::kNone;
    }

private:
    std::map<Key, Entry> entries_;
};

// An SDO server over a BenchDictionary that answers at once; it sends nothing else.
class BenchSdoNode : public sim::SimNode {
public:
    BenchSdoNode(int nodeId, sim::SdoServerSettings settings = {})
        : nodeId_(nodeId), server_(nodeId, dictionary_, std::move(settings))
    {
    }

    int NodeId() const override { return nodeId_; }
    void PowerOn(sim::SimTime, sim::NodeOutput&) override {}
    void PowerOff() override { server_.Reset(); }
    void OnFrame(const sim::SimFrame& frame, sim::SimTime now, sim::NodeOutput& out) override
    {
        if (frame.rtr || frame.cobId != kCobSdoRequest + nodeId_) return;
        for (const sim::SimFrame& answer : server_.Handle(frame, now).frames) out.Send(answer);
    }
    std::optional<sim::SimTime> NextWake() const override { return server_.Deadline(); }
    void Tick(sim::SimTime now, sim::NodeOutput& out) override
    {
        const auto deadline = server_.Deadline();
        if (!deadline || now < *deadline) return;
        for (const sim::SimFrame& abort : server_.Tick(now)) out.Send(abort);
    }

private:
    const int nodeId_;
    BenchDictionary dictionary_;
    sim::SdoServer server_;
};

// What went over the bus, as the tap heard it.
struct BusCount {
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> bits{0};  // as the bus paces them (sim::FrameBits)
};

// A node that never sends and counts every frame it hears: since the bus delivers each frame to
// every party but its sender once the frame has left the wire, that is every frame of the bus.
class BusTapNode : public sim::SimNode {
public:
    BusTapNode(int nodeId, std::shared_ptr<BusCount> count) : nodeId_(nodeId), count_(std::move(count)) {}

    int NodeId() const override { return nodeId_; }
    void PowerOn(sim::SimTime, sim::NodeOutput&) override {}
    void PowerOff() override {}
    void OnFrame(const sim::SimFrame& frame, sim::SimTime, sim::NodeOutput&) override
    {
        count_->frames.fetch_add(1, std::memory_order_relaxed);
        count_->bits.fetch_add(static_cast<std::uint64_t>(sim::FrameBits(frame)), std::memory_order_relaxed);
    }

private:
    const int nodeId_;
    const std::shared_ptr<BusCount> count_;
};

}  // namespace orvane::bench
