/*
 * Turns rtnetlink link messages into LinkRecords, and reads an interface's current state with
 * if_nametoindex and SIOCGIFFLAGS. LinkTracker follows one interface name through such records and
 * reports only transitions. It keeps a recreated flag, set on deletion or on a new index, until
 * the next up change carries it. Example: a running tracker given a deleted record reports down
 * with "was deleted"; a later record with a new index that is up and running reports up with
 * recreated set.
 */
#include "canserver/qtbus/LinkTracker.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace orvane {

namespace {

bool CarriesFrames(unsigned flags)
{
    // An interface that is up but not running (no carrier) does not count as carrying frames.
    return (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0;
}

std::optional<LinkRecord> ParseLink(const nlmsghdr* header)
{
    if (header->nlmsg_type != RTM_NEWLINK && header->nlmsg_type != RTM_DELLINK) return std::nullopt;
    // A message too short to hold an ifinfomsg is skipped instead of being read past its end.
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return std::nullopt;
    const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
    LinkRecord record;
    record.deleted = header->nlmsg_type == RTM_DELLINK;
    record.index = info->ifi_index;
    record.flags = info->ifi_flags;
    int left = static_cast<int>(IFLA_PAYLOAD(header));
    for (const rtattr* attribute = IFLA_RTA(info); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
        if (attribute->rta_type != IFLA_IFNAME) continue;
        const auto* text = static_cast<const char*>(RTA_DATA(attribute));
        // strnlen is bounded by the attribute payload, so a name without a terminator is not read
        // past its attribute.
        record.name.assign(text, strnlen(text, RTA_PAYLOAD(attribute)));
    }
    return record;
}

}  // namespace

std::vector<LinkRecord> ParseLinkMessages(const void* data, std::size_t size)
{
    std::vector<LinkRecord> records;
    int left = static_cast<int>(size);
    for (const auto* header = static_cast<const nlmsghdr*>(data); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
        // NLMSG_DONE ends a multipart reply, and anything after it is ignored.
        if (header->nlmsg_type == NLMSG_DONE) break;
        if (std::optional<LinkRecord> record = ParseLink(header)) records.push_back(std::move(*record));
    }
    return records;
}

std::optional<LinkRecord> CurrentLink(const std::string& name)
{
    const unsigned index = if_nametoindex(name.c_str());
    // Index 0 means no interface has that name. A name of IFNAMSIZ bytes or more would leave no
    // terminator in ifr_name.
    if (index == 0 || name.size() >= IFNAMSIZ) return std::nullopt;
    LinkRecord record{false, static_cast<int>(index), 0, name};
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Without a socket the flags stay 0, so the interface is treated as not running.
    if (fd < 0) return record;
    ifreq request{};
    // request is zero-filled and the name is shorter than IFNAMSIZ, so ifr_name keeps a
    // terminating zero.
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    if (::ioctl(fd, SIOCGIFFLAGS, &request) == 0)
        record.flags = static_cast<unsigned short>(request.ifr_flags);
    ::close(fd);
    return record;
}

LinkTracker::LinkTracker(std::string name, int index, bool running)
    : name_(std::move(name)), index_(index), running_(running)
{
}

std::optional<LinkChange> LinkTracker::Lose(std::string reason)
{
    // Only the first loss is reported; further down or delete records while already down give
    // nothing.
    if (!running_) return std::nullopt;
    running_ = false;
    return LinkChange{false, false, std::move(reason)};
}

std::optional<LinkChange> LinkTracker::Apply(const LinkRecord& record)
{
    // Records for other interfaces are ignored.
    if (record.name != name_) return std::nullopt;
    if (record.deleted) {
        // recreated_ stays set through the down state, so the next up change reports that the bus
        // must be opened again.
        recreated_ = true;
        return Lose("the interface " + name_ + " was deleted");
    }
    if (record.index != index_) {
        // Made anew under the same name: sockets bound to the old one are dead.
        recreated_ = true;
        index_ = record.index;
    }
    if (!CarriesFrames(record.flags)) {
        if ((record.flags & IFF_UP) == 0) return Lose("the interface " + name_ + " went down");
        return Lose("the interface " + name_ + " is up but not running (no carrier)");
    }
    // Already running on the same interface: flag changes that keep it up and running report
    // nothing.
    if (running_ && !recreated_) return std::nullopt;
    running_ = true;
    const bool recreated = recreated_;
    recreated_ = false;
    return LinkChange{true, recreated,
                      recreated ? "the interface " + name_ + " was made anew and is up"
                                : "the interface " + name_ + " is up again"};
}

}  // namespace orvane
