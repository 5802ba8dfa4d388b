/*
 * Checks reading classic pcap and pcapng captures of SocketCAN records, plus writing and reading
 * single records. Small builders assemble the capture bytes in either byte order: Bytes, Record,
 * Option, Section, InterfaceBlock and PacketBlock. ReadAll then runs them through ReadTraceInput,
 * which picks the format from the leading magic. Each test checks the frames that come out, how
 * many records the reader passed over, and the error text it leaves. Timestamps are compared in
 * 100 ns ticks from 1601, offset by kUnix.
 */
#include "trace/PcapFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/TraceFileInput.h"
#include "trace/TraceFileOpen.h"

namespace orvane {
namespace {

// The Unix epoch expressed in ticks from 1601. Capture stamps count from there.
constexpr std::uint64_t kUnix = kEpochDelta1601Seconds * kTicksPerSecond;

// Builds capture bytes in either byte order.
struct Bytes {
    explicit Bytes(bool bigEndian = false) : big(bigEndian) {}
    bool big = false;
    std::string text;
    Bytes& U8(std::uint8_t v)
    {
        text.push_back(static_cast<char>(v));
        return *this;
    }
    // Each wider value is split into halves written in the chosen order, so U32 of 0x01020304 in
    // little-endian order gives 04 03 02 01.
    Bytes& U16(std::uint16_t v) { return big ? U8(v >> 8).U8(v & 0xFF) : U8(v & 0xFF).U8(v >> 8); }
    Bytes& U32(std::uint32_t v) { return big ? U16(v >> 16).U16(v & 0xFFFF) : U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& Raw(const std::string& raw)
    {
        text += raw;
        return *this;
    }
    // A pcapng block around body (a multiple of 4 bytes).
    Bytes& Block(std::uint32_t type, const std::string& body)
    {
        const auto length = static_cast<std::uint32_t>(body.size() + 12);
        // The total length counts the type, both length fields and the body, hence body plus 12,
        // and it is written both before and after the body.
        return U32(type).U32(length).Raw(body).U32(length);
    }
};

// A SocketCAN record: can_id big-endian whatever the file's order.
std::string Record(std::uint32_t canId, std::uint8_t length, std::uint8_t flags,
                   std::vector<std::uint8_t> data, std::size_t size)
{
    // The identifier and flag bits take bytes 0 to 3, the length byte 4 and the flags byte 5,
    // while 6 and 7 stay zero and the data starts at byte 8. size is 16 for a classic record or 72
    // for an FD one.
    std::string record(size, '\0');
    for (int i = 0; i < 4; ++i)
        record[static_cast<std::size_t>(i)] = static_cast<char>(canId >> (24 - 8 * i));
    record[4] = static_cast<char>(length);
    record[5] = static_cast<char>(flags);
    for (std::size_t i = 0; i < data.size(); ++i) record[8 + i] = static_cast<char>(data[i]);
    return record;
}

// keep is only usable after return when owner is passed as well, because otherwise the reader is
// destroyed when this function returns.
std::vector<TraceFileEntry> ReadAll(const std::string& text, TraceFileReader** keep = nullptr,
                                    std::unique_ptr<TraceFileReader>* owner = nullptr)
{
    std::string error;
    auto reader = ReadTraceInput(TraceFileInput::FromMemory(text), error);
    EXPECT_TRUE(reader) << error;
    std::vector<TraceFileEntry> entries;
    if (!reader) return entries;
    TraceFileEntry entry;
    while (reader->Next(entry)) entries.push_back(entry);
    if (keep != nullptr) *keep = reader.get();
    if (owner != nullptr) *owner = std::move(reader);
    return entries;
}

TEST(PcapFile, ReadsPcapInBothByteOrdersAndResolutions)
{
    struct Case {
        bool big;
        std::uint32_t magic;
        std::uint32_t fraction;
        std::uint64_t ticks;
    };
    // Magic 0xA1B2C3D4 means microsecond fractions and 0xA1B23C4D nanosecond fractions. 250000 µs
    // gives 2500000 ticks, 250000100 ns gives 2500001 ticks, and 123 ns drops to 1 tick.
    for (const Case& c : {Case{false, 0xA1B2C3D4, 250000, 2500000}, Case{true, 0xA1B2C3D4, 250000, 2500000},
                          Case{false, 0xA1B23C4D, 250000100, 2500001}, Case{true, 0xA1B23C4D, 123, 1}}) {
        SCOPED_TRACE(c.magic);
        SCOPED_TRACE(c.big);
        Bytes file{c.big};
        // The header holds version 2.4, zero zone and accuracy, a snap length of 65535, and link
        // type 227, SocketCAN.
        file.U32(c.magic).U16(2).U16(4).U32(0).U32(0).U32(65535).U32(227);
        // Bit 31 of the identifier is the extended flag, so this record must come back as extended
        // identifier 0x123.
        const std::string classic = Record(0x80000123 | 0x0, 2, 0, {0xDE, 0xAD}, 16);
        file.U32(100).U32(c.fraction).U32(16).U32(16).Raw(classic);
        // The error-flag record is passed over, which is the single Skipped count below.
        const std::string error = Record(0x20000004, 8, 0, {}, 16);
        file.U32(101).U32(0).U32(16).U32(16).Raw(error);
        // Flags 0x05 combine the FD-frame bit 0x04 with bit-rate switch 0x01, and a length of 12
        // maps to DLC 9.
        const std::string fd = Record(0x181, 12, 0x05, {1, 2, 3}, 72);
        file.U32(102).U32(0).U32(72).U32(72).Raw(fd);
        // Bit 30 is the remote-request flag. The length byte becomes the DLC even though no data
        // follows.
        const std::string remote = Record(0x40000701, 1, 0, {}, 16);
        file.U32(103).U32(0).U32(16).U32(16).Raw(remote);
        TraceFileReader* reader = nullptr;
        std::unique_ptr<TraceFileReader> owner;
        const auto entries = ReadAll(file.text, &reader, &owner);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(reader->Format(), TraceFileFormat::Pcap);
        EXPECT_EQ(reader->Skipped(), 1u);
        EXPECT_EQ(reader->Error(), "");
        EXPECT_EQ(entries[0].frame.format, kFrameExtended);
        EXPECT_EQ(entries[0].frame.extendedId, 0x123u);
        EXPECT_EQ(entries[0].frame.dlc, 2);
        EXPECT_EQ(entries[0].frame.data[1], 0xAD);
        EXPECT_EQ(entries[0].frame.timeStamp, kUnix + 100 * kTicksPerSecond + c.ticks);
        EXPECT_EQ(entries[1].frame.format, kFrameFd | kFrameBitRateSwitch);
        EXPECT_EQ(entries[1].frame.dlc, 9);
        EXPECT_EQ(entries[1].frame.data[2], 3);
        EXPECT_EQ(entries[2].frame.rtr, 1);
        EXPECT_EQ(entries[2].frame.dlc, 1);
        EXPECT_EQ(entries[2].frame.cobId, 0x701);
    }
}

TEST(PcapFile, PcapOfAnotherLinkTypeGivesNoFrames)
{
    Bytes file;
    // Link type 1 is not SocketCAN, so the one record is counted as skipped rather than read.
    file.U32(0xA1B2C3D4).U16(2).U16(4).U32(0).U32(0).U32(65535).U32(1);
    file.U32(1).U32(0).U32(16).U32(16).Raw(Record(0x123, 1, 0, {1}, 16));
    TraceFileReader* reader = nullptr;
    std::unique_ptr<TraceFileReader> owner;
    EXPECT_TRUE(ReadAll(file.text, &reader, &owner).empty());
    EXPECT_EQ(reader->Skipped(), 1u);
}

// An option is a code, a value length, and the value padded with zeros to a multiple of 4 bytes.
std::string Option(bool big, std::uint16_t code, const std::string& value)
{
    Bytes b{big};
    b.U16(code).U16(static_cast<std::uint16_t>(value.size())).Raw(value);
    while (b.text.size() % 4 != 0) b.U8(0);
    return b.text;
}

std::string Section(bool big)
{
    Bytes body{big};
    // Byte-order magic, version 1.0, and a section length of all ones, meaning the length is not
    // given.
    body.U32(0x1A2B3C4D).U16(1).U16(0).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
    Bytes block{big};
    return block.Block(0x0A0D0D0A, body.text).text;
}

std::string InterfaceBlock(bool big, std::uint16_t linkType, const std::string& options)
{
    Bytes body{big};
    // Link type, a reserved field and a zero snap length, then the options, closed by a zero code
    // and zero length.
    body.U16(linkType).U16(0).U32(0).Raw(options).U32(0);
    return Bytes{big}.Block(1, body.text).text;
}

std::string PacketBlock(bool big, std::uint32_t face, std::uint64_t stamp, const std::string& record,
                        const std::string& options = {})
{
    Bytes body{big};
    // The 64-bit stamp is split into its high word and then its low word, in the file's byte
    // order.
    body.U32(face).U32(static_cast<std::uint32_t>(stamp >> 32)).U32(static_cast<std::uint32_t>(stamp));
    body.U32(static_cast<std::uint32_t>(record.size()))
        .U32(static_cast<std::uint32_t>(record.size()))
        .Raw(record);
    while (body.text.size() % 4 != 0) body.U8(0);
    body.Raw(options);
    return Bytes{big}.Block(6, body.text).text;
}

TEST(PcapFile, ReadsPcapngInterfacesResolutionsAndDirections)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        std::string file = Section(big);
        // Interface 0: microseconds (default), named; interface 1: 2^-10 s with an offset of 10 s;
        // interface 2: another link type.
        file += InterfaceBlock(big, 227, Option(big, 2, "vcan0"));
        // Option 9 value 0x8A has its high bit set, so the resolution is 2^-10 s. Option 14 is a
        // 64-bit offset of 10 s, written low word first in little-endian order and high word first
        // in big-endian order.
        file += InterfaceBlock(big, 227,
                               Option(big, 9, std::string(1, '\x8A')) +
                                   Option(big, 14,
                                          [&] {
                                              Bytes b{big};
                                              return b.U32(big ? 0 : 10).U32(big ? 10 : 0).text;
                                          }()) +
                                   Option(big, 2, "can1"));
        file += InterfaceBlock(big, 1, {});
        file += Bytes{big}.Block(0x0BAD, "abcd").text;  // unknown block
        Bytes outbound{big};
        // Option 2 with value 2 sets the direction bits to outbound, which must read as Sent.
        outbound.U16(2).U16(4).U32(2).U16(0).U16(0);
        // 1500000 µs is 1.5 s, or 15000000 ticks.
        file += PacketBlock(big, 0, 1500000, Record(0x123, 1, 0, {0x42}, 16), outbound.text);
        // 3584 units of 2^-10 s is 3.5 s, plus the 10 s offset gives 13.5 s.
        file += PacketBlock(big, 1, 1024 * 3 + 512, Record(0x124, 0, 0, {}, 16));
        file += PacketBlock(big, 2, 0, Record(0x125, 0, 0, {}, 16));  // not CAN
        file += PacketBlock(big, 7, 0, Record(0x126, 0, 0, {}, 16));  // no such interface
        Bytes simple{big};
        simple.U32(16).Raw(Record(0x127, 0, 0, {}, 16));
        // A simple packet block carries no interface index, so its frame must take interface 0's
        // name.
        file += Bytes{big}.Block(3, simple.text).text;
        TraceFileReader* reader = nullptr;
        std::unique_ptr<TraceFileReader> owner;
        const auto entries = ReadAll(file, &reader, &owner);
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(reader->Format(), TraceFileFormat::Pcapng);
        // Three of the blocks and packets that give no frame are counted as skipped.
        EXPECT_EQ(reader->Skipped(), 3u);
        EXPECT_EQ(reader->Error(), "");
        EXPECT_EQ(entries[0].frame.portName, "vcan0");
        EXPECT_EQ(entries[0].kind, TraceKind::Sent);
        EXPECT_EQ(entries[0].frame.timeStamp, kUnix + 15000000);
        EXPECT_EQ(entries[1].frame.portName, "can1");
        EXPECT_EQ(entries[1].kind, TraceKind::Received);
        EXPECT_EQ(entries[1].frame.timeStamp, kUnix + 13 * kTicksPerSecond + 5000000);
        EXPECT_EQ(entries[2].frame.cobId, 0x127);
        EXPECT_EQ(entries[2].frame.portName, "vcan0");
    }
}

TEST(PcapFile, DamagedBlocksEndReadingWithTheirByte)
{
    const std::string good = Section(false) + InterfaceBlock(false, 227, {}) +
                             PacketBlock(false, 0, 0, Record(0x123, 0, 0, {}, 16));
    // Every error message must name the offset where the damaged block starts, which is right
    // after the last good block.
    const std::size_t at = good.size();
    struct Case {
        std::string tail;
        std::string error;
    };
    // In order, the cases are: a length not a multiple of 4, a length far beyond the data, a
    // length longer than the bytes left, a trailing length that differs from the leading one, and
    // a header cut off after two bytes.
    const std::vector<Case> cases = {
        {Bytes{}.U32(6).U32(30).Raw(std::string(22, '\0')).text,
         "bad block length at byte " + std::to_string(at)},
        {Bytes{}.U32(6).U32(0x10000000).U32(0).text, "bad block length at byte " + std::to_string(at)},
        {Bytes{}.U32(6).U32(64).Raw(std::string(8, '\0')).text,
         "truncated block at byte " + std::to_string(at)},
        {Bytes{}.U32(6).U32(16).U32(0).U32(20).text, "bad block length at byte " + std::to_string(at)},
        {"\x06\x00", "truncated block at byte " + std::to_string(at)},
    };
    for (const Case& c : cases) {
        TraceFileReader* reader = nullptr;
        std::unique_ptr<TraceFileReader> owner;
        // The good packet before the damage is still delivered.
        EXPECT_EQ(ReadAll(good + c.tail, &reader, &owner).size(), 1u);
        EXPECT_EQ(reader->Error(), c.error);
    }
}

TEST(PcapFile, RecordsRoundTrip)
{
    struct Case {
        std::uint32_t id;
        std::uint8_t format;
        std::uint8_t rtr;
        std::uint8_t dlc;
        std::size_t size;
    };
    // Classic records are 16 bytes and FD ones 72. DLC 13 on a classic frame carries eight bytes
    // but keeps its code, and FD DLC 15 carries all 64 bytes.
    for (const Case& c :
         {Case{0x7FF, 0, 0, 8, 16}, Case{0x1FFFFFFF, kFrameExtended, 0, 3, 16}, Case{0x1, 0, 1, 4, 16},
          Case{0x100, 0, 0, 13, 16}, Case{0x10, kFrameFd | kFrameErrorState, 0, 15, 72}}) {
        CanFrame frame;
        frame.format = c.format;
        frame.rtr = c.rtr;
        if ((c.format & kFrameExtended) != 0)
            frame.extendedId = c.id;
        else
            frame.cobId = static_cast<std::uint16_t>(c.id);
        std::vector<std::uint8_t> bytes(64);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
        if (c.rtr == 0)
            SetFrameBytes(frame, bytes.data(), (c.format & kFrameFd) ? 64 : std::min<int>(c.dlc, 8));
        frame.dlc = c.dlc;
        std::uint8_t record[72];
        // The returned size tells classic from FD, and the read below uses exactly that many
        // bytes.
        ASSERT_EQ(PutSocketCanRecord(frame, record), c.size);
        CanFrame back;
        ASSERT_TRUE(ReadSocketCanRecord(record, c.size, back));
        EXPECT_EQ(FrameIdentifier(back), c.id);
        EXPECT_EQ(back.format, c.format);
        EXPECT_EQ(back.rtr, c.rtr);
        EXPECT_EQ(back.dlc, c.dlc);
        EXPECT_EQ(back.data, frame.data);
        EXPECT_EQ(back.fdData, frame.fdData);
    }
    // A length beyond the record's bytes, a classic length beyond 8, an FD remote request.
    for (const std::string& bad : {Record(0x1, 8, 0, {}, 12), Record(0x1, 9, 0, {}, 16),
                                   Record(0x40000001, 8, 0x04, {}, 72), Record(0x800, 0, 0, {}, 16)}) {
        // The last record, 0x800 with no extended flag, does not fit 11 bits and must be refused
        // as well.
        CanFrame frame;
        EXPECT_FALSE(
            ReadSocketCanRecord(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size(), frame));
    }
}

}  // namespace
}  // namespace orvane
