// Reading the settings file from disk. Only a regular file of at most kMaxSettingsFileBytes is read:
// a FIFO, a device, a socket or a folder in its place is reported and left unopened or, when it
// takes the file's place between the look and the open, unread (the open never waits), so that
// nothing there can hold up or exhaust the start.
//
// Thread rule: no shared state; callable from any thread.
#pragma once

#include <cstddef>
#include <string>

#include "setup/ProgramSettings.h"

namespace orvane {

inline constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;

// The settings of the file at path over the defaults. No file there: the defaults without a fault.
// A file that cannot be read: the defaults and one fault, "<path>: was not read (<why>); the
// defaults are in force".
SettingsLoad LoadSettingsFile(const std::string& path);

}  // namespace orvane
