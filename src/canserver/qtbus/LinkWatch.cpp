/*
 * Start subscribes a nonblocking rtnetlink socket to RTMGRP_LINK, reads the interface's present
 * state to seed a LinkTracker, and watches the socket with a QSocketNotifier. Each notification
 * drains the socket, passing every parsed record through the tracker and calling onChange for each
 * change it reports. Lost messages (ENOBUFS) are replaced by a fresh reading of the interface.
 * Stop disables the notifier and defers deletion, and stopped_ is checked before each record so
 * that onChange may call Stop midway.
 */
#include "canserver/qtbus/LinkWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>

namespace orvane {

namespace {

int OpenLinkSocket(std::string& whyNot)
{
    // Nonblocking, so the drain loop in ReadMessages ends on EAGAIN instead of blocking the I/O
    // thread.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        whyNot = std::string("no netlink socket: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        whyNot = std::string("cannot join the link messages: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

LinkWatch* LinkWatch::Start(const std::string& interface, OnChange onChange, std::string& whyNot,
                            QObject* parent)
{
    // Subscribe first, then look: a change in between is then seen twice, never missed.
    const int fd = OpenLinkSocket(whyNot);
    if (fd < 0) return nullptr;
    const std::optional<LinkRecord> now = CurrentLink(interface);
    if (!now) {
        whyNot = "no network interface " + interface;
        ::close(fd);
        return nullptr;
    }
    // The same up-and-running test that LinkTracker uses for later records.
    const bool running = (now->flags & IFF_UP) != 0 && (now->flags & IFF_RUNNING) != 0;
    return new LinkWatch(fd, interface, LinkTracker(interface, now->index, running), std::move(onChange),
                         parent);
}

LinkWatch::LinkWatch(int fd, std::string interface, LinkTracker tracker, OnChange onChange, QObject* parent)
    : QObject(parent),
      fd_(fd),
      interface_(std::move(interface)),
      tracker_(std::move(tracker)),
      onChange_(std::move(onChange)),
      notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, &LinkWatch::ReadMessages);
}

LinkWatch::~LinkWatch()
{
    notifier_->setEnabled(false);
    delete notifier_;
    ::close(fd_);
}

void LinkWatch::Stop()
{
    if (stopped_) return;
    stopped_ = true;
    notifier_->setEnabled(false);
    deleteLater();
}

void LinkWatch::ReadMessages()
{
    // Aligned so that the start of the buffer can be read as an nlmsghdr.
    alignas(nlmsghdr) std::array<char, 16384> buffer;
    while (!stopped_) {
        const ssize_t size = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (size < 0 && errno == EINTR) continue;
        // ENOBUFS means the kernel dropped link messages, so the state is read afresh rather than
        // pieced together from what was left.
        if (size < 0 && errno == ENOBUFS) {
            Resynchronise();
            continue;
        }
        // EAGAIN, any other error, or an empty read ends this drain until the notifier fires
        // again.
        if (size <= 0) return;
        for (const LinkRecord& record : ParseLinkMessages(buffer.data(), static_cast<std::size_t>(size))) {
            // onChange may have called Stop on an earlier record of the same read.
            if (!stopped_) Apply(record);
        }
    }
}

void LinkWatch::Resynchronise()
{
    const std::optional<LinkRecord> now = CurrentLink(interface_);
    // A vanished interface is fed to the tracker as a deleted record, so it reports the loss and
    // marks it recreated.
    Apply(now.value_or(LinkRecord{true, 0, 0, interface_}));
}

void LinkWatch::Apply(const LinkRecord& record)
{
    if (stopped_) return;
    if (std::optional<LinkChange> change = tracker_.Apply(record)) onChange_(*change);
}

}  // namespace orvane
