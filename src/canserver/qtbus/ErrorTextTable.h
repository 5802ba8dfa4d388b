// The texts that GetErrorText gives for results of calls (OpenBus, writes): the latest detailed text
// of each number, else its default. Bus errors never pass through it: each brings its own text.
//
// Thread rule: every operation may be called from any thread; one mutex guards the map and is never
// held while calling out, so GetErrorText works from inside a callback.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orvane {

class ErrorTextTable {
public:
    // Remembers the detailed text of a number (UTF-8), replacing the previous one.
    void Set(std::int32_t number, std::string text);
    // The detailed text of a number, else its default text, else nothing.
    std::optional<std::string> Get(std::int32_t number) const;

private:
    mutable std::mutex mutex_;
    std::map<std::int32_t, std::string> texts_;  // guarded by mutex_
};

}  // namespace orvane
