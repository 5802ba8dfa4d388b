// A simulated TOVA node 5 (firmware 42) on a bus of the test's own, recording every frame, without
// pacing, and orvane-cli's command runner run against it in the process.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "canserver/ComponentRegistry.h"
#include "device/SimulatedTova.h"
#include "support/TempFolder.h"
#include "tools/cli/CliRunner.h"

namespace orvane::test {

struct CliOutcome {
    int code = -1;
    std::string out;
    std::string err;
    nlohmann::json Document() const { return nlohmann::json::parse(out); }
};

class CliBusTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        static std::atomic<int> buses{0};
        bus_ = std::string("cli-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
               std::to_string(++buses);
        server_ = std::make_shared<RecordingSimServer>(5, sim::TovaFaults{});
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+", ServerFactory{[s = server_] { return s; }, {}});
        registry_ = registry;
    }

    // SDO answers are waited for 100 ms, a scan's 300 ms.
    CliOutcome Run(const std::vector<std::string>& args, std::stop_token stop = {},
                   std::stop_token stopNow = {}, std::vector<std::string> warnings = {})
    {
        using namespace std::chrono_literals;
        std::ostringstream out;
        std::ostringstream err;
        // A bus of its own: the simulated nodes of a bus name outlive their runs (their EEPROM, the
        // data block), and no test may see what another wrote.
        std::vector<std::string> all = args;
        if (std::none_of(args.begin(), args.end(),
                         [](const std::string& a) { return a.rfind("--port", 0) == 0; }))
            all.insert(all.begin(), {"--port", bus_});
        const cli::Environment env{registry_, out, err, stop, 100ms, 300ms, stopNow, std::move(warnings)};
        CliOutcome outcome;
        outcome.code = cli::Run(all, env);
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

    std::shared_ptr<RecordingSimServer> server_;
    std::shared_ptr<const ComponentRegistry> registry_;
    std::string bus_;  // the port name: a simulated bus of this test alone
};

}  // namespace orvane::test
