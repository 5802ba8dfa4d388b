// Time stamps of received frames on the program's scale (100 ns ticks since 1601-01-01 UTC).
//
// Thread rule: pure functions; safe from any thread.
#pragma once

#include <cstdint>

namespace orvane {

// The stamp of a frame time given as seconds and microseconds since the Unix epoch (the form of
// QCanBusFrame::TimeStamp). A zero time (the plugin set none) gives the current time; a time before
// 1601 gives 0.
std::uint64_t StampFromUnixTime(std::int64_t seconds, std::int64_t microseconds);

}  // namespace orvane
