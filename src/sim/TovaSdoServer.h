// The SDO server of the simulated TOVA node: the generic SdoServer over the node's dictionary, plus
// the node's special downloads.
//
// Serves every transfer of SdoServer (expedited, segmented and block) on the numeric entries of
// TovaObjectDictionary and on the byte entries of TovaByteObjects (device name, hardware version,
// data block). Numeric entries take exactly their own size; an expedited upload answers with it
// (0x4F/0x4B/0x47/0x43). Besides plain entries it carries out the node's special downloads: store
// (0x1010 "save"), restore defaults (0x1011 "load"), the one-shot calibration write enable (0xA5 to
// 0x2D00) that the next download consumes (whatever becomes of it), calibration constants and
// erase entries guarded by it, and the all-channel sub-index 0xFF of 0x6424, 0x6425 and 0x6426.
//
// Not thread-safe: owned by one TovaNode and used only on the bus thread that drives it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/SdoAbortCode.h"
#include "sim/SdoDictionary.h"
#include "sim/SdoServer.h"
#include "sim/SimFrame.h"
#include "sim/TovaByteObjects.h"
#include "sim/TovaObjectDictionary.h"

namespace orvane::sim {

class TovaSdoServer : private SdoDictionary {
public:
    TovaSdoServer(int nodeId, TovaObjectDictionary& od);
    TovaSdoServer(const TovaSdoServer&) = delete;
    TovaSdoServer& operator=(const TovaSdoServer&) = delete;

    // A frame received on 0x600 + node ID at bus time now: the answers (none for a client's
    // abort) and, for a download that took effect, what it wrote.
    SdoServerAnswer Handle(const SimFrame& request, SimTime now);
    // The transfer in progress: when it times out, and its time-out abort once it has.
    std::optional<SimTime> Deadline() const { return server_.Deadline(); }
    std::vector<SimFrame> Tick(SimTime now) { return server_.Tick(now); }
    // Block download segments are coming: the frames are data, not requests.
    bool TakesBlockSegments() const { return server_.TakesBlockSegments(); }
    SdoServerSettings& Settings() { return server_.Settings(); }
    // After a reset: the write enable and any transfer are gone.
    void Reset();
    // Any transfer is gone, without a frame (the write enable stays).
    void EndTransfer() { server_.Reset(); }

    // The abort frame for a request's multiplexer.
    SimFrame AbortFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t code) const;
    // A size-indicated upload answer of size bytes (1 to 4) carrying value.
    SimFrame UploadFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t value, int size) const;

private:
    SdoAbortCode Read(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t>& bytes) const override;
    SdoWriteLimit WriteLimit(std::uint16_t index, std::uint8_t sub) const override;
    SdoAbortCode Write(std::uint16_t index, std::uint8_t sub, std::span<const std::uint8_t> bytes) override;

    const TovaByteObject* FindBytes(std::uint16_t index, std::uint8_t sub) const;
    bool HasObject(std::uint16_t index) const;
    SdoAbortCode CheckSpecial(std::uint16_t index, std::uint8_t sub, std::uint32_t value, bool enabled) const;
    void Apply(std::uint16_t index, std::uint8_t sub, std::uint32_t value);

    TovaObjectDictionary& od_;
    std::vector<TovaByteObject> bytes_;
    SdoServer server_;
    bool writeEnabled_ = false;
    bool enabledForThisDownload_ = false;  // the enable as the download in progress found it
};

}  // namespace orvane::sim
