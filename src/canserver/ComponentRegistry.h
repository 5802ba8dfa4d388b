// Maps a card family's ProgID ("KVPortal+", "NIPortal+") to the CAN server implementation bound to it.
//
// Thread rule: filled once at start-up, before any port opens; read-only (and safe to read from any
// thread) afterwards.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "canserver/ICanServer.h"

namespace orvane {

struct ServerFactory {
    // Creates one server instance; may return null when creation fails.
    std::function<std::shared_ptr<ICanServer>()> create;
    // Whether the bound server can run on this machine (its plugin exists, and so on).
    std::function<bool()> canRun;
};

class ComponentRegistry {
public:
    void Bind(const std::string& progId, ServerFactory factory);
    // Marks the component layer as unable to start (every Connect then fails with status 3).
    void SetLayerFailed(bool failed) { layerFailed_ = failed; }
    bool LayerFailed() const { return layerFailed_; }

    // The factory bound to progId, or nothing.
    const ServerFactory* Resolve(const std::string& progId) const;
    // Bound to a server that can run here.
    bool IsInstalled(const std::string& progId) const;

private:
    std::map<std::string, ServerFactory> bindings_;
    bool layerFailed_ = false;
};

}  // namespace orvane
