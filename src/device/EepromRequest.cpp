#include "device/EepromRequest.h"

#include "canopen/SdoClient.h"
#include "protocol/SdoProtocol.h"

namespace orvane {

namespace {

constexpr int kSignatureSize = 4;

std::optional<FormMessage> Request(SdoClient& sdo, int nodeId, std::uint16_t index, std::uint8_t subIndex,
                                   std::uint32_t signature, FormMessage success, FormMessage failure,
                                   std::stop_token stop)
{
    const SdoResult result =
        sdo.Download(nodeId, index, subIndex, PackLittleEndian(signature), kSignatureSize, true, stop);
    if (stop.stop_requested()) return std::nullopt;
    return result.Ok() ? success : failure;
}

}  // namespace

std::optional<FormMessage> RestoreDefaults(SdoClient& sdo, int nodeId, const EepromGroup& group,
                                           std::stop_token stop)
{
    return Request(sdo, nodeId, tova::kRestoreDefaults, group.restoreSubIndex, tova::kLoadSignature,
                   {"Success", "Default configuration loaded successfully"},
                   {"Failure", "Default configuration load failure"}, std::move(stop));
}

std::optional<FormMessage> StoreParameters(SdoClient& sdo, int nodeId, const EepromGroup& group,
                                           std::stop_token stop)
{
    return Request(sdo, nodeId, tova::kStoreParameters, group.storeSubIndex, tova::kSaveSignature,
                   {"Success", "Configuration saved successfully"}, {"Failure", "Configuration save failure"},
                   std::move(stop));
}

}  // namespace orvane
