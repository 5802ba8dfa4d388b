// What every window of the program is handed: the CAN server bindings, the expert password's
// digest, the box and file-dialog services, how long an SDO answer is waited for, the limits of
// SDO transfers, the folder of EDS files nodes are matched in, and whether a port identifies its
// nodes in the background.
//
// Thread rule: set up once before the first window; read-only afterwards.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "canopen/NodeIdentifying.h"
#include "canopen/SdoClient.h"
#include "canserver/ComponentRegistry.h"
#include "ui/FileDialogs.h"
#include "ui/Prompter.h"

namespace orvane {

struct AppServices {
    std::shared_ptr<const ComponentRegistry> registry;
    std::string passwordSha256;
    Prompter* prompter = nullptr;
    FileDialogs* fileDialogs = nullptr;
    std::chrono::milliseconds sdoTimeout = kSdoTimeout;
    // Off unless the program's settings turn it on (its reads add SDO frames to every bus).
    NodeIdentifying identifying = {};
    // The largest SDO transfer a node may announce, and from which size a DOMAIN goes by block.
    std::size_t sdoMaxTransferSize = kSdoDefaultMaxSize;
    std::size_t sdoBlockThreshold = 4096;
    std::string edsFolder{};  // empty: nodes are not matched to EDS files
    // The memory each trace (a port's, or a file's opened in a Trace window) may hold.
    std::uint64_t traceBudgetBytes = 256ULL * 1024 * 1024;
};

}  // namespace orvane
