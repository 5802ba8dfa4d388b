#include "canopen/SdoClient.h"

namespace orvane {

std::uint8_t SdoClient::DownloadCommand(int size, bool indicateSize)
{
    if (!indicateSize) return 0x22;
    return static_cast<std::uint8_t>(0x23 | ((((4 - size) % 4 + 4) % 4) << 2));
}

bool SdoClient::WriteSdo(int nodeId, int index, int subIndex, const std::array<std::uint8_t, 4>& data,
                         int size, bool indicateSize)
{
    CanFrame request;
    request.cobId = static_cast<std::uint16_t>(0x600 + nodeId);
    request.dlc = 8;
    request.data = {DownloadCommand(size, indicateSize),
                    static_cast<std::uint8_t>(index & 0xFF),
                    static_cast<std::uint8_t>((index >> 8) & 0xFF),
                    static_cast<std::uint8_t>(subIndex & 0xFF),
                    data[0],
                    data[1],
                    data[2],
                    data[3]};
    FramePattern expected;
    expected.data = request.data;
    FramePattern mask;
    mask.data = {0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};

    std::lock_guard transaction(port_.TransactionLock());
    ResponseWaiter& waiter = port_.Waiter();
    waiter.ExpectFrame(expected, mask);
    if (!port_.SendFrame(&request)) return false;
    if (!waiter.WaitAnswer()) return false;
    return !IsAbort(waiter.Received().data[0]);
}

bool SdoClient::ReadSdo(int nodeId, int index, int subIndex, int* size, std::array<std::uint8_t, 8>* data)
{
    const auto indexLow = static_cast<std::uint8_t>(index & 0xFF);
    const auto indexHigh = static_cast<std::uint8_t>((index >> 8) & 0xFF);
    const auto sub = static_cast<std::uint8_t>(subIndex & 0xFF);
    const std::uint8_t request[8] = {0x40, indexLow, indexHigh, sub, 0, 0, 0, 0};

    std::lock_guard transaction(port_.TransactionLock());
    ResponseWaiter& waiter = port_.Waiter();
    waiter.ExpectFields(
        static_cast<std::uint16_t>(0x580 + nodeId), std::nullopt, 8,
        {std::nullopt, indexLow, indexHigh, sub, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    const bool sent = port_.Send(0x600 + nodeId, 0, 8, request);
    if (data == nullptr) return sent;
    if (!sent || !waiter.WaitAnswer()) return false;
    const CanFrame answer = waiter.Received();
    if (IsAbort(answer.data[0])) return false;
    if (size != nullptr) *size = UploadSize(answer.data[0]);
    *data = answer.data;
    return true;
}

}  // namespace orvane
