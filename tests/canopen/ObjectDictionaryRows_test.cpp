// The table of the object dictionary window: column texts with $NODEID resolved, search, readings
// applied (values and failures), marking of values off their default, edits checked against type
// and limits, and the values a DCF is written from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canopen/ObjectDictionaryRows.h"
#include "dictionary/CommunicationProfile.h"
#include "dictionary/EdsReader.h"
#include "protocol/SdoAbortCode.h"

namespace orvane {
namespace {

// An EDS text with seven objects: 0x1014's default contains $NODEID, so its shown default depends
// on the node number. The 0x1018 record has two sub-entries, and sub 1 has no default.
// CompactSubObj=2 on 0x2001 makes the reader generate the array's sub-entries. 0x2002 is
// write-only, so it is left out of reads but can still be edited.
const char* const kEds =
    "[FileInfo]\nFileName=t.eds\n[DeviceInfo]\nVendorNumber=1\nProductNumber=2\n"
    "[MandatoryObjects]\nSupportedObjects=2\n1=0x1000\n2=0x1018\n"
    "[OptionalObjects]\nSupportedObjects=2\n1=0x1008\n2=0x1014\n"
    "[ManufacturerObjects]\nSupportedObjects=3\n1=0x2000\n2=0x2001\n3=0x2002\n"
    "[1000]\nParameterName=Device type\nObjectType=0x7\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x191\n"
    "[1008]\nParameterName=Manufacturer device name\nObjectType=0x7\nDataType=0x0009\nAccessType=const\n"
    "DefaultValue=Small IO\n"
    "[1014]\nParameterName=COB-ID EMCY\nObjectType=0x7\nDataType=0x0007\nAccessType=rw\n"
    "DefaultValue=$NODEID+0x80\n"
    "[1018]\nParameterName=Identity object\nObjectType=0x9\nSubNumber=2\n"
    "[1018sub0]\nParameterName=Highest sub-index supported\nObjectType=0x7\nDataType=0x0005\nAccessType=ro\n"
    "DefaultValue=1\n"
    "[1018sub1]\nParameterName=Vendor-ID\nObjectType=0x7\nDataType=0x0007\nAccessType=ro\n"
    "[2000]\nParameterName=Offset\nObjectType=0x7\nDataType=0x0003\nAccessType=rw\nDefaultValue=5\n"
    "LowLimit=-100\nHighLimit=100\n"
    "[2001]\nParameterName=Gains\nObjectType=0x8\nDataType=0x0005\nAccessType=rw\nCompactSubObj=2\n"
    "[2002]\nParameterName=Scale\nObjectType=0x7\nDataType=0x0008\nAccessType=wo\n";

// Parses kEds. If parsing fails, the test records the fault text and gets an empty description, so
// later asserts fail instead of dereferencing an empty optional.
dictionary::DeviceDescription Description()
{
    const dictionary::EdsRead read = dictionary::ReadEdsText(kEds, "t.eds");
    EXPECT_TRUE(read.Ok()) << read.fault;
    return read.Ok() ? *read.description : dictionary::DeviceDescription{};
}

// Builds a successful reading of index/sub carrying the raw bytes as the node would send them;
// every other result field keeps its default.
EntryReading Done(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t> data)
{
    EntryReading reading{{index, sub}, {}};
    reading.result.outcome = SdoDataResult::Outcome::Done;
    reading.result.data = std::move(data);
    return reading;
}

TEST(ObjectDictionaryRowsTest, ColumnsShowTypeAccessDefaultAndLimitsForTheNode)
{
    // Node 5 resolves $NODEID: 0x1014's default 0x80 + 5 = 133 is shown in decimal. Objects come
    // in index order (0x1000, 0x1008, 0x1014, 0x1018, ...), which is why slot 3 is the identity
    // record.
    const ObjectDictionaryRows rows(Description(), 5);
    ASSERT_EQ(rows.Objects().size(), 7u);
    const ObjectDictionaryObjectRow& identity = rows.Objects()[3];
    EXPECT_EQ(identity.indexText, "0x1018");
    EXPECT_FALSE(identity.single);
    ASSERT_EQ(identity.entries.size(), 2u);
    EXPECT_EQ(identity.entries[1].subText, "0x01");
    EXPECT_EQ(identity.entries[1].name, "Vendor-ID");

    const ObjectDictionaryEntryRow* emcy = rows.Find({0x1014, 0});
    ASSERT_NE(emcy, nullptr);
    EXPECT_TRUE(rows.Objects()[2].single);
    EXPECT_EQ(emcy->typeText, "UNSIGNED32");
    EXPECT_EQ(emcy->accessText, "rw");
    EXPECT_EQ(emcy->defaultText, "133");  // 0x80 + node 5
    const ObjectDictionaryEntryRow* offset = rows.Find({0x2000, 0});
    EXPECT_EQ(offset->typeText, "INTEGER16");
    EXPECT_EQ(offset->limitsText, "-100 .. 100");
    EXPECT_EQ(rows.Find({0x1008, 0})->defaultText, "Small IO");
    // Generated array entries are named after the object plus the sub-index, and sub 0 of the rw
    // array is ro.
    EXPECT_EQ(rows.Find({0x2001, 2})->name, "Gains2");
    EXPECT_EQ(rows.Find({0x2001, 0})->accessText, "ro");
}

TEST(ObjectDictionaryRowsTest, SearchByIndexOrName)
{
    const ObjectDictionaryRows rows(Description(), 5);
    struct Case {
        const char* search;
        std::vector<std::uint16_t> shown;
    };
    // An empty search shows every object. An index matches with or without "0x", in either case
    // and with surrounding spaces. Names match case-insensitively as parts of an object's or an
    // entry's name, generated names such as "Gains1" included. "name" finds only "Manufacturer
    // device name".
    const Case cases[] = {
        {"", {0x1000, 0x1008, 0x1014, 0x1018, 0x2000, 0x2001, 0x2002}},
        {"1018", {0x1018}},
        {"0x1018", {0x1018}},
        {" 0X2001 ", {0x2001}},
        {"identity", {0x1018}},
        {"VENDOR", {0x1018}},  // an entry's name
        {"gains1", {0x2001}},
        {"name", {0x1008}},
        {"nothing like it", {}},
    };
    // Collects, in object order, the indices that Matches accepts for one search text.
    for (const Case& c : cases) {
        std::vector<std::uint16_t> shown;
        for (std::size_t i = 0; i < rows.Objects().size(); ++i) {
            if (rows.Matches(i, c.search)) shown.push_back(rows.Objects()[i].index);
        }
        EXPECT_EQ(shown, c.shown) << '"' << c.search << '"';
    }
}

TEST(ObjectDictionaryRowsTest, ReadingsGiveValuesFailuresAndDifferences)
{
    ObjectDictionaryRows rows(Description(), 5);
    EntryReading aborted{{0x1018, 1}, {}};
    aborted.result.outcome = SdoDataResult::Outcome::Aborted;
    aborted.result.abortedBy = SdoDataResult::AbortedBy::Node;
    aborted.result.abortCode = static_cast<std::uint32_t>(SdoAbortCode::kNoObject);
    EntryReading silent{{0x1000, 0}, {}};
    silent.result.outcome = SdoDataResult::Outcome::TimedOut;
    silent.result.abortedBy = SdoDataResult::AbortedBy::Client;
    silent.result.abortCode = static_cast<std::uint32_t>(SdoAbortCode::kTimedOut);
    // 0x85 0 0 0 is read little-endian as 133, the node-5 default, so it does not differ. 0xFF
    // 0xFF as INTEGER16 is -1, which differs from the default 5.
    const std::vector<EntryReading> readings = {
        Done(0x1008, 0, {'S', 'm', 'a', 'l', 'l', ' ', 'I', 'O'}),
        Done(0x1014, 0, {0x85, 0, 0, 0}),
        Done(0x2000, 0, {0xFF, 0xFF}),
        aborted,
        silent,
    };
    rows.Apply(readings, std::chrono::milliseconds(100));

    EXPECT_EQ(rows.Find({0x1008, 0})->valueText, "Small IO");
    EXPECT_FALSE(rows.Find({0x1008, 0})->DiffersFromDefault());
    EXPECT_FALSE(rows.Find({0x1014, 0})->DiffersFromDefault());  // the default for node 5
    EXPECT_EQ(rows.Find({0x2000, 0})->valueText, "-1");
    EXPECT_TRUE(rows.Find({0x2000, 0})->DiffersFromDefault());
    // A node's abort shows its code in hex with its meaning and keeps no value.
    EXPECT_EQ(rows.Find({0x1018, 1})->valueText,
              "0x06020000: object does not exist in the object dictionary");
    EXPECT_FALSE(rows.Find({0x1018, 1})->value.has_value());
    // A timeout shows "no answer", while the failure text keeps the client's abort code.
    EXPECT_EQ(rows.Find({0x1000, 0})->valueText, "no answer");
    EXPECT_NE(rows.Find({0x1000, 0})->failure.find("0x05040000"), std::string::npos);

    // A read that fails later leaves no stale value behind; a value read is what a DCF gets.
    EXPECT_EQ(rows.ValueCount(), 3u);
    // 0x1000 failing again adds nothing. DcfValues maps only entries that hold a read value to the
    // bytes read.
    rows.Apply(std::vector<EntryReading>{silent}, std::chrono::milliseconds(100));
    const auto values = rows.DcfValues();
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(values.at({0x2000, 0}), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    // The written bytes become the entry's value: 0x05 0x00 is 5, equal to the default again.
    rows.SetWritten({0x2000, 0}, {0x05, 0x00});
    EXPECT_EQ(rows.Find({0x2000, 0})->valueText, "5");
    EXPECT_FALSE(rows.Find({0x2000, 0})->DiffersFromDefault());
}

TEST(ObjectDictionaryRowsTest, EditsAreCheckedAgainstAccessTypeAndLimits)
{
    const ObjectDictionaryRows rows(Description(), 5);
    struct Case {
        EntryKey key;
        const char* text;
        std::vector<std::uint8_t> bytes;  // empty: refused
        const char* reasonPart;
    };
    // INTEGER16 limits are -100..100, and -100 encodes little-endian as 0x9C 0xFF. "0x64" is 100,
    // right at the limit. Refused texts get a reason naming the limit or echoing the text. 0x2001
    // sub 1 is UNSIGNED8, so 255 fits and 256 does not. 0x2002 is REAL32: 0.5 is 0x3F000000, sent
    // low byte first. 16777217 (2^24 + 1) has no exact 32-bit float form and is refused.
    // Write-only entries accept edits, while ro and const entries and unknown indices are refused.
    const Case cases[] = {
        {{0x2000, 0}, "-100", {0x9C, 0xFF}, ""},
        {{0x2000, 0}, "0x64", {0x64, 0x00}, ""},
        {{0x2000, 0}, "101", {}, "100"},
        {{0x2000, 0}, "-101", {}, "-100"},
        {{0x2000, 0}, "1.5", {}, "1.5"},
        {{0x2000, 0}, "", {}, ""},
        {{0x2001, 1}, "255", {0xFF}, ""},
        {{0x2001, 1}, "256", {}, "256"},
        {{0x2002, 0}, "0.5", {0x00, 0x00, 0x00, 0x3F}, ""},
        {{0x2002, 0}, "16777217", {}, ""},
        {{0x1018, 1}, "1", {}, "cannot be written (ro)"},
        {{0x1008, 0}, "x", {}, "cannot be written (const)"},
        {{0x2001, 0}, "1", {}, "cannot be written (ro)"},
        {{0x3000, 0}, "1", {}, "not in the object dictionary"},
    };
    // Accepted edits must give exactly the expected bytes. A refused edit must give empty bytes
    // and a non-empty reason that contains the expected part.
    for (const Case& c : cases) {
        const ObjectDictionaryEdit edit = rows.CheckEdit(c.key, c.text);
        EXPECT_EQ(edit.bytes, c.bytes) << c.text;
        EXPECT_EQ(edit.Ok(), !c.bytes.empty()) << c.text;
        if (!c.bytes.empty()) continue;
        EXPECT_FALSE(edit.reason.empty()) << c.text;
        EXPECT_NE(edit.reason.find(c.reasonPart), std::string::npos) << c.text << ": " << edit.reason;
    }
}

TEST(ObjectDictionaryRowsTest, ReadsAskOnlyForReadableEntries)
{
    const ObjectDictionaryRows rows(Description(), 5);
    // Ten entries exist (three single objects, two identity subs, 0x2000, three array subs,
    // 0x2002); the write-only one is left out.
    const std::vector<EntryKey> all = rows.Readable();
    EXPECT_EQ(all.size(), 9u);  // every entry but the write-only scale
    EXPECT_EQ(std::count(all.begin(), all.end(), EntryKey{0x2002, 0}), 0);
    const std::vector<EntryKey> chosen = {{0x2002, 0}, {0x1018, 1}, {0x1000, 0}};
    // A chosen list is filtered and comes back in dictionary order, not in the order it was given.
    EXPECT_EQ(rows.Readable(chosen), (std::vector<EntryKey>{{0x1000, 0}, {0x1018, 1}}));
    EXPECT_EQ(rows.DataTypeOf({0x1008, 0}), 0x0009);
}

TEST(ObjectDictionaryRowsTest, CommunicationProfileGivesNodeRelativeCobIds)
{
    // The built-in communication profile for node 0x21: the SDO server COB-ID 0x580 + node and
    // TPDO COB-ID 0x180 + node appear as decimal defaults.
    const ObjectDictionaryRows rows(dictionary::CommunicationProfile(), 0x21);
    EXPECT_EQ(rows.Find({0x1200, 2})->defaultText, std::to_string(0x580 + 0x21));
    EXPECT_EQ(rows.Find({0x1800, 1})->defaultText, std::to_string(0x180 + 0x21));
    EXPECT_EQ(rows.Find({0x1008, 0})->typeText, "VISIBLE_STRING");
}

}  // namespace
}  // namespace orvane
