// What the program does on a machine without a display: it says so clearly and how to see it
// (scripts/run.sh serves it over VNC on the loopback interface only), instead of failing with a
// bare toolkit error. Qt's own VNC platform cannot be limited to the loopback interface and asks
// for no password, so the program never starts it by itself.
//
// Thread rule: pure functions; callable from any thread.
#pragma once

namespace orvane {

inline constexpr const char* kNoDisplayMessage =
    "Orvane+ found no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "Start it with scripts/run.sh, which shows it over VNC at localhost:5900 (loopback only),\n"
    "or set QT_QPA_PLATFORM to choose a Qt platform yourself.";

// Null or empty values count as unset. True when none of the three is set.
bool LacksDisplay(const char* qpaPlatform, const char* display, const char* waylandDisplay);

}  // namespace orvane
