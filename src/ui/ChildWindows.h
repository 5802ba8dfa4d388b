// The child windows of one window, opened from one table: each kind is made by its factory on
// first use, shown again on later requests, and torn down newest first.
//
// Thread rule: window thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ui/ChildDialog.h"

namespace orvane {

class ChildWindows {
public:
    using Factory = std::function<std::unique_ptr<ChildDialog>()>;

    ChildWindows() = default;
    ChildWindows(const ChildWindows&) = delete;
    ChildWindows& operator=(const ChildWindows&) = delete;
    ~ChildWindows() { DestroyAll(); }

    // The factory of one kind (kinds are the owner's enumeration, as int).
    void Register(int kind, Factory factory) { factories_[kind] = std::move(factory); }
    // Makes the window on first use and shows it; null when the kind has no factory.
    ChildDialog* Open(int kind);
    // The window of a kind when it has been made, else null.
    ChildDialog* Find(int kind) const;
    // Destroys every window, the newest first.
    void DestroyAll();

private:
    std::map<int, Factory> factories_;
    // In the order of creation.
    std::vector<std::pair<int, std::unique_ptr<ChildDialog>>> windows_;
};

}  // namespace orvane
