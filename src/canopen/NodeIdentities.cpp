/*
 * Keeps each node's identification in a map under one lock, and runs the changed callback under a
 * second lock after each Set, so callers only ever get copies and the callback never runs while
 * nodes_ is locked.
 */
#include "canopen/NodeIdentities.h"

#include <utility>

namespace orvane {

void NodeIdentities::Set(int node, NodeIdentification identification)
{
    {
        std::lock_guard lock(mutex_);
        // Replaces whatever was recorded for the node before, failure or identity alike.
        nodes_[node] = std::move(identification);
    }
    // Taken only after mutex_ is released; holding it while the callback runs is what lets
    // SetChangedCallback promise that the old callback has finished.
    std::lock_guard lock(callbackMutex_);
    if (changed_) changed_();
}

std::optional<NodeIdentification> NodeIdentities::Find(int node) const
{
    std::lock_guard lock(mutex_);
    const auto it = nodes_.find(node);
    if (it == nodes_.end()) return std::nullopt;
    return it->second;
}

bool NodeIdentities::Identified(int node) const
{
    std::lock_guard lock(mutex_);
    const auto it = nodes_.find(node);
    return it != nodes_.end() && it->second.identity.has_value();
}

std::map<int, NodeIdentification> NodeIdentities::All() const
{
    std::lock_guard lock(mutex_);
    return nodes_;
}

void NodeIdentities::Clear()
{
    std::lock_guard lock(mutex_);
    nodes_.clear();
}

void NodeIdentities::SetChangedCallback(std::function<void()> callback)
{
    std::lock_guard lock(callbackMutex_);
    changed_ = std::move(callback);
}

}  // namespace orvane
