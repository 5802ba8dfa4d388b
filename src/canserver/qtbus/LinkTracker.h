// What the kernel says about network interfaces (rtnetlink link messages), and the state of one
// interface followed through them: whether it can carry frames, and whether it was deleted and made
// anew since the bus was opened (then a socket bound to the old one carries nothing any more).
//
// Thread rule: plain values and functions; a LinkTracker belongs to one thread (the I/O thread).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// One RTM_NEWLINK or RTM_DELLINK message.
struct LinkRecord {
    bool deleted = false;
    int index = 0;
    unsigned flags = 0;  // IFF_*
    std::string name;
};

// The link messages of one netlink read; other messages and malformed ones are skipped.
std::vector<LinkRecord> ParseLinkMessages(const void* data, std::size_t size);

// The interface as it is now, asked of the kernel: nothing when no interface has that name.
std::optional<LinkRecord> CurrentLink(const std::string& name);

struct LinkChange {
    bool up = false;
    // Back after it was deleted and made anew: the bus must be opened again to carry frames.
    bool recreated = false;
    std::string reason;
};

class LinkTracker {
public:
    // Follows the interface name, running (or not) with index at the start.
    LinkTracker(std::string name, int index, bool running);

    // The change a record makes to the interface's state, if any.
    std::optional<LinkChange> Apply(const LinkRecord& record);
    bool Running() const { return running_; }

private:
    std::optional<LinkChange> Lose(std::string reason);

    std::string name_;
    int index_;
    bool running_;
    bool recreated_ = false;
};

}  // namespace orvane
