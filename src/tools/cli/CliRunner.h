// Runs one orvane-cli command line on a port opened through the card families of the registry:
// the result on standard output (or one JSON document with --json), progress and faults on
// standard error, and the exit code.
//
// Thread rule: Run blocks its caller (the program's main thread) for the whole command; the port's
// callbacks run on the CAN server's threads and only hand lines and answers over.
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

#include "canopen/SdoClient.h"

namespace orvane {
class ComponentRegistry;
}

namespace orvane::cli {

enum ExitCode : int { kSuccess = 0, kFailure = 1, kUsage = 2 };

struct Environment {
    std::shared_ptr<const ComponentRegistry> registry;
    std::ostream& out;
    std::ostream& err;
    // Ends a command early (Ctrl+C): monitor ends normally, the others as failed.
    std::stop_token stop;
    std::chrono::milliseconds sdoTimeout = kSdoTimeout;
    // How long a scan waits for answers after its last request.
    std::chrono::milliseconds scanWait{1000};
};

int Run(const std::vector<std::string>& args, const Environment& env);

}  // namespace orvane::cli
