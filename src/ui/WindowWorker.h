// One job at a time off the window thread, its result handed back to the window thread.
//
// The job runs on a thread of its own with a stop token and must not touch widgets: it works from
// what it captured (a snapshot taken on the window thread) and returns a value; done receives that
// value on the window thread, through the receiver's event queue. Destroying the worker requests
// stop and waits for the job, which must end promptly on a stop request (an SDO wait does), so
// every object the job uses must outlive the worker.
//
// Thread rule: Start, Busy and the destructor on the window thread; the job on its own thread.
// busy_ is only touched on the window thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <stop_token>
#include <thread>
#include <utility>

namespace orvane {

class WindowWorker {
public:
    explicit WindowWorker(QObject& receiver) : receiver_(&receiver) {}
    ~WindowWorker() { thread_ = std::jthread(); }  // requests stop and joins
    WindowWorker(const WindowWorker&) = delete;
    WindowWorker& operator=(const WindowWorker&) = delete;

    // False when a job is still running (nothing is started then).
    template <class Result>
    bool Start(std::function<Result(std::stop_token)> job, std::function<void(Result)> done)
    {
        if (busy_) return false;
        busy_ = true;
        thread_ = std::jthread([this, job = std::move(job), done = std::move(done),
                                receiver = receiver_](std::stop_token stop) mutable {
            Result result = job(stop);
            QMetaObject::invokeMethod(
                receiver,
                [this, receiver, done = std::move(done), result = std::move(result)]() mutable {
                    if (receiver == nullptr) return;
                    busy_ = false;
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
        return true;
    }
    bool Busy() const { return busy_; }
    // Asks a running job to stop (its stop token); its result still comes to done.
    void RequestStop() { thread_.request_stop(); }
    // Requests stop and waits for a running job; its result is not handed over any more.
    void Join()
    {
        thread_ = std::jthread();
        busy_ = false;
    }

private:
    QPointer<QObject> receiver_;
    bool busy_ = false;
    std::jthread thread_;
};

}  // namespace orvane
