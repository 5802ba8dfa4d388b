// Hands received frames to a callback sink: data and remote frames as OnFrame, error frames
// decoded into OnBusStatus and OnBusError (their texts kept in the error-text table first). Shared
// by the plugin's road and the SocketCAN socket reader.
//
// Thread rule: pure functions; they run on whichever thread delivers, and the sink and the table
// must allow that (both do: callbacks never wait, the table has its own lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "canserver/ICanCallBack.h"
#include "canserver/qtbus/ErrorTextTable.h"

namespace orvane {

// A remote request's data bytes are not passed on: it has none on the bus, whatever its length.
void DeliverDataFrame(ICanCallBack& sink, const std::string& busName, std::uint16_t cobId, bool remote,
                      std::uint8_t dlc, const std::uint8_t* data, std::uint64_t stamp);

// errorClass: the frame's error bits; data/size: its payload.
void DeliverErrorFrame(ICanCallBack& sink, ErrorTextTable& texts, const std::string& busName,
                       std::uint32_t errorClass, const std::uint8_t* data, std::size_t size,
                       std::uint64_t stamp);

// Keeps text for number in the table, then reports number as a bus error.
void DeliverBusError(ICanCallBack& sink, ErrorTextTable& texts, const std::string& busName,
                     std::int32_t number, std::string text, std::uint64_t stamp);

}  // namespace orvane
