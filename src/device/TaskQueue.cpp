#include "device/TaskQueue.h"

namespace orvane {

TaskQueue::TaskQueue() : thread_([this](std::stop_token stop) { Run(stop); }) {}

TaskQueue::~TaskQueue()
{
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void TaskQueue::Post(Job job)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void TaskQueue::Run(std::stop_token stop)
{
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // A stop drops the jobs still waiting, even when the wait saw one.
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job(stop);
    }
}

}  // namespace orvane
