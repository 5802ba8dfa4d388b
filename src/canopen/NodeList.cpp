/*
 * Collects node IDs in a sorted set under one lock and runs a callback under a second lock after
 * each new insertion; MakeNodeComboData separately turns any list of IDs into the combo texts,
 * selection and count.
 */
#include "canopen/NodeList.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace orvane {

bool NodeList::AddNode(int id)
{
    if (id < kMinNodeId || id > kMaxNodeId) return false;
    {
        std::lock_guard lock(mutex_);
        // insert reports false for an ID already present, so a duplicate returns false and never
        // runs the callback.
        if (!nodes_.insert(id).second) return false;
    }
    std::lock_guard lock(callbackMutex_);
    if (changed_) changed_();
    return true;
}

std::vector<int> NodeList::Nodes() const
{
    std::lock_guard lock(mutex_);
    return {nodes_.begin(), nodes_.end()};
}

int NodeList::Count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(nodes_.size());
}

void NodeList::Clear()
{
    std::lock_guard lock(mutex_);
    nodes_.clear();
}

void NodeList::SetChangedCallback(std::function<void()> callback)
{
    std::lock_guard lock(callbackMutex_);
    changed_ = std::move(callback);
}

namespace {

std::string NodeText(int id)
{
    char text[16];
    // IDs 0..127 always print as two hex digits, e.g. 10 gives "0x0a".
    std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(id));
    return text;
}

}  // namespace

NodeComboData MakeNodeComboData(const std::vector<int>& nodes)
{
    // Sorts a copy, so the texts come out ascending whatever order nodes arrives in.
    std::vector<int> sorted = nodes;
    std::sort(sorted.begin(), sorted.end());
    NodeComboData data;
    for (int id : sorted) data.texts.push_back(NodeText(id));
    // The lowest ID is selected; an empty list gives -1 and the count "0".
    data.selected = data.texts.empty() ? -1 : 0;
    data.countText = std::to_string(sorted.size());
    return data;
}

}  // namespace orvane
