/*
 * Sends the configuration window's restore and store requests. Both public functions pass their
 * own object index, the group's matching sub-index and their signature to Request, which downloads
 * the signature as four little-endian bytes and waits for the node's answer.
 */
#include "device/EepromRequest.h"

#include "canopen/SdoClient.h"
#include "protocol/SdoProtocol.h"

namespace orvane {

namespace {

constexpr int kSignatureSize = 4;

std::optional<SdoResult> Request(SdoClient& sdo, int nodeId, std::uint16_t index, std::uint8_t subIndex,
                                 std::uint32_t signature, std::stop_token stop)
{
    SdoResult result =
        sdo.Download(nodeId, index, subIndex, PackLittleEndian(signature), kSignatureSize, true, stop);
    // Tested after the download returns, so an answer that arrives while a stop is pending is
    // dropped and the caller gets nothing instead of the result.
    if (stop.stop_requested()) return std::nullopt;
    return result;
}

}  // namespace

std::optional<SdoResult> RestoreDefaults(SdoClient& sdo, int nodeId, const EepromGroup& group,
                                         std::stop_token stop)
{
    // Uses restoreSubIndex, which for the delta-change and window-limit groups is that of all
    // parameters.
    return Request(sdo, nodeId, tova::kRestoreDefaults, group.restoreSubIndex, tova::kLoadSignature,
                   std::move(stop));
}

std::optional<SdoResult> StoreParameters(SdoClient& sdo, int nodeId, const EepromGroup& group,
                                         std::stop_token stop)
{
    return Request(sdo, nodeId, tova::kStoreParameters, group.storeSubIndex, tova::kSaveSignature,
                   std::move(stop));
}

}  // namespace orvane
