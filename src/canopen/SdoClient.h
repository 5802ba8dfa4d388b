// Expedited SDO transactions of one port: write or read 1 to 4 bytes of one object-dictionary entry.
//
// Thread rule: any thread but a CAN server callback thread may call these (they block up to 2500 ms
// for the answer). Transactions on one port are serialised by the port's transaction lock.
#pragma once

#include <array>
#include <cstdint>

#include "canserver/PortConnection.h"

namespace orvane {

class SdoClient {
public:
    explicit SdoClient(PortConnection& port) : port_(port) {}

    // Expedited download. True when sent, answered in time and the answer is not an abort.
    bool WriteSdo(int nodeId, int index, int subIndex, const std::array<std::uint8_t, 4>& data, int size,
                  bool indicateSize);
    // Expedited upload. With data: true when answered in time and not aborted; size and all 8 answer
    // bytes are returned. Without data (the scan): arms, sends and returns whether it was sent.
    bool ReadSdo(int nodeId, int index, int subIndex, int* size, std::array<std::uint8_t, 8>* data);

    // Command byte of a download request.
    static std::uint8_t DownloadCommand(int size, bool indicateSize);
    // Size of an upload answer from its command byte.
    static int UploadSize(std::uint8_t command) { return 4 - ((command >> 2) & 3); }
    static bool IsAbort(std::uint8_t command) { return (command & 0xE0) == 0x80; }

private:
    PortConnection& port_;
};

}  // namespace orvane
