// Feeds arbitrary frames to the message decoder in every display format.
//
// Input layout (missing bytes read as zero): cobId (2), rtr (1), dlc (1), data (8), kind (1, taken
// modulo 3), format (4, any int), showDate (1), timeStamp (8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "protocol/MessageDecoder.h"

namespace {

// Reads little-endian fields and pads with zeros past the end: bytes 34 12 give Take(2) = 0x1234,
// and a lone 34 gives 0x0034, so every input, even an empty one, yields a whole frame.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint64_t Take(int count)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint64_t byte = pos_ < size_ ? data_[pos_++] : 0;
            value |= byte << (8 * i);
        }
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, at most U+10FFFF.
bool IsValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int follow = 0;
        unsigned low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
        if (lead < 0x80) {
            follow = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            // Only the first continuation byte gets narrowed bounds: E0 needs at least A0 against
            // overlong forms and ED at most 9F to exclude surrogates; F0 and F4 do the same for
            // four-byte overlong forms and the U+10FFFF limit.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Every continuation byte must lie inside the text: a three-byte lead at index 0 of a
        // two-byte string gives 0 + 2 >= 2 and fails.
        if (i + follow >= text.size()) return false;
        for (int k = 1; k <= follow; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return false;
        }
        i += 1 + follow;
    }
    return true;
}

void Check(bool condition)
{
    if (!condition) std::abort();
}

// Every line the decoder reports must print as one line: non-empty, with no NUL or LF, and valid
// UTF-8.
void CheckLine(const std::string& line)
{
    Check(!line.empty());
    Check(std::memchr(line.data(), '\0', line.size()) == nullptr);
    Check(line.find('\n') == std::string::npos);
    Check(IsValidUtf8(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    orvane::CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(in.Take(2));
    frame.rtr = static_cast<std::uint8_t>(in.Take(1));
    frame.dlc = static_cast<std::uint8_t>(in.Take(1));
    for (auto& byte : frame.data) byte = static_cast<std::uint8_t>(in.Take(1));
    // Kind is taken modulo 3 so each of the three values is reached; format is reinterpreted from
    // four bytes, so negative formats are tried too.
    const auto kind = static_cast<orvane::MessageKind>(in.Take(1) % 3);
    const auto format = static_cast<int>(static_cast<std::uint32_t>(in.Take(4)));
    const bool showDate = (in.Take(1) & 1) != 0;
    frame.timeStamp = in.Take(8);

    // Both outputs start non-empty so the checks below catch a decoder that leaves unused lines
    // untouched instead of clearing them.
    std::string first = "previous first";
    std::string second = "previous second";
    const int count = orvane::DecodeFrame(frame, kind, format, showDate, first, second);
    Check(count >= 0 && count <= 2);
    if (count >= 1)
        CheckLine(first);
    else
        Check(first.empty());
    if (count == 2)
        CheckLine(second);
    else
        Check(second.empty());
    return 0;
}
