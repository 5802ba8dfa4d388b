// The SDO client of one port. Download and Upload are expedited transactions: write or read 1 to 4
// bytes of one object-dictionary entry.
//
// An answer is a frame from the addressed node (0x580 + node) with 8 bytes that names the requested
// index and sub-index. It settles the transaction whatever its command: an expedited upload answer
// to an upload and a confirmation to a download are done, an abort is aborted, and anything else
// (a segmented upload, which Upload does not follow, or an answer of the wrong kind) fails as
// UnexpectedAnswer, after this client aborted the transfer the node may have opened. A transaction
// whose node answered some request twice, or reported two states at once, fails as Conflict: two
// devices may share the node ID, and no answer of that ID can be trusted.
//
// UploadData and DownloadData move data of any length: expedited, segmented or block (see
// SdoSegmentedTransfer and SdoBlockTransfer for the checks on every answer and the abort codes).
// They hold the channel for the whole transfer; a failure the client detects, a time-out (0x05040000)
// and a cancel (kSdoCancelAbortCode) end with this client's abort on the bus. Nothing half-received
// is returned: the data come only with Done.
//
// Thread rule: any thread but a CAN server callback thread may call Download, Upload, UploadData,
// DownloadData and the wrappers (they block up to the time-out); the port's SDO channel serialises
// them. The client holds references only: the connection and channel must outlive it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "canopen/SdoChannel.h"
#include "canopen/SdoDataTransfer.h"
#include "protocol/SdoProtocol.h"

namespace orvane {

class CanopenConnection;
class PortConnection;

inline constexpr std::chrono::milliseconds kSdoTimeout{2500};

// What became of one transaction.
struct SdoResult {
    enum class Outcome { NotSent, TimedOut, Cancelled, Aborted, UnexpectedAnswer, Conflict, Done };
    Outcome outcome = Outcome::NotSent;
    std::uint32_t abortCode = 0;  // when Aborted
    int size = 0;                 // value bytes of an upload answer
    std::array<std::uint8_t, 8> answer{};
    std::string conflict;  // when Conflict: why ("node 5 answered twice: ...")

    bool Ok() const { return outcome == Outcome::Done; }
    // The uploaded value, lowest byte first.
    std::uint32_t Value() const { return UnpackLittleEndian(answer.data() + kSdoValue, size); }
};

class SdoClient {
public:
    SdoClient(PortConnection& port, SdoChannel& channel, std::chrono::milliseconds timeout = kSdoTimeout);
    explicit SdoClient(CanopenConnection& connection, std::chrono::milliseconds timeout = kSdoTimeout);

    // Expedited download of size bytes (1..4) of data. A stop request ends the wait at once.
    SdoResult Download(int nodeId, int index, int subIndex, const std::array<std::uint8_t, 4>& data, int size,
                       bool indicateSize, std::stop_token stop = {});
    // Expedited upload. A stop request ends the wait at once.
    SdoResult Upload(int nodeId, int index, int subIndex, std::stop_token stop = {});

    // Uploads the entry whole, expedited, segmented or block as options and node choose; every
    // step waits at most the time-out. Holds the channel for the whole transfer. A stop aborts the
    // transfer on the bus (kSdoCancelAbortCode) and returns Cancelled.
    SdoDataResult UploadData(int nodeId, int index, int subIndex, const SdoTransferOptions& options = {},
                             std::stop_token stop = {});
    // Downloads data (which stays untouched until this returns) to the entry, the same way.
    SdoDataResult DownloadData(int nodeId, int index, int subIndex, std::span<const std::uint8_t> data,
                               const SdoTransferOptions& options = {}, std::stop_token stop = {});

    std::chrono::milliseconds Timeout() const { return timeout_; }
    // Why the node's answers cannot be trusted, when two devices showed on its ID at or after since.
    std::optional<std::string> ConflictSince(int nodeId, std::chrono::steady_clock::time_point since) const
    {
        return channel_.Ledger().ConflictSince(nodeId, since);
    }
    // Holds the port's SDO channel for this thread's next transactions (see SdoChannel::Sequence).
    SdoChannel::Sequence HoldChannel(std::stop_token stop = {}) { return {channel_, stop}; }

    // As Download: true when confirmed.
    bool WriteSdo(int nodeId, int index, int subIndex, const std::array<std::uint8_t, 4>& data, int size,
                  bool indicateSize)
    {
        return Download(nodeId, index, subIndex, data, size, indicateSize).Ok();
    }
    // As Upload: true when answered; the value size and all 8 answer bytes are returned.
    bool ReadSdo(int nodeId, int index, int subIndex, int* size, std::array<std::uint8_t, 8>* data);

private:
    SdoResult Transact(int nodeId, const CanFrame& request, bool upload, std::stop_token stop);

    PortConnection& port_;
    SdoChannel& channel_;
    const std::chrono::milliseconds timeout_;
};

// Why a transaction failed, for the user: "no answer within 2500 ms", "the node aborted the
// transfer: 0x06020000: object does not exist in the object dictionary", "the request could not
// be sent", "cancelled", "the node answers with a segmented transfer, which is not supported
// here", "node 5 answered twice: two devices may share node ID 5"; empty for a transaction that is
// done.
std::string SdoFailureReason(const SdoResult& result, std::chrono::milliseconds timeout);

// An upload request sent without waiting for its answer (the bus scan). False when not sent.
bool SendSdoUploadRequest(PortConnection& port, int nodeId, int index, int subIndex);
// The same, noted first in the port's answer ledger so that a second answer to it is noticed.
bool SendSdoUploadRequest(CanopenConnection& port, int nodeId, int index, int subIndex);

// The abort code this client sends when a node's answer opens a transfer it does not handle.
inline constexpr std::uint32_t kSdoClientAbortCode = 0x05040001;

}  // namespace orvane
