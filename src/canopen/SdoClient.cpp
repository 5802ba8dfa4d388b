#include "canopen/SdoClient.h"

#include "canopen/CanopenConnection.h"
#include "canopen/FunctionCodes.h"

namespace orvane {
namespace {

CanFrame SdoRequest(int nodeId, std::uint8_t command, int index, int subIndex,
                    const std::array<std::uint8_t, 4>& value)
{
    CanFrame request;
    request.cobId = static_cast<std::uint16_t>(kCobSdoRequest + nodeId);
    request.dlc = kSdoFrameLength;
    request.data = {command,
                    static_cast<std::uint8_t>(index & 0xFF),
                    static_cast<std::uint8_t>((index >> 8) & 0xFF),
                    static_cast<std::uint8_t>(subIndex & 0xFF),
                    value[0],
                    value[1],
                    value[2],
                    value[3]};
    return request;
}

}  // namespace

SdoClient::SdoClient(PortConnection& port, SdoChannel& channel, std::chrono::milliseconds timeout)
    : port_(port), channel_(channel), timeout_(timeout)
{
}

SdoClient::SdoClient(CanopenConnection& connection, std::chrono::milliseconds timeout)
    : SdoClient(connection, connection.Sdo(), timeout)
{
}

SdoResult SdoClient::Download(int nodeId, int index, int subIndex, const std::array<std::uint8_t, 4>& data,
                              int size, bool indicateSize)
{
    return Transact(nodeId, SdoRequest(nodeId, SdoDownloadCommand(size, indicateSize), index, subIndex, data),
                    false);
}

SdoResult SdoClient::Upload(int nodeId, int index, int subIndex)
{
    return Transact(nodeId, SdoRequest(nodeId, kSdoUploadRequest, index, subIndex, {}), true);
}

bool SdoClient::ReadSdo(int nodeId, int index, int subIndex, int* size, std::array<std::uint8_t, 8>* data)
{
    const SdoResult result = Upload(nodeId, index, subIndex);
    if (!result.Ok()) return false;
    if (size != nullptr) *size = result.size;
    if (data != nullptr) *data = result.answer;
    return true;
}

SdoResult SdoClient::Transact(int nodeId, const CanFrame& request, bool upload)
{
    FramePattern expected;
    expected.cobId = static_cast<std::uint16_t>(kCobSdoAnswer + nodeId);
    expected.dlc = kSdoFrameLength;
    expected.data = request.data;
    FramePattern mask;
    mask.cobId = 0x7FF;
    mask.rtr = 1;
    mask.dlc = 0x0F;
    mask.data = {0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const auto awaited = [upload](const CanFrame& frame) {
        const std::uint8_t command = frame.data[kSdoCommand];
        return IsSdoAbort(command) || (upload ? IsSdoUploadAnswer(command) : IsSdoDownloadConfirm(command));
    };

    const SdoExchange exchange = channel_.Transact(port_, request, expected, mask, awaited, timeout_);
    SdoResult result;
    if (exchange.outcome == SdoExchange::Outcome::NotSent) return result;
    if (exchange.outcome == SdoExchange::Outcome::TimedOut) {
        result.outcome = SdoResult::Outcome::TimedOut;
        return result;
    }
    result.answer = exchange.answer.data;
    if (IsSdoAbort(result.answer[kSdoCommand])) {
        result.outcome = SdoResult::Outcome::Aborted;
        result.abortCode = UnpackLittleEndian(result.answer.data() + kSdoValue, 4);
        return result;
    }
    result.outcome = SdoResult::Outcome::Done;
    if (upload) result.size = SdoUploadSize(result.answer[kSdoCommand]);
    return result;
}

bool SendSdoUploadRequest(PortConnection& port, int nodeId, int index, int subIndex)
{
    CanFrame request = SdoRequest(nodeId, kSdoUploadRequest, index, subIndex, {});
    return port.SendFrame(&request);
}

}  // namespace orvane
