// What every window of the program is handed: the CAN server bindings, the expert password's
// digest, and the box and file-dialog services.
//
// Thread rule: set up once before the first window; read-only afterwards.
#pragma once

#include <memory>
#include <string>

#include "canserver/ComponentRegistry.h"
#include "ui/FileDialogs.h"
#include "ui/Prompter.h"

namespace orvane {

struct AppServices {
    std::shared_ptr<const ComponentRegistry> registry;
    std::string passwordSha256;
    Prompter* prompter = nullptr;
    FileDialogs* fileDialogs = nullptr;
};

}  // namespace orvane
