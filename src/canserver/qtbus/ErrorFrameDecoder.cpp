/*
 * Turns an error frame's class bits and up to eight payload bytes into a report. Decoder copies
 * the payload into a zero-filled array, sets the passive status from bus-off, passive and
 * back-to-active bits, then adds one numbered error per set class in a fixed order, each with text
 * built from the bit tables and, when counters are present, the transmit and receive error
 * counters. DecodeErrorFrame builds one Decoder per frame and runs it once.
 */
#include "canserver/qtbus/ErrorFrameDecoder.h"

#include <array>
#include <cstdio>

#include "canserver/qtbus/QtBusResult.h"

namespace orvane {

namespace {

enum ErrorClass : std::uint32_t {
    kTxTimeout = 0x001,
    kLostArbitration = 0x002,
    kController = 0x004,
    kProtocol = 0x008,
    kTransceiver = 0x010,
    kNoAck = 0x020,
    kBusOff = 0x040,
    kBusError = 0x080,
    kRestarted = 0x100,
    kCounters = 0x200,
};

enum ControllerBits : std::uint8_t {
    kRxOverflow = 0x01,
    kTxOverflow = 0x02,
    kRxWarning = 0x04,
    kTxWarning = 0x08,
    kRxPassive = 0x10,
    kTxPassive = 0x20,
    kBackToActive = 0x40,
};

struct BitText {
    std::uint8_t bit;
    const char* text;
};

// The passive and back-to-active bits have no text here; DecodeStatus turns them into the status
// instead.
constexpr BitText kControllerTexts[] = {
    {kRxOverflow, "receive buffer overflow"},
    {kTxOverflow, "transmit buffer overflow"},
    {kRxWarning, "receive error warning level reached"},
    {kTxWarning, "transmit error warning level reached"},
};

constexpr BitText kProtocolTypeTexts[] = {
    {0x01, "single bit error"},
    {0x02, "frame format error"},
    {0x04, "bit stuffing error"},
    {0x08, "unable to send dominant bit"},
    {0x10, "unable to send recessive bit"},
    {0x20, "bus overload"},
    {0x40, "active error announcement"},
    {0x80, "error while transmitting"},
};

// A location is matched as a whole value, not as bits; a value not listed gives no text.
constexpr BitText kProtocolLocationTexts[] = {
    {0x03, "start of frame"},
    {0x02, "identifier bits 28-21"},
    {0x06, "identifier bits 20-18"},
    {0x04, "SRR bit"},
    {0x05, "IDE bit"},
    {0x07, "identifier bits 17-13"},
    {0x0f, "identifier bits 12-5"},
    {0x0e, "identifier bits 4-0"},
    {0x0c, "RTR bit"},
    {0x0d, "reserved bit 1"},
    {0x09, "reserved bit 0"},
    {0x0b, "data length code"},
    {0x0a, "data field"},
    {0x08, "CRC sequence"},
    {0x18, "CRC delimiter"},
    {0x19, "ACK slot"},
    {0x1b, "ACK delimiter"},
    {0x1a, "end of frame"},
    {0x12, "intermission"},
};

// "a, b, c" of the texts whose bits are set in value.
std::string JoinSetBits(std::uint8_t value, const BitText* begin, const BitText* end)
{
    std::string joined;
    for (const BitText* row = begin; row != end; ++row) {
        // Texts follow table order: value 0x05 with kProtocolTypeTexts gives "single bit error,
        // bit stuffing error".
        if ((value & row->bit) == 0) continue;
        if (!joined.empty()) joined += ", ";
        joined += row->text;
    }
    return joined;
}

std::string LocationText(std::uint8_t location)
{
    for (const BitText& row : kProtocolLocationTexts) {
        if (row.bit == location) return row.text;
    }
    return {};
}

std::string Hex2(std::uint8_t value)
{
    // "0x", two hex digits and the terminator fit in eight chars; 10 formats as "0x0a".
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

class Decoder {
public:
    Decoder(std::uint32_t errorClass, const std::uint8_t* data, std::size_t size) : class_(errorClass)
    {
        // Copies at most eight bytes; a short or null payload leaves the rest zero, so bytes_[6]
        // and bytes_[7] can always be read.
        for (std::size_t i = 0; data != nullptr && i < size && i < bytes_.size(); ++i) bytes_[i] = data[i];
        // Counters are trusted only with a full eight-byte payload and either the counters or the
        // controller class bit set.
        countersValid_ = (errorClass & (kCounters | kController)) != 0 && data != nullptr && size >= 8;
    }

    ErrorFrameReport Run()
    {
        // Status is decided before any error is added, so it is set even for a frame that adds no
        // error.
        DecodeStatus();
        if (Has(kTxTimeout)) Add(kQtBusTxTimeout, "Transmission timed out");
        if (Has(kLostArbitration)) {
            Add(kQtBusLostArbitration, "Lost arbitration at bit " + std::to_string(bytes_[0]));
        }
        DecodeController();
        DecodeProtocol();
        if (Has(kTransceiver))
            Add(kQtBusTransceiverProblem, "Transceiver problem, status " + Hex2(bytes_[4]));
        if (Has(kNoAck)) {
            Add(kQtBusNoAck, "No acknowledgement received on transmission (no other node on the bus?)");
        }
        if (Has(kBusOff)) Add(kQtBusBusOff, "Bus off: the controller stopped taking part in bus traffic");
        return std::move(report_);
    }

private:
    bool Has(std::uint32_t bit) const { return (class_ & bit) != 0; }

    void Add(std::int32_t number, std::string text)
    {
        // Counters of 96 and 0 append " (error counters: transmit 96, receive 0)" to each error of
        // the frame.
        if (countersValid_) {
            text += " (error counters: transmit " + std::to_string(bytes_[6]) + ", receive " +
                    std::to_string(bytes_[7]) + ")";
        }
        report_.errors.push_back({number, std::move(text)});
    }

    void DecodeStatus()
    {
        const std::uint8_t controller = Has(kController) ? bytes_[1] : 0;
        // Bus-off or a passive bit wins over a restart: class kBusOff | kRestarted gives passive
        // 1.
        if (Has(kBusOff) || (controller & (kRxPassive | kTxPassive)) != 0) {
            report_.passive = 1;
        } else if (Has(kRestarted) || (controller & kBackToActive) != 0) {
            report_.passive = 0;
        }
    }

    void DecodeController()
    {
        if (!Has(kController)) return;
        const std::uint8_t controller = bytes_[1];
        // A controller byte of zero gives "unspecified"; a byte with only status bits, such as
        // 0x10, adds no controller error at all.
        if (controller == 0) {
            Add(kQtBusControllerProblem, "Controller problem: unspecified");
            return;
        }
        const std::string problems =
            JoinSetBits(controller, std::begin(kControllerTexts), std::end(kControllerTexts));
        if (!problems.empty()) Add(kQtBusControllerProblem, "Controller problem: " + problems);
    }

    void DecodeProtocol()
    {
        // The bus-error class adds a plain "Bus error" only without the protocol class; with it,
        // it is folded into the protocol violation.
        if (!Has(kProtocol)) {
            if (Has(kBusError)) Add(kQtBusBusError, "Bus error");
            return;
        }
        std::string text = "Protocol violation";
        const std::string kinds =
            JoinSetBits(bytes_[2], std::begin(kProtocolTypeTexts), std::end(kProtocolTypeTexts));
        // Type byte 0x02 with location 0x08 gives "Protocol violation: frame format error at CRC
        // sequence".
        text += kinds.empty() ? ": unspecified" : ": " + kinds;
        const std::string location = LocationText(bytes_[3]);
        if (!location.empty()) text += " at " + location;
        Add(kQtBusProtocolViolation, std::move(text));
    }

    std::uint32_t class_;
    std::array<std::uint8_t, 8> bytes_{};
    bool countersValid_ = false;
    ErrorFrameReport report_;
};

}  // namespace

ErrorFrameReport DecodeErrorFrame(std::uint32_t errorClass, const std::uint8_t* data, std::size_t size)
{
    return Decoder(errorClass, data, size).Run();
}

}  // namespace orvane
