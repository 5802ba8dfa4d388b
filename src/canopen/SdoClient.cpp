/*
 * Runs the client's expedited SDO transactions. Download and Upload each build one request frame
 * and pass it to Transact, which derives the answer pattern from that request, lets the channel
 * send it and wait, and sorts the exchange into an SdoResult. A conflict recorded for the node
 * outranks whatever the answer says. An answer that is neither an abort nor the awaited kind makes
 * the client send its own abort before failing. SdoFailureReason turns a result into text for the
 * user, and SendSdoUploadRequest sends a request without waiting.
 */
#include "canopen/SdoClient.h"

#include <cstdio>

#include "canopen/CanopenConnection.h"
#include "protocol/FunctionCodes.h"
#include "protocol/SdoAbortCode.h"

namespace orvane {
namespace {

// Tells the node that this client ends the transfer named by the answer.
void SendAbort(PortConnection& port, int nodeId, const std::array<std::uint8_t, 8>& answer)
{
    // The abort copies the index and sub-index from the answer, so the node can tell which
    // transfer this client ends.
    CanFrame abort = SdoRequestFrame(nodeId, kSdoAbort, 0, 0, PackLittleEndian(kSdoClientAbortCode));
    abort.data[kSdoIndexLow] = answer[kSdoIndexLow];
    abort.data[kSdoIndexHigh] = answer[kSdoIndexHigh];
    abort.data[kSdoSubIndex] = answer[kSdoSubIndex];
    port.SendFrame(&abort);
}

// Whether an answer that is no abort is the one the request awaits.
bool IsAwaitedAnswer(std::uint8_t command, bool upload)
{
    // A segmented upload answer fails this test for an upload, so it ends as UnexpectedAnswer.
    return upload ? IsSdoExpeditedUpload(command) : IsSdoDownloadConfirm(command);
}

}  // namespace

SdoClient::SdoClient(PortConnection& port, SdoChannel& channel, std::chrono::milliseconds timeout)
    : port_(port), channel_(channel), timeout_(timeout)
{
}

// The connection serves both as the port that sends and as the owner of the channel, through
// Sdo().
SdoClient::SdoClient(CanopenConnection& connection, std::chrono::milliseconds timeout)
    : SdoClient(connection, connection.Sdo(), timeout)
{
}

SdoResult SdoClient::Download(int nodeId, int index, int subIndex, const std::array<std::uint8_t, 4>& data,
                              int size, bool indicateSize, std::stop_token stop)
{
    return Transact(nodeId,
                    SdoRequestFrame(nodeId, SdoDownloadCommand(size, indicateSize), index, subIndex, data),
                    false, std::move(stop));
}

SdoResult SdoClient::Upload(int nodeId, int index, int subIndex, std::stop_token stop)
{
    return Transact(nodeId, SdoRequestFrame(nodeId, kSdoUploadRequest, index, subIndex, {}), true,
                    std::move(stop));
}

bool SdoClient::ReadSdo(int nodeId, int index, int subIndex, int* size, std::array<std::uint8_t, 8>* data)
{
    // No stop token is passed, so this waits up to the full time-out.
    const SdoResult result = Upload(nodeId, index, subIndex);
    if (!result.Ok()) return false;
    if (size != nullptr) *size = result.size;
    if (data != nullptr) *data = result.answer;
    return true;
}

SdoResult SdoClient::Transact(int nodeId, const CanFrame& request, bool upload, std::stop_token stop)
{
    // The expected frame copies the request's data, but the mask compares only bytes 1 to 3 (index
    // and sub-index), the COB-ID, RTR and DLC. Any 8-byte frame from 0x580 + node that names the
    // entry settles the transaction, whatever its command byte.
    FramePattern expected;
    expected.cobId = static_cast<std::uint16_t>(kCobSdoAnswer + nodeId);
    expected.dlc = kSdoFrameLength;
    expected.data = request.data;
    FramePattern mask;
    mask.cobId = 0x7FF;
    mask.rtr = 1;
    mask.dlc = 0x0F;
    mask.data = {0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    // The empty Accept adds no check beyond the pattern.
    const SdoExchange exchange =
        channel_.Transact(port_, request, expected, mask, {}, timeout_, std::move(stop));
    SdoResult result;
    switch (exchange.outcome) {
        case SdoExchange::Outcome::NotSent:
            return result;
        case SdoExchange::Outcome::TimedOut:
            result.outcome = SdoResult::Outcome::TimedOut;
            return result;
        case SdoExchange::Outcome::Cancelled:
            result.outcome = SdoResult::Outcome::Cancelled;
            return result;
        case SdoExchange::Outcome::Answered:
            break;
    }
    result.answer = exchange.answer.data;
    const std::uint8_t command = result.answer[kSdoCommand];
    // The conflict is tested first, so even a well-formed confirmation from a node whose ID is
    // shared is not reported as Done.
    if (exchange.conflict) {
        result.outcome = SdoResult::Outcome::Conflict;
        result.conflict = *exchange.conflict;
    } else if (IsSdoAbort(command)) {
        result.outcome = SdoResult::Outcome::Aborted;
        // The node's abort code sits in the four value bytes, lowest byte first.
        result.abortCode = UnpackLittleEndian(result.answer.data() + kSdoValue, 4);
    } else if (!IsAwaitedAnswer(command, upload)) {
        // A segmented upload leaves the transfer open on the node, and an answer of the wrong
        // kind is a protocol error: either way the node must hear that this client ends it. The
        // code for an invalid or unknown command specifier is the one the protocol gives for an
        // answer a side cannot handle; it names the cause better than a general error would.
        SendAbort(port_, nodeId, result.answer);
        result.outcome = SdoResult::Outcome::UnexpectedAnswer;
    } else {
        result.outcome = SdoResult::Outcome::Done;
        // The command byte tells how many of the four value bytes hold the value.
        if (upload) result.size = SdoUploadSize(command);
    }
    return result;
}

namespace {

std::string UnexpectedAnswerReason(std::uint8_t command)
{
    if (IsSdoSegmentedUpload(command))
        return "the node answers with a segmented transfer, which is not supported here";
    // The buffer holds the fixed text plus the two hex digits of the command byte.
    char text[96];
    std::snprintf(text, sizeof text,
                  "the node answered with command byte 0x%02x, which does not answer this request", command);
    return text;
}

}  // namespace

std::string SdoFailureReason(const SdoResult& result, std::chrono::milliseconds timeout)
{
    switch (result.outcome) {
        case SdoResult::Outcome::NotSent:
            return "the request could not be sent";
        case SdoResult::Outcome::TimedOut:
            // The result does not carry the time-out, so the caller passes the same value the
            // client used.
            return "no answer within " + std::to_string(timeout.count()) + " ms";
        case SdoResult::Outcome::Cancelled:
            return "cancelled";
        case SdoResult::Outcome::Aborted:
            return "the node aborted the transfer: " + SdoAbortText(result.abortCode);
        case SdoResult::Outcome::UnexpectedAnswer:
            return UnexpectedAnswerReason(result.answer[kSdoCommand]);
        case SdoResult::Outcome::Conflict:
            return result.conflict;
        case SdoResult::Outcome::Done:
            break;
    }
    // A Done result yields an empty reason.
    return {};
}

bool SendSdoUploadRequest(PortConnection& port, int nodeId, int index, int subIndex)
{
    CanFrame request = SdoRequestFrame(nodeId, kSdoUploadRequest, index, subIndex, {});
    return port.SendFrame(&request);
}

bool SendSdoUploadRequest(CanopenConnection& port, int nodeId, int index, int subIndex)
{
    CanFrame request = SdoRequestFrame(nodeId, kSdoUploadRequest, index, subIndex, {});
    // The request is noted before it is sent, so the ledger can recognise a second answer to it;
    // the PortConnection overload skips this step.
    port.Sdo().NoteRequest(request, std::chrono::steady_clock::now());
    return port.SendFrame(&request);
}

}  // namespace orvane
