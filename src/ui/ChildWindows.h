// The child windows of one window, opened from one table: each kind is made by its factory on
// first use, shown again on later requests, and torn down newest first. A keyed kind has one
// window per key (a node's window per node): its factory is given the key, and a window may take
// another key when no other window of its kind has it.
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
    using KeyedFactory = std::function<std::unique_ptr<ChildDialog>(int key)>;

    ChildWindows() = default;
    ChildWindows(const ChildWindows&) = delete;
    ChildWindows& operator=(const ChildWindows&) = delete;
    ~ChildWindows() { DestroyAll(); }

    // The factory of one kind (kinds are the owner's enumeration, as int).
    void Register(int kind, Factory factory) { factories_[kind] = std::move(factory); }
    void RegisterKeyed(int kind, KeyedFactory factory) { keyedFactories_[kind] = std::move(factory); }
    // Makes the window on first use and shows it; null when the kind has no factory.
    ChildDialog* Open(int kind);
    // The same for the window of a keyed kind and key.
    ChildDialog* Open(int kind, int key);
    // The window of a kind when it has been made, else null.
    ChildDialog* Find(int kind) const;
    ChildDialog* Find(int kind, int key) const;
    // Gives the window of (kind, from) the key to; false (nothing changed) when another window of
    // the kind has it already or there is no window of (kind, from).
    bool Rekey(int kind, int from, int to);
    // Destroys every window, the newest first.
    void DestroyAll();

private:
    struct Made {
        int kind;
        int key;  // 0 for a kind without keys
        std::unique_ptr<ChildDialog> window;
    };
    ChildDialog* Keep(int kind, int key, std::unique_ptr<ChildDialog> made);

    std::map<int, Factory> factories_;
    std::map<int, KeyedFactory> keyedFactories_;
    // In the order of creation.
    std::vector<Made> windows_;
};

}  // namespace orvane
