// A port's message log: the filter by kind, the optional log file and the hand-over of lines to
// the window thread's message list.
//
// Thread rule. No member ever waits for the window thread.
// - AddLine may be called from any thread (CAN server callback threads, workers, the window
//   thread). It writes the line to the log file on the calling thread and puts it on the pending
//   batch; the window thread moves the batch into its MessageList with Drain.
// - Drain, List and ClearLines belong to the window thread.
// - The show flags are atomics; the setters are meant for the window thread, the getters work
//   anywhere.
// - SetLogFile, LogToFile and LogFileName are meant for the window thread; settingsMutex_ makes
//   them safe from any thread.
// Guards: showIncoming_/showOutgoing_ are atomics; pendingMutex_ guards pending_;
// callbackMutex_ guards linesReady_ and is held while it runs; settingsMutex_ guards
// logFileName_ and serialises SetLogFile; file_ guards itself (see LogFile); list_ is touched by
// the window thread only.
// Lock order: settingsMutex_ before file_'s lock. pendingMutex_ and callbackMutex_ are never held
// together nor with another lock.
// Lines of one calling thread keep their order in the list and in the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "traffic/CanFrame.h"
#include "traffic/LogFile.h"
#include "traffic/MessageList.h"
#include "traffic/MessageSink.h"

namespace orvane {

class MessageLog : public MessageSink {
public:
    // Any thread. Drops Incoming lines while show-incoming is off, Outgoing lines while
    // show-outgoing is off, and any kind value other than the three; Notice always passes. A
    // passing line is written to the log file while logging is on, then queued for the list.
    void AddLine(std::string line, MessageKind kind) override;
    bool Accepts(MessageKind kind) const override { return Passes(kind); }

    // Window thread. Set before lines arrive; called on the adding thread each time the pending
    // batch goes from empty to non-empty. It must only post to the window thread (never block,
    // never call AddLine). Once this returns, the previous callback is not running and is never
    // called again; pass an empty function before the receiver goes away.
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
    // - save on, file open, name empty: logging off, name emptied, file closed; true.
    // - save on, file open, name equal to the open file's name: nothing changes; false.
    // - save on, other name: the name is kept, the old file (if any) closed and name opened for
    //   appending; logging is on when that worked. True when opened, else false.
    // - save on, no file open, name empty: logging off, name emptied; true.
    // - save off: logging off, the name kept for next time, file closed; true.
    // Replacing one file by another is atomic for AddLine: each line lands in one of the two.
    bool SetLogFile(bool save, const std::string& name);
    // Window thread (safe from any). Logging is on exactly while a log file is open.
    bool LogToFile() const;
    // Window thread (safe from any). The chosen log file name, kept while logging is off.
    std::string LogFileName() const;

private:
    bool Passes(MessageKind kind) const;
    void Queue(std::string line);
    void NotifyLinesReady();

    std::atomic<bool> showIncoming_{true};
    std::atomic<bool> showOutgoing_{true};

    mutable std::mutex pendingMutex_;
    std::deque<std::string> pending_;  // guarded by pendingMutex_

    std::mutex callbackMutex_;
    std::function<void()> linesReady_;  // guarded by callbackMutex_

    mutable std::mutex settingsMutex_;
    std::string logFileName_;  // guarded by settingsMutex_
    LogFile file_;             // its own lock

    MessageList list_;  // window thread only
};

}  // namespace orvane
