// Start-up of the CAN server layer: reads orvane.conf and binds each card family's ProgID to its
// server (simulated buses or a QtSerialBus plugin).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canserver/ComponentRegistry.h"
#include "setup/ProgramSettings.h"

namespace orvane {

struct ComponentSetup {
    std::shared_ptr<ComponentRegistry> registry;
    Settings settings;
    std::string settingsPath;
    // Faults found in the settings file, each naming the file and line, or why it was not read.
    std::vector<std::string> errors;
};

// $XDG_CONFIG_HOME/orvane.conf (by default ~/.config/orvane.conf).
std::string SettingsFilePath();
// Reads the settings file (defaults when there is none or it cannot be read; see LoadSettingsFile)
// and builds the registry from it.
ComponentSetup LoadComponents();
// Builds the registry for given settings.
std::shared_ptr<ComponentRegistry> BuildRegistry(const Settings& settings);

}  // namespace orvane
