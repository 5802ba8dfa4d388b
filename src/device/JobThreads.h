// Jobs on threads of their own, each with a stop source of its own. A job that was asked to stop
// may still be ending when the next one starts; every job is joined by the destructor at the
// latest, after a stop request, so a job must end promptly once asked (an SDO wait does).
//
// Thread rule: Start, StopAll and the destructor on one thread (the window thread); jobs_ is only
// touched there. The jobs run on their own threads; each one's done flag is atomic.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace orvane {

class JobThreads {
public:
    JobThreads() = default;
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;
    ~JobThreads();

    // Starts job; the returned source stops it alone. Jobs that have ended are joined first.
    std::stop_source Start(std::function<void(std::stop_token)> job);
    // Asks every job to stop and waits for all of them.
    void StopAll();

private:
    struct Job {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void JoinEnded();

    std::vector<Job> jobs_;
};

}  // namespace orvane
