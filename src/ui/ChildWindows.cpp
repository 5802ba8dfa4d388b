#include "ui/ChildWindows.h"

namespace orvane {

ChildDialog* ChildWindows::Open(int kind)
{
    ChildDialog* window = Find(kind);
    if (window == nullptr) {
        const auto factory = factories_.find(kind);
        if (factory == factories_.end() || !factory->second) return nullptr;
        std::unique_ptr<ChildDialog> made = factory->second();
        if (made == nullptr) return nullptr;
        window = made.get();
        windows_.emplace_back(kind, std::move(made));
    }
    window->Open();
    return window;
}

ChildDialog* ChildWindows::Find(int kind) const
{
    for (const auto& [k, window] : windows_) {
        if (k == kind) return window.get();
    }
    return nullptr;
}

void ChildWindows::DestroyAll()
{
    while (!windows_.empty()) windows_.pop_back();
}

}  // namespace orvane
