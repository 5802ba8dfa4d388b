/*
 * Builds the SdoStep results and frames that the transfer machines share. Every failure carries
 * its fault and abort code. A failure this client detects also queues its own abort frame, while a
 * node's abort only reports the code the node sent.
 */
#include "canopen/SdoTransferStep.h"

#include <utility>

#include "protocol/SdoProtocol.h"

namespace orvane {

SdoFrameBytes SdoAbortFrame(int index, int subIndex, std::uint32_t code)
{
    return SdoRequestFrame(0, kSdoAbort, index, subIndex, PackLittleEndian(code)).data;
}

SdoStep SdoClientAbortStep(SdoFault fault, std::uint32_t code, int index, int subIndex)
{
    SdoStep step;
    step.state = SdoStep::State::kFailed;
    step.fault = fault;
    step.abortCode = code;
    step.send.push_back(SdoAbortFrame(index, subIndex, code));
    return step;
}

SdoStep SdoNodeAbortStep(const SdoFrameBytes& frame)
{
    SdoStep step;
    step.state = SdoStep::State::kFailed;
    step.fault = SdoFault::kNodeAborted;
    // The node's code is the four value bytes, read as little-endian.
    step.abortCode = UnpackLittleEndian(frame.data() + kSdoValue, 4);
    return step;
}

SdoStep SdoSendStep(std::vector<SdoFrameBytes> frames)
{
    SdoStep step;
    step.send = std::move(frames);
    return step;
}

SdoStep SdoIgnoredStep()
{
    SdoStep step;
    step.ignored = true;
    return step;
}

SdoFrameBytes SdoTransferEntry::Frame(std::uint8_t command, std::uint32_t value) const
{
    // A request frame is an abort frame with the command byte overwritten, so the index, sub-index
    // and value bytes are laid out the same way.
    SdoFrameBytes frame = SdoAbortFrame(index, subIndex, value);
    frame[kSdoCommand] = command;
    return frame;
}

bool SdoTransferEntry::NamedIn(const SdoFrameBytes& frame) const
{
    // Compares the low and high index bytes and the sub-index byte: index 0x1018, sub-index 1
    // needs bytes 0x18, 0x10, 0x01.
    return frame[kSdoIndexLow] == (index & 0xFF) && frame[kSdoIndexHigh] == ((index >> 8) & 0xFF) &&
           frame[kSdoSubIndex] == (subIndex & 0xFF);
}

}  // namespace orvane
