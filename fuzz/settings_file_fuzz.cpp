// Feeds arbitrary bytes to the settings-file parser as a file's text.
//
// Checks: every fault names the file; every binding the parser keeps has a server kind it knows,
// and its nodes are node IDs 1 to 127.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/ProgramSettings.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const orvane::SettingsLoad load = orvane::ParseSettings(text, "fuzz.conf");
    for (const std::string& error : load.errors) Check(error.rfind("fuzz.conf", 0) == 0);
    for (const auto& [progId, binding] : load.settings.bindings) {
        Check(binding.kind == orvane::ServerBinding::Kind::Simulated ||
              binding.kind == orvane::ServerBinding::Kind::QtSerialBus);
        for (const orvane::SimNodeSpec& node : binding.nodes) Check(node.nodeId >= 1 && node.nodeId <= 127);
    }
    return 0;
}
