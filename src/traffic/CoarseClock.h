// The monotonic clock at the kernel's tick resolution (a few milliseconds), on steady_clock's scale.
// Reading it never leaves the process, even where the precise clock needs a system call (a machine
// whose clock source is not the processor's counter): the receive road reads it once per frame.
//
// Thread rule: a pure function; safe from any thread.
#pragma once

#include <chrono>

namespace orvane {

// Now, at most one kernel tick behind steady_clock::now().
std::chrono::steady_clock::time_point CoarseSteadyNow();

}  // namespace orvane
