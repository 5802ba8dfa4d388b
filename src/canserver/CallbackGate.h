// The gate of a callback target: callbacks pass through it while it is open, and closing it waits
// until none is running any more, except those of the closing thread itself (a target may be
// closed from inside one of its own callbacks, which must not wait for itself).
//
// Thread rule: any thread. mutex_ guards open_ and inFlight_; each thread keeps its own count of
// the passes it holds, per gate, in a thread-local chain.
#pragma once

#include <condition_variable>
#include <mutex>

namespace orvane {

class CallbackGate {
public:
    // One callback passing the gate: Admitted() tells whether it may run; it leaves when destroyed.
    class Pass {
    public:
        explicit Pass(CallbackGate& gate);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        bool Admitted() const { return admitted_; }

    private:
        friend class CallbackGate;
        CallbackGate& gate_;
        const bool admitted_;
        const Pass* outer_ = nullptr;  // the pass this thread held before this one
    };

    // Lets no further callback in and waits for those running on other threads.
    void Close();

private:
    bool Enter();
    void Leave();

    std::mutex mutex_;
    std::condition_variable idle_;
    bool open_ = true;
    int inFlight_ = 0;
};

}  // namespace orvane
