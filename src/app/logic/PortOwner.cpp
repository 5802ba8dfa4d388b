/*
 * Owns one port's connection, log, timed SYNC, identities and session, and runs bus opens on a
 * single jthread. Open and Reopen connect on the owner's thread, then StartOpen hands Initialise
 * to the opener, whose result comes back through post. Each open gets a run number, and ClosePort
 * and Stop raise it so that a late result is dropped. Server-thread callbacks reach the window
 * only through PostWhileAlive, which drops tasks once alive_ is gone.
 */
#include "app/logic/PortOwner.h"

#include <utility>

#include "canopen/NodeIdentifier.h"
#include "canopen/NodeIdentities.h"
#include "setup/BitRateChoices.h"

namespace orvane {

PortOwner::PortOwner(std::shared_ptr<const ComponentRegistry> registry, std::string portName,
                     std::chrono::milliseconds sdoTimeout, Post post, NodeIdentifying identifying)
    : portName_(std::move(portName)),
      post_(std::move(post)),
      connection_(std::make_unique<CanopenConnection>(std::move(registry))),
      timedSync_(std::make_unique<TimedSync>(*connection_)),
      identities_(std::make_unique<NodeIdentities>()),
      session_(std::make_unique<PortSession>(*connection_, sdoTimeout, identities_.get()))
{
    // log_ is declared before connection_, so the log already exists when the connection takes it
    // as its sink.
    connection_->SetMessageSink(&log_);
    // Without identifying, no identifier is made and no announcement callback is set.
    if (!identifying.on) return;
    identifier_ = std::make_unique<NodeIdentifier>(
        session_->MakeSdoClient(), *identities_, std::move(identifying.edsFolder),
        [connection = connection_.get()] { return connection->IsPortOpen(); });
    // Runs on the callback threads: only queues.
    connection_->SetAnnouncedCallback([identifier = identifier_.get()](int node, NodeAnnouncement how) {
        if (how == NodeAnnouncement::BootUp) {
            identifier->NodeBooted(node);
        } else {
            identifier->NodeAnswered(node);
        }
    });
}

PortOwner::~PortOwner()
{
    Stop();
    // Closes the log file under its current name. This happens after Stop, so no new lines are
    // reported to the window.
    log_.SetLogFile(false, log_.LogFileName());
    // timedSync_ refers to the connection, so it goes first, then the session, then the connection
    // itself.
    timedSync_.reset();
    session_.reset();
    connection_.reset();
}

void PortOwner::Stop()
{
    // Assigning an empty jthread requests stop on the running opener and joins it, so no
    // Initialise outlives this call.
    opener_ = std::jthread();
    opening_ = false;
    // This makes the run number of any already-posted open result stale, so its done never runs.
    ++openRun_;
    log_.SetLinesReadyCallback({});
    connection_->Nodes().SetChangedCallback({});
    connection_->SetAnnouncedCallback({});
    // The announcement callback, which holds the identifier's raw pointer, was cleared just before
    // this reset.
    identifier_.reset();
    identities_->SetChangedCallback({});
    // Cleared after the callbacks, so posts still queued find empty functions and do nothing.
    events_ = {};
    timedSync_->Stop();
}

// Lines and nodes arrive on the CAN server's threads: both callbacks only post.
void PortOwner::Watch(Events events)
{
    events_ = std::move(events);
    log_.SetLinesReadyCallback([this] {
        // Each lines-ready report posts its own task; these reports are not merged.
        PostWhileAlive([this] {
            if (events_.linesReady) events_.linesReady();
        });
    });
    connection_->Nodes().SetChangedCallback([this] {
        // exchange returns the old flag. The first change posts, and later ones return until the
        // posted task clears the flag, so three changes before it runs give one nodesChanged.
        if (nodesPending_.exchange(true)) return;
        PostWhileAlive([this] {
            // The flag is cleared before the handler runs, so a change during the handler posts
            // again.
            nodesPending_.store(false);
            if (events_.nodesChanged) events_.nodesChanged();
        });
    });
    identities_->SetChangedCallback([this] {
        if (identitiesPending_.exchange(true)) return;
        PostWhileAlive([this] {
            identitiesPending_.store(false);
            if (events_.identitiesChanged) events_.identitiesChanged();
        });
    });
}

OpenStart PortOwner::Open(int card, const std::string& portName, const std::string& bitRate, OpenDone done)
{
    // A missing card, name or rate does nothing: there is no connect and no done.
    if (card == kNoCard || portName.empty() || bitRate.empty()) return {OpenStep::NothingToOpen};
    if (opening_) return {OpenStep::Busy};
    // Connect runs here on the owner's thread; only the bus open goes to the opener.
    if (const int status = connection_->Connect(card); status != PortConnected)
        return {OpenStep::NotConnected, status};
    // The entry is recorded now, and CheckedBitRateEntry shows it only while the connection
    // reports the rate as applied.
    bitRateEntry_ = BitRateEntryIndex(bitRate);
    StartOpen(portName, bitRate, std::move(done));
    return {OpenStep::Started};
}

// Both re-open the bus: the same steps, with the stored rate or an entry's.
OpenStart PortOwner::Reopen(std::optional<int> bitRateEntry, OpenDone done)
{
    // An entry of -1, or of kBitRateEntries.size(), is refused before the port is touched.
    if (bitRateEntry && (*bitRateEntry < 0 || *bitRateEntry >= static_cast<int>(kBitRateEntries.size())))
        return {OpenStep::NothingToOpen};
    if (opening_) return {OpenStep::Busy};
    // Unlike Open, this closes the port first and then reconnects to the card it last used.
    connection_->Close();
    if (const int status = connection_->Connect(connection_->CardIndex()); status != PortConnected)
        return {OpenStep::NotConnected, status};
    if (!bitRateEntry) {
        // With both values nullopt, Initialise uses the stored port name and bit rate.
        StartOpen(std::nullopt, std::nullopt, std::move(done));
        return {OpenStep::Started};
    }
    // Set only after the reconnect succeeded, so a failed reconnect keeps the old mark.
    bitRateEntry_ = *bitRateEntry;
    StartOpen(portName_, std::string(kBitRateEntries[static_cast<std::size_t>(*bitRateEntry)].rate),
              std::move(done));
    return {OpenStep::Started};
}

bool PortOwner::StartOpen(std::optional<std::string> portName, std::optional<std::string> bitRate,
                          OpenDone done)
{
    if (opening_) return false;
    opening_ = true;
    // Each open takes a fresh number, and its result counts only if no ClosePort or Stop raised
    // openRun_ since.
    const std::uint64_t run = ++openRun_;
    // The opener thread touches no member: it works from what it captured.
    opener_ = std::jthread([this, post = post_, alive = std::weak_ptr<char>(alive_),
                            connection = connection_.get(), run, portName = std::move(portName),
                            bitRate = std::move(bitRate), done = std::move(done)] {
        const int result = connection->Initialise(portName, bitRate);
        // this is used only inside the posted task, after alive shows that the owner still exists.
        post([this, alive, run, done, result] {
            if (alive.expired() || run != openRun_) return;  // gone, or ended by ClosePort or Stop
            opening_ = false;
            done(result);
        });
    });
    return true;
}

void PortOwner::PostWhileAlive(Task task)
{
    // alive_ dies with the owner, so a task posted before the owner's destruction and run after it
    // sees an expired pointer and is dropped.
    post_([alive = std::weak_ptr<char>(alive_), task = std::move(task)] {
        if (!alive.expired()) task();
    });
}

void PortOwner::ClosePort()
{
    // The opener is joined before Close, so Initialise is never still running when the connection
    // closes.
    opener_ = std::jthread();
    opening_ = false;
    ++openRun_;
    connection_->Close();
}

std::optional<int> PortOwner::CheckedBitRateEntry() const
{
    // No entry is marked while the interface kept a rate of its own.
    if (!connection_->BitRateApplied()) return std::nullopt;
    return bitRateEntry_;
}

bool PortOwner::ToggleTimedSync()
{
    // Flips the active flag, then returns the restart's result, which is false when the worker
    // could not start.
    timedSync_->SetTimedSyncActive(!timedSync_->TimedSyncActive());
    return timedSync_->RestartTimedSync();
}

bool PortOwner::ApplySyncInterval(int seconds)
{
    timedSync_->SetSyncInterval(seconds);
    return timedSync_->RestartTimedSync();
}

}  // namespace orvane
