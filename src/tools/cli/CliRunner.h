// Runs one orvane-cli command line on a port opened through the card families of the registry:
// the result on standard output (or one JSON document with --json), progress and faults on
// standard error, and the exit code. Everything said on standard error but progress is in the
// JSON document too ("errors", "warnings"), and that document is valid UTF-8 whatever bytes came
// in: outside text (file and port names, values) is shown with control characters and bytes that
// are not UTF-8 as escapes, on the terminal as in the document.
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
    // Ends a command early (the first Ctrl+C): monitor ends normally, the others as failed. An
    // SDO transaction that writes is let finish; nothing is sent after it.
    std::stop_token stop;
    std::chrono::milliseconds sdoTimeout = kSdoTimeout;
    // How long a scan waits for answers after its last request.
    std::chrono::milliseconds scanWait{1000};
    // Ends a command at once (the second Ctrl+C), giving up the transaction in flight.
    std::stop_token stopNow{};
    // Said before the command (faults of the settings file): on standard error and in "warnings".
    std::vector<std::string> warnings{};
    // The largest transfer a node may announce, and from which size a DOMAIN goes by block
    // transfer (the settings file's [sdo]).
    std::size_t maxTransferSize = kSdoDefaultMaxSize;
    std::size_t blockThreshold = 4096;
};

int Run(const std::vector<std::string>& args, const Environment& env);

// What reaches the user when something unforeseen ends a run: a line on err and, when args ask for
// JSON, a JSON document on out. Returns the exit code (failure).
int ReportUnexpected(const std::vector<std::string>& args, const std::string& what, std::ostream& out,
                     std::ostream& err);

}  // namespace orvane::cli
