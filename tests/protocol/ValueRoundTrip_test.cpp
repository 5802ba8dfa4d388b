// Format then enter gives the same bytes, over many random values of every type.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "base/FieldNumbers.h"
#include "protocol/DataTypes.h"
#include "protocol/TypedValue.h"
#include "protocol/ValueTesting.h"

namespace orvane {
namespace {

using testing_values::Bytes;

// Values drawn per data type in each test; the first test also stops a type after five failures,
// so it may draw fewer there.
constexpr int kValuesPerType = 2000;

// Builds the byte image of one random value of a given type from one engine with a fixed seed, so
// every run draws the same values and a failure seen once returns on the next run.
class RandomValues {
public:
    // Types with a shape of their own get a generator that only makes showable values; every other
    // type gets random bytes, DataTypeSize of them, or, where that size is 0, a length from 0 to
    // 39.
    Bytes Of(DataType type)
    {
        switch (type) {
            case DataType::Boolean:
                // Only the bytes 0 and 1 are drawn for a Boolean.
                return {static_cast<std::uint8_t>(Below(2))};
            case DataType::Real32:
                return Real32();
            case DataType::Real64:
                return Real64();
            case DataType::TimeOfDay:
            case DataType::TimeDifference:
                return Time();
            case DataType::UnicodeString:
                return Utf16();
            default:
                break;
        }
        const std::size_t size = DataTypeSize(type);
        return Raw(size != 0 ? size : Below(40));
    }

private:
    std::uint64_t Below(std::uint64_t bound)
    {
        // Uniform over 0 to bound - 1 inclusive, e.g. Below(2) gives 0 or 1.
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(engine_);
    }

    Bytes Raw(std::size_t size)
    {
        Bytes bytes(size);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(Below(256));
        return bytes;
    }
    // Writes the low size bytes of value, lowest first: 0x1234 with size 2 gives {0x34, 0x12};
    // higher bytes are dropped.
    Bytes Stored(std::uint64_t value, std::size_t size)
    {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    }
    // Finite reals: any bit pattern but infinity and NaN, with small and round ones mixed in.
    Bytes Real32()
    {
        float value = 0;
        do {
            // One draw in four is a multiple of 1/8 from -125000 to 125000 (-1000000 / 8 at the
            // low end), each exact in a float; the rest are any 32-bit pattern, and the loop draws
            // again when that pattern is infinite or NaN.
            value = Below(4) == 0
                        ? static_cast<float>(static_cast<std::int64_t>(Below(2000001)) - 1000000) / 8
                        : std::bit_cast<float>(static_cast<std::uint32_t>(Below(1ull << 32)));
        } while (!std::isfinite(value));
        return Stored(std::bit_cast<std::uint32_t>(value), 4);
    }
    Bytes Real64()
    {
        double value = 0;
        do {
            // One draw in four is n / 1000 for n from 0 to 999999, so 0 to 999.999; the rest take
            // a whole 64-bit engine output as the bit pattern.
            value =
                Below(4) == 0 ? static_cast<double>(Below(1000000)) / 1000 : std::bit_cast<double>(engine_());
        } while (!std::isfinite(value));
        return Stored(std::bit_cast<std::uint64_t>(value), 8);
    }
    Bytes Time()
    {
        // Six bytes: a four-byte count below 86,400,000 (24 × 60 × 60 × 1000), then a two-byte
        // count from 0 to 65535, both lowest byte first.
        Bytes bytes = Stored(Below(86'400'000), 4);
        const Bytes days = Stored(Below(65536), 2);
        bytes.insert(bytes.end(), days.begin(), days.end());
        return bytes;
    }
    // Code units that are no lone surrogates: characters of every plane, pairs among them.
    Bytes Utf16()
    {
        Bytes bytes;
        // 0 to 19 characters, so at most 76 bytes.
        const std::uint64_t count = Below(20);
        for (std::uint64_t i = 0; i < count; ++i) {
            // Half the characters come from below 0x100, half from the whole range 0 to 0x10FFFF.
            std::uint32_t c = static_cast<std::uint32_t>(Below(Below(2) == 0 ? 0x100 : 0x110000));
            // A draw in 0xD800..0xDFFF moves down to 0xD000..0xD7FF.
            if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;
            if (c < 0x10000) {
                bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
            } else {
                // Above 0xFFFF a pair is written: for 0x1F600, 0xF600 >> 10 = 0x3D gives high
                // 0xD83D, and 0xF600 & 0x3FF = 0x200 gives low 0xDE00, each lowest byte first.
                const std::uint32_t high = 0xD800 + ((c - 0x10000) >> 10);
                const std::uint32_t low = 0xDC00 + ((c - 0x10000) & 0x3FF);
                bytes.insert(bytes.end(),
                             {static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(high >> 8),
                              static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8)});
            }
        }
        return bytes;
    }

    std::mt19937_64 engine_{20261214};
};

TEST(ValueRoundTrip, EveryShownValueEntersAsTheSameBytes)
{
    RandomValues random;
    for (const DataType type : AllDataTypes()) {
        int failures = 0;
        // Five failures end a type's loop, so one broken type cannot flood the output with up to
        // 2000 reports.
        for (int i = 0; i < kValuesPerType && failures < 5; ++i) {
            const Bytes bytes = random.Of(type);
            const ValueText text = FormatValue(type, bytes);
            // Every drawn value must format; the ASSERT ends the whole test at the first type that
            // cannot show one.
            ASSERT_TRUE(text.ok()) << DataTypeName(type) << ": " << text.reason;
            const ValueBytes entered = ParseValue(type, text.text);
            // A refusal and different bytes both count as a failure, and the report quotes the
            // shown text.
            if (!entered.ok() || entered.bytes != bytes) {
                ++failures;
                ADD_FAILURE() << DataTypeName(type) << " \"" << text.text << "\": " << entered.reason;
            }
        }
    }
}

// Random texts from the characters of every form: whatever is entered shows a text that enters as
// the same bytes again, and an entered integer shows the number typed.
TEST(ValueRoundTrip, AnyEnteredTextShowsAsATextThatEntersTheSame)
{
    static constexpr std::string_view kAlphabet = "0123456789xX+-.eE aAfFtTdsy:\\u";
    std::mt19937_64 engine(1214);
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    for (const DataType type : AllDataTypes()) {
        int accepted = 0;
        for (int i = 0; i < kValuesPerType; ++i) {
            // Lengths run from 0 to 12, so the empty text is tried too.
            std::string text(length(engine), ' ');
            for (char& c : text) c = kAlphabet[pick(engine)];
            const ValueBytes entered = ParseValue(type, text);
            // Refused texts are not checked; only accepted ones are formatted and entered again.
            if (!entered.ok()) continue;
            ++accepted;
            const ValueText shown = FormatValue(type, entered.bytes);
            ASSERT_TRUE(shown.ok()) << DataTypeName(type) << " \"" << text << "\": " << shown.reason;
            const ValueBytes again = ParseValue(type, shown.text);
            // The typed text may differ from the shown one; only the shown text must enter as the
            // bytes the typed one gave.
            EXPECT_EQ(again.bytes, entered.bytes)
                << DataTypeName(type) << " \"" << text << "\" shows \"" << shown.text << '"';
            if (IsIntegerType(type)) {
                const std::optional<SignedMagnitude> typed = WholeNumber64(text);
                const std::optional<SignedMagnitude> showed = WholeNumber64(shown.text);
                ASSERT_TRUE(typed && showed);
                EXPECT_EQ(typed->magnitude, showed->magnitude) << text;
                // The sign is compared only for a nonzero magnitude, so "-0" typed and "0" shown
                // still pass.
                if (typed->magnitude != 0) {
                    EXPECT_EQ(typed->negative, showed->negative) << text;
                }
            }
        }
        // Random characters hardly ever make a date or a clock; the tables cover those.
        const bool time = type == DataType::TimeOfDay || type == DataType::TimeDifference;
        // Every other type must accept at least one random text, or the checks above tested
        // nothing for it.
        if (!time) {
            EXPECT_GT(accepted, 0) << DataTypeName(type);
        }
    }
}

}  // namespace
}  // namespace orvane
