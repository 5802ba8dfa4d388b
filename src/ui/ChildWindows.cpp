/*
 * Keeps a table of the made child windows in creation order. Find searches it linearly by kind, or
 * by kind and key. When no window matches, Open makes one through the registered factory, stores
 * it with Keep and shows it. Windows of unkeyed kinds are stored with key 0.
 */
#include "ui/ChildWindows.h"

namespace orvane {

ChildDialog* ChildWindows::Keep(int kind, int key, std::unique_ptr<ChildDialog> made)
{
    // A factory that returns null leaves the table unchanged, and Open then returns null.
    if (made == nullptr) return nullptr;
    ChildDialog* window = made.get();
    windows_.push_back({kind, key, std::move(made)});
    return window;
}

ChildDialog* ChildWindows::Open(int kind)
{
    ChildDialog* window = Find(kind);
    if (window == nullptr) {
        const auto factory = factories_.find(kind);
        // A kind registered with an empty function counts as having no factory.
        if (factory == factories_.end() || !factory->second) return nullptr;
        window = Keep(kind, 0, factory->second());
        if (window == nullptr) return nullptr;
    }
    window->Open();
    return window;
}

ChildDialog* ChildWindows::Open(int kind, int key)
{
    ChildDialog* window = Find(kind, key);
    if (window == nullptr) {
        const auto factory = keyedFactories_.find(kind);
        if (factory == keyedFactories_.end() || !factory->second) return nullptr;
        window = Keep(kind, key, factory->second(key));
        if (window == nullptr) return nullptr;
    }
    window->Open();
    return window;
}

ChildDialog* ChildWindows::Find(int kind) const
{
    for (const Made& made : windows_) {
        // The first window of the kind matches whatever its key, so for a keyed kind this is the
        // oldest one.
        if (made.kind == kind) return made.window.get();
    }
    return nullptr;
}

ChildDialog* ChildWindows::Find(int kind, int key) const
{
    for (const Made& made : windows_) {
        if (made.kind == kind && made.key == key) return made.window.get();
    }
    return nullptr;
}

bool ChildWindows::Rekey(int kind, int from, int to)
{
    // With equal keys there is nothing to move: this succeeds only when that window exists.
    if (from == to) return Find(kind, from) != nullptr;
    if (Find(kind, to) != nullptr) return false;
    for (Made& made : windows_) {
        if (made.kind == kind && made.key == from) {
            made.key = to;
            return true;
        }
    }
    return false;
}

// Popping from the back destroys the newest window first.
void ChildWindows::DestroyAll()
{
    while (!windows_.empty()) windows_.pop_back();
}

}  // namespace orvane
