/*
 * Maps a CANopen emergency error code to its text by searching a constant table linearly.
 * EmergencyCodeMeaning tries the exact code first, then ever coarser masks. 0x0000 and 0xFFxx are
 * handled before the masks.
 */
#include "canopen/EmergencyCodes.h"

#include <array>
#include <utility>

namespace orvane {

namespace {

constexpr std::array<std::pair<std::uint16_t, std::string_view>, 35> kMeanings = {{
    {0x0000, "Error reset or no error"},
    {0x1000, "Generic error"},
    {0x2000, "Current"},
    {0x2100, "Current, device input side"},
    {0x2200, "Current inside the device"},
    {0x2300, "Current, device output side"},
    {0x3000, "Voltage"},
    {0x3100, "Mains voltage"},
    {0x3200, "Voltage inside the device"},
    {0x3300, "Output voltage"},
    {0x4000, "Temperature"},
    {0x4100, "Ambient temperature"},
    {0x4200, "Device temperature"},
    {0x5000, "Device hardware"},
    {0x6000, "Device software"},
    {0x6100, "Internal software"},
    {0x6200, "User software"},
    {0x6300, "Data set"},
    {0x7000, "Additional modules"},
    {0x8000, "Monitoring"},
    {0x8100, "Communication"},
    {0x8110, "CAN overrun (objects lost)"},
    {0x8120, "CAN in error passive mode"},
    {0x8130, "Life guard error or heartbeat error"},
    {0x8140, "Recovered from bus off"},
    {0x8150, "CAN-ID collision"},
    {0x8200, "Protocol error"},
    {0x8210, "PDO not processed due to length error"},
    {0x8220, "PDO length exceeded"},
    {0x8230, "DAM MPDO not processed, destination object not available"},
    {0x8240, "Unexpected SYNC data length"},
    {0x8250, "RPDO timeout"},
    {0x9000, "External error"},
    {0xF000, "Additional functions"},
    {0xFF00, "Device specific"},
}};

std::string_view Find(std::uint16_t code)
{
    for (const auto& [key, text] : kMeanings) {
        if (key == code) return text;
    }
    // An empty view means the key is not in the table.
    return {};
}

}  // namespace

std::string_view EmergencyCodeMeaning(std::uint16_t code)
{
    // Zero is handled here because the loop below skips keys that mask to 0.
    if (code == 0x0000) return Find(0x0000);
    if ((code & 0xFF00) == 0xFF00) return Find(0xFF00);
    // For 0x8131: 0x8131 is not found, and 0x8130 gives "Life guard error or heartbeat error". For
    // 0x2345: 0x2345 and 0x2340 miss, and 0x2300 gives "Current, device output side".
    for (const std::uint16_t mask : {0xFFFF, 0xFFF0, 0xFF00, 0xF000}) {
        const auto key = static_cast<std::uint16_t>(code & mask);
        // Without this skip, a code such as 0x0123 would fall to 0x0000 and read as "no error". It
        // ends at "Unknown error code" instead.
        if (key == 0) continue;
        if (const std::string_view text = Find(key); !text.empty()) return text;
    }
    return "Unknown error code";
}

}  // namespace orvane
