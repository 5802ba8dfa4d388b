// The kernel's link messages as the adapter reads them, and one interface followed through them.
#include "canserver/qtbus/LinkTracker.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Appends one link message as the kernel sends it: header, ifinfomsg, then the name attribute.
void AppendLink(std::vector<char>& buffer, std::uint16_t type, int index, unsigned flags,
                const std::string& name)
{
    // The attribute carries the name with its terminating zero. For "can1" that is RTA_LENGTH(5) =
    // 9 bytes, padded to 12; with the 16-byte header and 16-byte ifinfomsg, nlmsg_len comes to 44.
    const std::size_t attributeLength = RTA_LENGTH(name.size() + 1);
    const std::size_t length = NLMSG_LENGTH(sizeof(ifinfomsg)) + RTA_ALIGN(attributeLength);
    const std::size_t start = buffer.size();
    // The buffer grows by the aligned length, zero-filled, so the next message starts on an
    // aligned boundary while nlmsg_len keeps the unaligned size.
    buffer.resize(start + NLMSG_ALIGN(length), 0);
    auto* header = reinterpret_cast<nlmsghdr*>(buffer.data() + start);
    header->nlmsg_len = static_cast<std::uint32_t>(length);
    header->nlmsg_type = type;
    auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(header));
    info->ifi_index = index;
    info->ifi_flags = flags;
    // IFLA_RTA points just past the ifinfomsg, where the first attribute of a link message begins.
    auto* attribute = IFLA_RTA(info);
    attribute->rta_type = IFLA_IFNAME;
    attribute->rta_len = static_cast<unsigned short>(attributeLength);
    std::memcpy(RTA_DATA(attribute), name.c_str(), name.size() + 1);
}

TEST(LinkMessagesTest, ParsesLinkMessagesAndSkipsTheRest)
{
    std::vector<char> buffer;
    AppendLink(buffer, RTM_NEWLINK, 5, IFF_UP | IFF_RUNNING, "can1");
    // Same layout under an address message type, which the parser must skip.
    AppendLink(buffer, RTM_NEWADDR, 5, 0, "not a link");
    AppendLink(buffer, RTM_DELLINK, 7, 0, "vcan0");
    const std::size_t whole = buffer.size();
    // This message is then cut to 10 bytes, less than its own header, so it is dropped while the
    // messages before it still count.
    AppendLink(buffer, RTM_NEWLINK, 8, 0, "cut");
    buffer.resize(whole + 10);  // a message cut short

    const std::vector<LinkRecord> records = ParseLinkMessages(buffer.data(), buffer.size());
    // Only the new-link and delete-link messages give records, in buffer order.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].deleted);
    EXPECT_EQ(records[0].index, 5);
    EXPECT_EQ(records[0].flags, unsigned(IFF_UP | IFF_RUNNING));
    EXPECT_EQ(records[0].name, "can1");
    EXPECT_TRUE(records[1].deleted);
    EXPECT_EQ(records[1].index, 7);
    EXPECT_EQ(records[1].name, "vcan0");
    // Eight bytes cannot hold the 16-byte netlink header, so nothing is parsed.
    EXPECT_TRUE(ParseLinkMessages(buffer.data(), 8).empty()) << "shorter than a header";
}

std::string Describe(const LinkChange& change)
{
    // Turns a change into one short text so each row can list the changes it expects as plain
    // strings.
    return std::string(change.up ? (change.recreated ? "back anew: " : "back: ") : "lost: ") + change.reason;
}

// can1 (index 5, running) followed through a script of messages: every change it makes, in words.
TEST(LinkTrackerTest, FollowsOneInterfaceThroughTheMessages)
{
    constexpr unsigned kRunning = IFF_UP | IFF_RUNNING;
    struct Row {
        const char* name;
        std::vector<LinkRecord> records;
        std::vector<std::string> changes;
    };
    // Each row starts a fresh tracker for can1 at index 5, running. A loss is reported once, and
    // further not-running records stay silent until the interface runs again. Records for other
    // indexes and names are ignored, even a deleted can10. A running can1 under a new index counts
    // as made anew, whether or not a loss was seen first. An up-but-not-running record counts as a
    // loss with the no-carrier reason.
    const Row rows[] = {
        {"down and up again",
         {{false, 5, 0, "can1"},
          {false, 5, 0, "can1"},
          {false, 5, IFF_UP, "can1"},
          {false, 5, kRunning, "can1"}},
         {"lost: the interface can1 went down", "back: the interface can1 is up again"}},
        {"others are ignored",
         {{false, 4, 0, "can0"}, {true, 6, 0, "can10"}, {false, 5, kRunning, "can1"}},
         {}},
        {"deleted and made anew",
         {{true, 5, 0, "can1"},
          {false, 9, 0, "can1"},
          {false, 9, kRunning, "can1"},
          {false, 9, kRunning, "can1"}},
         {"lost: the interface can1 was deleted", "back anew: the interface can1 was made anew and is up"}},
        {"deleted while down",
         {{false, 5, 0, "can1"}, {true, 5, 0, "can1"}, {false, 9, kRunning, "can1"}},
         {"lost: the interface can1 went down", "back anew: the interface can1 was made anew and is up"}},
        {"no carrier",
         {{false, 5, IFF_UP, "can1"}},
         {"lost: the interface can1 is up but not running (no carrier)"}},
        {"made anew unseen",
         {{false, 9, kRunning, "can1"}},
         {"back anew: the interface can1 was made anew and is up"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The last argument tells the tracker whether the interface runs at the start.
        LinkTracker tracker("can1", 5, true);
        std::vector<std::string> changes;
        for (const LinkRecord& record : row.records) {
            if (const std::optional<LinkChange> change = tracker.Apply(record))
                changes.push_back(Describe(*change));
        }
        EXPECT_EQ(changes, row.changes);
    }
}

TEST(LinkTrackerTest, StartsFromTheStateItIsGiven)
{
    LinkTracker tracker("can1", 5, false);
    EXPECT_FALSE(tracker.Running());
    const std::optional<LinkChange> change = tracker.Apply({false, 5, IFF_UP | IFF_RUNNING, "can1"});
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(Describe(*change), "back: the interface can1 is up again");
    EXPECT_TRUE(tracker.Running());
    // CurrentLink asks about a named interface as it is now and gives nothing for a name that does
    // not exist.
    EXPECT_EQ(CurrentLink("no-such-if0"), std::nullopt);
    // Relies on the machine running the test having a loopback interface named lo.
    const std::optional<LinkRecord> loopback = CurrentLink("lo");
    ASSERT_TRUE(loopback.has_value());
    EXPECT_GT(loopback->index, 0);
    EXPECT_NE(loopback->flags & IFF_LOOPBACK, 0u) << "the flags are the interface's own";
}

}  // namespace
}  // namespace orvane
