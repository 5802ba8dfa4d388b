// Pins the process to the local time zone in force at start.
//
// With TZ unset, the C library looks at /etc/localtime again on every local-time conversion (a
// stat call each time), and QtSerialBus plugins convert for every received frame. Setting TZ to
// ":/etc/localtime" names the same zone once, so the conversions stop touching the file system. A
// TZ the user set is left as it is. A change of the system's zone takes effect at the next start.
//
// Thread rule: call once at the start of main, before any other thread exists.
#pragma once

namespace orvane {

void PinLocalTimeZone();

}  // namespace orvane
