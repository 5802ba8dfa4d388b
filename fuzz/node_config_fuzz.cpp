// Feeds arbitrary bytes to the node configuration reader as a file's text.
//
// Checks: the reader comes back whatever the text's shape (keys of many dotted parts and deeply
// nested brackets are refused before the TOML parser could run out of stack); a text yields either
// a configuration or faults, never both, and every fault names the file; a configuration written
// back into a file's text and read again comes back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/NodeConfigFile.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orvane::ConfigFileRead read = orvane::ParseNodeConfiguration(text, "fuzz.toml");
    Check(read.config.has_value() == read.errors.empty());
    for (const std::string& error : read.errors) Check(error.rfind("fuzz.toml", 0) == 0);
    if (!read.config) return 0;
    const orvane::ConfigFileRead again =
        orvane::ParseNodeConfiguration(orvane::FormatNodeConfiguration(*read.config), "again.toml");
    Check(again.config.has_value());
    Check(*again.config == *read.config);
    return 0;
}
