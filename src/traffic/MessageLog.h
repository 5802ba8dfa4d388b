// A port's message log: the filter by kind, the optional log file and the hand-over of lines to
// the window thread's message list.
//
// Thread rule. No member ever waits for the window thread.
// - AddLine may be called from any thread (CAN server callback threads, workers, the window
//   thread). It puts the line on the pending batch, then hands it to the log file's writer (see
//   LogWriter: queued, never waiting for the disk), so a writer's notice about a line follows it;
//   the window thread moves the batch into its MessageList with Drain.
// - Drain, List and ClearLines belong to the window thread.
// - The show flags are atomics; the setters are meant for the window thread, the getters work
//   anywhere.
// - SetLogFile, LogToFile, LogFileName and FlushLogFile are meant for the window thread;
//   settingsMutex_ and writerMutex_ make them safe from any thread. Closing or replacing the log
//   file waits until its writer has written what it holds.
// - The writer's thread adds its notices (lines dropped, logging stopped by a write error) to the
//   pending batch like any other line, so the lines-ready callback may run on it too.
// Guards: showIncoming_/showOutgoing_ are atomics; pendingMutex_ guards pending_;
// callbackMutex_ guards linesReady_ and is held while it runs; settingsMutex_ guards
// logFileName_ and serialises SetLogFile and FlushLogFile; writerMutex_ guards writer_ (the
// pointer; the writer guards itself); hasWriter_ mirrors writer_ != nullptr, set under
// writerMutex_, so that a line with no log file takes no lock but the list's; list_ is touched by
// the window thread only.
// Lock order: settingsMutex_ before writerMutex_ before the writer's lock. pendingMutex_ and
// callbackMutex_ are never held together nor with another lock. A writer is destroyed (which
// waits for its thread) under settingsMutex_ only.
// Lines of one calling thread keep their order in the list and in the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "traffic/CanFrame.h"
#include "traffic/LogWriter.h"
#include "traffic/MessageList.h"
#include "traffic/MessageSink.h"

namespace orvane {

// What SetLogFile did. done is false when nothing changed or the file could not be opened; error
// then holds the system's reason for the latter ("Permission denied").
struct LogFileResult {
    bool done = true;
    std::optional<std::string> error;
    explicit operator bool() const { return done; }
};

class MessageLog : public MessageSink {
public:
    // logQueueBytes bounds the lines waiting for the log file (see LogWriter).
    explicit MessageLog(std::size_t logQueueBytes = LogWriter::kDefaultQueueBytes);
    // Closes the log file after writing what is queued for it.
    ~MessageLog() override;
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // Any thread. Drops Incoming lines while show-incoming is off, Outgoing lines while
    // show-outgoing is off, and any kind value other than the three; Notice always passes. A
    // passing line is queued for the log file while logging is on, then for the list.
    void AddLine(std::string line, MessageKind kind) override;
    bool Accepts(MessageKind kind) const override { return Passes(kind); }

    // Window thread. Set before lines arrive; called on the adding thread (or the log writer's
    // thread) each time the pending batch goes from empty to non-empty. It must only post to the
    // window thread (never block, never call a member of this log). Once this returns, the
    // previous callback is not running and is never called again; pass an empty function before
    // the receiver goes away.
    void SetLinesReadyCallback(std::function<void()> callback);
    // Window thread. Moves the pending batch into the list; true when the list changed.
    bool Drain();
    // Window thread. The list model as of the last Drain.
    const MessageList& List() const { return list_; }
    // Window thread. Empties the list and the pending batch; the log file is not touched.
    void ClearLines();
    // Any thread. Lines waiting for the next Drain; never more than MessageList::kMaxLines.
    std::size_t PendingCount() const;

    // Setters: window thread. Getters: any thread.
    void SetShowIncoming(bool on) { showIncoming_.store(on); }
    void SetShowOutgoing(bool on) { showOutgoing_.store(on); }
    bool ShowIncoming() const { return showIncoming_.load(); }
    bool ShowOutgoing() const { return showOutgoing_.load(); }

    // Window thread (safe from any). Switches logging on or off:
    // - save on, file open, name empty: logging off, name emptied, file closed; done.
    // - save on, logging on, name equal to the open file's name: nothing changes; not done.
    // - save on, other name (or logging stopped by a write error): the name is kept, the old file
    //   (if any) closed and name opened for appending; logging is on when that worked. Done when
    //   opened, else not done with the reason.
    // - save on, no file open, name empty: logging off, name emptied; done.
    // - save off: logging off, the name kept for next time, file closed; done.
    // Replacing one file by another is atomic for AddLine: each line lands in one of the two.
    // Opening never waits for a reader (FIFOs are refused); only regular files and character
    // devices are taken.
    LogFileResult SetLogFile(bool save, const std::string& name);
    // Window thread (safe from any). Logging is on while a log file is open and no write to it
    // failed; after a failed write it is off and an error notice is in the list.
    bool LogToFile() const;
    // Window thread (safe from any). The chosen log file name, kept while logging is off.
    std::string LogFileName() const;
    // Any thread but the lines-ready callback. Waits until the lines added so far are in the log
    // file (or were dropped and said so, or logging stopped), and their notices are pending.
    void FlushLogFile();

private:
    bool Passes(MessageKind kind) const;
    void Queue(std::string line);
    void NotifyLinesReady();
    // Puts writer in place of the current one, then lets the old one finish outside writerMutex_.
    void ReplaceWriter(std::unique_ptr<LogWriter> writer);
    // A writer for the newly opened file name; null, with the reason in error, when that fails.
    std::unique_ptr<LogWriter> OpenWriter(const std::string& name, std::optional<std::string>& error);
    // Logging is on, to a file of this name.
    bool LoggingTo(const std::string& name) const;

    const std::size_t logQueueBytes_;

    std::atomic<bool> showIncoming_{true};
    std::atomic<bool> showOutgoing_{true};

    mutable std::mutex pendingMutex_;
    std::deque<std::string> pending_;  // guarded by pendingMutex_

    std::mutex callbackMutex_;
    std::function<void()> linesReady_;  // guarded by callbackMutex_

    mutable std::mutex settingsMutex_;
    std::string logFileName_;  // guarded by settingsMutex_

    mutable std::mutex writerMutex_;
    std::unique_ptr<LogWriter> writer_;   // guarded by writerMutex_; replaced under settingsMutex_ too
    std::atomic<bool> hasWriter_{false};  // writer_ != nullptr; written under writerMutex_

    MessageList list_;  // window thread only
};

}  // namespace orvane
