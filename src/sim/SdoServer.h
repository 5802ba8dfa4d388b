// A generic SDO server of a simulated node: one request frame in, zero or more answer frames out,
// over an SdoDictionary. No threads, no clock: the bus time comes in with every call.
//
// Transfers:
// - Expedited upload (entries of 1 to 4 bytes, size indicated: 0x4F, 0x4B, 0x47, 0x43) and
//   expedited download with or without the size (without it, a fixed-size entry takes its own
//   size and a variable one 4 bytes).
// - Segmented upload (entries of 0 or more than 4 bytes; the length is always indicated) and
//   segmented download with or without the length; the toggle is checked on every segment
//   (0x05030000).
// - Block upload: the client's block size (1..127, else 0x05040002), the CRC when the client
//   supports it, a whole block answered at once, resent from the segment after the one the client
//   acknowledged (a sequence above the block sent: 0x05040003). When the client names a protocol
//   switch threshold and the entry holds no more bytes than that, the server answers with an
//   expedited or segmented upload instead, as the protocol allows.
// - Block download: the block size comes from the settings; each block is acknowledged with the
//   last sequence received in order (on the block's last sequence or on the transfer's last
//   segment); the CRC is checked when the client sends one (0x05040004).
// A download is refused before its data comes when the entry cannot take its announced length
// (fixed size: 0x06070010; more than a variable entry holds: 0x06070012); the dictionary sees only
// whole values, so a refused or broken transfer changes nothing.
//
// A transfer in progress ends with the client's abort (no answer), a new initiate (which then
// starts), a command that does not fit it (0x05040001), or the client's silence for the time-out
// (0x05040000, sent from Tick). While block download segments come in, every frame but an abort
// (0x80) counts as a segment: a sequence number cannot be told from an initiate.
//
// Abort frames carry the multiplexer of the transfer in progress, or else of the request.
//
// Thread rule: not thread-safe; owned by one node and used only on the thread that drives it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/SdoAbortCode.h"
#include "sim/SdoDictionary.h"
#include "sim/SimFrame.h"
#include "sim/SimNode.h"

namespace orvane::sim {

// A hostile server, for the client's tests. Each applies to every transfer it names.
struct SdoServerFaults {
    // Segmented upload segments and download segment answers carry the wrong toggle from the
    // second segment on.
    bool brokenToggle = false;
    // Segmented and block uploads bring 7 bytes more than they announce.
    bool moreThanAnnounced = false;
    // Segmented and block uploads announce 0xFFFFFFFF bytes (4 GiB).
    bool announceFourGiB = false;
    // A block upload sends the first half of its first block and then nothing more (not even its
    // own time-out abort) until the client aborts or starts anew.
    bool stopMidBlock = false;
    // A block upload ends with a wrong CRC.
    bool wrongCrc = false;

    bool operator==(const SdoServerFaults&) const = default;
};

struct SdoServerSettings {
    // Block size the server names for block downloads, 1 to 127.
    int blockSize = 127;
    // How long the server waits for the client's next frame of a transfer.
    SimTime timeout{3000000};
    SdoServerFaults faults;
};

// A download that took effect.
struct SdoWritten {
    std::uint16_t index = 0;
    std::uint8_t sub = 0;
};

struct SdoServerAnswer {
    std::vector<SimFrame> frames;
    std::optional<SdoWritten> wrote;
};

class SdoServer {
public:
    SdoServer(int nodeId, SdoDictionary& dictionary, SdoServerSettings settings = {});

    // A frame received on 0x600 + node ID at bus time now.
    SdoServerAnswer Handle(const SimFrame& request, SimTime now);
    // When the transfer in progress times out; nullopt when none waits.
    std::optional<SimTime> Deadline() const { return deadline_; }
    // At or after the deadline: the time-out abort of the transfer in progress.
    std::vector<SimFrame> Tick(SimTime now);
    // Ends any transfer without a frame (a reset of the node).
    void Reset();
    // Block download segments are coming: the frames are data, not commands.
    bool TakesBlockSegments() const { return state_ == State::kBlockDownloadSegments; }

    // Changes apply from the next frame on.
    SdoServerSettings& Settings() { return settings_; }

    SimFrame AbortFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t code) const;
    // An answer frame: command, the multiplexer and 4 bytes.
    SimFrame Frame(std::uint8_t command, std::uint16_t index, std::uint8_t sub, std::uint32_t value) const;

private:
    enum class State {
        kIdle,
        kUploadSegments,
        kDownloadSegments,
        kBlockUploadStart,
        kBlockUploadAck,
        kBlockUploadEnd,
        kBlockDownloadSegments,
        kBlockDownloadEnd,
        kStalled,  // a fault: the server has stopped answering this transfer
    };
    using Bytes = std::array<std::uint8_t, 8>;

    SdoServerAnswer Dispatch(const Bytes& d);
    SdoServerAnswer Continue(const Bytes& d);
    SdoServerAnswer Upload(std::uint16_t index, std::uint8_t sub);
    SdoServerAnswer StartUpload(std::vector<std::uint8_t> bytes);
    SdoServerAnswer UploadSegment(std::uint8_t command);
    SdoServerAnswer Download(const Bytes& d);
    SdoServerAnswer ExpeditedDownload(const Bytes& d, const SdoWriteLimit& limit);
    SdoServerAnswer DownloadSegment(const Bytes& d);
    SdoServerAnswer BlockUpload(const Bytes& d);
    SdoServerAnswer BlockUploadAck(const Bytes& d);
    std::vector<SimFrame> SendBlock();
    SdoServerAnswer BlockDownload(const Bytes& d);
    SdoServerAnswer BlockDownloadSegment(const Bytes& d);
    SdoServerAnswer BlockDownloadEnd(const Bytes& d);
    // The length check of a download: the announced or received count against the entry.
    SdoAbortCode CheckLength(std::size_t count, bool complete) const;
    SdoServerAnswer Finish(std::uint8_t command);
    SdoServerAnswer Abort(SdoAbortCode code);
    SdoServerAnswer Abort(std::uint16_t index, std::uint8_t sub, SdoAbortCode code);
    void Begin(State state, std::uint16_t index, std::uint8_t sub);
    void End();
    std::size_t Served() const { return data_.size(); }
    std::uint32_t Announced() const;

    int nodeId_;
    SdoDictionary& dictionary_;
    SdoServerSettings settings_;
    State state_ = State::kIdle;
    std::uint16_t index_ = 0;
    std::uint8_t sub_ = 0;
    std::vector<std::uint8_t> data_;        // an upload's bytes, or what a download brought so far
    std::size_t realSize_ = 0;              // an upload's own bytes (without a fault's extra)
    SdoWriteLimit limit_;                   // a download's entry
    std::optional<std::size_t> announced_;  // a download's announced length
    bool toggle_ = false;
    int segments_ = 0;           // segments of a segmented transfer so far
    std::size_t position_ = 0;   // block upload: first byte of the block being sent
    int blockSize_ = 0;          // block upload: the client's; block download: ours
    int blockSent_ = 0;          // block upload: segments of the block sent
    bool blockHasLast_ = false;  // block upload: the block holds the last segment
    bool firstBlock_ = false;    // block upload: no block acknowledged yet
    int lastSequence_ = 0;       // block download: last sequence taken in order
    bool clientCrc_ = false;
    std::optional<SimTime> deadline_;
};

}  // namespace orvane::sim
