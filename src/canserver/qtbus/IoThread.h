// The I/O thread on which the adapter's QCanBusDevices live and are used: by default the one
// process-wide instance, shared by every server; a server may be given one of its own instead.
//
// QCanBusDevice is not thread-safe, and the virtualcan plugin hosts its shared TCP server on the
// thread of the first device of the process for as long as that thread lives, so the thread is
// created on first use and runs until the program ends: Stop runs when the QCoreApplication is
// destroyed and again from an exit handler, deletes the devices still open and ends the thread
// before the plugins' own static objects go. A QCoreApplication (or QApplication) should exist while
// servers are used. After Stop nothing runs any more and every Call returns its failure value.
//
// An instance of one's own (tests) is stopped by its destructor, which must run on another thread
// than its own, after every server that uses it is gone.
//
// Thread rule: Instance, Call, Run, Post, IsCurrent and Stopped may be called from any thread. Jobs
// run on the I/O thread, one at a time, in the order posted. mutex_ guards stopped_ and the posting
// itself, so no job is posted after the stop job.
#pragma once

#include <functional>
#include <mutex>

class QObject;
class QThread;

namespace orvane {

class IoThread {
public:
    // Reports a job's result; call it exactly once, on the I/O thread. A job whose every copy of
    // Done is dropped unreported counts as failed.
    using Done = std::function<void(int)>;
    using Job = std::function<void(Done)>;

    // An I/O thread of its own, started at once.
    IoThread();
    // Stops the thread (deleting the objects still living on it) and waits for it to end.
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    // The shared I/O thread, started on first use; nullptr once stopped.
    static IoThread* Instance();
    // Stops the I/O thread for good (program end); idempotent.
    static void StopForExit();
    // Registers StopForExit as an exit handler (again): call it after a plugin may have created
    // static objects, so that the thread ends before they are destroyed.
    static void RegisterExitHandler();

    // Runs job on the I/O thread and waits for the result it reports. Returns failure when the
    // thread has stopped or the job was dropped. Called on the I/O thread itself, the job runs at
    // once and, if it reports later, a local event loop runs until it does.
    int Call(Job job, int failure);
    // Call for a job that finishes at once.
    int Run(std::function<int()> job, int failure);
    // Queues fn on the I/O thread without waiting; false when the thread has stopped.
    bool Post(std::function<void()> fn);
    bool IsCurrent() const;
    // True once the thread was stopped: every Call returns its failure value.
    bool Stopped() const;
    // The parent of every object living on the I/O thread; use it only on the I/O thread.
    QObject* Context() const { return context_; }

private:
    // Idempotent; waits for the thread unless run on it.
    void Stop();

    mutable std::mutex mutex_;
    bool stopped_ = false;  // guarded by mutex_
    QThread* thread_;       // set in the constructor, never changed
    QObject* context_;      // lives on thread_; deleted by Stop after the thread has ended
};

}  // namespace orvane
