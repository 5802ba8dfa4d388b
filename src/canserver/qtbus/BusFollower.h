// Loss and return of a bus channel's bus: follows what tells the channel that its open bus went
// away or is there again, and keeps why it was lost. How it follows is the channel's BusFollow: the
// kernel's link messages for the interface (a LinkWatch, from the first connection of an open until
// the next open), or knocking at the virtual CAN server (a VirtualServerProbe, while the bus is lost).
// The channel tells it each move of its ChannelState; what the follower hears it passes back
// through its hooks, and the channel decides what the moves are.
//
// Thread rule: lives on the I/O thread (its watch and probe are children of the channel there) and is
// used there only; its hooks run there too, from the watch's notifier and the probe's answer.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "canserver/qtbus/BusFollow.h"
#include "canserver/qtbus/ChannelState.h"

namespace orvane {

struct LinkChange;
class LinkWatch;
class VirtualServerProbe;

// What a move of the channel asks of the follower.
struct FollowSteps {
    bool stopWatch = false;     // the open it watched is over
    bool startWatch = false;    // the open has just connected: follow the kernel link
    bool knock = false;         // lost: knock at the virtual CAN server (again)
    bool stopKnocking = false;  // the bus is back, or a new open or the end supersedes it
};
FollowSteps StepsOf(BusFollow follow, ChannelState from, ChannelEvent event);

class BusFollower {
public:
    struct Hooks {
        // The link went down (reason says how).
        std::function<void(const std::string& reason)> lost;
        // The link is up again and the same device carries frames.
        std::function<void(const std::string& reason)> back;
        // The bus is there again, but only a device made anew carries its frames.
        std::function<void(const std::string& reason)> reopen;
        // Something the user hears as a bus error of the device.
        std::function<void(std::int32_t number, const std::string& text)> notice;
    };

    BusFollower(BusFollow follow, Hooks hooks, QObject* parent);
    BusFollower(const BusFollower&) = delete;
    BusFollower& operator=(const BusFollower&) = delete;

    // The device the coming open is for.
    void SetDevice(const QString& deviceName) { deviceName_ = deviceName; }
    // The channel moved from by event; why: the reason of a Lost.
    void Moved(ChannelState from, ChannelEvent event, const std::string& why = {});
    // Why the bus was lost, while it is.
    const std::string& LostReason() const { return lostReason_; }
    // What the user hears of the loss: its reason, and what is waited for.
    std::string LossText() const;
    // A device made anew for the returned bus connects later; reason: why it was made.
    void AwaitReturn(std::string reason) { returning_ = std::move(reason); }
    // Why the device that connects now was made anew; nothing when it was not.
    std::optional<std::string> TakeReturn() { return std::exchange(returning_, std::nullopt); }

private:
    void StartWatch();
    void StopWatch();
    void OnLinkChange(const LinkChange& change);
    void Knock();
    void StopKnocking();

    const BusFollow follow_;
    const Hooks hooks_;
    QObject* const parent_;
    QString deviceName_;
    LinkWatch* watch_ = nullptr;           // child of parent_; while open, following the kernel link
    VirtualServerProbe* probe_ = nullptr;  // child of parent_; while lost, knocking at the server
    std::string lostReason_;
    // While a device made anew for the returned bus connects: why it was made.
    std::optional<std::string> returning_;
};

}  // namespace orvane
