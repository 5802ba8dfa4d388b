// The function codes of the predefined connection set: the upper four bits of an 11-bit
// identifier, node ID in the lower seven.
//
// Thread rule: constants and pure functions.
#pragma once

namespace orvane {

inline constexpr int kCobNmt = 0x000;
inline constexpr int kCobSync = 0x080;
inline constexpr int kCobEmergency = 0x080;
inline constexpr int kCobTimeStamp = 0x100;
inline constexpr int kCobTpdo1 = 0x180;
inline constexpr int kCobRpdo1 = 0x200;
inline constexpr int kCobTpdo2 = 0x280;
inline constexpr int kCobRpdo2 = 0x300;
inline constexpr int kCobTpdo3 = 0x380;
inline constexpr int kCobRpdo3 = 0x400;
inline constexpr int kCobTpdo4 = 0x480;
inline constexpr int kCobRpdo4 = 0x500;
inline constexpr int kCobSdoAnswer = 0x580;
inline constexpr int kCobSdoRequest = 0x600;
inline constexpr int kCobErrorControl = 0x700;

inline constexpr int kFunctionCodeMask = 0x780;
inline constexpr int kNodeIdMask = 0x7F;

constexpr int FunctionCode(int cobId)
{
    return cobId & kFunctionCodeMask;
}
constexpr int NodeIdOf(int cobId)
{
    return cobId & kNodeIdMask;
}

}  // namespace orvane
