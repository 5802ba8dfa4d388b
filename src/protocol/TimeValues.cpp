// TIME_OF_DAY and TIME_DIFFERENCE values and their texts.
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ValueForms.h"

namespace orvane::value_forms {

namespace {

// Milliseconds in a day; a time field must stay below it.
constexpr std::uint32_t kMillisecondsPerDay = 86'400'000;
// The millisecond field takes the low 28 bits of the first 32-bit word and the top four must be
// zero; 0x0FFFFFFF lies above 86,400,000, so every valid time fits.
constexpr std::uint32_t kMillisecondMask = 0x0FFF'FFFF;
// Largest count the 16-bit days field holds.
constexpr long kLastDay = 0xFFFF;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long DaysFromCivil(long year, unsigned month, unsigned day)
{
    // Counts years from March so the leap day falls at the end of a year; January and February
    // belong to the year before.
    year -= month <= 2;
    // Splits into 400-year eras of 146097 days, the Gregorian cycle; the subtraction makes the
    // division round down for negative years.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Day within the March-based year: (153 * m + 2) / 5 gives the first day of each shifted
    // month, e.g. 0 for March, 31 for April.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The last term makes 1970-01-01 day 0.
    return era * 146097 + static_cast<long>(dayOfEra) - 719468;
}

struct CivilDate {
    long year;
    unsigned month;
    unsigned day;
};

// Inverse of DaysFromCivil: takes a day count since 1970-01-01 back to year, month and day through
// the same March-based eras.
CivilDate CivilFromDays(long days)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Year within the era, correcting the 365-day division for leap days every 4, 100 and 400
    // years.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // Months 1 and 2 belong to the next calendar year, since the computed year began in March.
    return {static_cast<long>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

// Day number of 1984-01-01; the days field of both time types counts from it.
const long kEpoch = DaysFromCivil(1984, 1, 1);

unsigned DaysInMonth(long year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule; callers check month is 1..12 first, since it indexes kDays with month -
    // 1.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The two fields of both time types, or the reason the bytes are none.
struct TimeFields {
    std::uint32_t milliseconds = 0;
    std::uint16_t days = 0;
};

// Needs at least 6 bytes: a 32-bit millisecond word and a 16-bit day count, both low byte first.
// Fills reason and returns nothing when the bytes hold no valid time.
std::optional<TimeFields> ReadFields(std::span<const std::uint8_t> bytes, std::string& reason)
{
    // bytes[3] is widened before the 24-bit shift so its top bit does not land in the sign bit of
    // an int.
    const std::uint32_t first =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    TimeFields fields{first & kMillisecondMask, static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8))};
    // The fields are split first, but the value counts only when the four top bits are clear.
    if ((first & ~kMillisecondMask) != 0) {
        reason = "the time has its four unused bits set";
        return std::nullopt;
    }
    // Example: 86,400,000 itself is refused; the last valid time is 23:59:59.999.
    if (fields.milliseconds >= kMillisecondsPerDay) {
        reason = "the time has " + std::to_string(fields.milliseconds) + " milliseconds, more than a day";
        return std::nullopt;
    }
    return fields;
}

// Writes the 6 bytes in the layout ReadFields reads.
std::vector<std::uint8_t> FieldBytes(const TimeFields& fields)
{
    const std::uint32_t ms = fields.milliseconds;
    return {static_cast<std::uint8_t>(ms),          static_cast<std::uint8_t>(ms >> 8),
            static_cast<std::uint8_t>(ms >> 16),    static_cast<std::uint8_t>(ms >> 24),
            static_cast<std::uint8_t>(fields.days), static_cast<std::uint8_t>(fields.days >> 8)};
}

// Example: 45,296,789 ms gives "12:34:56.789"; hours stay two digits because ReadFields keeps the
// value under a day.
std::string ClockText(std::uint32_t milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", milliseconds / 3'600'000,
                  milliseconds / 60'000 % 60, milliseconds / 1000 % 60, milliseconds % 1000);
    return text;
}

// Reads a text from left to right, field by field.
class Reader {
public:
    // The reader keeps only a view, so the text must outlive it.
    explicit Reader(std::string_view text) : text_(text) {}

    // Exactly count decimal digits.
    std::optional<unsigned> Digits(std::size_t count)
    {
        // Fails without moving when fewer than count characters remain or any is not a digit;
        // Digits(2) on "7:" fails.
        if (at_ + count > text_.size()) return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[at_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        at_ += count;
        return value;
    }
    // One to max decimal digits.
    std::optional<unsigned long> SomeDigits(std::size_t max)
    {
        std::size_t count = 0;
        unsigned long value = 0;
        while (at_ < text_.size() && count < max && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + static_cast<unsigned long>(text_[at_++] - '0');
            ++count;
        }
        // A run longer than max fails instead of stopping early, so "1234567 days" is refused
        // rather than read as 123456.
        if (count == 0 || (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')) return std::nullopt;
        return value;
    }
    bool Take(std::string_view word)
    {
        // substr clips at the end of the text, so a word longer than what is left simply does not
        // match.
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    bool AtEnd() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// "hh:mm:ss" and an optional ".mmm" to the end of the text: the milliseconds, or nothing when
// the text is not in that form; out-of-range fields are set in outOfRange.
std::optional<std::uint32_t> ReadClock(Reader& reader, bool& outOfRange)
{
    // Each field is read only when the one before it and its separator were found; the first miss
    // leaves all later fields empty.
    const auto hours = reader.Digits(2);
    const auto minutes = hours && reader.Take(":") ? reader.Digits(2) : std::nullopt;
    const auto seconds = minutes && reader.Take(":") ? reader.Digits(2) : std::nullopt;
    if (!seconds) return std::nullopt;
    std::optional<unsigned> milliseconds = 0;
    // The fraction is optional but, once a dot is given, takes exactly three digits: "12:00:00.5"
    // is not in form.
    if (reader.Take(".")) milliseconds = reader.Digits(3);
    if (!milliseconds || !reader.AtEnd()) return std::nullopt;
    // Range is kept apart from form so callers can report "no such time" for e.g. 24:00:00; the
    // sum below still fits 32 bits even at 99:99:99.999.
    outOfRange = *hours > 23 || *minutes > 59 || *seconds > 59;
    // Example: 12:34:56.789 gives ((12 * 60 + 34) * 60 + 56) * 1000 + 789 = 45,296,789.
    return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + *milliseconds;
}

}  // namespace

// Writes "YYYY-MM-DD hh:mm:ss.mmm" with the day count added to 1984-01-01; 0 days and 0 ms give
// "1984-01-01 00:00:00.000".
ValueText FormatTimeOfDay(std::span<const std::uint8_t> bytes)
{
    std::string reason;
    const std::optional<TimeFields> fields = ReadFields(bytes, reason);
    if (!fields) return TextProblem(ValueProblem::kNoValueOfType, reason);
    const CivilDate date = CivilFromDays(kEpoch + fields->days);
    char text[32];
    std::snprintf(text, sizeof text, "%04ld-%02u-%02u ", date.year, date.month, date.day);
    return ValueText{text + ClockText(fields->milliseconds), ValueProblem::kNone, {}};
}

ValueBytes ParseTimeOfDay(std::string_view text)
{
    // Outer blanks are trimmed, but inside the text exactly one space separates date and time.
    Reader reader(Trimmed(text));
    const auto year = reader.Digits(4);
    const auto month = year && reader.Take("-") ? reader.Digits(2) : std::nullopt;
    const auto day = month && reader.Take("-") ? reader.Digits(2) : std::nullopt;
    bool clockOutOfRange = false;
    const auto milliseconds = day && reader.Take(" ") ? ReadClock(reader, clockOutOfRange) : std::nullopt;
    if (!milliseconds) {
        return BytesProblem(ValueProblem::kNotInForm,
                            Quoted(text) + " is no time of day (YYYY-MM-DD hh:mm:ss.mmm)");
    }
    // The month test comes first and short-circuits, so DaysInMonth never indexes its table with a
    // month outside 1..12; 2023-02-29 fails here, 2024-02-29 does not.
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) {
        return BytesProblem(ValueProblem::kOutOfRange, Quoted(text) + " has no such date");
    }
    if (clockOutOfRange) return BytesProblem(ValueProblem::kOutOfRange, Quoted(text) + " has no such time");
    // Four-digit years reach 9999, so the day count is checked against the 16-bit field before the
    // cast below.
    const long days = DaysFromCivil(*year, *month, *day) - kEpoch;
    if (days < 0 || days > kLastDay) {
        return BytesProblem(
            ValueProblem::kOutOfRange,
            Quoted(text) + " is outside the dates a TIME_OF_DAY holds (1984-01-01 to 2163-06-06)");
    }
    return ValueBytes{FieldBytes({*milliseconds, static_cast<std::uint16_t>(days)}), ValueProblem::kNone, {}};
}

// Writes "D days hh:mm:ss.mmm", plural even for one day, e.g. "1 days 00:00:00.000".
ValueText FormatTimeDifference(std::span<const std::uint8_t> bytes)
{
    std::string reason;
    const std::optional<TimeFields> fields = ReadFields(bytes, reason);
    if (!fields) return TextProblem(ValueProblem::kNoValueOfType, reason);
    return ValueText{std::to_string(fields->days) + " days " + ClockText(fields->milliseconds), {}, {}};
}

ValueBytes ParseTimeDifference(std::string_view text)
{
    const std::string_view trimmed = Trimmed(text);
    Reader reader(trimmed);
    std::optional<unsigned long> days = 0;
    // The day part is read only when the text has a space; "01:30:00" alone is 0 days.
    if (trimmed.find(' ') != std::string_view::npos) {
        // At most six digits keeps the value small enough to compare with kLastDay without
        // overflow.
        days = reader.SomeDigits(6);
        // Accepts "day" as well as "days", with single spaces around it, so "1 day 00:00:00"
        // parses.
        if (days && !reader.Take(" days ") && !reader.Take(" day ")) days.reset();
    }
    bool clockOutOfRange = false;
    const auto milliseconds = days ? ReadClock(reader, clockOutOfRange) : std::nullopt;
    if (!milliseconds) {
        return BytesProblem(ValueProblem::kNotInForm,
                            Quoted(text) + " is no time difference (D days hh:mm:ss.mmm)");
    }
    if (clockOutOfRange) return BytesProblem(ValueProblem::kOutOfRange, Quoted(text) + " has no such time");
    // Example: "70000 days 00:00:00" is in form but exceeds the 65535 days the field holds.
    if (*days > static_cast<unsigned long>(kLastDay)) {
        return BytesProblem(ValueProblem::kOutOfRange,
                            Quoted(text) + " has more days than a TIME_DIFFERENCE holds (65535)");
    }
    return ValueBytes{
        FieldBytes({*milliseconds, static_cast<std::uint16_t>(*days)}), ValueProblem::kNone, {}};
}

}  // namespace orvane::value_forms
