// One open port and what belongs to it: the connection, its message log, the session its child
// windows share, timed SYNC, and the opener thread that opens the bus. Its window shows it and
// forwards the user's actions to it; the owner decides how the port opens, opens again and ends.
//
// Thread rule: every member runs on the owner's thread (the window thread), which post (given at
// construction) reaches: post hands a task to that thread to run later, never inside the call, and
// may be called from any thread. Other threads reach the owner:
// - the opener thread calls only the connection's Initialise and then post;
// - the CAN server's callback threads report new lines and node-list changes, and only post
//   (nodesPending_, atomic, merges node-list changes until the owner's thread has taken them);
// - the timed-SYNC worker (see TimedSync) only sends SYNC frames;
// - the identifier's worker (see NodeIdentifier) reads identities through the session's channel
//   and reports their changes, which only post (identitiesPending_, atomic, merges them); the
//   callback threads only queue nodes for it;
// - the workers of the child windows use the session and the connection, which guard themselves.
// opening_, openRun_, bitRateEntry_ and events_ belong to the owner's thread; post_ and alive_ are
// set at construction and only read afterwards, on any thread. A posted task runs only while this
// owner lives (alive_), and an open's result only while no ClosePort or Stop came after it
// (openRun_).
// Teardown order: Stop (the opener is joined, the callbacks are cleared, the timed-SYNC worker and
// the identifier are stopped); then the owner's window tears down its child windows; then the destructor
// closes the log file (after its writer wrote what it held) and destroys the session and the connection.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "canopen/CanopenConnection.h"
#include "canopen/NodeIdentifying.h"
#include "canopen/PortSession.h"
#include "canopen/TimedSync.h"
#include "canserver/CardTable.h"
#include "traffic/MessageLog.h"

namespace orvane {

class ComponentRegistry;
class NodeIdentifier;
class NodeIdentities;

// How a request to open the bus began.
enum class OpenStep {
    Started,        // the bus opens on the opener thread; its result comes later
    Busy,           // another open runs: nothing was done
    NothingToOpen,  // no card, port name, bit rate or bit-rate entry: nothing was done
    NotConnected,   // the port was closed and its server could not be reached again
};

struct OpenStart {
    OpenStep step = OpenStep::Started;
    // NotConnected: the status Connect gave (the connection's ConnectFault says more).
    int connectStatus = PortConnected;
};

class PortOwner {
public:
    using Task = std::function<void()>;
    // Hands a task to the owner's thread; see the thread rule.
    using Post = std::function<void(Task)>;
    // The bus open's result (0: open; else what Initialise gave), on the owner's thread.
    using OpenDone = std::function<void(int result)>;

    // What the owner's window hears, on the owner's thread.
    struct Events {
        std::function<void()> linesReady;    // lines wait in the log
        std::function<void()> nodesChanged;  // the node list changed (merged: once per take)
        // What is known of the nodes' identities changed (merged: once per take).
        std::function<void()> identitiesChanged = {};
    };

    PortOwner(std::shared_ptr<const ComponentRegistry> registry, std::string portName,
              std::chrono::milliseconds sdoTimeout, Post post, NodeIdentifying identifying = {});
    ~PortOwner();
    PortOwner(const PortOwner&) = delete;
    PortOwner& operator=(const PortOwner&) = delete;

    // Starts reporting lines, node-list and identity changes to events.
    void Watch(Events events);

    // The first open: connects to the card family's server here, then opens the bus at portName and
    // bitRate off this thread (the bit rate's menu entry, if any, takes the mark); done follows when
    // Started, and only then.
    OpenStart Open(int card, const std::string& portName, const std::string& bitRate, OpenDone done);
    // "Initialise" (no entry: the stored port name and bit rate) and "Set Bitrate" (the entry of
    // kBitRateEntries, on this owner's port): closes the port, connects again to the same card and
    // opens the bus off this thread; the entry takes the mark once the port is connected again.
    // done follows when Started, and only then.
    OpenStart Reopen(std::optional<int> bitRateEntry, OpenDone done);
    // An open runs on the opener thread.
    bool Opening() const { return opening_; }
    // Waits for an open under way (its result is dropped) and closes the connection.
    void ClosePort();
    // The bit-rate entry that carries the mark: the one last asked for, while the bus runs at the
    // rate asked for (none when the interface kept a rate of its own).
    std::optional<int> CheckedBitRateEntry() const;

    // "Active" toggled, and the interval window's "Apply": the worker restarted as they now say.
    // False when it could not start (the interval is then 0).
    bool ToggleTimedSync();
    bool ApplySyncInterval(int seconds);
    const TimedSync& Sync() const { return *timedSync_; }

    // The first half of the teardown (see the thread rule); the destructor does it too.
    void Stop();

    const std::string& PortName() const { return portName_; }
    CanopenConnection& Connection() { return *connection_; }
    const CanopenConnection& Connection() const { return *connection_; }
    MessageLog& Log() { return log_; }
    PortSession& Session() { return *session_; }
    const PortSession& Session() const { return *session_; }

private:
    // Initialise on the opener thread; done on the owner's thread. False while an open runs.
    bool StartOpen(std::optional<std::string> portName, std::optional<std::string> bitRate, OpenDone done);
    // post, with task dropped once this owner is gone.
    void PostWhileAlive(Task task);

    const std::string portName_;
    const Post post_;
    MessageLog log_;
    std::unique_ptr<CanopenConnection> connection_;
    std::unique_ptr<TimedSync> timedSync_;
    // The session's; goes after it.
    std::unique_ptr<NodeIdentities> identities_;
    // Handed to the child windows; goes after them and before the connection.
    std::unique_ptr<PortSession> session_;
    // Fed by the connection's node announcements; goes in Stop, before the session.
    std::unique_ptr<NodeIdentifier> identifier_;

    std::optional<int> bitRateEntry_;
    Events events_;
    std::atomic<bool> nodesPending_{false};
    std::atomic<bool> identitiesPending_{false};
    bool opening_ = false;
    std::uint64_t openRun_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    // Joined before the connection is closed or destroyed.
    std::jthread opener_;
};

}  // namespace orvane
