/*
 * Turns the codes of DeviceDescription.h into text, widths and yes-or-no tests, and works out a
 * field's value for one node. AccessTypeText, IsReadable and IsWritable read an access type.
 * BasicTypeBits is the single width table, and IsWholeNumberType is built on it.
 * FieldValue::ForNode uses that width to add the node ID, and DeviceDescription::Find looks up an
 * entry by index and sub-index.
 */
#include "dictionary/DeviceDescription.h"

namespace orvane::dictionary {

const char* AccessTypeText(AccessType access)
{
    switch (access) {
        case AccessType::ReadOnly:
            return "ro";
        case AccessType::WriteOnly:
            return "wo";
        case AccessType::ReadWrite:
            return "rw";
        case AccessType::ReadWriteRead:
            return "rwr";
        case AccessType::ReadWriteWrite:
            return "rww";
        case AccessType::Const:
            return "const";
    }
    // Reached only by a value that is none of the six enumerators; such a value is written as
    // "ro".
    return "ro";
}

bool IsReadable(AccessType access)
{
    // Every access type except write-only can be read, Const included.
    return access != AccessType::WriteOnly;
}

bool IsWritable(AccessType access)
{
    // ReadOnly and Const are the two access types that cannot be written.
    return access == AccessType::WriteOnly || access == AccessType::ReadWrite ||
           access == AccessType::ReadWriteRead || access == AccessType::ReadWriteWrite;
}

std::optional<unsigned> BasicTypeBits(std::uint16_t dataType)
{
    switch (dataType) {
        case 0x0001:
            return 1;
        case 0x0002:
        case 0x0005:
            return 8;
        case 0x0003:
        case 0x0006:
            return 16;
        case 0x0010:
        case 0x0016:
            return 24;
        case 0x0004:
        case 0x0007:
        case 0x0008:
            return 32;
        case 0x0012:
        case 0x0018:
            return 40;
        case 0x000C:
        case 0x000D:
        case 0x0013:
        case 0x0019:
            return 48;
        case 0x0014:
        case 0x001A:
            return 56;
        case 0x0011:
        case 0x0015:
        case 0x001B:
            return 64;
        default:
            return std::nullopt;
    }
}

bool IsSignedIntegerType(std::uint16_t dataType)
{
    switch (dataType) {
        case 0x0002:
        case 0x0003:
        case 0x0004:
        case 0x0010:
        case 0x0012:
        case 0x0013:
        case 0x0014:
        case 0x0015:
            return true;
        default:
            return false;
    }
}

bool IsWholeNumberType(std::uint16_t dataType)
{
    // Keeps every sized basic type except the four codes that BasicTypeBits sizes but whose values
    // are not whole numbers. Strings, DOMAIN and unknown codes have no width, so they are false
    // too.
    return BasicTypeBits(dataType).has_value() && dataType != 0x0008 && dataType != 0x0011 &&
           dataType != 0x000C && dataType != 0x000D;
}

std::optional<std::uint64_t> FieldValue::ForNode(unsigned nodeId, std::uint16_t dataType) const
{
    if (!number) return std::nullopt;
    if (!nodeIdRelative) return number;
    // An unknown type falls back to 64 bits, so nothing is cut. Example: number 0x180, node 5 and
    // a 32-bit type give 0x185. With an 8-bit type, 0xFF + 2 = 0x101 is masked to 0x01.
    const unsigned bits = BasicTypeBits(dataType).value_or(64);
    const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    return (*number + nodeId) & mask;
}

const Entry* DeviceDescription::Find(std::uint16_t index, std::uint8_t sub) const
{
    const auto object = objects.find(index);
    // Gives null when either the object or its sub-index is missing; a VAR object's own entry is
    // at sub-index 0.
    if (object == objects.end()) return nullptr;
    const auto entry = object->second.entries.find(sub);
    return entry == object->second.entries.end() ? nullptr : &entry->second;
}

}  // namespace orvane::dictionary
