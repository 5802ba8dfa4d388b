// EEPROM behaviour of the simulated TOVA node: store ("save" to 0x1010), restore defaults ("load" to
// 0x1011), reload on reset, and the one-shot write enable that guards the calibration constants.
#include <gtest/gtest.h>

#include "sim/TovaTestSupport.h"

namespace orvane::sim::test {
namespace {

// Signature that arms a store when downloaded to 0x1010;
// ImageSurvivesPowerCycleAndWrongSignaturesStoreNothing checks that 0x1011 refuses it with an
// abort.
constexpr std::uint32_t kSave = 0x65766173;
// Signature for 0x1011; written to 0x1010 it is refused the same way, so the two cannot be
// swapped.
constexpr std::uint32_t kLoad = 0x64616F6C;

// One entry of each storage group, with a default and a changed value.
struct Probe {
    // Index and subindex of the entry that Write and Read address.
    std::uint16_t index;
    std::uint8_t sub;
    // What the entry holds after a reload when nothing of its group was stored.
    std::uint32_t defaultValue;
    // Must differ from defaultValue, otherwise Changed could not tell a kept value from a reloaded
    // one.
    std::uint32_t changed;
};
// A reset communication reloads this entry but not the other three, which marks it as the
// communication probe.
constexpr Probe kComm{0x100D, 0, 0, 7};
constexpr Probe kApp{0x2200, 0, 5, 20};
constexpr Probe kDelta{0x6426, 3, 100000, 1234};
constexpr Probe kLimit{0x6424, 3, 5000000, 4321};
// This order fixes the order of every bool array below: comm, app, delta, limit.
constexpr Probe kProbes[] = {kComm, kApp, kDelta, kLimit};

void Change(TovaHarness& h)
{
    // ASSERT_TRUE inside a void helper only leaves the helper, so the calling test goes on even if
    // a write is refused.
    for (const Probe& p : kProbes) ASSERT_TRUE(h.Write(p.index, p.sub, p.changed));
}

// Which probes (comm, app, delta, limit) hold their changed value.
std::array<bool, 4> Changed(TovaHarness& h)
{
    std::array<bool, 4> result{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Probe& p = kProbes[i];
        const std::uint32_t v = h.Read(p.index, p.sub);
        // A value that is neither one means a store or reload produced something else; it is
        // reported with the index in hex but does not stop the test.
        EXPECT_TRUE(v == p.changed || v == p.defaultValue) << std::hex << p.index;
        result[i] = v == p.changed;
    }
    return result;
}

TEST(TovaEepromTest, StoredGroupsSurviveResetNode)
{
    // Store subindex 1 saves all groups, 2 only communication, 3 app, delta and limit, 4 only
    // delta and 5 only limit, as the kept columns show.
    const struct {
        std::uint8_t storeSub;  // 0: nothing stored
        std::array<bool, 4> kept;
    } cases[] = {
        {0, {false, false, false, false}}, {1, {true, true, true, true}},    {2, {true, false, false, false}},
        {3, {false, true, true, true}},    {4, {false, false, true, false}}, {5, {false, false, false, true}},
    };
    for (const auto& c : cases) {
        // int{} makes the uint8_t print as a number rather than a character.
        SCOPED_TRACE(int{c.storeSub});
        TovaHarness h;
        Change(h);
        if (c.storeSub != 0) {
            ASSERT_TRUE(h.Write(0x1010, c.storeSub, kSave));
        }
        EXPECT_EQ(Changed(h), (std::array<bool, 4>{true, true, true, true}));  // storing changes nothing now
        // Reset node reloads from the stored image, so only the groups the store covered keep
        // their changed values.
        h.Deliver(Nmt(0x81, 5));
        EXPECT_EQ(Changed(h), c.kept);
    }
}

TEST(TovaEepromTest, ResetCommunicationReloadsOnlyCommunicationParameters)
{
    TovaHarness h;
    Change(h);
    // Nothing was stored, so reset communication brings the comm probe back to its default and
    // leaves the rest.
    h.Deliver(Nmt(0x82, 5));
    EXPECT_EQ(Changed(h), (std::array<bool, 4>{false, true, true, true}));
    h.Deliver(Nmt(0x81, 5));
    EXPECT_EQ(Changed(h), (std::array<bool, 4>{false, false, false, false}));
}

TEST(TovaEepromTest, RestoreDefaultsTakesEffectAtTheNextReset)
{
    const struct {
        // 1 restores every group, 2 the communication group and 3 app, delta and limit; a restored
        // group shows its default after the reset.
        std::uint8_t restoreSub;
        std::array<bool, 4> keptAfterResetNode;
    } cases[] = {
        {1, {false, false, false, false}},
        {2, {false, true, true, true}},
        {3, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.restoreSub});
        TovaHarness h;
        Change(h);
        // Everything is stored first, so any default seen after the reset comes from the restore
        // and not from a missing store.
        ASSERT_TRUE(h.Write(0x1010, 1, kSave));
        ASSERT_TRUE(h.Write(0x1011, c.restoreSub, kLoad));
        EXPECT_EQ(Changed(h), (std::array<bool, 4>{true, true, true, true}));
        h.Deliver(Nmt(0x81, 5));
        EXPECT_EQ(Changed(h), c.keptAfterResetNode);
    }
}

TEST(TovaEepromTest, StoreAfterRestoreKeepsTheCurrentValues)
{
    TovaHarness h;
    Change(h);
    ASSERT_TRUE(h.Write(0x1011, 1, kLoad));
    // A store after the restore writes the current changed values again, overriding the pending
    // defaults.
    ASSERT_TRUE(h.Write(0x1010, 1, kSave));
    h.Deliver(Nmt(0x81, 5));
    EXPECT_EQ(Changed(h), (std::array<bool, 4>{true, true, true, true}));
}

TEST(TovaEepromTest, ImageSurvivesPowerCycleAndWrongSignaturesStoreNothing)
{
    TovaHarness h;
    Change(h);
    // First data byte 0x80 is the abort answer; the wrong signature stores nothing.
    EXPECT_EQ(h.Request(0x23, 0x1010, 1, kLoad).data[0], 0x80);
    EXPECT_EQ(h.Request(0x23, 0x1011, 1, kSave).data[0], 0x80);
    ASSERT_TRUE(h.Write(0x1010, 4, kSave));
    // Power on reloads from the image, which holds only the delta group stored by subindex 4.
    h.node.PowerOn(h.now, h.out);
    EXPECT_EQ(Changed(h), (std::array<bool, 4>{false, false, true, false}));
}

TEST(TovaEepromTest, VolatileEntriesAreNeverStored)
{
    TovaHarness h;
    // 0x2150 is the exceed counter counted by the PDO tests; 9 is written directly.
    ASSERT_TRUE(h.Write(0x2150, 0, 9));
    ASSERT_TRUE(h.Write(0x1010, 1, kSave));
    h.Deliver(Nmt(0x82, 5));
    EXPECT_EQ(h.Read(0x2150, 0), 9u);  // an application value: reset communication leaves it
    h.Deliver(Nmt(0x81, 5));
    // Reset node zeroes it even though everything was stored just before, so it is not part of the
    // image.
    EXPECT_EQ(h.Read(0x2150, 0), 0u);
}

// A download to 0x2D00 with 0xA5, as the calibration window sends it (0x22).
bool Enable(TovaHarness& h)
{
    return h.Write(0x2D00, 0, 0xA5);
}

TEST(TovaEepromTest, WriteEnableCoversExactlyTheNextDownload)
{
    TovaHarness h;
    // Ensures 777 is not already there, so the later read proves the enabled write took.
    ASSERT_NE(h.Read(0x2B03, 3), 777u);
    ASSERT_TRUE(Enable(h));
    EXPECT_TRUE(h.Write(0x2B03, 3, 777));
    EXPECT_FALSE(h.Write(0x2B03, 3, 778));  // enable used up
    EXPECT_EQ(h.Read(0x2B03, 3), 777u);

    ASSERT_TRUE(Enable(h));
    // Any successful download uses up the enable, not only one to a calibration entry.
    ASSERT_TRUE(h.Write(0x2200, 0, 20));  // another download consumes it
    // Without an enable the download gets an abort; the last four bytes read little-endian give
    // the code 0x08000022.
    EXPECT_EQ(h.Request(0x22, 0x2B03, 3, 779), Data(0x585, {0x80, 0x03, 0x2B, 0x03, 0x22, 0x00, 0x00, 0x08}));

    ASSERT_TRUE(Enable(h));
    // Both reads are uploads; they only need to happen between the enable and the write.
    EXPECT_EQ(h.Read(0x2B00, 1), h.Read(0x2B00, 1));  // uploads in between leave it armed
    // -5 goes over as 0xFFFFFFFB.
    EXPECT_TRUE(h.Write(0x2B00, 1, static_cast<std::uint32_t>(-5)));

    ASSERT_TRUE(Enable(h));
    // 0x2F downloads one byte; 0xA4 is refused with an abort and also drops the armed enable.
    EXPECT_EQ(h.Request(0x2F, 0x2D00, 0, 0xA4).data[0], 0x80);  // a wrong enable byte disarms
    EXPECT_FALSE(h.Write(0x2B03, 3, 780));

    ASSERT_TRUE(Enable(h));
    h.Deliver(Nmt(0x81, 5));  // so does a reset
    EXPECT_FALSE(h.Write(0x2B03, 3, 781));
    // 777 survived the reset without any store to 0x1010.
    EXPECT_EQ(h.Read(0x2B03, 3), 777u);
}

TEST(TovaEepromTest, CalibrationGoesStraightToEepromAndIgnoresRestoreDefaults)
{
    TovaHarness h;
    ASSERT_TRUE(Enable(h));
    ASSERT_TRUE(h.Write(0x2B01, 4, 0x12345678));
    // Neither this restore of all groups nor the reset and power on that follow bring back a
    // default.
    ASSERT_TRUE(h.Write(0x1011, 1, kLoad));
    h.Deliver(Nmt(0x81, 5));
    h.node.PowerOn(h.now, h.out);
    EXPECT_EQ(h.Read(0x2B01, 4), 0x12345678u);
}

TEST(TovaEepromTest, EraseClearsOnlyItsRange)
{
    TovaHarness h;
    std::array<std::uint32_t, 6> before{};
    // Subindex 2 of each of the six tables 0x2B00 to 0x2B05 is kept to check later that untouched
    // ranges did not move.
    for (std::uint16_t r = 0; r < 6; ++r) before[r] = h.Read(static_cast<std::uint16_t>(0x2B00 + r), 2);
    // The window's order for erasing the 25mV and 5V ranges.
    for (std::uint16_t erase : {0x2C00, 0x2C05}) {
        ASSERT_TRUE(Enable(h));
        // Each erase needs its own enable; the 0x60 answer echoes the index, low byte then high
        // byte.
        ASSERT_EQ(h.Request(0x22, erase, 0, 0xEE),
                  Data(0x585, {0x60, Byte(erase, 0), Byte(erase, 1), 0, 0, 0, 0, 0}));
    }
    for (std::uint16_t r = 0; r < 6; ++r) {
        const auto index = static_cast<std::uint16_t>(0x2B00 + r);
        // 0x2C00 erases table 0x2B00 and 0x2C05 erases 0x2B05, so 0x2C00 + r maps to 0x2B00 + r.
        const bool erased = r == 0 || r == 5;
        for (std::uint8_t row = 1; row <= 4; ++row) {
            if (erased) {
                // Every row of an erased table reads as all ones.
                EXPECT_EQ(h.Read(index, row), 0xFFFFFFFFu) << r;
            }
        }
        if (!erased) {
            EXPECT_EQ(h.Read(index, 2), before[r]) << r;
        }
    }
    EXPECT_FALSE(h.Write(0x2C01, 0, 0xEE));  // the enable is gone
}

}  // namespace
}  // namespace orvane::sim::test
