/*
 * Finds the settings file, loads it, and turns each configured binding into a server factory in a
 * component registry. LoadComponents runs the steps in order: path, file load, then BuildRegistry
 * from the loaded settings, keeping the load errors alongside. Simulated bindings get a factory
 * for a simulated server. Every other binding gets a bus server factory plus a check that reports
 * a plugin that is not installed.
 */
#include "setup/ComponentSetup.h"

#include <QStandardPaths>
#include <optional>

#include "canserver/TextExcerpt.h"
#include "canserver/qtbus/QtBusServer.h"
#include "setup/SettingsFile.h"
#include "sim/SimServer.h"

namespace orvane {

std::string SettingsFilePath()
{
    // Qt's per-user generic configuration folder, with orvane.conf inside it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (folder + QStringLiteral("/orvane.conf")).toStdString();
}

namespace {

std::optional<std::string> MissingPlugin(const std::string& plugin)
{
    if (QtBusServer::PluginAvailable(plugin)) return std::nullopt;
    return "The CAN plugin '" + TextExcerpt(plugin) + "' is not installed";
}

}  // namespace

std::shared_ptr<ComponentRegistry> BuildRegistry(const Settings& settings)
{
    auto registry = std::make_shared<ComponentRegistry>();
    for (const auto& [progId, binding] : settings.bindings) {
        if (binding.kind == ServerBinding::Kind::Simulated) {
            // The init-captures copy the binding's fields, so the factory does not depend on the
            // settings living on. The simulated factory is given no check, unlike the bus one
            // below.
            registry->Bind(progId, ServerFactory{[nodes = binding.nodes, pacing = binding.pacing] {
                                                     return std::make_shared<sim::SimServer>(nodes, pacing);
                                                 },
                                                 {}});
        } else {
            registry->Bind(progId,
                           ServerFactory{[plugin = binding.plugin, pattern = binding.devicePattern] {
                                             return std::make_shared<QtBusServer>(plugin, pattern);
                                         },
                                         [plugin = binding.plugin] { return MissingPlugin(plugin); }});
        }
    }
    return registry;
}

ComponentSetup LoadComponents()
{
    ComponentSetup setup;
    setup.settingsPath = SettingsFilePath();
    SettingsLoad load = LoadSettingsFile(setup.settingsPath);
    setup.settings = std::move(load.settings);
    setup.errors = std::move(load.errors);
    setup.registry = BuildRegistry(setup.settings);
    return setup;
}

}  // namespace orvane
