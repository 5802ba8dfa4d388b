#include "canserver/qtbus/FrameDelivery.h"

#include <algorithm>
#include <array>
#include <utility>

#include "canserver/qtbus/ErrorFrameDecoder.h"

namespace orvane {

void DeliverDataFrame(ICanCallBack& sink, const std::string& busName, std::uint16_t cobId, bool remote,
                      std::uint8_t dlc, const std::uint8_t* data, std::uint64_t stamp)
{
    static constexpr std::array<std::uint8_t, 8> kNoData{};
    sink.OnFrame(busName.c_str(), cobId, remote ? 1u : 0u, std::min<std::uint8_t>(dlc, 8),
                 remote ? kNoData.data() : data, &stamp);
}

void DeliverErrorFrame(ICanCallBack& sink, ErrorTextTable& texts, const std::string& busName,
                       std::uint32_t errorClass, const std::uint8_t* data, std::size_t size,
                       std::uint64_t stamp)
{
    const ErrorFrameReport report = DecodeErrorFrame(errorClass, data, size);
    if (report.passive) sink.OnBusStatus(busName.c_str(), *report.passive, &stamp);
    for (const BusErrorReport& error : report.errors)
        DeliverBusError(sink, texts, busName, error.number, error.text, stamp);
}

void DeliverBusError(ICanCallBack& sink, ErrorTextTable& texts, const std::string& busName,
                     std::int32_t number, std::string text, std::uint64_t stamp)
{
    texts.Set(number, std::move(text));
    sink.OnBusError(busName.c_str(), number, &stamp);
}

}  // namespace orvane
