// The generic simulated node: a device description served as a node. Its values start as the
// defaults (numbers in their type's size, $NODEID resolved, strings expedited and segmented), the
// access types and limits are enforced with the standard abort codes, a write reads back, a reset
// brings the defaults back, and NMT and heartbeat behave as a CANopen slave's do. A small strict
// client written here drives the node on a virtual clock.
#include "sim/EdsNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/EdsReader.h"
#include "sim/TovaTestSupport.h"

namespace orvane::sim::test {
namespace {

using Octets = std::vector<std::uint8_t>;

// The node ID every harness uses by default: SDO requests go to 0x600 + 9 and answers come back on
// 0x580 + 9. Heartbeat, boot-up and guarding frames appear on 0x700 + 9 = 0x709, the COB-ID these
// tests expect.
constexpr int kNode = 9;

// Every kind of entry the node has to tell apart: numbers signed and unsigned with limits, a
// $NODEID default, strings short and long, a REAL32, an OCTET_STRING, a DOMAIN, ro, wo, const.
constexpr const char* kFixture = R"([FileInfo]
FileName=generic.eds
EDSVersion=4.0

[DeviceInfo]
VendorName=Maker
VendorNumber=0x1234
ProductNumber=0x42

[MandatoryObjects]
SupportedObjects=2
1=0x1000
2=0x1018

[OptionalObjects]
SupportedObjects=4
1=0x1008
2=0x1009
3=0x1017
4=0x1200

[ManufacturerObjects]
SupportedObjects=9
1=0x2000
2=0x2001
3=0x2002
4=0x2003
5=0x2004
6=0x2005
7=0x2006
8=0x2007
9=0x2008

[1000]
ParameterName=Device type
ObjectType=0x7
DataType=0x0007
AccessType=ro
DefaultValue=0x00020192

[1008]
ParameterName=Manufacturer device name
ObjectType=0x7
DataType=0x0009
AccessType=const
DefaultValue=Generic valve terminal

[1009]
ParameterName=Manufacturer hardware version
ObjectType=0x7
DataType=0x0009
AccessType=const
DefaultValue=B2

[1017]
ParameterName=Producer heartbeat time
ObjectType=0x7
DataType=0x0006
AccessType=rw
DefaultValue=0

[1018]
ParameterName=Identity object
ObjectType=0x9
SubNumber=3

[1018sub0]
ParameterName=Highest sub-index supported
ObjectType=0x7
DataType=0x0005
AccessType=ro
DefaultValue=2

[1018sub1]
ParameterName=Vendor-ID
ObjectType=0x7
DataType=0x0007
AccessType=ro
DefaultValue=0x1234

[1018sub2]
ParameterName=Product code
ObjectType=0x7
DataType=0x0007
AccessType=ro
DefaultValue=0x42

[1200]
ParameterName=Server SDO parameter
ObjectType=0x9
SubNumber=3

[1200sub0]
ParameterName=Highest sub-index supported
ObjectType=0x7
DataType=0x0005
AccessType=ro
DefaultValue=2

[1200sub1]
ParameterName=COB-ID client to server
ObjectType=0x7
DataType=0x0007
AccessType=ro
DefaultValue=$NODEID+0x600

[1200sub2]
ParameterName=COB-ID server to client
ObjectType=0x7
DataType=0x0007
AccessType=ro
DefaultValue=0x580+$NODEID

[2000]
ParameterName=Offset
ObjectType=0x7
DataType=0x0003
AccessType=rw
DefaultValue=-5
LowLimit=-100
HighLimit=100

[2001]
ParameterName=Command
ObjectType=0x7
DataType=0x0005
AccessType=wo

[2002]
ParameterName=Gain
ObjectType=0x7
DataType=0x0008
AccessType=rw
DefaultValue=1.5
LowLimit=-10
HighLimit=10

[2003]
ParameterName=Key
ObjectType=0x7
DataType=0x000A
AccessType=rw
DefaultValue=0102030405

[2004]
ParameterName=Data block
ObjectType=0x7
DataType=0x000F
AccessType=rw

[2005]
ParameterName=Enabled
ObjectType=0x7
DataType=0x0001
AccessType=rw
DefaultValue=1

[2006]
ParameterName=Counter
ObjectType=0x7
DataType=0x0015
AccessType=rww
DefaultValue=-2

[2007]
ParameterName=Mask
ObjectType=0x7
DataType=0x0007
AccessType=rw

[2008]
ParameterName=Station name
ObjectType=0x7
DataType=0x0009
AccessType=rw
DefaultValue=Station A
)";

// Parses EDS text under the given name and records a test failure carrying the reader's fault if
// parsing fails. It then falls back to an empty description, so the caller still gets a node it
// can build.
dictionary::DeviceDescription Describe(const std::string& text, const std::string& name)
{
    dictionary::EdsRead read = dictionary::ReadEdsText(text, name);
    EXPECT_TRUE(read.Ok()) << read.fault;
    return read.description.value_or(dictionary::DeviceDescription{});
}

// Works like Describe, but reads the shipped TOVA description from the path given by
// ORVANE_TOVA_EDS.
dictionary::DeviceDescription TovaDescription()
{
    dictionary::EdsRead read = dictionary::ReadEdsFile(ORVANE_TOVA_EDS);
    EXPECT_TRUE(read.Ok()) << read.fault;
    return read.description.value_or(dictionary::DeviceDescription{});
}

// Gives the string's characters without a terminator, which is how the tests compare the bytes of
// string entries.
Octets Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Little-endian bytes of value, cut or padded to size. For example, Le(0x1234, 3) gives 34 12 00.
Octets Le(std::uint64_t value, std::size_t size)
{
    Octets bytes(size);
    // Bytes beyond the eighth (a value too long for its entry) are zero.
    for (std::size_t i = 0; i < size && i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// Copies the float's bytes as the host holds them; the tests compare these directly with the
// node's REAL32 bytes.
Octets Real32(float value)
{
    Octets bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Reads bytes 4 to 7 of an SDO frame as a little-endian 32-bit number. In an abort frame this is
// the abort code; in a segmented upload initiate it is the announced size. Byte 7 is cast before
// its shift by 24 so that a set top bit can't overflow a promoted int.
std::uint32_t Value(const SimFrame& f)
{
    return f.data[4] | f.data[5] << 8 | f.data[6] << 16 | static_cast<std::uint32_t>(f.data[7]) << 24;
}

// What an upload brought: the bytes, how they came, or the node's abort code.
struct Uploaded {
    // Empty after an abort, even if some segments had already arrived.
    Octets bytes;
    // True once the node answered with a size and began sending segments; it stays true when a
    // later segment is aborted.
    bool segmented = false;
    // The node's abort code, or 0 when the upload finished.
    std::uint32_t abort = 0;
};

// A node configuration with only the node ID set; every other field keeps its default.
EdsNodeConfig Config(int nodeId)
{
    EdsNodeConfig config;
    config.nodeId = nodeId;
    return config;
}

// Holds one node, the output it writes to and a virtual clock. The node is powered on in the
// constructor, so its boot-up frame is already recorded before any test step.
class EdsHarness {
public:
    explicit EdsHarness(const dictionary::DeviceDescription& description, int nodeId = kNode)
        : node(description, Config(nodeId))
    {
        node.PowerOn(now, out);
    }

    // Hands one frame to the node at the current time. It returns only the frames sent in reply,
    // found by remembering how many were recorded before the call.
    std::vector<SimFrame> Deliver(const SimFrame& frame)
    {
        const std::size_t before = out.sent.size();
        node.OnFrame(frame, now, out);
        std::vector<SimFrame> frames;
        for (std::size_t i = before; i < out.sent.size(); ++i) frames.push_back(out.sent[i].frame);
        return frames;
    }

    // The single answer to an SDO request, on 0x580 + node ID.
    SimFrame Answer(const std::array<std::uint8_t, 8>& bytes)
    {
        SimFrame request;
        // Requests go to 0x600 + node ID and always carry eight data bytes, as the SDO exchanges
        // expect.
        request.cobId = static_cast<std::uint16_t>(0x600 + node.NodeId());
        request.dlc = 8;
        request.data = bytes;
        const auto answers = Deliver(request);
        // Exactly one reply is expected. With none, the helper records a failure and returns a
        // value-initialised frame, so callers can still index its bytes.
        EXPECT_EQ(answers.size(), 1u);
        if (answers.empty()) return {};
        EXPECT_EQ(answers[0].cobId, 0x580 + node.NodeId());
        return answers[0];
    }

    // Runs an SDO upload with the initiate command 0x40 and follows whichever answer comes. 0x80
    // ends the upload with the abort code. An answer with bit 1 set carries up to four bytes in
    // the frame itself. Otherwise the answer announces a size, and the value is read in segments
    // of up to seven bytes with an alternating toggle.
    Uploaded Upload(std::uint16_t index, std::uint8_t sub)
    {
        const SimFrame first = Answer(orvane::test::SdoBytes(0x40, index, sub));
        if (first.data[0] == 0x80) return {{}, false, Value(first)};
        EXPECT_EQ(first.data[1] | first.data[2] << 8, index);
        EXPECT_EQ(first.data[3], sub);
        if ((first.data[0] & 0x02) != 0) {
            EXPECT_EQ(first.data[0] & 0xF1, 0x41);  // expedited, size indicated
            // Bits 2 and 3 give the number of unused data bytes. For example, 0x4B has (0x4B >> 2)
            // & 3 = 2, so 4 - 2 = 2 bytes are taken.
            const int count = 4 - ((first.data[0] >> 2) & 3);
            return {Octets(first.data.begin() + 4, first.data.begin() + 4 + count)};
        }
        // A non-expedited answer is accepted only as 0x41, meaning a size is indicated in bytes 4
        // to 7.
        EXPECT_EQ(first.data[0], 0x41);
        const std::uint32_t size = Value(first);
        Uploaded result{{}, true};
        for (bool toggle = false;; toggle = !toggle) {
            // The segment request is 0x60, with the toggle 0x10 added on every second request.
            const SimFrame segment = Answer({static_cast<std::uint8_t>(0x60 | (toggle ? 0x10 : 0))});
            if (segment.data[0] == 0x80) return {{}, true, Value(segment)};
            EXPECT_EQ((segment.data[0] & 0x10) != 0, toggle);
            // Bits 1 to 3 give the number of unused bytes. For example, 0x19 has (0x19 >> 1) & 7 =
            // 4, so 7 - 4 = 3 bytes are taken.
            const int count = 7 - ((segment.data[0] >> 1) & 7);
            result.bytes.insert(result.bytes.end(), segment.data.begin() + 1,
                                segment.data.begin() + 1 + count);
            // The loop stops at the last-segment bit, or as soon as more bytes than announced have
            // arrived. That second check keeps a node that never sets the bit from looping
            // forever.
            if ((segment.data[0] & 0x01) != 0 || result.bytes.size() > size) break;
        }
        EXPECT_EQ(result.bytes.size(), size);
        return result;
    }

    // Downloads the bytes (expedited up to 4, else segmented); the node's abort code, or 0.
    std::uint32_t Download(std::uint16_t index, std::uint8_t sub, const Octets& bytes)
    {
        // An empty value goes the segmented way, because an expedited frame would need 4 - 0 = 4
        // unused bytes, which does not fit in the two bits.
        if (bytes.size() <= 4 && !bytes.empty()) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint32_t{bytes[i]} << (8 * i);
            // 0x23 means expedited with the size indicated. For example, two bytes give 0x23 | (4
            // - 2) << 2 = 0x2B.
            const auto command = static_cast<std::uint8_t>(0x23 | (4 - bytes.size()) << 2);
            const SimFrame a = Answer(orvane::test::SdoBytes(command, index, sub, value));
            if (a.data[0] == 0x80) return Value(a);
            // 0x60 is the node's confirmation of an initiated download.
            EXPECT_EQ(a.data[0], 0x60);
            return 0;
        }
        // 0x21 announces the total size in bytes 4 to 7 before any segment is sent.
        const SimFrame a =
            Answer(orvane::test::SdoBytes(0x21, index, sub, static_cast<std::uint32_t>(bytes.size())));
        if (a.data[0] == 0x80) return Value(a);
        EXPECT_EQ(a.data[0], 0x60);
        bool toggle = false;
        // Seven data bytes go in each segment, so 9 bytes are sent as 7 then 2. An empty value
        // still sends one segment, 0x0F, with no data and the last bit set.
        for (std::size_t at = 0;; at += 7, toggle = !toggle) {
            const std::size_t count = std::min<std::size_t>(7, bytes.size() - at);
            const bool last = at + count == bytes.size();
            std::array<std::uint8_t, 8> d{};
            // The command byte holds the toggle 0x10, the unused count in bits 1 to 3, and the
            // last bit. For example, the final 2-byte segment of a 9-byte write, with the toggle
            // set, is 0x10 | 5 << 1 | 1 = 0x1B.
            d[0] = static_cast<std::uint8_t>((toggle ? 0x10 : 0) | (7 - count) << 1 | (last ? 1 : 0));
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, d.begin() + 1);
            const SimFrame s = Answer(d);
            if (s.data[0] == 0x80) return Value(s);
            // The node confirms each segment with 0x20, carrying the same toggle bit as that
            // segment.
            EXPECT_EQ(s.data[0], 0x20 | (toggle ? 0x10 : 0));
            if (last) return 0;
        }
    }

    // Moves the clock to t, ticking the node at each wake-up it reports on the way, and returns
    // the frames sent meanwhile. now never goes backward, even if a reported wake-up is earlier
    // than the current time.
    std::vector<SimFrame> RunUntil(SimTime t)
    {
        const std::size_t before = out.sent.size();
        // NextWake is asked again after every tick, because a tick may move the next wake-up.
        for (auto wake = node.NextWake(); wake && *wake <= t; wake = node.NextWake()) {
            now = std::max(now, *wake);
            node.Tick(now, out);
        }
        now = std::max(now, t);
        std::vector<SimFrame> frames;
        for (std::size_t i = before; i < out.sent.size(); ++i) frames.push_back(out.sent[i].frame);
        return frames;
    }

    // The node under test, built from the description with only the node ID configured.
    EdsNode node;
    // Every frame the node has sent since construction, boot-up included; Deliver and RunUntil
    // each return only the new tail.
    RecordingOutput out;
    // Virtual bus time starting at 0. Only RunUntil moves it, so frames delivered between runs all
    // arrive at the same instant.
    SimTime now{0};
};

TEST(EdsNode, ValuesStartAsTheDefaults)
{
    // Each row names an entry, the bytes its upload must give, and whether they come segmented.
    // Values longer than four bytes come segmented, and so does an empty value.
    const struct {
        std::uint16_t index;
        std::uint8_t sub;
        Octets bytes;
        bool segmented;
    } rows[] = {
        {0x1000, 0, Le(0x00020192, 4), false},
        {0x1008, 0, Text("Generic valve terminal"), true},
        {0x1009, 0, Text("B2"), false},
        {0x1018, 0, {2}, false},
        {0x1200, 1, Le(0x600 + kNode, 4), false},  // $NODEID first
        {0x1200, 2, Le(0x580 + kNode, 4), false},  // $NODEID last
        {0x2000, 0, {0xFB, 0xFF}, false},          // -5 in two bytes
        {0x2002, 0, Real32(1.5F), false},
        {0x2003, 0, {1, 2, 3, 4, 5}, true},
        {0x2004, 0, {}, true},  // a DOMAIN without a default holds no bytes
        {0x2005, 0, {1}, false},
        {0x2006, 0, Le(~std::uint64_t{1}, 8), true},  // INTEGER64 -2
        {0x2007, 0, {0, 0, 0, 0}, false},             // no default: zeros of the type's size
    };
    EdsHarness h(Describe(kFixture, "generic.eds"));
    // The fixture must read without warnings, so the node can take every default in it.
    EXPECT_TRUE(h.node.Warnings().empty());
    for (const auto& row : rows) {
        const Uploaded read = h.Upload(row.index, row.sub);
        EXPECT_EQ(read.abort, 0u) << std::hex << row.index << " sub " << int{row.sub};
        EXPECT_EQ(read.bytes, row.bytes) << std::hex << row.index << " sub " << int{row.sub};
        EXPECT_EQ(read.segmented, row.segmented) << std::hex << row.index << " sub " << int{row.sub};
    }

    // The shipped TOVA description, as node 9: its texts, $NODEID COB-IDs and identity.
    EdsHarness tova(TovaDescription());
    EXPECT_EQ(tova.Upload(0x1008, 0).bytes, Text("TOVA analog I/O node"));
    EXPECT_EQ(tova.Upload(0x1009, 0).bytes, Text("PCB 3.1-C"));
    // The harness builds TOVA as node 9 too: 0x189 = 0x180 + 9 and 0x389 = 0x380 + 9, showing its
    // $NODEID COB-IDs resolved.
    EXPECT_EQ(tova.Upload(0x1800, 1).bytes, Le(0x189, 4));
    EXPECT_EQ(tova.Upload(0x1802, 1).bytes, Le(0x389, 4));
    EXPECT_EQ(tova.Upload(0x1018, 1).bytes, Le(0x3A7, 4));
    EXPECT_EQ(tova.Upload(0x1000, 0).bytes, Le(0x00030191, 4));
    EXPECT_EQ(tova.Upload(0x2F00, 0).bytes, Octets{});
}

TEST(EdsNode, AccessAndLimitsAreEnforcedWithTheStandardAborts)
{
    // written holds the bytes to download. Without it, the row is an upload whose abort code is
    // checked. Rows cover both paths for missing objects and sub-indices, each access type,
    // length, string size, signed and REAL32 limits, and a BOOLEAN value other than 0 or 1.
    const struct {
        const char* what;
        std::uint16_t index;
        std::uint8_t sub;
        std::optional<Octets> written;  // nothing: an upload
        std::uint32_t abort;
    } rows[] = {
        {"no object", 0x5000, 0, std::nullopt, 0x06020000},
        {"no object (download)", 0x5000, 0, Octets{1}, 0x06020000},
        {"no sub-index", 0x1018, 3, std::nullopt, 0x06090011},
        {"no sub-index (download)", 0x1200, 7, Octets{1}, 0x06090011},
        {"read of wo", 0x2001, 0, std::nullopt, 0x06010001},
        {"write of ro", 0x1000, 0, Le(1, 4), 0x06010002},
        {"write of const", 0x1008, 0, Text("Another name"), 0x06010002},
        {"wrong length", 0x2000, 0, Le(1, 4), 0x06070010},
        {"wrong length (segmented)", 0x2006, 0, Le(1, 9), 0x06070010},
        {"string longer than it holds", 0x2008, 0, Octets(kEdsStringMaxBytes + 1, 'x'), 0x06070012},
        {"above the high limit", 0x2000, 0, Le(101, 2), 0x06090031},
        {"below the low limit", 0x2000, 0, Le(static_cast<std::uint16_t>(-101), 2), 0x06090032},
        {"REAL32 above the high limit", 0x2002, 0, Real32(10.5F), 0x06090031},
        {"REAL32 below the low limit", 0x2002, 0, Real32(-10.5F), 0x06090032},
        {"no value of its type", 0x2005, 0, Octets{2}, 0x06090030},
    };
    EdsHarness h(Describe(kFixture, "generic.eds"));
    for (const auto& row : rows) {
        // Every row first uploads the entry, so that a refused download can be shown to leave the
        // value as it was. For wo and missing entries that upload aborts, so the comparison is of
        // empty bytes with empty bytes.
        const Uploaded before = h.Upload(row.index, row.sub);
        if (row.written) {
            // A long refusal comes on the initiate already (the announced size).
            EXPECT_EQ(h.Download(row.index, row.sub, *row.written), row.abort) << row.what;
            EXPECT_EQ(h.Upload(row.index, row.sub).bytes, before.bytes) << row.what << ": the value changed";
        } else {
            EXPECT_EQ(before.abort, row.abort) << row.what;
        }
    }

    // The limits themselves are in range, in the type's sign: -1 is 0xFFFF, not 65535.
    for (const std::int16_t value : {-100, -1, 0, 100}) {
        // Casting through uint16_t gives two's-complement bytes, for example -1 as FF FF. The node
        // must read these as signed to accept the value within -100 to 100.
        const Octets bytes = Le(static_cast<std::uint16_t>(value), 2);
        EXPECT_EQ(h.Download(0x2000, 0, bytes), 0u) << value;
        EXPECT_EQ(h.Upload(0x2000, 0).bytes, bytes) << value;
    }

    // Called directly (past the server's own length check) the dictionary tells long from short.
    EdsDictionary dictionary(Describe(kFixture, "generic.eds"), kNode);
    // Three bytes and one byte are offered for the two-byte INTEGER16 entry. The dictionary
    // answers too high and too low, and neither write changes the stored -5.
    const Octets three(3, 0);
    EXPECT_EQ(dictionary.Write(0x2000, 0, three), SdoAbortCode::kLengthTooHigh);
    EXPECT_EQ(dictionary.Write(0x2000, 0, std::span(three).first(1)), SdoAbortCode::kLengthTooLow);
    EXPECT_EQ(dictionary.Value(0x2000, 0), (Octets{0xFB, 0xFF}));
}

TEST(EdsNode, WrittenValuesReadBackAndResetsBringTheDefaultsBack)
{
    EdsHarness h(Describe(kFixture, "generic.eds"));
    Octets block(100);
    // 100 bytes of i * 3 cut to one byte each; at seven bytes a segment they need 15 segments.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 3);
    // The writes cover an expedited value, a float, a 7-byte key, a segmented DOMAIN, and a wo
    // entry that can't be read back. They also write a long string and then a one-character one,
    // to show that the shorter value replaces the longer one whole, and finally an INTEGER64.
    const struct {
        std::uint16_t index;
        Octets bytes;
    } writes[] = {
        {0x1017, Le(250, 2)},
        {0x2000, Le(42, 2)},
        {0x2002, Real32(-2.25F)},
        {0x2003, {9, 8, 7, 6, 5, 4, 3}},
        {0x2004, block},
        {0x2001, {7}},
        {0x2008, Text("Press line 4 west")},
        {0x2008, Text("S")},
        {0x2006, Le(7, 8)},
    };
    for (const auto& w : writes) {
        ASSERT_EQ(h.Download(w.index, 0, w.bytes), 0u) << std::hex << w.index;
        // 0x2001 is wo, so an upload of it would abort rather than read back.
        if (w.index != 0x2001) {
            EXPECT_EQ(h.Upload(w.index, 0).bytes, w.bytes) << std::hex << w.index;
        }
    }

    // Reset communication: the communication objects take their defaults again, the rest stays.
    EXPECT_EQ(h.Deliver(Nmt(0x82, kNode)), (std::vector<SimFrame>{Data(0x709, {0x00})}));
    // The heartbeat time 0x1017 is back to 0, while the manufacturer entry 0x2000 keeps its
    // written 42.
    EXPECT_EQ(h.Upload(0x1017, 0).bytes, Le(0, 2));
    EXPECT_EQ(h.Upload(0x2000, 0).bytes, Le(42, 2));
    // Reset node (to all nodes): everything.
    EXPECT_EQ(h.Deliver(Nmt(0x81, 0)), (std::vector<SimFrame>{Data(0x709, {0x00})}));
    // After a reset node the manufacturer entries take their defaults too, and the DOMAIN is empty
    // as it was at the start.
    EXPECT_EQ(h.Upload(0x2000, 0).bytes, (Octets{0xFB, 0xFF}));
    EXPECT_EQ(h.Upload(0x2002, 0).bytes, Real32(1.5F));
    EXPECT_EQ(h.Upload(0x2004, 0).bytes, Octets{});
    EXPECT_EQ(h.Upload(0x2008, 0).bytes, Text("Station A"));
    // A reset for another node changes nothing here.
    ASSERT_EQ(h.Download(0x2000, 0, Le(3, 2)), 0u);
    // kNode + 1 is another node: there is no boot-up frame and the written 3 stays.
    EXPECT_TRUE(h.Deliver(Nmt(0x81, kNode + 1)).empty());
    EXPECT_EQ(h.Upload(0x2000, 0).bytes, Le(3, 2));
}

TEST(EdsNode, NmtStatesHeartbeatAndGuarding)
{
    EdsHarness h(Describe(kFixture, "generic.eds"));
    EXPECT_EQ(h.out.Frames(), (std::vector<SimFrame>{Data(0x709, {0x00})}));  // boot-up on power-on
    // Right after boot-up the node is pre-operational, ready for SDO but not operational.
    EXPECT_EQ(h.node.State(), NmtState::kPreOperational);
    EXPECT_FALSE(h.node.NextWake());  // heartbeat 0: nothing timed

    // A heartbeat every 100 ms gives two beats within 250 ms, each carrying 0x7F for
    // pre-operational.
    ASSERT_EQ(h.Download(0x1017, 0, Le(100, 2)), 0u);
    const auto pre = OnCob(h.RunUntil(h.now + std::chrono::milliseconds(250)), 0x709);
    EXPECT_EQ(pre, (std::vector<SimFrame>{Data(0x709, {0x7F}), Data(0x709, {0x7F})}));

    // Node ID 0 addresses all nodes, this one included.
    h.Deliver(Nmt(0x01, 0));
    EXPECT_EQ(h.node.State(), NmtState::kOperational);
    // In the next 100 ms one beat arrives, carrying 0x05 for operational.
    EXPECT_EQ(OnCob(h.RunUntil(h.now + std::chrono::milliseconds(100)), 0x709),
              (std::vector<SimFrame>{Data(0x709, {0x05})}));

    // Stopped: no SDO answer, a transfer in progress gone; heartbeat and guarding go on.
    ASSERT_EQ(h.Answer(orvane::test::SdoBytes(0x40, 0x1008, 0)).data[0], 0x41);
    // The upload of the 22-byte name, begun by the initiate just answered, is left open when the
    // node is stopped.
    h.Deliver(Nmt(0x02, kNode));
    EXPECT_EQ(h.node.State(), NmtState::kStopped);
    // Neither its next segment request nor a new initiate gets any answer while the node is
    // stopped.
    EXPECT_TRUE(h.Deliver(Sdo(kNode, 0x60, 0, 0)).empty());
    EXPECT_TRUE(h.Deliver(Sdo(kNode, 0x40, 0x1000, 0)).empty());
    // The heartbeat goes on, now carrying 0x04 for stopped.
    EXPECT_EQ(OnCob(h.RunUntil(h.now + std::chrono::milliseconds(100)), 0x709),
              (std::vector<SimFrame>{Data(0x709, {0x04})}));
    // A remote frame on 0x709 is answered with the state plus a toggle bit 0x80 that flips on each
    // answer, giving 0x04 and then 0x84.
    EXPECT_EQ(h.Deliver(Remote(0x709)), (std::vector<SimFrame>{Data(0x709, {0x04})}));
    EXPECT_EQ(h.Deliver(Remote(0x709)), (std::vector<SimFrame>{Data(0x709, {0x84})}));

    h.Deliver(Nmt(0x80, kNode));
    EXPECT_EQ(h.node.State(), NmtState::kPreOperational);
    // SDO works again in pre-operational, from a fresh start.
    EXPECT_EQ(h.Upload(0x1000, 0).bytes, Le(0x00020192, 4));

    // Powered off: silent, nothing timed; on again: boot-up with the defaults (heartbeat off).
    h.node.PowerOff();
    // A powered-off node answers nothing, not even guarding.
    EXPECT_TRUE(h.Deliver(Remote(0x709)).empty());
    EXPECT_FALSE(h.node.NextWake());
    const std::size_t before = h.out.sent.size();
    // Powering on again sends exactly one frame, the boot-up. With 0x1017 back to 0, nothing is
    // timed.
    h.node.PowerOn(h.now, h.out);
    EXPECT_EQ(h.out.sent.size(), before + 1);
    EXPECT_EQ(h.out.sent.back().frame, Data(0x709, {0x00}));
    EXPECT_FALSE(h.node.NextWake());
}

TEST(EdsNode, ADcfStartsWithItsParameterValues)
{
    std::string text = kFixture;
    for (const auto& [after, value] : {std::pair{"DefaultValue=-5\n", "ParameterValue=7\n"},
                                       std::pair{"DefaultValue=Station A\n", "ParameterValue=Line 2\n"}})
        text.insert(text.find(after) + std::strlen(after), value);
    EdsHarness h(Describe(text, "generic.dcf"));
    EXPECT_EQ(h.Upload(0x2000, 0).bytes, Le(7, 2));
    EXPECT_EQ(h.Upload(0x2008, 0).bytes, Text("Line 2"));
    EXPECT_EQ(h.Upload(0x1008, 0).bytes, Text("Generic valve terminal"));  // no value: its default
    // The written 8 is lost on a reset node, which brings back the parameter value 7 rather than
    // the default -5.
    ASSERT_EQ(h.Download(0x2000, 0, Le(8, 2)), 0u);
    h.Deliver(Nmt(0x81, kNode));
    EXPECT_EQ(h.Upload(0x2000, 0).bytes, Le(7, 2));
}

TEST(EdsNode, DefaultsItCannotTakeAreNamedAndStartAsZeros)
{
    // Adds a REAL32 whose default and high limit are not numbers, and an OCTET_STRING whose
    // default is not hex digits. Each bad value gives one warning, three in all, in this order.
    std::string text = kFixture;
    text +=
        "\n[2100]\nParameterName=Bad real\nObjectType=0x7\nDataType=0x0008\nAccessType=rw\n"
        "DefaultValue=one\nHighLimit=ten\n"
        "\n[2101]\nParameterName=Bad key\nObjectType=0x7\nDataType=0x000A\nAccessType=rw\nDefaultValue=xyz\n";
    const dictionary::DeviceDescription description = Describe(text, "generic.eds");
    EdsDictionary dictionary(description, kNode);
    ASSERT_EQ(dictionary.Warnings().size(), 3u);
    EXPECT_NE(dictionary.Warnings()[0].find("2100sub0: the default \"one\" is no value of REAL32"),
              std::string::npos)
        << dictionary.Warnings()[0];
    EXPECT_NE(dictionary.Warnings()[1].find("2100sub0: the high limit \"ten\""), std::string::npos)
        << dictionary.Warnings()[1];
    EXPECT_NE(dictionary.Warnings()[2].find("2101sub0"), std::string::npos) << dictionary.Warnings()[2];
    // A default that can't be taken leaves zeros of the type's size: four bytes for REAL32, and no
    // bytes for the OCTET_STRING.
    EXPECT_EQ(dictionary.Value(0x2100, 0), Octets(4, 0));
    EXPECT_EQ(dictionary.Value(0x2101, 0), Octets{});
    // The limit left out is no limit.
    EXPECT_EQ(dictionary.Write(0x2100, 0, Real32(1e6F)), SdoAbortCode::kNone);
}

}  // namespace
}  // namespace orvane::sim::test
