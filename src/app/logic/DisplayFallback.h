// Where the program shows its windows when the machine has no display: Qt's VNC platform on
// port 5900, unless the user chose a platform with QT_QPA_PLATFORM.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

#include <string>

namespace orvane {

inline constexpr const char* kVncPlatform = "vnc:size=1280x800:port=5900";
inline constexpr const char* kVncNotice = "No display found: Orvane+ is running on VNC at localhost:5900";

// Null or empty values count as unset. True when none of the three is set.
bool NeedsVncFallback(const char* qpaPlatform, const char* display, const char* waylandDisplay);

}  // namespace orvane
