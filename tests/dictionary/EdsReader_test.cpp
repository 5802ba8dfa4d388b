// The EDS reader: a well-formed file read whole, the ways a file is refused (each with its line and
// reason), and what a sloppy file may get away with.
#include "dictionary/EdsReader.h"

#include <gtest/gtest.h>

#include <string>

#include "dictionary/EdsFixture.h"
#include "support/TempFolder.h"

namespace orvane::dictionary {
namespace {

// SmallEds is the same fixture the DCF writer tests build on. These checks pin down what each kind
// of section in it reads as.
TEST(EdsReaderTest, SmallFileReadsWithEveryKindOfObject)
{
    const EdsRead read = ReadEdsText(test::SmallEds(), "small.eds");
    ASSERT_TRUE(read.Ok()) << read.fault;
    const DeviceDescription& d = *read.description;

    EXPECT_EQ(d.fileInfo.fileName, "small.eds");
    EXPECT_EQ(d.fileInfo.fileVersion, 1u);
    EXPECT_EQ(d.fileInfo.description, std::string(300, 'd'));  // longer than libinih's line buffer
    EXPECT_EQ(d.deviceInfo.vendorNumber, 0x3A7u);
    EXPECT_EQ(d.deviceInfo.productNumber, 0x401u);
    EXPECT_EQ(d.deviceInfo.revisionNumber, 0x00010002u);
    EXPECT_EQ(d.deviceInfo.baudRates, (std::vector<unsigned>{125, 500}));
    EXPECT_TRUE(d.deviceInfo.simpleBootUpSlave);
    EXPECT_EQ(d.deviceInfo.nrOfTxPdo, 1u);
    EXPECT_EQ(d.dummyUsage, (std::vector<std::uint16_t>{5}));
    EXPECT_EQ(d.mandatoryObjects, (std::vector<std::uint16_t>{0x1000, 0x1018}));
    EXPECT_EQ(d.manufacturerObjects, (std::vector<std::uint16_t>{0x2000, 0x2100}));
    // A plain EDS has no [DeviceComissioning] section, so commissioning stays empty.
    EXPECT_FALSE(d.commissioning.has_value());

    // DEFTYPE range.
    ASSERT_NE(d.Find(0x0002, 0), nullptr);
    EXPECT_EQ(d.objects.at(0x0002).objectType, ObjectType::DefType);
    // DEFTYPE objects are read like any other object. IsTypeDefinitionIndex tells their low
    // indices apart from real objects.
    EXPECT_TRUE(DeviceDescription::IsTypeDefinitionIndex(0x0002));
    EXPECT_EQ(d.Find(0x0005, 0)->defaultValue->number, 8u);

    // VAR: its own sub-index 0.
    const Entry* deviceType = d.Find(0x1000, 0);
    ASSERT_NE(deviceType, nullptr);
    EXPECT_EQ(deviceType->parameterName, "Device type");
    EXPECT_EQ(deviceType->dataType, 0x0007);
    EXPECT_EQ(deviceType->accessType, AccessType::ReadOnly);
    EXPECT_EQ(deviceType->defaultValue->number, 0x00030191u);
    EXPECT_EQ(d.Find(0x1008, 0)->defaultValue->text, "Small IO");
    // A VISIBLE_STRING default keeps only its text, and no number is made from it.
    EXPECT_FALSE(d.Find(0x1008, 0)->defaultValue->number.has_value());
    EXPECT_EQ(d.Find(0x1008, 0)->accessType, AccessType::Const);

    // RECORD with sub-sections; access type in any case; octal with a comment after it.
    EXPECT_EQ(d.objects.at(0x1018).entries.size(), 3u);
    EXPECT_EQ(d.Find(0x1018, 2)->accessType, AccessType::ReadOnly);
    // A leading zero means octal, so 01025 is 1*512 + 2*8 + 5 = 533. The text keeps the form the
    // file used.
    EXPECT_EQ(d.Find(0x1018, 2)->defaultValue->number, 01025u);
    EXPECT_EQ(d.Find(0x1018, 2)->defaultValue->text, "01025");

    // $NODEID: kept as an expression, resolved for a node.
    const Entry* cobId = d.Find(0x1800, 1);
    ASSERT_NE(cobId, nullptr);
    EXPECT_TRUE(cobId->defaultValue->nodeIdRelative);
    // The $NODEID default is kept as written and resolved only on request: for node 5 it is 5 +
    // 0x180 = 0x185.
    EXPECT_EQ(cobId->defaultValue->text, "$NODEID+0x180");
    EXPECT_EQ(cobId->defaultValue->ForNode(5, cobId->dataType), 0x185u);
    EXPECT_EQ(d.Find(0x1800, 5)->highLimit->number, 60000u);
    // Sub 2 is no entry of the read object, so Find gives nullptr rather than an empty entry.
    EXPECT_EQ(d.Find(0x1800, 2), nullptr);

    // A signed VAR: the value in its type's bits.
    const Entry* offset = d.Find(0x2000, 0);
    // A negative default is held as the bits of its type, not sign-extended to 64 bits, so
    // INTEGER32 -5000000 is 0xFFB3B4C0.
    EXPECT_EQ(offset->defaultValue->number, static_cast<std::uint32_t>(-5000000));
    EXPECT_EQ(offset->accessType, AccessType::ReadWriteWrite);
    EXPECT_TRUE(offset->pdoMapping);

    // CompactSubObj: sub 0 and the subs written out, [2100Name] naming one of them.
    const Object& gain = d.objects.at(0x2100);
    // A compact object gets its sub-entries from the reader. Sub 0 holds the count (3), sub 1
    // keeps the built name Gain1, and [2100Name] gives sub 2 its own name.
    EXPECT_TRUE(gain.compact);
    ASSERT_EQ(gain.entries.size(), 4u);
    EXPECT_EQ(gain.entries.at(0).parameterName, "NrOfObjects");
    EXPECT_EQ(gain.entries.at(0).dataType, 0x0005);
    EXPECT_EQ(gain.entries.at(0).defaultValue->number, 3u);
    EXPECT_EQ(gain.entries.at(1).parameterName, "Gain1");
    EXPECT_EQ(gain.entries.at(2).parameterName, "Gain of channel 2");
    EXPECT_EQ(gain.entries.at(3).dataType, 0x0002);
    EXPECT_EQ(gain.entries.at(3).defaultValue->number, 0xFFu);  // INTEGER8 -1 given by its bits
    EXPECT_TRUE(gain.entries.at(3).pdoMapping);
}

// A leading zero means octal, so "08" fails. Blanks around a number are trimmed, and there is no
// sign and no exponent. "18446744073709551616" and "0x1" with sixteen zeros are both 2^64, one
// past the largest 64-bit value, so both are refused.
TEST(EdsReaderTest, NumbersAreDecimalHexOrOctal)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    const Case cases[] = {
        {"10", 10},
        {"0x10", 16},
        {"0X1f", 31},
        {"010", 8},
        {" 7 ", 7},
        {"0", 0},
        {"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
        {"08", std::nullopt},
        {"0x", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"0x10000000000000000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseEdsNumber(c.text), c.value) << c.text;
}

std::string WithObject(const std::string& keys, const std::string& extraSections = "")
{
    return "[DeviceInfo]\nVendorNumber=1\nProductNumber=2\n"
           "[OptionalObjects]\nSupportedObjects=1\n1=0x2000\n"
           "[2000]\n" +
           keys + extraSections;
}

TEST(EdsReaderTest, MalformedFilesAreRefusedWithLineAndReason)
{
    const std::string var = "ParameterName=X\nDataType=0x0007\nAccessType=rw\n";  // lines 8..10
    // Values are checked against their data type's range. 256 does not fit UNSIGNED8 (type 5),
    // -32769 is below INTEGER16 (type 3), 128 is above INTEGER8 (type 2), -1 has no UNSIGNED32
    // form, and 2 is no BOOLEAN.
    struct Case {
        const char* what;
        std::string text;
        std::string fault;
    };
    const Case cases[] = {
        {"unknown object type", WithObject("ParameterName=X\nObjectType=0x4\nDataType=7\nAccessType=rw\n"),
         "bad.eds:9: unknown object type 0x4"},
        {"no ParameterName", WithObject("DataType=0x0007\nAccessType=rw\n"),
         "bad.eds:7: [2000] without ParameterName"},
        {"no DataType", WithObject("ParameterName=X\nAccessType=rw\n"), "bad.eds:7: [2000] without DataType"},
        {"no AccessType", WithObject("ParameterName=X\nDataType=7\n"),
         "bad.eds:7: [2000] without AccessType"},
        {"unknown access type", WithObject("ParameterName=X\nDataType=7\nAccessType=readwrite\n"),
         "bad.eds:10: unknown access type \"readwrite\""},
        {"bad number", WithObject(var + "DefaultValue=12z\n"),
         "bad.eds:11: DefaultValue \"12z\" is no number"},
        {"bad octal", WithObject(var + "DefaultValue=09\n"), "bad.eds:11: DefaultValue \"09\" is no number"},
        {"value too large for UNSIGNED8",
         WithObject("ParameterName=X\nDataType=5\nAccessType=rw\nHighLimit=256\n"),
         "bad.eds:11: HighLimit 256 does not fit its data type"},
        {"value too small for INTEGER16",
         WithObject("ParameterName=X\nDataType=3\nAccessType=rw\nLowLimit=-32769\n"),
         "bad.eds:11: LowLimit -32769 does not fit its data type"},
        {"decimal above INTEGER8",
         WithObject("ParameterName=X\nDataType=2\nAccessType=rw\nDefaultValue=128\n"),
         "bad.eds:11: DefaultValue 128 does not fit its data type"},
        {"negative UNSIGNED32", WithObject(var + "DefaultValue=-1\n"),
         "bad.eds:11: DefaultValue -1 does not fit its data type"},
        {"BOOLEAN 2", WithObject("ParameterName=X\nDataType=1\nAccessType=rw\nDefaultValue=2\n"),
         "bad.eds:11: DefaultValue 2 does not fit its data type"},
        {"$NODEID without a plus", WithObject(var + "DefaultValue=$NODEID 0x180\n"),
         "bad.eds:11: DefaultValue \"$NODEID 0x180\" is no $NODEID expression"},
        {"duplicate key", WithObject(var + "accesstype=ro\n"),
         "bad.eds:11: key accesstype given twice in [2000] (first at line 10)"},
        {"duplicate section", WithObject(var, "[2000]\nParameterName=Y\n"),
         "bad.eds:11: section [2000] given twice (first at line 7)"},
        {"listed object without section",
         "[OptionalObjects]\nSupportedObjects=2\n1=0x2000\n2=0x2001\n[2000]\n" + var,
         "bad.eds:4: object 2001 is listed but has no section"},
        {"list entry missing", "[OptionalObjects]\nSupportedObjects=2\n1=0x2000\n[2000]\n" + var,
         "bad.eds:2: [OptionalObjects] lacks entry 2 of SupportedObjects=2"},
        {"index 0 listed", "[OptionalObjects]\nSupportedObjects=1\n1=0\n",
         "bad.eds:3: object index 0 out of range"},
        {"sub-index above 0xFF",
         WithObject("ParameterName=X\nObjectType=8\nSubNumber=1\n",
                    "[2000sub100]\nParameterName=Y\nDataType=5\nAccessType=ro\n"),
         "bad.eds:11: sub-index 100 above 0xFF"},
        {"SubNumber not the sub-sections",
         WithObject("ParameterName=X\nObjectType=8\nSubNumber=2\n",
                    "[2000sub0]\nParameterName=Y\nDataType=5\nAccessType=ro\n"),
         "bad.eds:10: SubNumber 2 but 1 sub-sections"},
        {"ARRAY without SubNumber", WithObject("ParameterName=X\nObjectType=8\n"),
         "bad.eds:7: [2000] without SubNumber or CompactSubObj"},
        {"CompactSubObj too large", WithObject(var + "ObjectType=8\nCompactSubObj=255\n"),
         "bad.eds:12: CompactSubObj 255 outside 1..254"},
        {"sub-section without DataType",
         WithObject("ParameterName=X\nObjectType=9\nSubNumber=1\n",
                    "[2000sub0]\nParameterName=Y\nAccessType=ro\n"),
         "bad.eds:11: [2000sub0] without DataType"},
        {"line without a key", WithObject(var + "just words\n"),
         "bad.eds:11: line is neither a section, a key nor a comment"},
        {"section without ]", "[DeviceInfo\nVendorNumber=1\n", "bad.eds:1: section header without ']'"},
        {"NUL byte", std::string("[DeviceInfo]\nVendor\0Name=x\n", 27), "bad.eds:2: NUL byte in the line"},
        {"line too long", "[DeviceInfo]\nVendorName=" + std::string(kEdsMaxLineLength, 'v') + "\n",
         "bad.eds:2: line longer than 4096 characters"},
        {"value too long", "[DeviceInfo]\nVendorName=" + std::string(kEdsMaxValueLength + 1, 'v') + "\n",
         "bad.eds:2: value longer than 4000 characters"},
        {"sub-index given twice",
         WithObject("ParameterName=X\nObjectType=8\nSubNumber=2\n",
                    "[2000sub1]\nParameterName=Y\nDataType=5\nAccessType=ro\n"
                    "[2000sub01]\nParameterName=Z\nDataType=5\nAccessType=ro\n"),
         "bad.eds:15: sub-index 01 given twice"},
        {"bad identity number", "[DeviceInfo]\nVendorNumber=0x3A7g\n",
         "bad.eds:2: VendorNumber \"0x3A7g\" is no number"},
        {"DCF node ID 0", "[DeviceComissioning]\nNodeID=0\n", "bad.eds:2: NodeID 0 outside 1..127"},
    };
    // The NUL case passes length 27 so the string keeps the NUL and the text after it; a plain
    // literal would end at the NUL. In the value case the line is 11 + 4001 characters, under the
    // 4096 line limit, so only the value limit fires.
    for (const Case& c : cases) {
        const EdsRead read = ReadEdsText(c.text, "bad.eds");
        EXPECT_FALSE(read.Ok()) << c.what;
        EXPECT_EQ(read.fault, c.fault) << c.what;
    }
}

TEST(EdsReaderTest, SloppyFilesAreToleratedAndTheToleranceIsTold)
{
    const std::string text =
        "[DeviceInfo]\n"
        "  VendorNumber = 7\n"  // blanks before a key
        "productnumber=8\n"     // key in another case
        "Colour=blue\n"         // a key nobody knows
        "[MandatoryObjects]\n"
        "SupportedObjects=1\n"
        "1=0x1000\n"
        "2=0x1001\n"  // beyond SupportedObjects
        "[1000]\n"
        "ParameterName=Device type\n"
        "DataType=0x0007\n"
        "AccessType=ro\n"
        "DefaultValue=\n"  // empty value: no default
        "[1001]\n"         // in no list: read all the same
        "ParameterName=Error register\n"
        "DataType=0x0005\n"
        "AccessType=ro\n"
        "[1001sub1]\n"  // a sub-section of a VAR
        "ParameterName=stray\n"
        "[2000]\n"
        "ParameterName=Maker structure\n"
        "DataType=0x0040\n"  // a type the reader does not know: its value stays text
        "AccessType=rw\n"
        "DefaultValue=whatever 1,2\n"
        "[Tools]\n"
        "x=1\n";
    const EdsRead read = ReadEdsText(text, "sloppy.eds");
    ASSERT_TRUE(read.Ok()) << read.fault;
    const DeviceDescription& d = *read.description;
    EXPECT_EQ(d.deviceInfo.vendorNumber, 7u);
    EXPECT_EQ(d.deviceInfo.productNumber, 8u);
    // 2=0x1001 lies past SupportedObjects=1, so only 0x1000 is in the list, though 0x1001 is still
    // read as an object.
    EXPECT_EQ(d.mandatoryObjects, (std::vector<std::uint16_t>{0x1000}));
    // An empty DefaultValue means no default rather than an empty one.
    EXPECT_FALSE(d.Find(0x1000, 0)->defaultValue.has_value());
    ASSERT_NE(d.Find(0x1001, 0), nullptr);
    // The sub-section of a VAR is dropped, so 0x1001 keeps only sub 0.
    EXPECT_EQ(d.Find(0x1001, 1), nullptr);
    // A type the reader does not know keeps its default as text, so "whatever 1,2" is not refused
    // as no number.
    EXPECT_EQ(d.Find(0x2000, 0)->defaultValue->text, "whatever 1,2");
    const std::vector<std::string> expected = {
        "sloppy.eds:14: object 1001 is in no object list",
        "sloppy.eds:20: object 2000 is in no object list",
        "sloppy.eds:18: section [1001sub1] left out",
        "sloppy.eds:4: key Colour in [DeviceInfo] left out",
        "sloppy.eds:8: key 2 in [MandatoryObjects] left out",
    };
    EXPECT_EQ(read.warnings, expected);
}

// [2100Value] gives parameter values to the compact object. NrOfEntries=2 lists subs 1 and 3, so
// sub 2 gets none, and -2 is held as the INTEGER8 bits 0xFE.
TEST(EdsReaderTest, DcfCommissioningAndCompactValuesAreRead)
{
    const std::string text = test::SmallEds() +
                             "[DeviceComissioning]\nNodeID=0x21\nNodeName=Left arm\nBaudrate=500\n"
                             "[2100Value]\nNrOfEntries=2\n1=0x7F\n3=-2\n";
    const EdsRead read = ReadEdsText(text, "node.dcf");
    ASSERT_TRUE(read.Ok()) << read.fault;
    const DeviceDescription& d = *read.description;
    ASSERT_TRUE(d.commissioning.has_value());
    EXPECT_EQ(d.commissioning->nodeId, 0x21);
    EXPECT_EQ(d.commissioning->nodeName, "Left arm");
    EXPECT_EQ(d.commissioning->baudrate, 500u);
    EXPECT_EQ(d.Find(0x2100, 1)->parameterValue->number, 0x7Fu);
    EXPECT_FALSE(d.Find(0x2100, 2)->parameterValue.has_value());
    EXPECT_EQ(d.Find(0x2100, 3)->parameterValue->number, 0xFEu);
    // The $NODEID default resolves for the commissioned node as 0x180 + 0x21 = 0x1A1.
    EXPECT_EQ(d.Find(0x1800, 1)->defaultValue->ForNode(*d.commissioning->nodeId, 0x0007), 0x1A1u);
}

using EdsFileTest = orvane::test::TempFolderTest;

// A file fault starts with the path. A size over the limit (2000 bytes against 1000) is reported
// as such, and a file that cannot be opened gives the system's error text. Without a limit
// argument the small fixture reads.
TEST_F(EdsFileTest, FileFaultsNameTheFile)
{
    Write(Path("big.eds"), std::string(2000, ';'));
    EXPECT_EQ(ReadEdsFile(Path("big.eds"), 1000).fault, Path("big.eds") + ": larger than 1000 bytes");
    EXPECT_EQ(ReadEdsFile(Path("none.eds")).fault, Path("none.eds") + ": No such file or directory");
    Write(Path("one.eds"), test::SmallEds());
    EXPECT_TRUE(ReadEdsFile(Path("one.eds")).Ok());
}

}  // namespace
}  // namespace orvane::dictionary
