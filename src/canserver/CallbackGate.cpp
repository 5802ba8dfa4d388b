#include "canserver/CallbackGate.h"

namespace orvane {

namespace {

// The innermost pass held by this thread; each pass links to the one before it.
thread_local const CallbackGate::Pass* tInnermost = nullptr;

}  // namespace

CallbackGate::Pass::Pass(CallbackGate& gate) : gate_(gate), admitted_(gate.Enter())
{
    if (!admitted_) return;
    outer_ = tInnermost;
    tInnermost = this;
}

CallbackGate::Pass::~Pass()
{
    if (!admitted_) return;
    tInnermost = outer_;
    gate_.Leave();
}

bool CallbackGate::Enter()
{
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    ++inFlight_;
    return true;
}

void CallbackGate::Leave()
{
    std::lock_guard lock(mutex_);
    --inFlight_;
    // A closer may be waiting for fewer than all passes to leave (its own stay): tell it each time.
    if (!open_) idle_.notify_all();
}

void CallbackGate::Close()
{
    int own = 0;
    for (const Pass* pass = tInnermost; pass != nullptr; pass = pass->outer_) {
        if (&pass->gate_ == this) ++own;
    }
    std::unique_lock lock(mutex_);
    open_ = false;
    idle_.wait(lock, [&] { return inFlight_ <= own; });
}

}  // namespace orvane
