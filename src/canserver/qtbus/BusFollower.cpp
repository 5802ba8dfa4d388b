/*
 * Decides and carries out what follows each move of a bus channel. StepsOf maps a move to steps,
 * and Moved runs them, stopping first and starting last, while keeping the loss reason and any
 * pending return. A LinkWatch on the kernel's link messages or a VirtualServerProbe knocking at
 * the virtual server then calls the channel's hooks: lost, back or reopen.
 */
#include "canserver/qtbus/BusFollower.h"

#include <utility>

#include "canserver/qtbus/LinkWatch.h"
#include "canserver/qtbus/QtBusResult.h"
#include "canserver/qtbus/VirtualServerProbe.h"

namespace orvane {

// Depends only on its arguments, so the same move always gives the same steps.
FollowSteps StepsOf(BusFollow follow, ChannelState from, ChannelEvent event)
{
    FollowSteps steps;
    switch (event) {
        case ChannelEvent::OpenAsked:
        case ChannelEvent::Shut:
            steps.stopWatch = true;
            steps.stopKnocking = true;
            break;
        case ChannelEvent::Connected:
            // The link watch follows the interface from its first connection on; a device made anew
            // for an interface that returned is still the one the watch follows.
            steps.startWatch = from == ChannelState::Opening && follow == BusFollow::KernelLink;
            steps.stopKnocking = true;
            break;
        case ChannelEvent::Back:
            steps.stopKnocking = true;
            break;
        case ChannelEvent::Lost:
        case ChannelEvent::ReopenFailed:
            // Each loss or failed reopen knocks again, for a virtual server only.
            steps.knock = follow == BusFollow::VirtualServer;
            break;
        case ChannelEvent::OpenFailed:
        case ChannelEvent::ReopenStarted:
            break;
    }
    return steps;
}

BusFollower::BusFollower(BusFollow follow, Hooks hooks, QObject* parent)
    : follow_(follow), hooks_(std::move(hooks)), parent_(parent)
{
}

void BusFollower::Moved(ChannelState from, ChannelEvent event, const std::string& why)
{
    const FollowSteps steps = StepsOf(follow_, from, event);
    if (steps.stopWatch) StopWatch();
    if (steps.stopKnocking) StopKnocking();
    switch (event) {
        case ChannelEvent::OpenAsked:
            // A new open forgets any awaited return and any loss reason of the bus before.
            returning_.reset();
            lostReason_.clear();
            break;
        case ChannelEvent::Connected:
        case ChannelEvent::Back:
            lostReason_.clear();
            break;
        case ChannelEvent::Lost:
            lostReason_ = why;
            break;
        case ChannelEvent::ReopenStarted:
            // A reopen starts with no return pending; the channel sets one again through
            // AwaitReturn when the device is still connecting.
            returning_.reset();
            break;
        case ChannelEvent::OpenFailed:
        case ChannelEvent::ReopenFailed:
        case ChannelEvent::Shut:
            break;
    }
    if (steps.knock) Knock();
    if (steps.startWatch) StartWatch();
}

std::string BusFollower::LossText() const
{
    // Without a probe the reason stands alone; with one it adds where the knocking goes.
    if (probe_ == nullptr) return lostReason_;
    return lostReason_ + "; waiting for the virtual CAN server at " + probe_->Address().Text() +
           " to answer again";
}

void BusFollower::StartWatch()
{
    const std::string interface = deviceName_.toStdString();
    std::string whyNot;
    watch_ = LinkWatch::Start(
        interface, [this](const LinkChange& change) { OnLinkChange(change); }, whyNot, parent_);
    // Without a watch the bus still works; only a quiet loss would go unseen, which the user hears.
    if (watch_ == nullptr)
        hooks_.notice(kQtBusLinkNotWatched,
                      "Not following the link state of " + interface + " (" + whyNot +
                          "): if the interface goes down while the bus is quiet, it will not be seen");
}

void BusFollower::StopWatch()
{
    if (watch_ != nullptr) std::exchange(watch_, nullptr)->Stop();
}

void BusFollower::OnLinkChange(const LinkChange& change)
{
    // Down means lost; up after the interface was made anew needs a new device (reopen); plain up
    // is back on the same device.
    if (!change.up) {
        hooks_.lost(change.reason);
    } else if (change.recreated) {
        hooks_.reopen(change.reason);
    } else {
        hooks_.back(change.reason);
    }
}

void BusFollower::Knock()
{
    if (follow_ != BusFollow::VirtualServer) return;
    // The probe is made once and reused; a device name that gives no virtual server address means
    // no knocking.
    if (probe_ == nullptr) {
        const std::optional<VirtualServerAddress> address = VirtualServerOf(deviceName_);
        if (!address) return;
        probe_ = new VirtualServerProbe(
            *address,
            [this] {
                // Read when the answer comes, through probe_, which StopKnocking clears.
                const std::string where = probe_->Address().Text();
                hooks_.reopen("the virtual CAN server at " + where + " answers again");
            },
            parent_);
    }
    // Start runs on every knock, also on an existing probe after a failed reopen.
    probe_->Start();
}

void BusFollower::StopKnocking()
{
    if (probe_ == nullptr) return;
    VirtualServerProbe* probe = std::exchange(probe_, nullptr);
    probe->Stop();
    // Later, not now: this may run inside the probe's own answer.
    probe->deleteLater();
}

}  // namespace orvane
