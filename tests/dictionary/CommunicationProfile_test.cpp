// The built-in communication objects: the text reads cleanly, and the entries a node without an
// EDS is read and configured by have the types, access and node-relative defaults of CiA 301.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "dictionary/CommunicationProfile.h"
#include "dictionary/EdsReader.h"

namespace orvane::dictionary {
namespace {

TEST(CommunicationProfileTest, TextReadsWithoutFaultOrWarning)
{
    const EdsRead read = ReadEdsText(CommunicationProfileEdsText(), "profile.eds");
    ASSERT_TRUE(read.Ok()) << read.fault;
    // The streamed message is only evaluated when the expectation fails, so front() is called only
    // when the list has an entry.
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
    // The built-in description and the EDS text of the profile are held apart, and comparing every
    // object keeps the two from drifting.
    EXPECT_EQ(read.description->objects, CommunicationProfile().objects);
}

TEST(CommunicationProfileTest, HoldsTheCommunicationObjectsAndNoOthers)
{
    const DeviceDescription& d = CommunicationProfile();
    // These are the communication objects a node without an EDS is read and configured by, from
    // the device type up to the fourth PDO mapping. A missing one is reported in hex.
    for (std::uint16_t index :
         {0x1000, 0x1001, 0x1002, 0x1003, 0x1005, 0x1006, 0x1007, 0x1008, 0x1009, 0x100A,
          0x100C, 0x100D, 0x1010, 0x1011, 0x1014, 0x1015, 0x1016, 0x1017, 0x1018, 0x1200,
          0x1400, 0x1403, 0x1600, 0x1603, 0x1800, 0x1803, 0x1A00, 0x1A03}) {
        EXPECT_TRUE(d.objects.contains(index)) << std::hex << index;
    }
    // This checks the other way round: every object must lie in 0x1000..0x1FFF, so no
    // device-profile or manufacturer object enters the profile.
    for (const auto& [index, object] : d.objects) {
        EXPECT_GE(index, 0x1000);
        EXPECT_LT(index, 0x2000);
    }
}

struct ProfileEntryRow {
    std::uint16_t index;
    std::uint8_t sub;
    std::uint16_t dataType;
    AccessType access;
    std::optional<std::uint64_t> defaultForNode5;  // nothing: no default
};

TEST(CommunicationProfileTest, EntriesHaveTheirTypeAccessAndDefault)
{
    // The types are CiA 301 codes: 0x0005 UNSIGNED8, 0x0006 UNSIGNED16, 0x0007 UNSIGNED32 and
    // 0x0009 VISIBLE_STRING. Node-relative defaults resolve for node 5 by adding 5: the SDO server
    // COB-IDs are 0x600+5 = 0x605 and 0x580+5 = 0x585, RPDO1 is 0x200+5 = 0x205, TPDO4 is 0x480+5
    // = 0x485 and the emergency object is 0x80+5 = 0x85. 0x1005 stays 0x80 whatever the node.
    const ProfileEntryRow rows[] = {
        {0x1000, 0, 0x0007, AccessType::ReadOnly, std::nullopt},
        {0x1001, 0, 0x0005, AccessType::ReadOnly, std::nullopt},
        {0x1003, 0, 0x0005, AccessType::ReadWrite, std::nullopt},
        {0x1003, 1, 0x0007, AccessType::ReadOnly, std::nullopt},
        {0x1005, 0, 0x0007, AccessType::ReadWrite, 0x80},
        {0x1008, 0, 0x0009, AccessType::Const, std::nullopt},
        {0x100C, 0, 0x0006, AccessType::ReadWrite, 0},
        {0x1014, 0, 0x0007, AccessType::ReadWrite, 0x85},
        {0x1017, 0, 0x0006, AccessType::ReadWrite, 0},
        {0x1018, 1, 0x0007, AccessType::ReadOnly, std::nullopt},
        {0x1018, 4, 0x0007, AccessType::ReadOnly, std::nullopt},
        {0x1200, 1, 0x0007, AccessType::ReadOnly, 0x605},
        {0x1200, 2, 0x0007, AccessType::ReadOnly, 0x585},
        {0x1400, 1, 0x0007, AccessType::ReadWrite, 0x205},
        {0x1403, 1, 0x0007, AccessType::ReadWrite, 0x505},
        {0x1600, 8, 0x0007, AccessType::ReadWrite, std::nullopt},
        {0x1800, 1, 0x0007, AccessType::ReadWrite, 0x185},
        {0x1803, 1, 0x0007, AccessType::ReadWrite, 0x485},
        {0x1803, 3, 0x0006, AccessType::ReadWrite, 0},
        {0x1A03, 0, 0x0005, AccessType::ReadWrite, std::nullopt},
    };
    const DeviceDescription& d = CommunicationProfile();
    for (const ProfileEntryRow& row : rows) {
        const Entry* entry = d.Find(row.index, row.sub);
        ASSERT_NE(entry, nullptr) << std::hex << row.index << " sub " << int(row.sub);
        EXPECT_EQ(entry->dataType, row.dataType) << std::hex << row.index << " sub " << int(row.sub);
        EXPECT_EQ(entry->accessType, row.access) << std::hex << row.index << " sub " << int(row.sub);
        const std::optional<std::uint64_t> value =
            entry->defaultValue ? entry->defaultValue->ForNode(5, entry->dataType) : std::nullopt;
        EXPECT_EQ(value, row.defaultForNode5) << std::hex << row.index << " sub " << int(row.sub);
    }
    // An RPDO has no inhibit time; sub-index 4 of a PDO is not there.
    EXPECT_EQ(d.Find(0x1400, 3), nullptr);
    EXPECT_EQ(d.Find(0x1800, 4), nullptr);
}

}  // namespace
}  // namespace orvane::dictionary
