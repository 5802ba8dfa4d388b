/*
 * Keeps one ServerFactory per ProgID, and a later Bind replaces the earlier one. Resolve treats a
 * factory without create as unbound.
 */
#include "canserver/ComponentRegistry.h"

namespace orvane {

void ComponentRegistry::Bind(const std::string& progId, ServerFactory factory)
{
    bindings_[progId] = std::move(factory);
}

const ServerFactory* ComponentRegistry::Resolve(const std::string& progId) const
{
    const auto it = bindings_.find(progId);
    if (it == bindings_.end() || !it->second.create) return nullptr;
    return &it->second;
}

}  // namespace orvane
