/*
 * Reads a node's object dictionary over SDO. ReadableEntries picks the keys from a device
 * description. UploadOptionsFor and DownloadOptionsFor choose block transfer for the DOMAIN type.
 * ReadEntries uploads the keys in order and stops on a cancel or a run of time-outs. ReadIdentity
 * reads 0x1018 through the same client.
 */
#include "canopen/DictionaryReadout.h"

#include "canopen/SdoClient.h"
#include "protocol/SdoProtocol.h"

namespace orvane {

namespace {

constexpr std::uint16_t kDomainType = 0x000F;
constexpr std::uint16_t kIdentityIndex = 0x1018;

std::optional<std::uint32_t> FourBytes(const SdoDataResult& result)
{
    // Only a successful answer of exactly four bytes counts; a two-byte answer yields nothing.
    if (!result.Ok() || result.data.size() != 4) return std::nullopt;
    return UnpackLittleEndian(result.data.data(), 4);
}

}  // namespace

std::vector<EntryKey> ReadableEntries(const dictionary::DeviceDescription& description)
{
    std::vector<EntryKey> keys;
    for (const auto& [index, object] : description.objects) {
        if (dictionary::DeviceDescription::IsTypeDefinitionIndex(index)) continue;
        for (const auto& [sub, entry] : object.entries)
            if (dictionary::IsReadable(entry.accessType)) keys.push_back({index, sub});
    }
    return keys;
}

SdoTransferOptions UploadOptionsFor(std::uint16_t dataType, const TransferLimits& limits)
{
    SdoTransferOptions options;
    options.maxSize = limits.maxSize;
    if (dataType == kDomainType) options.mode = SdoTransferOptions::Mode::Block;
    return options;
}

SdoTransferOptions DownloadOptionsFor(std::uint16_t dataType, std::size_t size, const TransferLimits& limits)
{
    SdoTransferOptions options;
    options.maxSize = limits.maxSize;
    if (dataType == kDomainType && size > limits.blockThreshold)
        options.mode = SdoTransferOptions::Mode::Block;
    return options;
}

std::vector<EntryReading> ReadEntries(
    SdoClient& client, int nodeId, std::span<const EntryKey> keys,
    const std::function<std::uint16_t(EntryKey)>& dataTypeOf, const TransferLimits& limits,
    const std::function<void(std::size_t done, std::size_t total)>& progress, std::stop_token stop)
{
    std::vector<EntryReading> readings;
    readings.reserve(keys.size());
    int silent = 0;
    for (const EntryKey& key : keys) {
        if (stop.stop_requested()) break;
        // Without dataTypeOf the type is 0, which is not DOMAIN, so the default mode is used.
        const std::uint16_t type = dataTypeOf ? dataTypeOf(key) : 0;
        readings.push_back(
            {key, client.UploadData(nodeId, key.index, key.sub, UploadOptionsFor(type, limits), stop)});
        // Progress is reported after every reading, including the one that ends the loop.
        if (progress) progress(readings.size(), keys.size());
        const SdoDataResult::Outcome outcome = readings.back().result.outcome;
        if (outcome == SdoDataResult::Outcome::Cancelled) break;
        // silent counts consecutive time-outs, and any other outcome resets it. TimedOut,
        // TimedOut, Done, TimedOut counts 1, 2, 0, 1 and goes on. Three time-outs in a row stop
        // the loop, and those three stay in the result.
        silent = outcome == SdoDataResult::Outcome::TimedOut ? silent + 1 : 0;
        if (silent == kSilentEntriesToGiveUp) break;
    }
    return readings;
}

std::optional<NodeIdentity> ReadIdentity(SdoClient& client, int nodeId, std::stop_token stop,
                                         SdoDataResult* failure)
{
    std::uint32_t values[3] = {};
    for (int sub = 1; sub <= 3; ++sub) {
        SdoDataResult result = client.UploadData(nodeId, kIdentityIndex, sub, {}, stop);
        const auto value = FourBytes(result);
        if (!value) {
            // Only the failing sub-index's result is handed back; earlier values are dropped.
            if (failure != nullptr) *failure = std::move(result);
            return std::nullopt;
        }
        values[sub - 1] = *value;
    }
    NodeIdentity identity{values[0], values[1], values[2], std::nullopt};
    // Sub 4 is optional: its failure leaves serial empty, and the identity is still returned
    // without touching failure.
    identity.serial = FourBytes(client.UploadData(nodeId, kIdentityIndex, 4, {}, stop));
    return identity;
}

}  // namespace orvane
