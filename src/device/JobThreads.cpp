/*
 * Runs each job on its own jthread, with a shared done flag the job sets when it returns. Start
 * first joins the threads whose flag is set. StopAll and the destructor request every stop and
 * then join all threads by destroying them.
 */
#include "device/JobThreads.h"

#include <algorithm>

namespace orvane {

JobThreads::~JobThreads()
{
    StopAll();
}

std::stop_source JobThreads::Start(std::function<void(std::stop_token)> job)
{
    JoinEnded();
    // Shared between the thread's lambda and the Job entry, so either may outlive the other.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([job = std::move(job), done](std::stop_token stop) {
        job(stop);
        done->store(true);
    });
    std::stop_source source = thread.get_stop_source();
    jobs_.push_back({std::move(thread), std::move(done)});
    return source;
}

void JobThreads::StopAll()
{
    for (Job& job : jobs_) job.thread.request_stop();
    jobs_.clear();  // joins each
}

void JobThreads::JoinEnded()
{
    std::erase_if(jobs_, [](const Job& job) { return job.done->load(); });
}

}  // namespace orvane
