/*
 * A fixed table pairs each adapter number with its default text, and QtBusDefaultText scans it in
 * order. Device error rows are kQtBusDeviceError plus 1 to 7, so 0x1103 gives "CAN device
 * connection error".
 */
#include "canserver/qtbus/QtBusResult.h"

namespace orvane {

namespace {

struct TextRow {
    std::int32_t number;
    const char* text;
};

// The lookup returns the first matching row, so each number should appear only once. A number
// without a row, such as kQtBusDeviceError itself, has no default text.
constexpr TextRow kTexts[] = {
    {kQtBusOk, "Success"},
    {kQtBusBadArgument, "Missing or malformed argument"},
    {kQtBusBadBitRate, "The bit rate is not a decimal number of bit/s between 1 and 1000000"},
    {kQtBusCreateFailed, "The CAN device could not be created"},
    {kQtBusUnknownDevice, "The CAN device name is not known to the CAN plugin"},
    {kQtBusConnectFailed, "The CAN device could not be connected"},
    {kQtBusConnectTimeout, "The CAN device did not finish connecting in time"},
    {kQtBusNotOpen, "The bus is not open"},
    {kQtBusWriteFailed, "The frame could not be written"},
    {kQtBusBadFrame, "The frame cannot be sent: COB-ID above 0x7ff or DLC above 8"},
    {kQtBusClosed, "The CAN server was closed while the operation was under way"},
    {kQtBusNoIoThread, "The CAN I/O thread has ended (program exit)"},
    {kQtBusBitRateNotSet, "The bit rate could not be set; the interface runs at its configured rate"},
    {kQtBusReceiveOverflow, "Received frames were left out: the receive queue was full"},
    {kQtBusLinkNotWatched, "The interface's link state cannot be followed"},
    {kQtBusBadLayer2Frame,
     "The frame cannot be sent: an extended identifier above 0x1fffffff, a base one above 0x7ff, a DLC "
     "above 8 (FD: 15) or an FD remote request"},
    {kQtBusNoFd, "The CAN interface cannot send CAN FD frames"},
    {kQtBusDeviceError + 1, "CAN device read error"},
    {kQtBusDeviceError + 2, "CAN device write error"},
    {kQtBusDeviceError + 3, "CAN device connection error"},
    {kQtBusDeviceError + 4, "CAN device configuration error"},
    {kQtBusDeviceError + 5, "Unknown CAN device error"},
    {kQtBusDeviceError + 6, "CAN device operation error"},
    {kQtBusDeviceError + 7, "CAN device time-out"},
    {kQtBusTxTimeout, "Transmission timed out"},
    {kQtBusLostArbitration, "Lost arbitration"},
    {kQtBusControllerProblem, "CAN controller problem"},
    {kQtBusProtocolViolation, "Protocol violation"},
    {kQtBusTransceiverProblem, "CAN transceiver problem"},
    {kQtBusNoAck, "No acknowledgement received on transmission (no other node on the bus?)"},
    {kQtBusBusOff, "Bus off: the controller stopped taking part in bus traffic"},
    {kQtBusBusError, "Bus error"},
};

}  // namespace

std::optional<std::string> QtBusDefaultText(std::int32_t number)
{
    for (const TextRow& row : kTexts) {
        if (row.number == number) return std::string(row.text);
    }
    // For example 0x1012 finds a row, and 0x1100 or 0x9999 gives nothing.
    return std::nullopt;
}

}  // namespace orvane
