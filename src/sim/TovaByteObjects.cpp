/*
 * Builds the byte-valued entries of the TOVA node: two read-only texts whose maximum size is
 * exactly their content, and a writable data block filled with the generated pattern.
 */
#include "sim/TovaByteObjects.h"

namespace orvane::sim {

namespace {

TovaByteObject Text(std::uint16_t index, std::string_view text)
{
    TovaByteObject object;
    object.index = index;
    object.maxSize = text.size();
    object.value.assign(text.begin(), text.end());
    return object;
}

}  // namespace

std::vector<std::uint8_t> TovaDataBlockPattern()
{
    std::vector<std::uint8_t> bytes(kDataBlockSize);
    // Byte 1 is 7 and byte 37 is 259 mod 256 = 3; byte 256 is 1793 mod 256 = 1. The i / 256 term
    // moves the pattern on in each 256-byte stretch, so it does not simply repeat.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

std::vector<TovaByteObject> TovaByteObjectLayout()
{
    std::vector<TovaByteObject> objects;
    objects.push_back(Text(kDeviceNameIndex, kTovaDeviceName));
    objects.push_back(Text(kHardwareVersionIndex, kTovaHardwareVersion));
    TovaByteObject block;
    block.index = kDataBlockIndex;
    block.writable = true;
    block.maxSize = kDataBlockSize;
    block.value = TovaDataBlockPattern();
    objects.push_back(std::move(block));
    return objects;
}

}  // namespace orvane::sim
