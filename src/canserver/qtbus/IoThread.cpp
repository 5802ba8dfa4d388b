/*
 * Runs jobs on one QThread by queuing them to a context QObject that lives there. Instance creates
 * the shared thread lazily and registers StopAtExit both with atexit and as a Qt post routine;
 * gStopped makes the second call do nothing. Stop queues a last job that deletes the context's
 * children and quits the thread, then waits for it. Call hands the job a Done that feeds a
 * Reporter; a Reporter destroyed without a report stores the failure value. The caller then blocks
 * on a condition variable, or runs a nested event loop when it is itself on the I/O thread.
 */
#include "canserver/qtbus/IoThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

namespace {

std::mutex gInstanceMutex;
// Once gStopped is set, Instance returns nullptr for good, so no new shared thread is started
// after the program-end stop.
IoThread* gInstance = nullptr;  // guarded by gInstanceMutex; intentionally never deleted
bool gStopped = false;          // guarded by gInstanceMutex

// Where a waiting caller receives a job's result.
struct Waiter {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<int> result;   // guarded by mutex
    QEventLoop* loop = nullptr;  // guarded by mutex; set only when the caller is the I/O thread
};

// Reports the result once; reports `failure` if it is destroyed unreported.
class Reporter {
public:
    Reporter(std::shared_ptr<Waiter> waiter, int failure) : waiter_(std::move(waiter)), failure_(failure) {}
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;
    // If every copy of Done is destroyed unreported, for example a queued job discarded after
    // Stop, the waiter still gets the failure value and Call returns.
    ~Reporter() { Report(failure_); }

    void Report(int result)
    {
        std::lock_guard lock(waiter_->mutex);
        // Only the first report counts; a later Done call or the destructor's failure report is
        // ignored.
        if (waiter_->result) return;
        waiter_->result = result;
        // Wakes the nested event loop of a Call made on the I/O thread.
        if (waiter_->loop != nullptr) waiter_->loop->quit();
        waiter_->changed.notify_all();
    }

private:
    std::shared_ptr<Waiter> waiter_;
    int failure_;
};

void StopAtExit()
{
    IoThread::StopForExit();
}

}  // namespace

IoThread::IoThread() : thread_(new QThread), context_(new QObject)
{
    thread_->setObjectName(QStringLiteral("orvane-can-io"));
    context_->moveToThread(thread_);
    thread_->start();
}

IoThread::~IoThread()
{
    Stop();
    delete thread_;
}

IoThread* IoThread::Instance()
{
    std::lock_guard lock(gInstanceMutex);
    if (gStopped) return nullptr;
    if (gInstance == nullptr) {
        gInstance = new IoThread;
        // Both routes are registered because the application object may go first or the exit
        // handlers may run first; whichever runs second finds gStopped set and returns.
        std::atexit(StopAtExit);
        if (QCoreApplication::instance() != nullptr) qAddPostRoutine(StopAtExit);
    }
    return gInstance;
}

void IoThread::RegisterExitHandler()
{
    std::atexit(StopAtExit);
}

void IoThread::StopForExit()
{
    IoThread* instance = nullptr;
    {
        std::lock_guard lock(gInstanceMutex);
        if (gStopped) return;
        gStopped = true;
        instance = gInstance;
    }
    if (instance != nullptr) instance->Stop();
}

void IoThread::Stop()
{
    {
        std::lock_guard lock(mutex_);
        // The stop job is queued under mutex_, and Post checks stopped_ under the same lock, so no
        // job can be queued behind it.
        if (!std::exchange(stopped_, true)) {
            // Runs after every job posted before it.
            QMetaObject::invokeMethod(
                context_,
                [this] {
                    const QObjectList children = context_->children();
                    for (QObject* child : children) delete child;
                    thread_->quit();
                },
                Qt::QueuedConnection);
        }
    }
    // On the I/O thread the thread cannot wait for itself, so the wait and the deletion of
    // context_ are skipped.
    if (IsCurrent()) return;
    thread_->wait();
    delete context_;
    context_ = nullptr;
}

bool IoThread::Post(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    return QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

bool IoThread::Stopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool IoThread::IsCurrent() const
{
    return QThread::currentThread() == thread_;
}

int IoThread::Call(Job job, int failure)
{
    auto waiter = std::make_shared<Waiter>();
    {
        // The reporter lives in this block so that the caller's own reference is gone before the
        // wait. If Post fails, the lambda holding Done is destroyed and the failure is reported at
        // once.
        auto reporter = std::make_shared<Reporter>(waiter, failure);
        Done done = [reporter](int result) { reporter->Report(result); };
        if (IsCurrent()) {
            job(std::move(done));
        } else {
            Post([job = std::move(job), done = std::move(done)]() mutable { job(std::move(done)); });
        }
    }
    std::unique_lock lock(waiter->mutex);
    // A blocking wait here would stall the I/O thread's events, which the job may need before it
    // reports. A local event loop runs instead until Report quits it.
    if (IsCurrent() && !waiter->result) {
        QEventLoop loop;
        waiter->loop = &loop;
        lock.unlock();
        loop.exec();
        lock.lock();
        waiter->loop = nullptr;
    }
    // Off the I/O thread this blocks until a result is stored. After the nested loop the result is
    // already set, so it returns at once.
    waiter->changed.wait(lock, [&] { return waiter->result.has_value(); });
    return *waiter->result;
}

int IoThread::Run(std::function<int()> job, int failure)
{
    return Call([job = std::move(job)](Done done) { done(job()); }, failure);
}

}  // namespace orvane
