// The command line of orvane-simnode: what it takes, and what it refuses instead of running with
// something else than was asked (another device, a number of 0).
#include "sim/SimNodeArguments.h"

#include <gtest/gtest.h>

namespace orvane::sim {
namespace {

// Parses the arguments and reports any usage error as a non-fatal failure carrying the parser's
// own text. It then returns the parsed options, or default-constructed ones, so the expectations
// that follow still run and fail rather than stopping the test.
SimNodeOptions Options(const std::vector<std::string>& args)
{
    auto parsed = ParseSimNodeArguments(args);
    if (const auto* error = std::get_if<SimNodeUsageError>(&parsed)) ADD_FAILURE() << error->text;
    return std::get_if<SimNodeOptions>(&parsed) ? std::get<SimNodeOptions>(parsed) : SimNodeOptions{};
}

TEST(SimNodeArguments, TakesWhatItCanDo)
{
    // With no arguments the parser supplies every default, including a single node: ID 5 with
    // version 42.
    const SimNodeOptions defaults = Options({});
    EXPECT_EQ(defaults.plugin, "virtualcan");
    EXPECT_EQ(defaults.device, "can0");
    EXPECT_EQ(defaults.nodes, (std::vector<SimNodeNode>{{5, 42}}));
    EXPECT_EQ(defaults.bitRate, 125000);
    EXPECT_EQ(defaults.seed, 1u);
    EXPECT_EQ(defaults.latencyMs, 0);
    EXPECT_EQ(defaults.sdoFaults, SdoServerFaults{});
    EXPECT_EQ(defaults.answerAsNode, 0);
    EXPECT_EQ(defaults.eds, "");

    // Options are accepted both as "--name value" and as "--name=value". A node is given as ID or
    // ID:VERSION, and hex is read: "0x06:36" becomes node 6 with version 36, while a bare "5" gets
    // version 42.
    const SimNodeOptions all = Options({"--plugin", "virtualcan", "--device=can1", "--node", "5", "--node",
                                        "0x06:36", "--bitrate", "250000", "--seed", "7", "--latency=15"});
    EXPECT_EQ(all.device, "can1");
    EXPECT_EQ(all.nodes, (std::vector<SimNodeNode>{{5, 42}, {6, 36}}));
    EXPECT_EQ(all.bitRate, 250000);
    EXPECT_EQ(all.seed, 7u);
    EXPECT_EQ(all.latencyMs, 15);

    // Each --sdo-fault name sets its own flag in SdoServerFaults, and several may be combined.
    // "--answer-as 0x7F" is read as hex, giving 127.
    const SimNodeOptions hostile =
        Options({"--sdo-fault", "toggle", "--sdo-fault=crc", "--sdo-fault", "length-4gib", "--sdo-fault",
                 "more-data", "--answer-as", "0x7F"});
    SdoServerFaults faults;
    faults.brokenToggle = true;
    faults.wrongCrc = true;
    faults.announceFourGiB = true;
    faults.moreThanAnnounced = true;
    EXPECT_EQ(hostile.sdoFaults, faults);
    EXPECT_EQ(hostile.answerAsNode, 127);
    EXPECT_TRUE(Options({"--sdo-fault", "stop-in-block"}).sdoFaults.stopMidBlock);
    // SdoFaultsOn lists the set faults in a fixed order, the one the refusal text below names them
    // in, not the command-line order. That is why crc, given second, comes last.
    EXPECT_EQ(SdoFaultsOn(hostile.sdoFaults),
              (std::vector<std::string_view>{"toggle", "more-data", "length-4gib", "crc"}));

    // Generic nodes of an EDS: node IDs only; the faults and the latency apply to them as well.
    const SimNodeOptions generic = Options({"--node", "9", "--eds", "data/eds/valve.eds", "--node=0x0A",
                                            "--latency", "5", "--sdo-fault", "crc"});
    // With --eds the nodes are IDs only and each gets version 42. Without any --node,
    // "--eds=valve.eds" still yields the default node 5.
    EXPECT_EQ(generic.eds, "data/eds/valve.eds");
    EXPECT_EQ(generic.nodes, (std::vector<SimNodeNode>{{9, 42}, {10, 42}}));
    EXPECT_EQ(generic.latencyMs, 5);
    EXPECT_TRUE(generic.sdoFaults.wrongCrc);
    EXPECT_EQ(Options({"--eds=valve.eds"}).nodes, (std::vector<SimNodeNode>{{5, 42}}));

    EXPECT_EQ(Options({"--device", "tcp://127.0.0.1:40123/can1"}).device, "tcp://127.0.0.1:40123/can1");
    EXPECT_EQ(Options({"--plugin", "socketcan", "--device", "vcan0"}).device, "vcan0");
    EXPECT_TRUE(Options({"--help"}).help);
    EXPECT_TRUE(Options({"--version"}).version);
}

TEST(SimNodeArguments, RefusesWhatItCannotDo)
{
    // Each case pairs arguments with a fragment that the error text must contain, so the wording
    // around the fragment may change freely. Unprintable bytes in a value are echoed escaped, so
    // the ESC byte appears as \x1B in the message.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--device", "can2"}, "the virtualcan plugin has the devices can0 and can1"},
        {{"--device", "vcan0"}, "not vcan0"},
        {{"--device", "tcp://localhost:1/can7"}, "not tcp://localhost:1/can7"},
        {{"--bitrate", "abc"}, "--bitrate must be a whole number in 10000..1000000, not abc"},
        {{"--bitrate", "125000x"}, "--bitrate must be a whole number"},
        {{"--bitrate", "0"}, "--bitrate must be a whole number"},
        {{"--latency", "-5"}, "--latency must be a whole number in 0..60000, not -5"},
        {{"--seed", "1.5"}, "--seed must be a whole number"},
        {{"--node", "128"}, "--node ID must be a whole number in 1..127, not 128"},
        {{"--node", "0"}, "--node ID must be a whole number in 1..127, not 0"},
        {{"--node", "5:100"}, "--node VERSION must be a whole number in 0..99, not 100"},
        {{"--node", "5:"}, "--node VERSION must be a whole number"},
        {{"--node", "5", "--node", "5:30"}, "node 5 given twice"},
        {{"extra"}, "unexpected argument extra"},
        {{"--node", "5", "6"}, "unexpected argument 6"},
        {{"--colour", "red"}, "unknown option --colour"},
        {{"--bitrate"}, "option --bitrate needs a value"},
        {{"--device", "--node", "5"}, "option --device needs a value"},
        {{"--seed", "1", "--seed", "2"}, "option --seed given twice"},
        {{"--plugin="}, "--plugin needs a plugin name"},
        {{"--bitrate", "\x1b[2J"}, "not \\x1B[2J"},
        {{"--sdo-fault", "slow"},
         "--sdo-fault must be one of toggle, more-data, length-4gib, stop-in-block, crc, not slow"},
        {{"--sdo-fault", "crc", "--sdo-fault", "crc"}, "--sdo-fault crc given twice"},
        {{"--answer-as", "0"}, "--answer-as must be a whole number in 1..127, not 0"},
        {{"--answer-as", "5", "--answer-as", "6"}, "option --answer-as given twice"},
        {{"--eds", "valve.eds", "--node", "5:36"}, "with --eds, --node takes a node ID only, not 5:36"},
        {{"--node", "6", "--node", "5:36", "--eds", "valve.eds"},
         "with --eds, --node takes a node ID only, not 5:36"},
        {{"--eds", "valve.eds", "--seed", "3"}, "--seed has no meaning with --eds"},
        {{"--eds="}, "--eds needs a file name"},
        {{"--eds", "a.eds", "--eds", "b.eds"}, "option --eds given twice"},
    };
    // The ASSERT stops at the first case that parses without error and names the fragment it
    // expected. The second check prints the whole actual message when the fragment is missing.
    for (const auto& c : cases) {
        const auto parsed = ParseSimNodeArguments(c.args);
        const auto* error = std::get_if<SimNodeUsageError>(&parsed);
        ASSERT_NE(error, nullptr) << c.error;
        EXPECT_NE(error->text.find(c.error), std::string::npos) << error->text;
    }
}

TEST(SimNodeArguments, HelpNamesEveryOption)
{
    const std::string help = SimNodeHelp();
    // rfind with position 0 returns 0 only when the help text begins with the usage line.
    EXPECT_EQ(help.rfind(std::string(SimNodeUsageLine()), 0), 0u);
    for (const char* option : {"--plugin", "--device", "--eds", "--node", "--bitrate", "--seed", "--latency",
                               "--sdo-fault", "--answer-as", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Every name from SdoFaultNames must appear in the help, so a fault added without documenting
    // it fails here.
    for (const std::string_view fault : SdoFaultNames())
        EXPECT_NE(help.find(fault), std::string::npos) << fault;
}

}  // namespace
}  // namespace orvane::sim
