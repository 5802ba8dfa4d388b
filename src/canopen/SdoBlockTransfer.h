// The state machines of the SDO block upload and download, as the client runs them.
//
// Upload: the initiate (block size, CRC supported, no switch to segmented), the node's initiate
// answer (CRC, length), the start; then blocks of segments the node sends unanswered. This client
// takes a segment only when its sequence number follows the last one taken; a block ends with the
// segment numbered as the block size or with the transfer's last segment, and its acknowledgement
// names the last segment taken in order, so the node sends again from the one after. The end frame
// gives the unused bytes of the last segment and the CRC; the client confirms it.
// Download: the initiate with the length; the node's answer names the block size; this client sends
// a block, and after each acknowledgement goes on after the last segment it names (again from
// there when a segment was lost), then the end frame with the CRC.
//
// Checks: an initiate answer must name the entry (otherwise it is left alone); every frame must be
// of the class its step awaits (0x05040001); a block size outside 1..127 (0x05040002); a sequence
// number of 0 or beyond the block, or an acknowledgement of a segment never sent (0x05040003); a
// wrong CRC (0x05040004); an announced length beyond the maximum size, refused before any memory is
// taken, or data without a length growing beyond it (0x05040005); more data than announced
// (0x06070012), less (0x06070013).
//
// A node that aborts the initiate refuses block transfer (whatever its code): Refused() tells the
// driver to go on with a segmented transfer of the same entry.
//
// Thread rule: plain objects, driven by one thread (see SdoTransferStep).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "canopen/SdoTransferStep.h"

namespace orvane {

class SdoBlockUpload {
public:
    SdoBlockUpload(int index, int subIndex, std::size_t maxSize = kSdoDefaultMaxSize, int blockSize = 127);

    SdoStep Start();
    SdoStep OnAnswer(const SdoFrameBytes& frame);
    SdoStep OnTimeout() const { return entry_.TimedOut(); }
    SdoStep Cancel() const { return entry_.Cancelled(); }
    // The node aborted the initiate: it does not take block transfers of this entry.
    bool Refused() const { return refused_; }

    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t> TakeData() { return std::move(data_); }
    std::size_t Total() const { return sized_ ? announced_ : 0; }

private:
    enum class Phase { kInitiate, kBlocks, kEnd, kEnded };
    SdoStep OnInitiateAnswer(const SdoFrameBytes& frame);
    SdoStep OnSegment(const SdoFrameBytes& frame);
    SdoStep OnEnd(const SdoFrameBytes& frame);
    SdoStep End(SdoStep step);

    const SdoTransferEntry entry_;
    const std::size_t maxSize_;
    const int blockSize_;
    Phase phase_ = Phase::kInitiate;
    bool refused_ = false;
    bool crc_ = false;
    bool sized_ = false;
    std::size_t announced_ = 0;
    int taken_ = 0;                       // sequence number of the last segment taken in order in this block
    std::array<std::uint8_t, 7> last_{};  // the last segment, until the end frame says its length
    std::vector<std::uint8_t> data_;
};

class SdoBlockDownload {
public:
    // data must outlive the transfer.
    SdoBlockDownload(int index, int subIndex, std::span<const std::uint8_t> data);

    SdoStep Start();
    SdoStep OnAnswer(const SdoFrameBytes& frame);
    SdoStep OnTimeout() const { return entry_.TimedOut(); }
    SdoStep Cancel() const { return entry_.Cancelled(); }
    bool Refused() const { return refused_; }

    std::size_t Confirmed() const { return confirmed_; }
    std::size_t Total() const { return data_.size(); }

private:
    enum class Phase { kInitiate, kBlocks, kEnd, kEnded };
    SdoStep SendBlock();
    SdoStep OnAck(const SdoFrameBytes& frame);
    SdoStep End(SdoStep step);

    const SdoTransferEntry entry_;
    const std::span<const std::uint8_t> data_;
    Phase phase_ = Phase::kInitiate;
    bool refused_ = false;
    bool crc_ = false;
    int blockSize_ = 0;
    std::size_t confirmed_ = 0;  // bytes acknowledged; the current block starts here
    int sentSegments_ = 0;       // segments of the current block
    bool lastSent_ = false;      // the current block holds the last segment
};

}  // namespace orvane
