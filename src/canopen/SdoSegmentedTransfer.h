// The state machines of the expedited and segmented SDO transfers, as the client runs them.
//
// Upload: the upload request; an expedited answer is the value, a segmented one (length announced
// or not) goes on with segment requests until the node's last segment. Download: 1 to 4 bytes go
// expedited when allowed, anything else segmented with its length announced.
//
// Every answer is checked: an initiate answer must name the entry (otherwise it is left alone),
// every answer must be of the class its step awaits (otherwise abort 0x05040001), each segment must
// carry the toggle bit this client expects (otherwise abort 0x05030000). An upload announcing more
// than the maximum size is refused on its initiate answer, before any memory is taken (0x05040005);
// one without a length that grows beyond the maximum is aborted with the same code. More data than
// announced aborts with 0x06070012 (length too high) as soon as the segment that carries it comes;
// a last segment that leaves the data short of the announced length with 0x06070013.
//
// Thread rule: plain objects, driven by one thread (see SdoTransferStep).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "canopen/SdoTransferStep.h"

namespace orvane {

class SdoSegmentedUpload {
public:
    SdoSegmentedUpload(int index, int subIndex, std::size_t maxSize = kSdoDefaultMaxSize);

    SdoStep Start();
    SdoStep OnAnswer(const SdoFrameBytes& frame);
    SdoStep OnTimeout() const { return entry_.TimedOut(); }
    SdoStep Cancel() const { return entry_.Cancelled(); }

    // The bytes received so far; the whole data once done.
    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t> TakeData() { return std::move(data_); }
    // The announced length, or 0 when the node announces none.
    std::size_t Total() const { return sized_ ? announced_ : 0; }

private:
    enum class Phase { kInitiate, kSegments, kEnded };
    SdoStep OnInitiateAnswer(const SdoFrameBytes& frame);
    SdoStep OnSegment(const SdoFrameBytes& frame);
    SdoStep End(SdoStep step);

    const SdoTransferEntry entry_;
    const std::size_t maxSize_;
    Phase phase_ = Phase::kInitiate;
    bool toggle_ = false;
    bool sized_ = false;
    std::size_t announced_ = 0;
    std::vector<std::uint8_t> data_;
};

class SdoSegmentedDownload {
public:
    // data must outlive the transfer. expedited: 1 to 4 bytes go in the initiate frame.
    SdoSegmentedDownload(int index, int subIndex, std::span<const std::uint8_t> data, bool expedited);

    SdoStep Start();
    SdoStep OnAnswer(const SdoFrameBytes& frame);
    SdoStep OnTimeout() const { return entry_.TimedOut(); }
    SdoStep Cancel() const { return entry_.Cancelled(); }

    // The bytes the node confirmed.
    std::size_t Confirmed() const { return confirmed_; }
    std::size_t Total() const { return data_.size(); }

private:
    enum class Phase { kInitiate, kSegments, kEnded };
    SdoFrameBytes NextSegment();
    SdoStep End(SdoStep step);

    const SdoTransferEntry entry_;
    const std::span<const std::uint8_t> data_;
    const bool expedited_;
    Phase phase_ = Phase::kInitiate;
    bool toggle_ = false;
    std::size_t confirmed_ = 0;
    std::size_t sent_ = 0;  // bytes sent, the last segment's included
};

}  // namespace orvane
