// The generic SDO server over a small dictionary of its own, as scripted byte tables: each request
// frame with the exact frames it is answered with.
#include "sim/SdoServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "protocol/SdoBlockCrc.h"
#include "sim/TovaTestSupport.h"

namespace orvane::sim::test {
namespace {

using Bytes = std::array<std::uint8_t, 8>;

// A dictionary of byte entries: 0x1008 a 10-character name (read-only), 0x2000 a string of up to
// 16 bytes, 0x2001 a 2-byte number, 0x2002 a 4-byte number (both writable).
class MapDictionary : public SdoDictionary {
public:
    // value is what Read returns, and writable set to false makes WriteLimit refuse the entry as
    // read-only. size is the exact length when variable is false and the most the entry holds when
    // it is true, as the scripts with wrong lengths show.
    struct Entry {
        std::vector<std::uint8_t> value;
        bool writable = true;
        std::size_t size = 0;
        bool variable = false;
    };

    MapDictionary()
    {
        entries[{0x1008, 0}] = {Text("ABCDEFGHIJ"), false, 10, true};
        entries[{0x2000, 0}] = {Text("123456789"), true, 16, true};
        entries[{0x2001, 0}] = {{0x34, 0x12}, true, 2, false};
        entries[{0x2002, 0}] = {{1, 2, 3, 4}, true, 4, false};
    }

    static std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

    // A missing index or sub-index aborts as no object. Otherwise the whole value is copied,
    // however long.
    SdoAbortCode Read(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t>& bytes) const override
    {
        const auto it = entries.find({index, sub});
        if (it == entries.end()) return SdoAbortCode::kNoObject;
        bytes = it->second.value;
        return SdoAbortCode::kNone;
    }
    // Lets the server check a download before any data arrives. This is how read-only entries and
    // oversized announced lengths are refused on the initiate itself.
    SdoWriteLimit WriteLimit(std::uint16_t index, std::uint8_t sub) const override
    {
        const auto it = entries.find({index, sub});
        if (it == entries.end()) return {SdoAbortCode::kNoObject};
        if (!it->second.writable) return {SdoAbortCode::kReadOnly};
        return {SdoAbortCode::kNone, it->second.size, it->second.variable};
    }
    // Stores whatever bytes come, with no checks of its own, and counts the calls so tests can see
    // that a broken download never reached it. operator[] would also create an entry that was
    // absent.
    SdoAbortCode Write(std::uint16_t index, std::uint8_t sub, std::span<const std::uint8_t> bytes) override
    {
        entries[{index, sub}].value.assign(bytes.begin(), bytes.end());
        ++writes;
        return SdoAbortCode::kNone;
    }

    // Reads only sub-index 0; at() throws std::out_of_range for an index not in the map.
    std::vector<std::uint8_t> ValueOf(std::uint16_t index) const { return entries.at({index, 0}).value; }

    // Keyed by index and sub-index; the constructor puts four entries in, all at sub-index 0.
    std::map<std::pair<std::uint16_t, std::uint8_t>, Entry> entries;
    // The number of Write calls, which the scripts check is 0 after any aborted download.
    int writes = 0;
};

// One client request, and every frame the server must answer it with in order. An empty list means
// the server must stay silent.
struct Step {
    Bytes request;
    std::vector<Bytes> answers;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

// A client-to-server frame for node 5: 0x600 + 5.
SimFrame Request(const Bytes& bytes)
{
    SimFrame f;
    f.cobId = 0x605;
    f.dlc = 8;
    f.data = bytes;
    return f;
}

// Server-to-client frames for node 5: 0x580 + 5.
std::vector<SimFrame> Answers(const std::vector<Bytes>& answers)
{
    std::vector<SimFrame> frames;
    for (const Bytes& bytes : answers) {
        SimFrame f;
        f.cobId = 0x585;
        f.dlc = 8;
        f.data = bytes;
        frames.push_back(f);
    }
    return frames;
}

// Runs a script from a fresh server; each step one millisecond after the one before.
void Play(SdoServer& server, const Script& script)
{
    // The time restarts at 0 on each call, so a script played on a reused server begins at 0
    // again.
    SimTime now{0};
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        // Labels any failure with the script name and step number.
        SCOPED_TRACE(testing::Message() << script.name << " step " << i);
        EXPECT_EQ(server.Handle(Request(script.steps[i].request), now).frames,
                  Answers(script.steps[i].answers));
        now += 1ms;
    }
}

// The dictionary is declared before the server, so it is built first and is ready when the server
// for node 5 is given it.
struct Fixture {
    explicit Fixture(SdoServerSettings settings = {}) : server(5, dictionary, settings) {}
    MapDictionary dictionary;
    SdoServer server;
};

std::string TextOf(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// --- Segmented ------------------------------------------------------------------------------

const Script kSegmented[] = {
    {"UploadOfTenBytes",
     {{{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}, {{0x41, 0x08, 0x10, 0x00, 10, 0, 0, 0}}},
      {{0x60, 0, 0, 0, 0, 0, 0, 0}, {{0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}}},
      {{0x70, 0, 0, 0, 0, 0, 0, 0}, {{0x19, 'H', 'I', 'J', 0, 0, 0, 0}}},
      // The transfer is over: one more segment request is a command out of place.
      {{0x60, 0, 0, 0, 0, 0, 0, 0}, {{0x80, 0, 0, 0, 0x01, 0x00, 0x04, 0x05}}}}},
    {"UploadWithAWrongToggle",
     {{{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}, {{0x41, 0x08, 0x10, 0x00, 10, 0, 0, 0}}},
      {{0x70, 0, 0, 0, 0, 0, 0, 0}, {{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x03, 0x05}}}}},
    {"UploadOfASecondSegmentWithoutToggling",
     {{{0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}, {{0x41, 0x08, 0x10, 0x00, 10, 0, 0, 0}}},
      {{0x60, 0, 0, 0, 0, 0, 0, 0}, {{0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}}},
      {{0x60, 0, 0, 0, 0, 0, 0, 0}, {{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x03, 0x05}}}}},
    {"UploadOfFourBytesStaysExpedited",
     {{{0x40, 0x02, 0x20, 0x00, 0, 0, 0, 0}, {{0x43, 0x02, 0x20, 0x00, 1, 2, 3, 4}}},
      {{0x40, 0x01, 0x20, 0x00, 0, 0, 0, 0}, {{0x4B, 0x01, 0x20, 0x00, 0x34, 0x12, 0, 0}}}}},
    {"DownloadWithLength",
     {{{0x21, 0x00, 0x20, 0x00, 9, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x20, 0, 0, 0, 0, 0, 0, 0}}},
      {{0x1B, 'h', 'i', 0, 0, 0, 0, 0}, {{0x30, 0, 0, 0, 0, 0, 0, 0}}}}},
    {"DownloadWithoutLength",
     {{{0x20, 0x00, 0x20, 0x00, 0, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x05, 'v', 'w', 'x', 'y', 'z', 0, 0}, {{0x20, 0, 0, 0, 0, 0, 0, 0}}}}},
    {"DownloadToANumberOfItsOwnLength",
     {{{0x21, 0x02, 0x20, 0x00, 4, 0, 0, 0}, {{0x60, 0x02, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x07, 9, 8, 7, 6, 0, 0, 0}, {{0x20, 0, 0, 0, 0, 0, 0, 0}}}}},
};

// Each script runs on its own fresh fixture, so a transfer left open by one can't reach the next.
// In UploadOfTenBytes the last segment, 0x19, is the toggle 0x10, (7 - 3) << 1 = 8 and the last
// bit 1. The abort code is little-endian in bytes 4 to 7, so the closing 01 00 04 05 reads as
// 0x05040001. In DownloadWithoutLength, 0x05 is (7 - 5) << 1 | 1: five bytes and the end.
TEST(SdoServerSegmented, FramesFollowTheProtocol)
{
    for (const Script& script : kSegmented) {
        Fixture f;
        Play(f.server, script);
    }
}

// Three downloads on one fixture: the dictionary sees one Write for each finished download,
// holding all its bytes, and none for single segments.
TEST(SdoServerSegmented, DownloadsWriteTheWholeValueOnlyAtTheEnd)
{
    Fixture f;
    Play(f.server, kSegmented[4]);
    EXPECT_EQ(TextOf(f.dictionary.ValueOf(0x2000)), "abcdefghi");
    Play(f.server, kSegmented[5]);
    EXPECT_EQ(TextOf(f.dictionary.ValueOf(0x2000)), "vwxyz");
    Play(f.server, kSegmented[6]);
    EXPECT_EQ(f.dictionary.ValueOf(0x2002), (std::vector<std::uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(f.dictionary.writes, 3);
}

// Downloads that end in an abort: the entry keeps its value.
const Script kBrokenDownloads[] = {
    {"WrongToggle",
     {{{0x21, 0x00, 0x20, 0x00, 14, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x10, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x80, 0x00, 0x20, 0x00, 0x00, 0x00, 0x03, 0x05}}}}},
    {"ToggleNotAlternated",
     {{{0x21, 0x00, 0x20, 0x00, 14, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x20, 0, 0, 0, 0, 0, 0, 0}}},
      {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x80, 0x00, 0x20, 0x00, 0x00, 0x00, 0x03, 0x05}}}}},
    {"UploadSegmentInADownload",
     {{{0x21, 0x00, 0x20, 0x00, 14, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x60, 0, 0, 0, 0, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x01, 0x00, 0x04, 0x05}}}}},
    {"MoreThanAnnounced",
     {{{0x21, 0x00, 0x20, 0x00, 3, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x80, 0x00, 0x20, 0x00, 0x10, 0x00, 0x07, 0x06}}}}},
    {"LessThanAnnounced",
     {{{0x21, 0x00, 0x20, 0x00, 9, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x80, 0x00, 0x20, 0x00, 0x10, 0x00, 0x07, 0x06}}}}},
    {"AnnouncedAboveWhatTheEntryHolds",
     {{{0x21, 0x00, 0x20, 0x00, 17, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x12, 0x00, 0x07, 0x06}}}}},
    {"FourGiBAnnounced",
     {{{0x21, 0x00, 0x20, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
       {{0x80, 0x00, 0x20, 0x00, 0x12, 0x00, 0x07, 0x06}}}}},
    {"UnsizedAboveWhatTheEntryHolds",
     {{{0x20, 0x00, 0x20, 0x00, 0, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x20, 0, 0, 0, 0, 0, 0, 0}}},
      {{0x10, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x30, 0, 0, 0, 0, 0, 0, 0}}},
      {{0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x80, 0x00, 0x20, 0x00, 0x12, 0x00, 0x07, 0x06}}}}},
    {"ANumberOfAnotherLength",
     {{{0x21, 0x02, 0x20, 0x00, 5, 0, 0, 0}, {{0x80, 0x02, 0x20, 0x00, 0x10, 0x00, 0x07, 0x06}}}}},
    {"ANumberEndingShort",
     {{{0x20, 0x02, 0x20, 0x00, 0, 0, 0, 0}, {{0x60, 0x02, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x09, 1, 2, 3, 0, 0, 0, 0}, {{0x80, 0x02, 0x20, 0x00, 0x10, 0x00, 0x07, 0x06}}}}},
    {"ReadOnly",
     {{{0x21, 0x08, 0x10, 0x00, 3, 0, 0, 0}, {{0x80, 0x08, 0x10, 0x00, 0x02, 0x00, 0x01, 0x06}}}}},
    {"ClientAbort",
     {{{0x21, 0x00, 0x20, 0x00, 9, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x20, 0, 0, 0, 0, 0, 0, 0}}},
      {{0x80, 0x00, 0x20, 0x00, 0x00, 0x00, 0x04, 0x05}, {}},
      // The transfer is gone: its next segment is a command out of place (the abort repeats
      // bytes 1 to 3 of the frame, there being no transfer).
      {{0x1B, 'h', 'i', 0, 0, 0, 0, 0}, {{0x80, 'h', 'i', 0, 0x01, 0x00, 0x04, 0x05}}}}},
    {"NewInitiateEndsTheTransfer",
     {{{0x21, 0x00, 0x20, 0x00, 9, 0, 0, 0}, {{0x60, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
      {{0x40, 0x01, 0x20, 0x00, 0, 0, 0, 0}, {{0x4B, 0x01, 0x20, 0x00, 0x34, 0x12, 0, 0}}},
      {{0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {{0x80, 'a', 'b', 'c', 0x01, 0x00, 0x04, 0x05}}}}},
};

// A fresh MapDictionary supplies the value 0x2000 starts with, for comparison after the script,
// and no deadline may remain afterwards. Announced sizes above the 16 bytes that 0x2000 holds are
// refused on the initiate with 0x06070012, including 0xFFFFFFFF. A received count that disagrees
// with the announced one, or with a number's fixed size, ends with 0x06070010. The unsized
// download is refused with 0x06070012 once a third segment would take it to 21 bytes. An abort's
// bytes 1 to 3 repeat the transfer's index and sub-index while a transfer is open.
TEST(SdoServerSegmented, BrokenDownloadsAreAbortedAndChangeNothing)
{
    for (const Script& script : kBrokenDownloads) {
        Fixture f;
        const MapDictionary before;
        Play(f.server, script);
        EXPECT_EQ(f.dictionary.writes, 0) << script.name;
        EXPECT_EQ(f.dictionary.ValueOf(0x2000), before.ValueOf(0x2000)) << script.name;
        EXPECT_FALSE(f.server.Deadline()) << script.name << ": the transfer is over";
    }
}

// --- Block upload ---------------------------------------------------------------------------

// "123456789" from 0x2000: its CRC is 0x31C3; the last segment holds 2 bytes (5 unused).
const Script kBlockUploads[] = {
    {"OneBlockWithCrc",
     {{{0xA4, 0x00, 0x20, 0x00, 127, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0xA3, 0, 0, 0, 0, 0, 0, 0},
       {{0x01, '1', '2', '3', '4', '5', '6', '7'}, {0x82, '8', '9', 0, 0, 0, 0, 0}}},
      {{0xA2, 2, 127, 0, 0, 0, 0, 0}, {{0xD5, 0xC3, 0x31, 0, 0, 0, 0, 0}}},
      {{0xA1, 0, 0, 0, 0, 0, 0, 0}, {}}}},
    {"WithoutCrc",
     {{{0xA0, 0x00, 0x20, 0x00, 127, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0xA3, 0, 0, 0, 0, 0, 0, 0},
       {{0x01, '1', '2', '3', '4', '5', '6', '7'}, {0x82, '8', '9', 0, 0, 0, 0, 0}}},
      {{0xA2, 2, 127, 0, 0, 0, 0, 0}, {{0xD5, 0, 0, 0, 0, 0, 0, 0}}},
      {{0xA1, 0, 0, 0, 0, 0, 0, 0}, {}}}},
    {"BlocksOfOneSegment",
     {{{0xA4, 0x00, 0x20, 0x00, 1, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0xA3, 0, 0, 0, 0, 0, 0, 0}, {{0x01, '1', '2', '3', '4', '5', '6', '7'}}},
      {{0xA2, 1, 1, 0, 0, 0, 0, 0}, {{0x81, '8', '9', 0, 0, 0, 0, 0}}},
      {{0xA2, 1, 1, 0, 0, 0, 0, 0}, {{0xD5, 0xC3, 0x31, 0, 0, 0, 0, 0}}},
      {{0xA1, 0, 0, 0, 0, 0, 0, 0}, {}}}},
    // The client took only the first segment: the rest comes again, numbered from 1.
    {"ResentFromTheAcknowledgedSequence",
     {{{0xA4, 0x00, 0x20, 0x00, 127, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0xA3, 0, 0, 0, 0, 0, 0, 0},
       {{0x01, '1', '2', '3', '4', '5', '6', '7'}, {0x82, '8', '9', 0, 0, 0, 0, 0}}},
      {{0xA2, 1, 127, 0, 0, 0, 0, 0}, {{0x81, '8', '9', 0, 0, 0, 0, 0}}},
      {{0xA2, 0, 127, 0, 0, 0, 0, 0}, {{0x81, '8', '9', 0, 0, 0, 0, 0}}},
      {{0xA2, 1, 127, 0, 0, 0, 0, 0}, {{0xD5, 0xC3, 0x31, 0, 0, 0, 0, 0}}}}},
    // At or below the client's threshold the server may answer as a normal upload.
    {"SwitchedToSegmented",
     {{{0xA4, 0x00, 0x20, 0x00, 127, 9, 0, 0}, {{0x41, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0x60, 0, 0, 0, 0, 0, 0, 0}, {{0x00, '1', '2', '3', '4', '5', '6', '7'}}},
      {{0x70, 0, 0, 0, 0, 0, 0, 0}, {{0x1B, '8', '9', 0, 0, 0, 0, 0}}}}},
    {"SwitchedToExpedited",
     {{{0xA4, 0x01, 0x20, 0x00, 127, 4, 0, 0}, {{0x4B, 0x01, 0x20, 0x00, 0x34, 0x12, 0, 0}}}}},
    {"AboveTheThresholdStaysBlock",
     {{{0xA4, 0x00, 0x20, 0x00, 127, 8, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}}}},
    {"BlockSizeAbove127",
     {{{0xA4, 0x00, 0x20, 0x00, 128, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x02, 0x00, 0x04, 0x05}}}}},
    {"NoObject",
     {{{0xA4, 0x00, 0x30, 0x00, 127, 0, 0, 0}, {{0x80, 0x00, 0x30, 0x00, 0x00, 0x00, 0x02, 0x06}}}}},
    {"AcknowledgedMoreThanSent",
     {{{0xA4, 0x00, 0x20, 0x00, 127, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0xA3, 0, 0, 0, 0, 0, 0, 0},
       {{0x01, '1', '2', '3', '4', '5', '6', '7'}, {0x82, '8', '9', 0, 0, 0, 0, 0}}},
      {{0xA2, 3, 127, 0, 0, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x03, 0x00, 0x04, 0x05}}}}},
    {"NextBlockSize0",
     {{{0xA4, 0x00, 0x20, 0x00, 1, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0xA3, 0, 0, 0, 0, 0, 0, 0}, {{0x01, '1', '2', '3', '4', '5', '6', '7'}}},
      {{0xA2, 1, 0, 0, 0, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x02, 0x00, 0x04, 0x05}}}}},
    {"AckBeforeStart",
     {{{0xA4, 0x00, 0x20, 0x00, 127, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0xA2, 0, 127, 0, 0, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x01, 0x00, 0x04, 0x05}}}}},
    {"ClientAbortInTheBlock",
     {{{0xA4, 0x00, 0x20, 0x00, 127, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 9, 0, 0, 0}}},
      {{0xA3, 0, 0, 0, 0, 0, 0, 0},
       {{0x01, '1', '2', '3', '4', '5', '6', '7'}, {0x82, '8', '9', 0, 0, 0, 0, 0}}},
      {{0x80, 0x00, 0x20, 0x00, 0x00, 0x00, 0x04, 0x05}, {}},
      {{0xA2, 2, 127, 0, 0, 0, 0, 0}, {{0x80, 2, 127, 0, 0x01, 0x00, 0x04, 0x05}}}}},
};

// 0xA4 asks for a block upload with CRC, in blocks of the size in byte 4. The server answers 0xC6
// with the size, and 0xA3 starts the segments, numbered from 1, with 0x80 on the last. 0xA2
// acknowledges the last sequence number taken and names the next block size. The end frame 0xD5 =
// 0xC1 | 5 << 2 gives the unused bytes and carries the CRC C3 31 low byte first, and 0xA1 closes
// the transfer with no answer. Byte 5 of the initiate is the threshold for switching. A block size
// of 0 or above 127, an acknowledgement above the number sent, and an acknowledgement before the
// start all end in aborts.
TEST(SdoServerBlock, UploadFramesFollowTheProtocol)
{
    for (const Script& script : kBlockUploads) {
        Fixture f;
        Play(f.server, script);
    }
}

// The block initiate announces size 0. The one segment, 0x81, is sequence 1 with the last bit and
// no data. The end frame 0xDD = 0xC1 | 7 << 2 marks all seven bytes unused. The segmented upload
// of the same empty value announces 0 and sends one segment, 0x0F: seven unused bytes and the last
// bit.
TEST(SdoServerBlock, UploadOfAnEmptyEntryIsOneSegmentOfNoData)
{
    Fixture f;
    f.dictionary.entries[{0x2000, 0}].value.clear();
    Play(f.server, {"Empty",
                    {{{0xA4, 0x00, 0x20, 0x00, 127, 0, 0, 0}, {{0xC6, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
                     {{0xA3, 0, 0, 0, 0, 0, 0, 0}, {{0x81, 0, 0, 0, 0, 0, 0, 0}}},
                     {{0xA2, 1, 127, 0, 0, 0, 0, 0}, {{0xDD, 0, 0, 0, 0, 0, 0, 0}}}}});
    Play(f.server, {"EmptySegmented",
                    {{{0x40, 0x00, 0x20, 0x00, 0, 0, 0, 0}, {{0x41, 0x00, 0x20, 0x00, 0, 0, 0, 0}}},
                     {{0x60, 0, 0, 0, 0, 0, 0, 0}, {{0x0F, 0, 0, 0, 0, 0, 0, 0}}}}});
}

// --- Block download -------------------------------------------------------------------------

// The server names blocks of 2 segments. "abcdefghijklmnop" (16 bytes, 3 segments, the last with 2
// bytes) has the CRC 0xEA22 (checked in the test below).
const Script kBlockDownloads[] = {
    {"TwoBlocks",
     {{{0xC6, 0x00, 0x20, 0x00, 16, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 2, 0, 0, 0}}},
      {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {}},
      {{0x02, 'h', 'i', 'j', 'k', 'l', 'm', 'n'}, {{0xA2, 2, 2, 0, 0, 0, 0, 0}}},
      {{0x81, 'o', 'p', 0, 0, 0, 0, 0}, {{0xA2, 1, 2, 0, 0, 0, 0, 0}}},
      {{0xD5, 0x22, 0xEA, 0, 0, 0, 0, 0}, {{0xA1, 0, 0, 0, 0, 0, 0, 0}}}}},
    // Segment 1 of the first block is lost: the block is acknowledged with 0 and sent again.
    {"LostSegmentIsAcknowledgedAndResent",
     {{{0xC6, 0x00, 0x20, 0x00, 16, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 2, 0, 0, 0}}},
      {{0x02, 'h', 'i', 'j', 'k', 'l', 'm', 'n'}, {{0xA2, 0, 2, 0, 0, 0, 0, 0}}},
      {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {}},
      {{0x02, 'h', 'i', 'j', 'k', 'l', 'm', 'n'}, {{0xA2, 2, 2, 0, 0, 0, 0, 0}}},
      {{0x81, 'o', 'p', 0, 0, 0, 0, 0}, {{0xA2, 1, 2, 0, 0, 0, 0, 0}}},
      {{0xD5, 0x22, 0xEA, 0, 0, 0, 0, 0}, {{0xA1, 0, 0, 0, 0, 0, 0, 0}}}}},
};

// Settings with blockSize 2, the number of segments the server asks for in each block; the other
// settings keep their defaults.
SdoServerSettings BlocksOf2()
{
    SdoServerSettings settings;
    settings.blockSize = 2;
    return settings;
}

// The CRC used by the scripts is checked against SdoBlockCrc first, so a wrong constant fails here
// rather than as an abort inside a script. 0xC6 asks for CRC and gives the size 16, and the server
// answers 0xA4 with block size 2. Each full block is acknowledged with 0xA2, then the last
// sequence number and the next size. The end frame 0xD5 marks five bytes of the last segment
// unused, and 0xA1 confirms it.
TEST(SdoServerBlock, DownloadFramesFollowTheProtocol)
{
    {
        const char* text = "abcdefghijklmnop";
        // The literal holds 16 characters, so the span covers them without the terminator.
        EXPECT_EQ(SdoBlockCrc({reinterpret_cast<const std::uint8_t*>(text), 16}), 0xEA22);
    }
    for (const Script& script : kBlockDownloads) {
        Fixture f(BlocksOf2());
        Play(f.server, script);
        EXPECT_EQ(TextOf(f.dictionary.ValueOf(0x2000)), "abcdefghijklmnop") << script.name;
        EXPECT_EQ(f.dictionary.writes, 1) << script.name;
    }
}

TEST(SdoServerBlock, DownloadResendsFromTheLastSegmentInOrder)
{
    // Blocks of 3: segment 2 is lost, the last one arrives out of order and the block is
    // acknowledged with 1; the client sends again from segment 2, numbered from 1.
    SdoServerSettings settings;
    settings.blockSize = 3;
    Fixture f(settings);
    Play(f.server, {"LostSecondSegment",
                    {{{0xC2, 0x00, 0x20, 0x00, 16, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 3, 0, 0, 0}}},
                     {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {}},
                     {{0x83, 'o', 'p', 0, 0, 0, 0, 0}, {{0xA2, 1, 3, 0, 0, 0, 0, 0}}},
                     {{0x01, 'h', 'i', 'j', 'k', 'l', 'm', 'n'}, {}},
                     {{0x82, 'o', 'p', 0, 0, 0, 0, 0}, {{0xA2, 2, 3, 0, 0, 0, 0, 0}}},
                     // Without CRC support on the client's side the CRC bytes are not looked at.
                     {{0xD5, 0, 0, 0, 0, 0, 0, 0}, {{0xA1, 0, 0, 0, 0, 0, 0, 0}}}}});
    // The written value is complete even though segments were lost, reordered and sent again.
    EXPECT_EQ(TextOf(f.dictionary.ValueOf(0x2000)), "abcdefghijklmnop");
}

// Without a blockSize setting the server asks for blocks of 127. 0xC0 gives neither CRC nor size,
// and the end frame 0xD9 = 0xC1 | 6 << 2 leaves one byte of the last segment used.
TEST(SdoServerBlock, DownloadNamesTheBlockSizeOfItsSettings)
{
    Fixture f;
    Play(f.server, {"Default127WithoutCrcOrSize",
                    {{{0xC0, 0x00, 0x20, 0x00, 0, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 127, 0, 0, 0}}},
                     {{0x81, 'x', 0, 0, 0, 0, 0, 0}, {{0xA2, 1, 127, 0, 0, 0, 0, 0}}},
                     {{0xD9, 0x00, 0x00, 0, 0, 0, 0, 0}, {{0xA1, 0, 0, 0, 0, 0, 0, 0}}}}});
    EXPECT_EQ(TextOf(f.dictionary.ValueOf(0x2000)), "x");
}

// WrongCrc and CrcOfOneByteMissing end with 01 00 04 05 in reverse, 0x05040004. A count short of
// the announced 16 ends with 0x06070010. With no size announced, going past the 16 bytes the entry
// holds ends with 0x06070012 as soon as a segment would pass that limit. Read-only and fixed-size
// entries are refused on the initiate.
const Script kBrokenBlockDownloads[] = {
    {"WrongCrc",
     {{{0xC6, 0x00, 0x20, 0x00, 16, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 2, 0, 0, 0}}},
      {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {}},
      {{0x02, 'h', 'i', 'j', 'k', 'l', 'm', 'n'}, {{0xA2, 2, 2, 0, 0, 0, 0, 0}}},
      {{0x81, 'o', 'p', 0, 0, 0, 0, 0}, {{0xA2, 1, 2, 0, 0, 0, 0, 0}}},
      {{0xD5, 0x23, 0xEA, 0, 0, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x04, 0x00, 0x04, 0x05}}}}},
    {"LessThanAnnounced",
     {{{0xC6, 0x00, 0x20, 0x00, 16, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 2, 0, 0, 0}}},
      {{0x81, 'a', 'b', 0, 0, 0, 0, 0}, {{0xA2, 1, 2, 0, 0, 0, 0, 0}}},
      {{0xD5, 0, 0, 0, 0, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x10, 0x00, 0x07, 0x06}}}}},
    {"MoreThanTheEntryHolds",
     {{{0xC4, 0x00, 0x20, 0x00, 0, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 2, 0, 0, 0}}},
      {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {}},
      {{0x02, 'h', 'i', 'j', 'k', 'l', 'm', 'n'}, {{0xA2, 2, 2, 0, 0, 0, 0, 0}}},
      {{0x01, 'o', 'p', 'q', 'r', 's', 't', 'u'}, {{0x80, 0x00, 0x20, 0x00, 0x12, 0x00, 0x07, 0x06}}}}},
    {"EndBeforeTheLastSegment",
     {{{0xC6, 0x00, 0x20, 0x00, 16, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 2, 0, 0, 0}}},
      {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {}},
      {{0x02, 'h', 'i', 'j', 'k', 'l', 'm', 'n'}, {{0xA2, 2, 2, 0, 0, 0, 0, 0}}},
      // Still in the segments: an end frame reads as the last segment, 0x55, out of order: nothing
      // of it is taken.
      {{0xD5, 0x22, 0xEA, 0, 0, 0, 0, 0}, {{0xA2, 0, 2, 0, 0, 0, 0, 0}}}}},
    {"ClientAbortInTheBlock",
     {{{0xC6, 0x00, 0x20, 0x00, 16, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 2, 0, 0, 0}}},
      {{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {}},
      {{0x80, 0x00, 0x20, 0x00, 0x00, 0x00, 0x04, 0x05}, {}},
      {{0x02, 'h', 'i', 'j', 'k', 'l', 'm', 'n'}, {{0x80, 'h', 'i', 'j', 0x01, 0x00, 0x04, 0x05}}}}},
    {"ReadOnly",
     {{{0xC6, 0x08, 0x10, 0x00, 3, 0, 0, 0}, {{0x80, 0x08, 0x10, 0x00, 0x02, 0x00, 0x01, 0x06}}}}},
    {"NumberOfAnotherLength",
     {{{0xC6, 0x01, 0x20, 0x00, 3, 0, 0, 0}, {{0x80, 0x01, 0x20, 0x00, 0x10, 0x00, 0x07, 0x06}}}}},
    {"CrcOfOneByteMissing",
     {{{0xC4, 0x00, 0x20, 0x00, 0, 0, 0, 0}, {{0xA4, 0x00, 0x20, 0x00, 2, 0, 0, 0}}},
      {{0x81, 'x', 0, 0, 0, 0, 0, 0}, {{0xA2, 1, 2, 0, 0, 0, 0, 0}}},
      {{0xD9, 0x00, 0x00, 0, 0, 0, 0, 0}, {{0x80, 0x00, 0x20, 0x00, 0x04, 0x00, 0x04, 0x05}}}}},
};

// Every script ends in an abort or stops before the end, so Write is never called and 0x2000 keeps
// its initial "123456789".
TEST(SdoServerBlock, BrokenDownloadsAreAbortedAndChangeNothing)
{
    for (const Script& script : kBrokenBlockDownloads) {
        Fixture f(BlocksOf2());
        Play(f.server, script);
        EXPECT_EQ(f.dictionary.writes, 0) << script.name;
        EXPECT_EQ(TextOf(f.dictionary.ValueOf(0x2000)), "123456789") << script.name;
    }
}

// --- Time-out -------------------------------------------------------------------------------

TEST(SdoServerTimeOut, ASilentClientIsAbortedOnceByBusTime)
{
    SdoServerSettings settings;
    settings.timeout = 500ms;
    Fixture f(settings);
    EXPECT_FALSE(f.server.Deadline());
    // Uploading the 10-byte name at 100 ms opens a segmented transfer, so the deadline is 100 +
    // 500 = 600 ms.
    ASSERT_EQ(f.server.Handle(Request({0x40, 0x08, 0x10, 0x00, 0, 0, 0, 0}), 100ms).frames.size(), 1u);
    EXPECT_EQ(f.server.Deadline(), SimTime{600ms});
    // Each frame of the client starts the wait again.
    ASSERT_EQ(f.server.Handle(Request({0x60, 0, 0, 0, 0, 0, 0, 0}), 400ms).frames.size(), 1u);
    EXPECT_EQ(f.server.Deadline(), SimTime{900ms});
    // At 899 ms the deadline has not come. At 900 ms one abort is sent, coded 0x05040000, for the
    // transfer's 0x1008 sub-index 0, and the deadline is cleared, so later ticks stay silent.
    EXPECT_TRUE(f.server.Tick(899ms).empty());
    EXPECT_EQ(f.server.Tick(900ms), Answers({{0x80, 0x08, 0x10, 0x00, 0x00, 0x00, 0x04, 0x05}}));
    EXPECT_FALSE(f.server.Deadline());
    EXPECT_TRUE(f.server.Tick(5000ms).empty());
    // The transfer is gone.
    EXPECT_EQ(f.server.Handle(Request({0x70, 0, 0, 0, 0, 0, 0, 0}), 5s).frames,
              Answers({{0x80, 0, 0, 0, 0x01, 0x00, 0x04, 0x05}}));
}

TEST(SdoServerTimeOut, NoDeadlineOutsideATransfer)
{
    Fixture f;
    // An expedited upload finishes in a single answer and leaves no transfer open.
    f.server.Handle(Request({0x40, 0x01, 0x20, 0x00, 0, 0, 0, 0}), 0ms);  // expedited
    EXPECT_FALSE(f.server.Deadline());
    // A block download initiate leaves a transfer open, waiting for segments, until Reset drops
    // it.
    f.server.Handle(Request({0xC6, 0x00, 0x20, 0x00, 3, 0, 0, 0}), 0ms);
    EXPECT_TRUE(f.server.Deadline());
    f.server.Reset();
    EXPECT_FALSE(f.server.Deadline());
}

}  // namespace
}  // namespace orvane::sim::test
