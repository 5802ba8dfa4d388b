// The TOVA node's own EDS, as shipped: it reads without fault or warning, and describes every entry
// of the simulated node with the same size and access, and its identity.
#include <gtest/gtest.h>

#include <string>

#include "dictionary/EdsReader.h"
#include "sim/TovaByteObjects.h"
#include "sim/TovaDictionaryLayout.h"

namespace orvane::dictionary {
namespace {

// Bytes of an entry: a whole-number type's width, a string's default text.
std::optional<unsigned> EntrySize(const Entry& entry)
{
    if (const auto bits = BasicTypeBits(entry.dataType)) return *bits / 8;
    if (entry.dataType == 0x0009) return entry.defaultValue ? entry.defaultValue->text.size() : 4;
    return std::nullopt;
}

sim::TovaAccess SimAccess(AccessType access)
{
    switch (access) {
        case AccessType::ReadOnly:
        case AccessType::Const:
            return sim::TovaAccess::kReadOnly;
        case AccessType::WriteOnly:
            return sim::TovaAccess::kWriteOnly;
        default:
            return sim::TovaAccess::kReadWrite;
    }
}

TEST(TovaEdsTest, ShippedEdsDescribesEverySimulatedEntry)
{
    const EdsRead read = ReadEdsFile(ORVANE_TOVA_EDS);
    ASSERT_TRUE(read.Ok()) << read.fault;
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
    const DeviceDescription& d = *read.description;
    EXPECT_EQ(d.deviceInfo.vendorNumber, 0x000003A7u);
    EXPECT_EQ(d.deviceInfo.productNumber, 0x00000401u);

    const sim::TovaConfig config;  // the firmware's defaults
    const auto layout = sim::TovaDictionaryLayout(config);
    std::size_t described = 0;
    for (const sim::TovaEntry& e : layout) {
        const Entry* entry = d.Find(e.index, e.sub);
        ASSERT_NE(entry, nullptr) << std::hex << e.index << " sub " << int(e.sub);
        EXPECT_EQ(EntrySize(*entry), e.size) << std::hex << e.index << " sub " << int(e.sub);
        EXPECT_EQ(SimAccess(entry->accessType), e.access) << std::hex << e.index << " sub " << int(e.sub);
        if (entry->defaultValue && entry->defaultValue->number && e.group != sim::TovaGroup::kCalibration) {
            EXPECT_EQ(entry->defaultValue->ForNode(config.nodeId, entry->dataType), e.defaultValue)
                << std::hex << e.index << " sub " << int(e.sub);
        }
        ++described;
    }
    // The texts and the data block, which go by segmented or block transfer.
    for (const sim::TovaByteObject& o : sim::TovaByteObjectLayout()) {
        const Entry* entry = d.Find(o.index, o.sub);
        ASSERT_NE(entry, nullptr) << std::hex << o.index << " sub " << int(o.sub);
        EXPECT_EQ(IsWritable(entry->accessType), o.writable) << std::hex << o.index;
        if (entry->dataType == 0x0009) {
            ASSERT_TRUE(entry->defaultValue) << std::hex << o.index;
            EXPECT_EQ(entry->defaultValue->text, std::string(o.value.begin(), o.value.end()))
                << std::hex << o.index;
        } else {
            EXPECT_EQ(entry->dataType, 0x000F) << std::hex << o.index;
        }
        ++described;
    }
    // Nothing in the EDS that the node does not have.
    std::size_t entries = 0;
    for (const auto& [index, object] : d.objects) entries += object.entries.size();
    EXPECT_EQ(entries, described);
    // The identity the folder matches the node by.
    EXPECT_EQ(d.Find(0x1018, 1)->defaultValue->number, 0x000003A7u);
    EXPECT_EQ(d.Find(0x1018, 2)->defaultValue->number, 0x00000401u);
    EXPECT_EQ(d.Find(0x1018, 3)->defaultValue->number, d.deviceInfo.revisionNumber);
}

}  // namespace
}  // namespace orvane::dictionary
