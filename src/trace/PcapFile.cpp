/*
 * Reads CAN frames from pcap and pcapng captures of SocketCAN records, and writes pcapng.
 * PcapReader follows the format it was given: for pcap, a 24-byte header read on the first Next
 * and then record after record; for pcapng, blocks in which section headers set the byte order and
 * clear the interface list, interface blocks fill it, and packet blocks give frames through it.
 * Other data is consumed and counted in skipped_, while a structural fault sets error_ and ends
 * reading. PcapngWriter reuses one BlockBytes buffer for every block it writes.
 */
#include "trace/PcapFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "trace/OutputTraceWriter.h"
#include "trace/TraceFileInput.h"
#include "trace/TraceFileOutput.h"

namespace orvane {

namespace {

constexpr std::uint32_t kCanEff = 0x80000000;
constexpr std::uint32_t kCanRtr = 0x40000000;
constexpr std::uint32_t kCanErr = 0x20000000;
constexpr std::uint8_t kFdBrs = 0x01;
constexpr std::uint8_t kFdEsi = 0x02;
constexpr std::uint8_t kFdFdf = 0x04;
// Both record sizes have 4 bytes of id, a length byte, flags, two more bytes, then the data: 8
// bytes of it for classic frames and 64 for FD.
constexpr std::size_t kClassicRecord = 16;
constexpr std::size_t kFdRecord = 72;

// Its bytes read the same in either order, so NextBlock can spot it before the byte order is
// known.
constexpr std::uint32_t kShb = 0x0A0D0D0A;
constexpr std::uint32_t kIdb = 1;
constexpr std::uint32_t kSpb = 3;
constexpr std::uint32_t kEpb = 6;
// Read big-endian by ReadByteOrder: equal means a big-endian section, and its byte reversal a
// little-endian one.
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t kOptionEnd = 0;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfTsResol = 9;
constexpr std::uint16_t kIfTsOffset = 14;
constexpr std::uint16_t kEpbFlags = 2;
constexpr std::uint32_t kInbound = 1;
constexpr std::uint32_t kOutbound = 2;
// The stamp resolution written: 10^-7 s, the program's tick.
constexpr std::uint8_t kTickResolution = 7;
constexpr std::uint32_t kSnapLength = 262144;
constexpr std::size_t kMaxInterfaceName = 64;

// Written stamps count ticks from the Unix epoch, so this is subtracted from frame stamps.
constexpr std::uint64_t kUnixEpochTicks = kEpochDelta1601Seconds * kTicksPerSecond;

// The SocketCAN id is read and written this way whatever the file's byte order.
std::uint32_t Big32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Reads numbers in a file's byte order.
struct ByteOrder {
    bool big = false;
    std::uint16_t U16(const std::uint8_t* p) const
    {
        return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                   : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(const std::uint8_t* p) const
    {
        return big ? Big32(p)
                   : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
    std::uint64_t U64(const std::uint8_t* p) const
    {
        // The two 32-bit halves follow the file's order too: in a big-endian file the high half
        // comes first.
        return big ? std::uint64_t{U32(p)} << 32 | U32(p + 4) : std::uint64_t{U32(p + 4)} << 32 | U32(p);
    }
};

std::size_t Padded(std::size_t length)
{
    // Rounds up to a multiple of 4, the pcapng alignment: 5 gives 8, 8 stays 8, 0 stays 0.
    return (length + 3) & ~std::size_t{3};
}

// Seconds plus a fraction in units of 10^-digits s, as ticks since 1601.
std::uint64_t TicksOf(std::uint64_t seconds, std::uint64_t fraction, int digits)
{
    // Example: 249713 with 6 digits gives 2497130 ticks, and 249713000 with 9 digits gives the
    // same.
    std::uint64_t ticks = fraction;
    for (int d = digits; d < 7; ++d) ticks *= 10;
    for (int d = digits; d > 7; --d) ticks /= 10;
    return (seconds + kEpochDelta1601Seconds) * kTicksPerSecond + ticks;
}

// One interface of a pcapng section.
struct Interface {
    std::uint16_t linkType = 0;
    std::uint8_t resolution = 6;  // if_tsresol
    std::int64_t offset = 0;      // if_tsoffset, seconds
    std::string name;
};

// A stamp in the interface's units as ticks since 1601 (0 when it does not fit).
std::uint64_t InterfaceTicks(const Interface& face, std::uint64_t stamp)
{
    unsigned __int128 ticks;
    // With the high bit set the stamp counts units of 2^-n s, n in the low 7 bits; 0x8A with stamp
    // 1024 gives 10^7 ticks, one second. Otherwise the units are 10^-n s. The 128-bit arithmetic
    // keeps stamp × 10^7 plus the offset from overflowing before the range check.
    if ((face.resolution & 0x80) != 0) {
        ticks = (static_cast<unsigned __int128>(stamp) * kTicksPerSecond) >> (face.resolution & 0x7F);
    } else {
        const int digits = face.resolution;
        ticks = stamp;
        for (int d = digits; d < 7; ++d) ticks *= 10;
        for (int d = digits; d > 7; --d) ticks /= 10;
    }
    const __int128 total = static_cast<__int128>(ticks) +
                           (static_cast<__int128>(face.offset) + kEpochDelta1601Seconds) * kTicksPerSecond;
    // A stamp before 1601 or beyond 64 bits of ticks gives 0 instead of a wrapped value.
    if (total < 0 || total > static_cast<__int128>(UINT64_MAX)) return 0;
    return static_cast<std::uint64_t>(total);
}

class PcapReader final : public TraceFileReader {
public:
    PcapReader(std::unique_ptr<TraceFileInput> input, TraceFileFormat format)
        : input_(std::move(input)), format_(format)
    {
    }

    bool Next(TraceFileEntry& entry) override
    {
        // Once an error is set, every call fails at once.
        if (!error_.empty()) return false;
        if (!started_) {
            started_ = true;
            // Only pcap has a file header. pcapng starts with a section header block, which
            // NextBlock handles.
            if (format_ == TraceFileFormat::Pcap && !ReadPcapHeader()) return false;
        }
        return format_ == TraceFileFormat::Pcap ? NextRecord(entry) : NextBlock(entry);
    }
    std::string Error() const override { return error_; }
    std::uint64_t Skipped() const override { return skipped_; }
    std::uint64_t Position() const override { return input_->Position(); }
    std::uint64_t Size() const override { return input_->Size(); }
    TraceFileFormat Format() const override { return format_; }

private:
    bool Fail(const std::string& what)
    {
        // An input fault takes the place of the format message; both give the byte position.
        if (!input_->Fault().empty()) {
            error_ = "read error at byte " + std::to_string(input_->Position()) + ": " + input_->Fault();
        } else {
            error_ = what + " at byte " + std::to_string(input_->Position());
        }
        return false;
    }

    // --- pcap ---------------------------------------------------------------

    bool ReadPcapHeader()
    {
        if (input_->Ensure(24) < 24) return Fail("truncated file header");
        const std::uint8_t* p = input_->Data();
        const std::uint32_t magic = Big32(p);
        if (magic != 0xA1B2C3D4 && magic != 0xD4C3B2A1 && magic != 0xA1B23C4D && magic != 0x4D3CB2A1) {
            return Fail("not a pcap file");
        }
        // The magic decides the byte order here, and on the next line whether record fractions
        // have 9 or 6 digits.
        order_.big = magic == 0xA1B2C3D4 || magic == 0xA1B23C4D;
        nanoseconds_ = magic == 0xA1B23C4D || magic == 0x4D3CB2A1;
        // Only kLinkTypeCanSocketCan records are taken later; for any other link type every record
        // is skipped.
        linkType_ = order_.U32(p + 20) & 0xFFFF;
        input_->Consume(24);
        return true;
    }

    bool NextRecord(TraceFileEntry& entry)
    {
        for (;;) {
            const std::size_t available = input_->Ensure(16);
            // No bytes at all is the normal end unless the input reports a fault; a part of a
            // header fails.
            if (available == 0) return input_->Fault().empty() ? false : Fail("read error");
            if (available < 16) return Fail("truncated record");
            const std::uint8_t* p = input_->Data();
            const std::uint32_t length = order_.U32(p + 8);
            // Tested before the larger Ensure, so a corrupt length cannot ask for a huge buffer.
            if (length > kPcapMaxBlock) return Fail("record too long");
            if (input_->Ensure(16 + length) < 16 + length) return Fail("truncated record");
            // Data() is read again after the larger Ensure.
            p = input_->Data();
            const bool taken =
                linkType_ == kLinkTypeCanSocketCan && ReadSocketCanRecord(p + 16, length, entry.frame);
            if (taken) {
                entry.frame.timeStamp = TicksOf(order_.U32(p), order_.U32(p + 4), nanoseconds_ ? 9 : 6);
                entry.frame.portName.clear();
                entry.kind = TraceKind::Received;
            }
            // The record is consumed whether or not it gave a frame, after its fields have been
            // read through p.
            input_->Consume(16 + length);
            if (taken) return true;
            ++skipped_;
        }
    }

    // --- pcapng -------------------------------------------------------------

    bool NextBlock(TraceFileEntry& entry)
    {
        for (;;) {
            const std::size_t available = input_->Ensure(12);
            if (available == 0) return input_->Fault().empty() ? false : Fail("read error");
            if (available < 12) return Fail("truncated block");
            const std::uint8_t* p = input_->Data();
            // Read little-endian because the order is not known yet; only the section header type
            // is tested here.
            const std::uint32_t type = ByteOrder{false}.U32(p);
            // The byte order must come from the section header before its length field is read, so
            // it is set here, ahead of TakeBlock.
            if (type == kShb && !ReadByteOrder(p)) return Fail("bad section header");
            if (!sectionSeen_) return Fail("no section header");
            const std::uint32_t length = order_.U32(p + 4);
            // A block holds at least its type and both length fields, 12 bytes, and is 4-byte
            // aligned. The copy of the length at its end must match.
            if (length < 12 || length % 4 != 0 || length > kPcapMaxBlock) return Fail("bad block length");
            if (input_->Ensure(length) < length) return Fail("truncated block");
            p = input_->Data();
            if (order_.U32(p + length - 4) != length) return Fail("bad block length");
            // The body lies between the 8-byte head and the 4-byte trailing length.
            const bool taken = TakeBlock(order_.U32(p), p + 8, length - 12, entry);
            input_->Consume(length);
            if (taken) return true;
        }
    }

    bool ReadByteOrder(const std::uint8_t* p)
    {
        if (input_->Available() < 12) return false;
        const std::uint32_t magic = Big32(p + 8);
        if (magic != kByteOrderMagic && magic != 0x4D3C2B1A) return false;
        order_.big = magic == kByteOrderMagic;
        sectionSeen_ = true;
        return true;
    }

    // Handles one block's body; true when it gave a frame.
    bool TakeBlock(std::uint32_t type, const std::uint8_t* body, std::size_t size, TraceFileEntry& entry)
    {
        switch (type) {
            case kShb:
                // A new section restarts interface numbering.
                interfaces_.clear();
                // A section header shorter than its fixed fields is counted, but the byte order
                // read from it stays in force.
                if (size < 16) ++skipped_;
                return false;
            case kIdb:
                TakeInterface(body, size);
                return false;
            case kEpb:
                // The comma expression counts the block and still returns false.
                return TakeEnhanced(body, size, entry) || (++skipped_, false);
            case kSpb:
                return TakeSimple(body, size, entry) || (++skipped_, false);
            default:
                ++skipped_;
                return false;
        }
    }

    void TakeInterface(const std::uint8_t* body, std::size_t size)
    {
        // Interfaces past the limit are not stored, so their packets later fail the index check in
        // TakeEnhanced.
        if (size < 8 || interfaces_.size() >= kPcapMaxInterfaces) {
            ++skipped_;
            return;
        }
        Interface face;
        // Link type, 2 reserved bytes and the snap length come first; options start at offset 8.
        face.linkType = order_.U16(body);
        ForEachOption(
            body + 8, size - 8, [&](std::uint16_t code, const std::uint8_t* value, std::size_t length) {
                // A resolution of at most 19 decimal digits or 63 binary ones is taken; any other
                // keeps the default of 6.
                if (code == kIfTsResol && length >= 1 && (value[0] & 0x7F) <= ((value[0] & 0x80) ? 63 : 19)) {
                    face.resolution = value[0];
                } else if (code == kIfTsOffset && length >= 8) {
                    face.offset = static_cast<std::int64_t>(order_.U64(value));
                } else if (code == kIfName) {
                    face.name.assign(reinterpret_cast<const char*>(value),
                                     std::min(length, kMaxInterfaceName));
                    // The name ends at its first NUL, so a zero-terminated value gives the text
                    // before it.
                    face.name.erase(std::find(face.name.begin(), face.name.end(), '\0'), face.name.end());
                }
            });
        interfaces_.push_back(std::move(face));
    }

    bool TakeEnhanced(const std::uint8_t* body, std::size_t size, TraceFileEntry& entry)
    {
        // Interface index, stamp high and low, captured and original length take 20 bytes.
        if (size < 20) return false;
        const std::uint32_t index = order_.U32(body);
        const std::uint32_t captured = order_.U32(body + 12);
        // Unknown interface indexes and captured data longer than the body both reject the block.
        if (index >= interfaces_.size() || captured > size - 20) return false;
        const Interface& face = interfaces_[index];
        if (face.linkType != kLinkTypeCanSocketCan ||
            !ReadSocketCanRecord(body + 20, captured, entry.frame)) {
            return false;
        }
        const std::uint64_t stamp = std::uint64_t{order_.U32(body + 4)} << 32 | order_.U32(body + 8);
        entry.frame.timeStamp = InterfaceTicks(face, stamp);
        entry.frame.portName = face.name;
        entry.kind = TraceKind::Received;
        // Options follow the captured data padded to 4 bytes; if the padding runs past the body,
        // none are read.
        const std::size_t options = 20 + Padded(captured);
        if (options <= size) {
            ForEachOption(body + options, size - options,
                          [&](std::uint16_t code, const std::uint8_t* value, std::size_t length) {
                              // The low two bits hold the direction. Only outbound sets Sent;
                              // inbound and unspecified stay Received.
                              if (code == kEpbFlags && length >= 4 && (order_.U32(value) & 3) == kOutbound) {
                                  entry.kind = TraceKind::Sent;
                              }
                          });
        }
        return true;
    }

    // A Simple Packet Block carries no time: its frame has time 0.
    bool TakeSimple(const std::uint8_t* body, std::size_t size, TraceFileEntry& entry)
    {
        // This block names no interface, so interface 0 types its frame.
        if (size < 4 || interfaces_.empty()) return false;
        // The stored value is the original length, cut down to what the body holds.
        const std::size_t captured = std::min<std::size_t>(order_.U32(body), size - 4);
        const Interface& face = interfaces_[0];
        if (face.linkType != kLinkTypeCanSocketCan || !ReadSocketCanRecord(body + 4, captured, entry.frame)) {
            return false;
        }
        entry.frame.timeStamp = 0;
        entry.frame.portName = face.name;
        entry.kind = TraceKind::Received;
        return true;
    }

    template <typename Visit>
    void ForEachOption(const std::uint8_t* p, std::size_t size, Visit&& visit) const
    {
        while (size >= 4) {
            const std::uint16_t code = order_.U16(p);
            const std::size_t length = order_.U16(p + 2);
            // Ends at the end-of-options code or at an option whose padded value would run past
            // size. An option of length 5 advances 4 + 8 = 12 bytes.
            if (code == kOptionEnd || Padded(length) > size - 4) return;
            visit(code, p + 4, length);
            p += 4 + Padded(length);
            size -= 4 + Padded(length);
        }
    }

    std::unique_ptr<TraceFileInput> input_;
    TraceFileFormat format_;
    ByteOrder order_;
    bool started_ = false;
    bool sectionSeen_ = false;
    bool nanoseconds_ = false;
    std::uint32_t linkType_ = 0;
    std::vector<Interface> interfaces_;
    std::uint64_t skipped_ = 0;
    std::string error_;
};

// Appends little-endian numbers and padded bytes to a block.
struct BlockBytes {
    std::vector<std::uint8_t> bytes;
    void U16(std::uint16_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Padded(const std::uint8_t* p, std::size_t n)
    {
        bytes.insert(bytes.end(), p, p + n);
        // The qualified name reaches the free Padded, which this member hides.
        bytes.resize(bytes.size() + (orvane::Padded(n) - n), 0);
    }
    void Option(std::uint16_t code, const void* value, std::size_t n)
    {
        U16(code);
        U16(static_cast<std::uint16_t>(n));
        Padded(static_cast<const std::uint8_t*>(value), n);
    }
    // Starts a block of type; Finish fills in its length.
    void Begin(std::uint32_t type)
    {
        bytes.clear();
        U32(type);
        // A placeholder length that Finish patches.
        U32(0);
    }
    std::string_view Finish()
    {
        // The total counts the trailing length too. The section header from the constructor holds
        // 24 bytes before Finish, so its length is 28.
        const auto length = static_cast<std::uint32_t>(bytes.size() + 4);
        U32(length);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(length >> (8 * i));
        // The view points into bytes and is spoiled by the next Begin.
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
};

class PcapngWriter final : public OutputTraceWriter {
public:
    PcapngWriter(std::unique_ptr<TraceFileOutput> output, std::string interfaceName)
        : OutputTraceWriter(std::move(output)), interfaceName_(std::move(interfaceName))
    {
        // Frames without a port name then go to an interface named "can0".
        if (interfaceName_.empty()) interfaceName_ = "can0";
        block_.bytes.reserve(256);
        block_.Begin(kShb);
        block_.U32(kByteOrderMagic);
        // Major version 1, minor version 0.
        block_.U16(1);
        block_.U16(0);
        // The 64-bit section length, all ones, which pcapng takes as not given.
        block_.U32(0xFFFFFFFF);
        block_.U32(0xFFFFFFFF);
        Put(block_.Finish());
    }

    bool Write(const CanFrame& frame, TraceKind kind) override
    {
        if (kind != TraceKind::Received && kind != TraceKind::Sent) return WriteNotice(0, {}, false);
        // InterfaceOf may write an interface block through block_, so it must run before
        // Begin(kEpb) reuses the buffer.
        const std::uint32_t index = InterfaceOf(frame.portName.empty() ? interfaceName_ : frame.portName);
        std::uint8_t record[kFdRecord];
        const std::size_t length = PutSocketCanRecord(frame, record);
        // Ticks since the Unix epoch match the resolution of 7 declared in every interface block.
        const std::uint64_t ticks = frame.timeStamp > kUnixEpochTicks ? frame.timeStamp - kUnixEpochTicks : 0;
        block_.Begin(kEpb);
        block_.U32(index);
        block_.U32(static_cast<std::uint32_t>(ticks >> 32));
        block_.U32(static_cast<std::uint32_t>(ticks));
        block_.U32(static_cast<std::uint32_t>(length));
        // Captured and original length are equal: no frame is cut.
        block_.U32(static_cast<std::uint32_t>(length));
        block_.Padded(record, length);
        const std::uint32_t flags = kind == TraceKind::Sent ? kOutbound : kInbound;
        block_.Option(kEpbFlags, &flags, 4);
        // The end-of-options marker, code 0 and length 0.
        block_.U32(0);
        return PutFrame(block_.Finish());
    }

private:
    // The interface of a port name, declared at its first frame.
    std::uint32_t InterfaceOf(const std::string& name)
    {
        // Frames repeating the last port name skip the search.
        if (!names_.empty() && names_[last_] == name) return last_;
        const auto found = std::find(names_.begin(), names_.end(), name);
        if (found != names_.end()) return last_ = static_cast<std::uint32_t>(found - names_.begin());
        names_.push_back(name);
        // Only the written name is cut to 64 bytes. Matching uses the full name, so two long names
        // sharing their first 64 bytes get separate interfaces that show the same name.
        const std::string shown = name.substr(0, kMaxInterfaceName);
        block_.Begin(kIdb);
        block_.U16(static_cast<std::uint16_t>(kLinkTypeCanSocketCan));
        block_.U16(0);
        block_.U32(kSnapLength);
        block_.Option(kIfName, shown.data(), shown.size());
        block_.Option(kIfTsResol, &kTickResolution, 1);
        block_.U32(0);
        Put(block_.Finish());
        // The position in names_ follows the order in which interface blocks are written, and that
        // order numbers the interfaces for readers.
        return last_ = static_cast<std::uint32_t>(names_.size() - 1);
    }

    std::string interfaceName_;
    std::vector<std::string> names_;
    std::uint32_t last_ = 0;
    BlockBytes block_;
};

}  // namespace

std::size_t PutSocketCanRecord(const CanFrame& frame, std::uint8_t* out)
{
    const bool fd = (frame.format & kFrameFd) != 0;
    std::uint32_t id = (frame.format & kFrameExtended) != 0 ? (frame.extendedId & 0x1FFFFFFF) | kCanEff
                                                            : frame.cobId & 0x7FFu;
    if (!fd && frame.rtr != 0) id |= kCanRtr;
    // out must hold the returned size: 72 bytes for an FD frame, 16 otherwise.
    const std::size_t size = fd ? kFdRecord : kClassicRecord;
    std::memset(out, 0, size);
    // The id and its flags go in big-endian.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(id >> (24 - 8 * i));
    const int length = FrameLength(frame);
    if (fd) {
        out[4] = static_cast<std::uint8_t>(length);
        // The FD flag is always set, so ReadSocketCanRecord recognises the record as FD.
        out[5] = static_cast<std::uint8_t>(kFdFdf | ((frame.format & kFrameBitRateSwitch) != 0 ? kFdBrs : 0) |
                                           ((frame.format & kFrameErrorState) != 0 ? kFdEsi : 0));
    } else {
        out[4] = static_cast<std::uint8_t>(std::min<int>(frame.dlc, 8));
        // A classic DLC of 9 to 15 gives 8 in byte 4 and the DLC in byte 7; DLC 12 gives 8 and 12.
        if (frame.dlc > 8) out[7] = static_cast<std::uint8_t>(frame.dlc & 0xF);
    }
    for (int i = 0; i < length; ++i) out[8 + i] = FrameByte(frame, i);
    return size;
}

bool ReadSocketCanRecord(const std::uint8_t* record, std::size_t size, CanFrame& frame)
{
    if (size < 8) return false;
    const std::uint32_t id = Big32(record);
    // Error frames are never returned as frames.
    if ((id & kCanErr) != 0) return false;
    // A record counts as FD when its flag is set or its size is exactly 72 bytes.
    const bool fd = (record[5] & kFdFdf) != 0 || size == kFdRecord;
    const int length = record[4];
    if (length > (fd ? kMaxFdBytes : 8)) return false;
    const bool remote = !fd && (id & kCanRtr) != 0;
    // Remote frames carry no data, so only other frames need the length to fit.
    if (!remote && static_cast<std::size_t>(length) > size - 8) return false;
    // FD frames have no remote form, so such a record is rejected.
    if (fd && (id & kCanRtr) != 0) return false;
    frame.format = 0;
    frame.rtr = 0;
    frame.cobId = 0;
    frame.extendedId = 0;
    if ((id & kCanEff) != 0) {
        frame.format = kFrameExtended;
        frame.extendedId = id & 0x1FFFFFFF;
    } else {
        // A base id with any bit above the eleventh set is rejected rather than cut.
        if ((id & 0x1FFFFFFF) > 0x7FF) return false;
        frame.cobId = static_cast<std::uint16_t>(id & 0x7FF);
    }
    if (fd) {
        frame.format |= kFrameFd;
        if ((record[5] & kFdBrs) != 0) frame.format |= kFrameBitRateSwitch;
        if ((record[5] & kFdEsi) != 0) frame.format |= kFrameErrorState;
        SetFrameBytes(frame, record + 8, length);
        return true;
    }
    if (remote) {
        SetFrameBytes(frame, record, 0);
        frame.rtr = 1;
    } else {
        SetFrameBytes(frame, record + 8, length);
    }
    frame.dlc = static_cast<std::uint8_t>(length);
    // Example: length byte 8 and byte 7 of 12 gives a classic frame of 8 bytes with DLC 12.
    if (length == 8 && record[7] > 8 && record[7] <= 15) frame.dlc = record[7];
    return true;
}

std::unique_ptr<TraceFileReader> ReadPcap(std::unique_ptr<TraceFileInput> input, TraceFileFormat format)
{
    return std::make_unique<PcapReader>(std::move(input), format);
}

std::unique_ptr<TraceFileWriter> WritePcapng(std::unique_ptr<TraceFileOutput> output,
                                             const std::string& interfaceName)
{
    return std::make_unique<PcapngWriter>(std::move(output), interfaceName);
}

}  // namespace orvane
