/*
 * Tests the TOVA object-map helpers: how range codes map to names and calibration object indices,
 * how signature texts pack into bytes, and how channels map to sub-indices.
 */
#include "protocol/TovaObjectMap.h"

#include <gtest/gtest.h>

#include "protocol/SdoProtocol.h"

namespace orvane::tova {
namespace {

TEST(TovaObjectMap, CalibrationEntriesFollowTheColumnOrderWhileRangesKeepTheirCodes)
{
    const struct {
        std::string_view name;
        int code;
        std::uint16_t constants;
        std::uint16_t erase;
    } rows[] = {
        {"25mV", 2, 0x2B00, 0x2C00}, {"55mV", 1, 0x2B01, 0x2C01}, {"100mV", 0, 0x2B02, 0x2C02},
        {"1V", 3, 0x2B03, 0x2C03},   {"2.5V", 5, 0x2B04, 0x2C04}, {"5V", 4, 0x2B05, 0x2C05},
    };
    // Range codes are not in column order: code 2 is the first column, 25mV, so its objects sit at
    // 0x2B00 and 0x2C00. The index follows the column position, while kRangeNames is looked up by
    // code.
    for (const auto& r : rows) {
        EXPECT_EQ(kRangeNames[r.code], r.name);
        EXPECT_EQ(CalibrationConstantsIndex(r.code), r.constants) << r.name;
        EXPECT_EQ(CalibrationEraseIndex(r.code), r.erase) << r.name;
    }
}

TEST(TovaObjectMap, SignaturesAreTheTextsLowestByteFirst)
{
    // Packed lowest byte first, each signature's bytes spell its text in reading order.
    EXPECT_EQ(PackLittleEndian(kSaveSignature), (std::array<std::uint8_t, 4>{'s', 'a', 'v', 'e'}));
    EXPECT_EQ(PackLittleEndian(kLoadSignature), (std::array<std::uint8_t, 4>{'l', 'o', 'a', 'd'}));
    // Channel 0 maps to sub-index 1 and the last channel to 64.
    EXPECT_EQ(ChannelSubIndex(0), 1);
    EXPECT_EQ(ChannelSubIndex(kChannels - 1), 64);
}

}  // namespace
}  // namespace orvane::tova
