/*
 * Tests the SDO framing helpers: the block-transfer CRC, the command bytes built for segmented and
 * block transfers with the fields read back from frames, and the abort-code texts. The expected
 * values are written as plain numbers, so each helper is checked against fixed bytes rather than
 * against another helper.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "protocol/SdoAbortCode.h"
#include "protocol/SdoBlockCrc.h"
#include "protocol/SdoTransferFrames.h"

namespace orvane {
namespace {

TEST(SdoBlockCrc, MatchesTheStandardCheckValueAndContinuesAcrossPieces)
{
    // CRC-16 with 0x1021, start 0, unreflected: the check value of "123456789" is 0x31C3.
    constexpr std::string_view text = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(SdoBlockCrc({bytes, text.size()}), 0x31C3);
    // The second argument carries the CRC of the earlier bytes, so the first four bytes and then
    // the rest give the same result as one pass; an empty span gives the start value 0.
    EXPECT_EQ(SdoBlockCrc({bytes + 4, text.size() - 4}, SdoBlockCrc({bytes, 4})), 0x31C3);
    EXPECT_EQ(SdoBlockCrc({}), 0x0000);
}

TEST(SdoTransferFrames, SegmentCommandBytesFollowTheProtocol)
{
    struct Case {
        std::uint8_t command;
        std::uint8_t expected;
    };
    // The middle argument is the data-byte count, stored as 7 minus it in bits 1 to 3: 3 bytes
    // puts 4 there (0x08), plus 0x01 for the last segment, giving 0x09. The toggle adds 0x10.
    // Block-end commands hold the unused count in bits 2 to 4, so 3 adds 0x0C and 6 adds 0x18,
    // each to 0xC1. A block segment puts the sequence number in the low seven bits and the last
    // flag in 0x80.
    const Case cases[] = {
        {SdoDownloadSegmentCommand(false, 7, false), 0x00},
        {SdoDownloadSegmentCommand(true, 7, false), 0x10},
        {SdoDownloadSegmentCommand(false, 3, true), 0x09},
        {SdoDownloadSegmentCommand(true, 1, true), 0x1D},
        {SdoUploadSegmentRequest(false), 0x60},
        {SdoUploadSegmentRequest(true), 0x70},
        {SdoUploadSegmentCommand(true, 2, true), 0x1B},
        {SdoDownloadSegmentAnswer(false), 0x20},
        {SdoDownloadSegmentAnswer(true), 0x30},
        {SdoBlockEndCommand(kSdoServerBlockUploadEnd, 3), 0xCD},
        {SdoBlockEndCommand(kSdoBlockDownloadEnd, 6), 0xD9},
        {SdoBlockSegmentCommand(127, true), 0xFF},
        {SdoBlockSegmentCommand(5, false), 0x05},
    };
    for (const Case& c : cases) EXPECT_EQ(c.command, c.expected) << std::hex << int(c.expected);
    // Reading back inverts the field: 0x0B holds 5 in bits 1 to 3, so 7 - 5 = 2 bytes, and 0x10
    // holds 0, so 7.
    EXPECT_EQ(SdoSegmentCount(0x0B), 2);
    EXPECT_EQ(SdoSegmentCount(0x10), 7);
    EXPECT_EQ(SdoBlockEndUnused(0xCD), 3);
    // The index in bytes 1 and 2, lowest first, is 0x1008; the length in bytes 4 to 7 is 0x15 =
    // 21.
    const std::array<std::uint8_t, 8> initiate{0x41, 0x08, 0x10, 0x00, 0x15, 0x00, 0x00, 0x00};
    EXPECT_EQ(SdoAnnouncedLength(initiate), 21u);
    EXPECT_EQ(SdoIndexOf(initiate), 0x1008);
}

TEST(SdoTransferFrames, BlockAbortCodesHaveTheirMeanings)
{
    EXPECT_EQ(SdoAbortText(0x05040004), "0x05040004: CRC error");
    EXPECT_EQ(SdoAbortText(0x05040003), "0x05040003: invalid sequence number");
    EXPECT_EQ(SdoAbortText(0x05040002), "0x05040002: invalid block size");
}

}  // namespace
}  // namespace orvane
