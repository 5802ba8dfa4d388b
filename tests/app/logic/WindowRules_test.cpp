// Rules of the start window, the port window's menus, the About text and the log setup field.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/logic/LogSetupText.h"
#include "app/logic/OpenPortTable.h"
#include "app/logic/StartWindowState.h"
#include "app/logic/VersionText.h"
#include "canopen/ExpertAccessState.h"
#include "setup/BitRateChoices.h"

namespace orvane {
namespace {

using Names = std::vector<std::string>;

TEST(StartWindowState, CardComboListsInstalledFamiliesInTableOrder)
{
    // Card indexes 0 and 1 are the two families in table order; the predicate says which of them
    // are installed.
    EXPECT_EQ(InstalledCardNames([](int) { return true; }), (Names{"Kvaser+", "NICAN+"}));
    EXPECT_EQ(InstalledCardNames([](int card) { return card == 1; }), (Names{"NICAN+"}));
    EXPECT_EQ(InstalledCardNames([](int) { return false; }), Names{});
}

TEST(StartWindowState, NoCardDisablesThePortControls)
{
    const StartWindowState state = MakeStartWindowState(std::nullopt, {});
    EXPECT_FALSE(state.portControlsEnabled);
    EXPECT_FALSE(state.openEnabled);
    EXPECT_TRUE(state.ports.empty());
    EXPECT_EQ(state.selected, -1);
}

TEST(StartWindowState, OpenPortsLeaveTheComboAndComeBackInTheirPlace)
{
    // The second family's ports are can0 to can9; the open ones are removed and the first
    // remaining port is selected.
    StartWindowState state = MakeStartWindowState("NICAN+", {"can2", "can0"});
    EXPECT_EQ(state.ports, (Names{"can1", "can3", "can4", "can5", "can6", "can7", "can8", "can9"}));
    EXPECT_EQ(state.selected, 0);
    state = MakeStartWindowState("NICAN+", {"can0"});
    EXPECT_EQ(state.ports[1], "can2");
    // Ports of the other family do not hide anything.
    state = MakeStartWindowState("Kvaser+", {"can0", "3"});
    // The first family's ports are bare digits, so only its own "3" is removed and "can0" matches
    // nothing.
    EXPECT_EQ(state.ports, (Names{"0", "1", "2", "4", "5", "6", "7", "8", "9"}));
}

TEST(StartWindowState, AllPortsOpenLeavesOpenEnabledWithEmptyCombo)
{
    std::set<std::string> open;
    // With all kPortsPerCard ports open the list is empty and nothing is selected, yet Open and
    // the port controls stay enabled.
    for (int i = 0; i < kPortsPerCard; ++i) open.insert(std::to_string(i));
    const StartWindowState state = MakeStartWindowState("Kvaser+", open);
    EXPECT_TRUE(state.ports.empty());
    EXPECT_EQ(state.selected, -1);
    EXPECT_TRUE(state.openEnabled);
    EXPECT_TRUE(state.portControlsEnabled);
}

TEST(OpenPortTable, UniqueNamesAndHandOver)
{
    // The table owns each value through unique_ptr: a duplicate name is refused, lookup is
    // case-sensitive, Take hands the value over and drops the name, and TakeAll empties the table.
    OpenPortTable<int> table;
    EXPECT_TRUE(table.Insert("can0", std::make_unique<int>(1)));
    EXPECT_FALSE(table.Insert("can0", std::make_unique<int>(2)));
    EXPECT_TRUE(table.Insert("3", std::make_unique<int>(3)));
    EXPECT_EQ(*table.Find("can0"), 1);
    EXPECT_EQ(table.Find("CAN0"), nullptr);
    EXPECT_EQ(table.Names(), (std::set<std::string>{"3", "can0"}));
    std::unique_ptr<int> taken = table.Take("can0");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 1);
    EXPECT_FALSE(table.Contains("can0"));
    EXPECT_EQ(table.Take("can0"), nullptr);
    EXPECT_EQ(table.TakeAll().size(), 1u);
    EXPECT_EQ(table.Size(), 0u);
}

TEST(BitRateMenu, CheckMarkFollowsTheExactRateText)
{
    // Only the exact texts of the four menu rates map to an entry; 1000000 and a rate with a
    // trailing blank have none.
    EXPECT_EQ(BitRateEntryIndex("50000"), 0);
    EXPECT_EQ(BitRateEntryIndex("125000"), 1);
    EXPECT_EQ(BitRateEntryIndex("250000"), 2);
    EXPECT_EQ(BitRateEntryIndex("500000"), 3);
    EXPECT_EQ(BitRateEntryIndex("1000000"), std::nullopt);
    EXPECT_EQ(BitRateEntryIndex("125000 "), std::nullopt);
    EXPECT_EQ(BitRateEntryIndex(""), std::nullopt);
}

TEST(VersionText, SplitsAtSpacesAndCommas)
{
    // The first two numbers form the version and the third is the build; missing numbers count as
    // 0 and a fourth is ignored.
    const struct {
        const char* text;
        const char* version;
        int build;
    } cases[] = {
        {"1, 7, 13, 147", "1.7", 13},
        {"1,7,13,147", "1.7", 13},
        {"2 0 5 1", "2.0", 5},
        {"3, 1", "3.1", 0},
        {"", "0.0", 0},
    };
    for (const auto& c : cases) {
        const VersionInfo info = ParseVersionText(c.text);
        EXPECT_EQ(info.version, c.version) << c.text;
        EXPECT_EQ(info.build, c.build) << c.text;
    }
    EXPECT_EQ(ParseVersionText(kVersionText).version, "1.7");
}

TEST(LogSetupText, NoneSelectedStandsForNoName)
{
    // The placeholder stands for an empty name in both directions, so an unset log name survives a
    // round trip through the field.
    EXPECT_EQ(LogFieldText(""), "<None selected>");
    EXPECT_EQ(LogFieldText("/tmp/a.log"), "/tmp/a.log");
    EXPECT_EQ(LogNameFromField("<None selected>"), "");
    EXPECT_EQ(LogNameFromField("/tmp/a.log"), "/tmp/a.log");
    const std::string deep = "/tmp/" + std::string(300, 'd') + "/" + std::string(200, 'f') + ".log";
    EXPECT_EQ(LogNameFromField(deep), deep) << "a long name is never cut to another file's name";
}

TEST(ExpertAccessState, RequestLocksOrAsks)
{
    // Request on a locked state asks for the password without unlocking; Release unlocks and
    // enables the calibration entry, and the next Request locks again, so requests alternate
    // between locking and asking.
    ExpertAccessState state;
    EXPECT_TRUE(state.Locked());
    EXPECT_FALSE(state.CalibrationEntryEnabled());
    EXPECT_EQ(state.Request(), ExpertAccessState::Action::AskPassword);
    EXPECT_TRUE(state.Locked());
    state.Release();
    EXPECT_TRUE(state.CalibrationEntryEnabled());
    EXPECT_EQ(state.Request(), ExpertAccessState::Action::Locked);
    EXPECT_TRUE(state.Locked());
    EXPECT_EQ(state.Request(), ExpertAccessState::Action::AskPassword);
}

}  // namespace
}  // namespace orvane

#include "app/logic/DisplayFallback.h"

namespace orvane {
namespace {

TEST(DisplayFallback, OnlyWithoutAnyDisplayOrChosenPlatform)
{
    // LacksDisplay is true only when the platform, X display and Wayland values are all null or
    // empty; any one of them set, an offscreen platform included, counts as a display.
    const struct {
        const char* qpa;
        const char* display;
        const char* wayland;
        bool lacks;
    } cases[] = {
        {nullptr, nullptr, nullptr, true},      {"", "", "", true},
        {nullptr, ":0", nullptr, false},        {nullptr, nullptr, "wayland-0", false},
        {"offscreen", nullptr, nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(LacksDisplay(c.qpa, c.display, c.wayland), c.lacks);
}

}  // namespace
}  // namespace orvane
