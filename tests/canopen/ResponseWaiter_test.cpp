// The answer waiter on its own: what its masks compare, and when it settles.
#include "canopen/ResponseWaiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvane {
namespace {

CanFrame Frame(std::uint16_t cobId, std::uint8_t rtr, std::uint8_t dlc, std::array<std::uint8_t, 8> data)
{
    CanFrame f;
    f.cobId = cobId;
    f.rtr = rtr;
    f.dlc = dlc;
    f.data = data;
    return f;
}

// Only bits set in the mask are compared. Here that is the whole 11-bit identifier, the low four
// DLC bits and data bytes 1 to 3 (index and sub-index). Byte 0, bytes 4 to 7 and the remote flag
// are not compared.
TEST(ResponseWaiter, MasksCompareOnlyTheirBits)
{
    FramePattern expected;
    expected.cobId = 0x585;
    expected.dlc = 8;
    expected.data = {0x00, 0x00, 0x10, 0x00};
    FramePattern mask;
    mask.cobId = 0x7FF;
    mask.dlc = 0x0F;
    mask.data = {0x00, 0xFF, 0xFF, 0xFF};
    const struct {
        const char* what;
        CanFrame frame;
        bool matches;
    } rows[] = {
        {"the answer", Frame(0x585, 0, 8, {0x43, 0x00, 0x10, 0x00, 9, 9, 9, 9}), true},
        {"unmasked command byte and value differ", Frame(0x585, 0, 8, {0x80, 0x00, 0x10, 0x00, 1, 2, 3, 4}),
         true},
        {"unmasked remote flag", Frame(0x585, 1, 8, {0x43, 0x00, 0x10, 0x00}), true},
        {"other identifier", Frame(0x586, 0, 8, {0x43, 0x00, 0x10, 0x00}), false},
        {"other DLC", Frame(0x585, 0, 7, {0x43, 0x00, 0x10, 0x00}), false},
        {"other index byte", Frame(0x585, 0, 8, {0x43, 0x01, 0x10, 0x00}), false},
        {"other sub-index", Frame(0x585, 0, 8, {0x43, 0x00, 0x10, 0x01}), false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ResponseWaiter::Matches(r.frame, expected, mask), r.matches) << r.what;
    }
    // A default pattern used as the mask has no bits set, so every frame passes.
    FramePattern none;
    EXPECT_TRUE(ResponseWaiter::Matches(Frame(0x123, 1, 3, {7}), expected, none))
        << "an empty mask takes anything";
}

TEST(ResponseWaiter, SettlesOnceOnTheFirstAcceptedMatch)
{
    ResponseWaiter waiter;
    // nullopt leaves the remote flag and data byte 0 uncompared; only identifier 0x585, DLC 8 and
    // the index bytes must agree.
    waiter.ExpectFields(0x585, std::nullopt, 8, {std::nullopt, 0x00, 0x10, 0x00});
    EXPECT_FALSE(waiter.WaitAnswer(std::chrono::milliseconds(1))) << "nothing offered yet";
    waiter.OfferFrame(Frame(0x586, 0, 8, {0x43, 0x00, 0x10, 0x00}));
    EXPECT_FALSE(waiter.WaitAnswer(std::chrono::milliseconds(1)));

    // A further test refuses frames that match the masks (here: no mask at all).
    waiter.ExpectFrame(FramePattern{}, FramePattern{}, [](const CanFrame& f) { return f.data[0] == 0x4F; });
    // This frame passes the empty masks but fails the extra test on byte 0, so the waiter stays
    // unsettled.
    waiter.OfferFrame(Frame(0x585, 0, 8, {0x43}));
    EXPECT_FALSE(waiter.WaitAnswer(std::chrono::milliseconds(1)));

    // Offers come from another thread while the main thread waits. The first accepted frame
    // settles the waiter, so Received still holds data[1] == 1 after the second offer.
    std::thread receiver([&] {
        waiter.OfferFrame(Frame(0x585, 0, 8, {0x4F, 1}));
        waiter.OfferFrame(Frame(0x585, 0, 8, {0x4F, 2}));  // already settled: ignored
    });
    EXPECT_TRUE(waiter.WaitAnswer(std::chrono::seconds(5)));
    receiver.join();
    EXPECT_EQ(waiter.Received().data[1], 1);
}

}  // namespace
}  // namespace orvane
