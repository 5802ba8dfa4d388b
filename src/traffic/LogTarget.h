// Where a LogWriter puts its lines: the log file, or a stand-in in tests.
//
// Thread rule: a target belongs to one LogWriter, which calls it from its writer thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class LogTarget {
public:
    virtual ~LogTarget() = default;
    // Appends text, whole lines each ended by '\n'. std::nullopt when all of it was written;
    // otherwise the reason as the system gives it ("No space left on device"), and the target
    // then ends with a whole line: the lines of text went in whole or not at all.
    virtual std::optional<std::string> Append(std::string_view text) = 0;
    // The name shown in notices about this target (the file name).
    virtual std::string Name() const = 0;
};

}  // namespace orvane
