// Reading a node's object dictionary as a device description lists it: which entries a read asks
// for, how each is transferred, and the reading of a list of entries with progress and stop.
//
// Thread rule: ReadEntries and ReadIdentity run on a worker (they wait for the bus); the rest are
// pure functions. The client must outlive the call.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "canopen/SdoDataTransfer.h"
#include "dictionary/DeviceDescription.h"

namespace orvane {

class SdoClient;

struct EntryKey {
    std::uint16_t index = 0;
    std::uint8_t sub = 0;
    auto operator<=>(const EntryKey&) const = default;
};

// The transfer settings of a port: the largest transfer a node may announce, and from which size a
// DOMAIN goes by block transfer.
struct TransferLimits {
    std::size_t maxSize = kSdoDefaultMaxSize;
    std::size_t blockThreshold = 4096;
};

// The entries of the description a read can ask for, in index and sub-index order: readable ones
// (ro, rw, rwr, rww, const) of the objects, not the type definitions.
std::vector<EntryKey> ReadableEntries(const dictionary::DeviceDescription& description);

// How an entry of that data type is uploaded: a DOMAIN by block transfer (the node may refuse it; the
// client then goes on segmented), anything else expedited or segmented as the node answers.
SdoTransferOptions UploadOptionsFor(std::uint16_t dataType, const TransferLimits& limits);
// How size bytes of that data type are downloaded: a DOMAIN above the threshold by block transfer.
SdoTransferOptions DownloadOptionsFor(std::uint16_t dataType, std::size_t size, const TransferLimits& limits);

struct EntryReading {
    EntryKey key;
    SdoDataResult result;  // the data when Done
};

// After this many entries in a row without any answer the node is taken to be gone.
inline constexpr int kSilentEntriesToGiveUp = 3;

// Reads the entries one after the other, progress(done, total) after each. A stop request ends the
// transfer in flight (reported as Cancelled) and leaves the rest out of the result; so does a node
// that stopped answering (kSilentEntriesToGiveUp time-outs in a row, the last readings of the
// result), rather than waiting out every remaining entry. dataTypeOf gives an entry's type for its
// transfer options.
std::vector<EntryReading> ReadEntries(
    SdoClient& client, int nodeId, std::span<const EntryKey> keys,
    const std::function<std::uint16_t(EntryKey)>& dataTypeOf, const TransferLimits& limits,
    const std::function<void(std::size_t done, std::size_t total)>& progress, std::stop_token stop);

// The identity object 0x1018: vendor ID, product code, revision number (sub 1 to 3) and, when the
// node has it, the serial number (sub 4).
struct NodeIdentity {
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t revision = 0;
    std::optional<std::uint32_t> serial;
};
// Reads the identity; nothing when the node does not answer 0x1018 sub 1 to 3 with 4 bytes each
// (failure says why then).
std::optional<NodeIdentity> ReadIdentity(SdoClient& client, int nodeId, std::stop_token stop,
                                         SdoDataResult* failure = nullptr);

}  // namespace orvane
