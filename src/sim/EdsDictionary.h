// The object dictionary of a generic simulated node, made from a device description (EDS or DCF)
// for one node ID: every object and sub-object the description lists, type definitions included,
// each holding its starting value until it is written: in a DCF the ParameterValue where there is
// one, else the DefaultValue (both called "the default" below).
//
// Starting values, by data type (the field as written; a missing or empty one is zeros of the
// type's size, or no bytes for the types of variable size):
//   BOOLEAN, INTEGERn, UNSIGNEDn  the number in the type's size, lowest byte first; "$NODEID+0x180"
//                                 adds the node ID within the type's width.
//   REAL32, REAL64                a decimal number ("1.5", "-2e-3") as IEEE 754 (a REAL32 rounded
//                                 to the nearest), or "0x..." as the bits of the value.
//   VISIBLE_STRING                the text, byte for byte.
//   OCTET_STRING, UNICODE_STRING, hexadecimal digits ("01A2FF", "01 A2 FF"), as the DCF writer
//   DOMAIN, a maker's type        writes them. TIME_OF_DAY and TIME_DIFFERENCE take the same,
//   TIME_OF_DAY, TIME_DIFFERENCE  or their text form ("0 days 00:00:01.500").
// A default that is none of these starts as zeros (or no bytes) and is named in Warnings(); so is
// a limit that is not a number of its type, which is then no limit.
//
// What an SDO request meets:
//   no object 0x06020000, no sub-index 0x06090011, upload of a wo entry 0x06010001, download to
//   an ro or const entry 0x06010002; a fixed-size entry takes exactly its size (the server checks
//   the announced length first: 0x06070010; here a count above the size is 0x06070012, below it
//   0x06070013); a value above its HighLimit 0x06090031, below its LowLimit 0x06090032 (compared
//   in the entry's type, signed types signed, reals as reals); bytes that are no value of the type
//   (a BOOLEAN of 2, a time beyond its day) 0x06090030. Strings hold up to kEdsStringMaxBytes, a
//   DOMAIN and a maker's type up to kEdsDomainMaxBytes, or their default's length when that is more
//   (more: 0x06070012). A refused download leaves the value as it was.
//
// Thread rule: not thread-safe; owned by one node and used only on the thread that drives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/DeviceDescription.h"
#include "sim/SdoDictionary.h"

namespace orvane::sim {

inline constexpr std::size_t kEdsStringMaxBytes = 64 * 1024;
inline constexpr std::size_t kEdsDomainMaxBytes = 1024 * 1024;

// Which values a reset brings back to their defaults.
enum class EdsResetScope : std::uint8_t {
    kAll,            // reset node: every entry
    kCommunication,  // reset communication: the communication objects 0x1000..0x1FFF
};

class EdsDictionary : public SdoDictionary {
public:
    EdsDictionary(const dictionary::DeviceDescription& description, int nodeId);

    SdoAbortCode Read(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t>& bytes) const override;
    SdoWriteLimit WriteLimit(std::uint16_t index, std::uint8_t sub) const override;
    SdoAbortCode Write(std::uint16_t index, std::uint8_t sub, std::span<const std::uint8_t> bytes) override;

    // Brings the values of the scope back to their defaults.
    void Reset(EdsResetScope scope);
    // The entry's current value, whatever its access type; nothing for an entry the node lacks.
    std::optional<std::vector<std::uint8_t>> Value(std::uint16_t index, std::uint8_t sub) const;
    // "1008sub0: default ... is no VISIBLE_STRING ...": what the description gave that the node
    // could not take, in index order.
    const std::vector<std::string>& Warnings() const { return warnings_; }

private:
    struct Slot {
        std::uint16_t dataType = 0;
        dictionary::AccessType access = dictionary::AccessType::ReadOnly;
        std::size_t size = 0;  // fixed size, or the most a variable entry holds
        bool variable = false;
        std::vector<std::uint8_t> initial;
        std::vector<std::uint8_t> value;
        std::optional<std::vector<std::uint8_t>> low;
        std::optional<std::vector<std::uint8_t>> high;
    };
    using Key = std::pair<std::uint16_t, std::uint8_t>;

    void AddEntry(std::uint16_t index, std::uint8_t sub, const dictionary::Entry& entry, int nodeId);
    // The slot, or why there is none (no object, no sub-index).
    const Slot* Find(std::uint16_t index, std::uint8_t sub, SdoAbortCode& missing) const;

    std::map<Key, Slot> slots_;
    std::vector<std::string> warnings_;
};

}  // namespace orvane::sim
