// The table of open ports: port name (exactly as listed in the "Port:" combo) to the object of
// that port's window. A name is in the table from the creation of its window until it is closed.
//
// Thread rule: not guarded; the window thread owns the table.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace orvane {

template <class Port>
class OpenPortTable {
public:
    // False (and port kept by the caller's pointer going away) when the name is already open.
    bool Insert(const std::string& name, std::unique_ptr<Port> port)
    {
        return ports_.try_emplace(name, std::move(port)).second;
    }
    bool Contains(const std::string& name) const { return ports_.contains(name); }
    Port* Find(const std::string& name) const
    {
        const auto it = ports_.find(name);
        return it == ports_.end() ? nullptr : it->second.get();
    }
    // Removes the entry and hands its object over, so that it can be torn down outside the table.
    std::unique_ptr<Port> Take(const std::string& name)
    {
        const auto node = ports_.extract(name);
        return node.empty() ? nullptr : std::move(node.mapped());
    }
    // The entries in name order, removed from the table.
    std::map<std::string, std::unique_ptr<Port>> TakeAll() { return std::exchange(ports_, {}); }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : ports_) names.insert(entry.first);
        return names;
    }
    std::size_t Size() const { return ports_.size(); }

private:
    std::map<std::string, std::unique_ptr<Port>> ports_;
};

}  // namespace orvane
