// The DCF writer: what it writes for a node reads back as the same objects with the node's values,
// and a value it cannot write is named, not guessed.
#include "dictionary/DcfWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "dictionary/EdsFixture.h"
#include "dictionary/EdsReader.h"

namespace orvane::dictionary {
namespace {

// The DCF is written for node 0x21 at baudrate 500. Its values are raw bytes, least significant
// first, so the 0x1800 sub 1 value A1 01 00 00 reads back as 0x1A1, which is 0x180 + 0x21.
DcfNode LeftArm()
{
    DcfNode node;
    node.nodeId = 0x21;
    node.baudrate = 500;
    node.nodeName = "Left arm";
    node.fileName = "left-arm.dcf";
    node.modificationTime = "04:05PM";
    node.modificationDate = "12-14-2026";
    node.modifiedBy = "Orvane+";
    // The bytes 91 01 03 00 read back as 0x00030191, the same number the small EDS gives as its
    // default.
    node.values[{0x1000, 0}] = {0x91, 0x01, 0x03, 0x00};
    // A VISIBLE_STRING value is its bytes with no terminator. It reads back as text with no
    // number.
    node.values[{0x1008, 0}] = {'S', 'm', 'a', 'l', 'l', ' ', 'I', 'O', ' ', '2'};
    node.values[{0x1800, 1}] = {0xA1, 0x01, 0x00, 0x00};
    node.values[{0x2000, 0}] = {0x40, 0x4B, 0x4C, 0xFF};  // -11777216... as INTEGER32
    node.values[{0x2100, 2}] = {0x80};                    // INTEGER8 -128
    return node;
}

TEST(DcfWriterTest, DcfReadsBackAsTheSameObjectsWithTheNodesValues)
{
    const EdsRead eds = ReadEdsText(test::SmallEds(), "small.eds");
    ASSERT_TRUE(eds.Ok()) << eds.fault;
    // notWritten names every value the writer left out, and here each value fits its entry.
    const DcfText dcf = WriteDcf(*eds.description, LeftArm());
    EXPECT_TRUE(dcf.notWritten.empty());

    const EdsRead back = ReadEdsText(dcf.text, "left-arm.dcf");
    // On failure the whole DCF text is printed, so it shows where the reader stopped.
    ASSERT_TRUE(back.Ok()) << back.fault << "\n" << dcf.text;
    EXPECT_TRUE(back.warnings.empty()) << back.warnings.front();
    const DeviceDescription& d = *back.description;
    // The device info, object lists and dummy usage must come through unchanged. Only the file
    // name, author and date come from the node, and the commissioning section is new.
    EXPECT_EQ(d.deviceInfo, eds.description->deviceInfo);
    EXPECT_EQ(d.mandatoryObjects, eds.description->mandatoryObjects);
    EXPECT_EQ(d.optionalObjects, eds.description->optionalObjects);
    EXPECT_EQ(d.manufacturerObjects, eds.description->manufacturerObjects);
    EXPECT_EQ(d.dummyUsage, eds.description->dummyUsage);
    EXPECT_EQ(d.fileInfo.fileName, "left-arm.dcf");
    EXPECT_EQ(d.fileInfo.description, eds.description->fileInfo.description);
    EXPECT_EQ(d.fileInfo.modifiedBy, "Orvane+");
    EXPECT_EQ(d.fileInfo.modificationDate, "12-14-2026");
    ASSERT_TRUE(d.commissioning.has_value());
    EXPECT_EQ(d.commissioning->nodeId, 0x21);
    EXPECT_EQ(d.commissioning->baudrate, 500u);
    EXPECT_EQ(d.commissioning->nodeName, "Left arm");

    // Every object the same but for the values the node gave.
    ASSERT_EQ(d.objects.size(), eds.description->objects.size());
    for (const auto& [index, object] : eds.description->objects) {
        ASSERT_EQ(d.objects.count(index), 1u) << index;
        const Object& again = d.objects.at(index);
        EXPECT_EQ(again.parameterName, object.parameterName) << index;
        EXPECT_EQ(again.objectType, object.objectType) << index;
        ASSERT_EQ(again.entries.size(), object.entries.size()) << index;
        for (const auto& [sub, entry] : object.entries) {
            // parameterValue is the only field the node adds. It is cleared before comparing, so
            // any other difference from the EDS entry fails.
            Entry withoutValue = again.entries.at(sub);
            withoutValue.parameterValue.reset();
            EXPECT_EQ(withoutValue, entry) << index << " sub " << int(sub);
        }
    }
    struct Value {
        std::uint16_t index;
        std::uint8_t sub;
        std::string text;
        std::optional<std::uint64_t> number;
    };
    // Unsigned values come back as eight-digit hex and signed ones as decimal. The number holds
    // the type's bits: INTEGER8 -128 is 0x80 and INTEGER32 -11777216 is 0xFF4C4B40. Text has no
    // number.
    const Value values[] = {
        {0x1000, 0, "0x00030191", 0x00030191},
        {0x1008, 0, "Small IO 2", std::nullopt},
        {0x1800, 1, "0x000001A1", 0x1A1},
        {0x2000, 0, "-11777216", 0xFF4C4B40},
        {0x2100, 2, "-128", 0x80},
    };
    for (const Value& v : values) {
        const Entry* entry = d.Find(v.index, v.sub);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->parameterValue.has_value()) << v.index;
        EXPECT_EQ(entry->parameterValue->text, v.text);
        EXPECT_EQ(entry->parameterValue->number, v.number) << v.text;
    }
    // Sub 1 of 0x2100 was given no value, so its entry has no parameter value.
    EXPECT_FALSE(d.Find(0x2100, 1)->parameterValue.has_value());

    // Written again from the DCF: the same text.
    EXPECT_EQ(WriteDcf(d, LeftArm()).text, dcf.text);
}

TEST(DcfWriterTest, ValuesTheWriterCannotHoldAreNamedNotGuessed)
{
    const EdsRead eds = ReadEdsText(test::SmallEds(), "small.eds");
    ASSERT_TRUE(eds.Ok()) << eds.fault;
    DcfNode node = LeftArm();
    node.values.clear();
    node.values[{0x1000, 0}] = {0x91, 0x01};      // too short for UNSIGNED32
    node.values[{0x1008, 0}] = {'a', '\n', 'b'};  // no DCF line holds it
    node.values[{0x3000, 0}] = {1};               // no such entry
    node.values[{0x2100, 1}] = {1, 2};            // too long for INTEGER8
    const DcfText dcf = WriteDcf(*eds.description, node);
    // The reasons come in index and sub-index order, not in the order the values were set: 0x3000
    // was set before 0x2100 but is reported last. Each byte count is the size given against the
    // size of the entry's type.
    const std::vector<std::string> expected = {
        "1000sub0: 2 bytes for a type of 4",
        "1008sub0: a text a DCF line cannot hold",
        "2100sub1: 2 bytes for a type of 1",
        "3000sub0: not in the EDS",
    };
    EXPECT_EQ(dcf.notWritten, expected);
    const EdsRead back = ReadEdsText(dcf.text, "x.dcf");
    ASSERT_TRUE(back.Ok()) << back.fault;
    // The refused value is left out, and the DCF still reads. 0x1000 then has no parameter value.
    EXPECT_FALSE(back.description->Find(0x1000, 0)->parameterValue.has_value());

    // A value the reader would refuse as too long stays out as well.
    node.values.clear();
    // One byte past kEdsMaxValueLength is refused with its own reason, because the reader would
    // reject a file holding it.
    node.values[{0x1008, 0}] = std::vector<std::uint8_t>(kEdsMaxValueLength + 1, 'a');
    EXPECT_EQ(WriteDcf(*eds.description, node).notWritten,
              std::vector<std::string>{"1008sub0: longer than a DCF line holds"});
}

}  // namespace
}  // namespace orvane::dictionary
