// The node configuration file: a TOML document (https://toml.io) read and written with toml++.
//
//   # TOVA node configuration
//   format-version = 1
//
//   [node]                         # who the values were read from; never written to a node
//   id = 5
//   firmware = "V142-0123"
//   serial = "A7K2"
//   dac-channels = 4
//   read-at = 2026-12-13T08:20:00Z
//
//   [adc]                          # codes as the "TOVA Configuration" lists show them
//   range = 4                      # 0 100mV, 1 55mV, 2 25mV, 3 1V, 4 5V, 5 2.5V
//   rate = 2                       # 0..7
//   mode = 0                       # 0 bipolar, 1 unipolar
//   channels = 64                  # 0..64
//
//   [delta]                        # µV, 0..5000000; ch00 .. ch63
//   ch00 = 1000
//   [upper-limit]                  # µV, -5000000..5000000; ch00 .. ch63
//   [lower-limit]                  # the same
//   [eeprom]                       # the "Values held in EEPROM" window: 8-bit 0..255,
//   debounce-timer = 20            # 16-bit 0..65535, check boxes 0..1
//   [calibration]                  # only in files exported with the calibration constants:
//   "100mV #1" = 8388608           # constant 1 to 4 of each range, signed 32 bits
//
// Every value is a TOML integer in its entry's range; an entry the file leaves out is not touched
// by an import. Anything else (a syntax error, an unknown section or key, a value of another type
// or out of range, a missing or other format-version) is a fault, reported as "<file>:<line>: ...";
// a file with any fault yields no configuration at all, so nothing from it reaches a node. A text
// whose shape could run the TOML parser out of stack (keys of many dotted parts, deeply nested
// brackets, very long lines; see TomlShapeCheck) is refused with the line of its first such fault
// before the parser sees it. Only a regular file is read, and a file that cannot be read says so
// with the system's reason ("<file>: could not be read: Input/output error"). A file is written
// whole or not at all (ReplaceFile): a failed export leaves the old file as it was.
//
// Thread rule: pure functions and file access on the caller's thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/NodeConfiguration.h"

namespace orvane {

inline constexpr int kConfigFormatVersion = 1;
inline constexpr std::size_t kMaxConfigFileBytes = 1024 * 1024;

struct ConfigFileRead {
    std::optional<NodeConfiguration> config;  // only when errors is empty
    std::vector<std::string> errors;
};

// fileName is used in the error texts only.
ConfigFileRead ParseNodeConfiguration(std::string_view text, const std::string& fileName);
ConfigFileRead LoadNodeConfiguration(const std::string& path);

std::string FormatNodeConfiguration(const NodeConfiguration& config);
// Nothing on success, else why the file was not written ("<path>: could not be written: File too
// large"); the file at path is then as it was.
std::optional<std::string> SaveNodeConfiguration(const std::string& path, const NodeConfiguration& config);

}  // namespace orvane
