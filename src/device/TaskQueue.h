// Jobs run one after the other, in the order posted, on one thread of their own: a window's short
// requests (save, set-all, exceed counter) reach the node in the order the user gave them. The
// destructor asks the running job to stop, drops those still waiting and joins the thread.
//
// Thread rule: Post from any thread; mutex_ guards queue_, wake_ announces a new job. The jobs run
// on the queue's thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace orvane {

class TaskQueue {
public:
    using Job = std::function<void(std::stop_token)>;

    TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    ~TaskQueue();

    void Post(Job job);

private:
    void Run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> queue_;
    std::jthread thread_;  // last: started after the fields above exist
};

}  // namespace orvane
