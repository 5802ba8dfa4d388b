// What the follower of a bus channel does at each move, walked over every life of a channel the
// state table allows (up to a length): the link is watched exactly while an open is connected or
// lost, and the virtual CAN server is knocked at exactly while the bus is lost.
#include "canserver/qtbus/BusFollower.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using S = ChannelState;
using E = ChannelEvent;

const char* Name(S state)
{
    switch (state) {
        case S::Idle:
            return "Idle";
        case S::Opening:
            return "Opening";
        case S::Open:
            return "Open";
        case S::Lost:
            return "Lost";
        case S::Reopening:
            return "Reopening";
        case S::Shut:
            return "Shut";
    }
    return "?";
}

// What runs, as the steps leave it.
struct Following {
    bool watching = false;
    bool knocking = false;
};

class Walk {
public:
    explicit Walk(BusFollow follow) : follow_(follow) {}

    // Takes every listed move from state, depth moves deep, checking each step.
    void From(S state, Following now, int depth)
    {
        if (depth == 0) return;
        for (const ChannelTransition& move : ChannelTransitions()) {
            if (move.from != state) continue;
            const FollowSteps steps = StepsOf(follow_, move.from, move.event);
            path_.push_back(std::string(" -> ") + Name(move.to));
            Check(now, steps, move);
            From(move.to, Apply(now, steps, move.event), depth - 1);
            path_.pop_back();
        }
    }

private:
    static Following Apply(Following now, const FollowSteps& steps, E event)
    {
        if (steps.stopWatch) now.watching = false;
        if (steps.startWatch) now.watching = true;
        if (steps.stopKnocking) now.knocking = false;
        if (steps.knock) now.knocking = true;
        // A reopen starts when the server answered: the probe stays quiet until started again.
        if (event == E::ReopenStarted) now.knocking = false;
        return now;
    }

    void Check(Following now, const FollowSteps& steps, const ChannelTransition& move) const
    {
        std::string where = "Idle";
        for (const std::string& step : path_) where += step;
        SCOPED_TRACE(where);
        EXPECT_FALSE(steps.startWatch && now.watching) << "a second watch of the same link";
        const Following after = Apply(now, steps, move.event);
        const bool connected = move.to == S::Open || move.to == S::Lost || move.to == S::Reopening;
        EXPECT_EQ(after.watching, follow_ == BusFollow::KernelLink && connected);
        EXPECT_EQ(after.knocking, follow_ == BusFollow::VirtualServer && move.to == S::Lost);
    }

    const BusFollow follow_;
    std::vector<std::string> path_;
};

TEST(BusFollower, WatchesTheLinkWhileConnectedAndKnocksWhileLost)
{
    for (BusFollow follow : {BusFollow::None, BusFollow::KernelLink, BusFollow::VirtualServer}) {
        SCOPED_TRACE(static_cast<int>(follow));
        Walk(follow).From(S::Idle, Following{}, 7);
    }
}

}  // namespace
}  // namespace orvane
