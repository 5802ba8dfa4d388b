// Watches one network interface (a SocketCAN one) through the kernel's link messages: an rtnetlink
// socket in the RTMGRP_LINK group, read when a QSocketNotifier says it has data. The kernel sends
// these whatever the CAN socket does, so a quiet bus going down or away is seen at once.
//
// Thread rule: a LinkWatch lives on the I/O thread (a child of the BusChannel) and is used there
// only; onChange runs there too, from the notifier. onChange may call Stop (not delete the watch):
// no onChange runs after Stop, and the watch is then deleted later, from the event loop.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "canserver/qtbus/LinkTracker.h"

class QSocketNotifier;

namespace orvane {

class LinkWatch : public QObject {
public:
    using OnChange = std::function<void(const LinkChange&)>;

    // Starts watching interface, as a child of parent; nothing to watch (no such interface, no
    // netlink socket) gives null, with why in whyNot.
    static LinkWatch* Start(const std::string& interface, OnChange onChange, std::string& whyNot,
                            QObject* parent);
    ~LinkWatch() override;
    // No onChange after this; deletes the watch from the event loop.
    void Stop();
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

private:
    LinkWatch(int fd, std::string interface, LinkTracker tracker, OnChange onChange, QObject* parent);
    void ReadMessages();
    // After lost messages (a full socket buffer): the interface as it is now.
    void Resynchronise();
    void Apply(const LinkRecord& record);

    const int fd_;
    const std::string interface_;
    LinkTracker tracker_;
    OnChange onChange_;
    QSocketNotifier* notifier_;  // child of this
    bool stopped_ = false;
};

}  // namespace orvane
