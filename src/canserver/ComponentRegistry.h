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
    // Why the bound server cannot run on this machine ("The CAN plugin 'xyz' is not installed"),
    // nothing when it can. Left empty: the server always can.
    std::function<std::optional<std::string>()> unavailable;
};

class ComponentRegistry {
public:
    void Bind(const std::string& progId, ServerFactory factory);
    // Marks the component layer as unable to start (every Connect then fails with status 3).
    void SetLayerFailed(bool failed) { layerFailed_ = failed; }
    bool LayerFailed() const { return layerFailed_; }

    // The factory bound to progId, or nothing.
    const ServerFactory* Resolve(const std::string& progId) const;
    // Bound to a server, whether or not that server can run here: a family whose server cannot
    // run stays in the card list and says why when a port of it is opened.
    bool IsBound(const std::string& progId) const { return Resolve(progId) != nullptr; }

private:
    std::map<std::string, ServerFactory> bindings_;
    bool layerFailed_ = false;
};

}  // namespace orvane
