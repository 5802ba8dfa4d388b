// The files written here, read by the peers that engineers open them with: tshark reads a saved
// pcapng with the CANopen dissector on its frames, and can-utils' log2asc takes a saved candump log
// line for line. Each test is skipped when its peer is not installed (the CI installs both).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "trace/TraceFile.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// command -v exits with zero only when the shell finds the program, and its output is discarded.
bool Installed(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The standard output of command, lines without their end.
std::vector<std::string> OutputOf(const std::string& command)
{
    std::vector<std::string> lines;
    // Only standard output is read, so each command redirects its standard error itself.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    // A final line with no line end is still returned.
    if (!line.empty()) lines.push_back(line);
    ::pclose(pipe);
    return lines;
}

CanFrame Frame(std::uint16_t id, std::vector<std::uint8_t> bytes, std::uint64_t step)
{
    CanFrame frame;
    frame.cobId = id;
    // Frames are step times 1000 ticks apart, that is 100 µs, starting at Unix second 1700000000.
    frame.timeStamp = (1700000000ULL + kEpochDelta1601Seconds) * kTicksPerSecond + step * 1000;
    SetFrameBytes(frame, bytes.data(), static_cast<int>(bytes.size()));
    return frame;
}

class TraceFilePeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps concurrent test runs from sharing files.
        folder_ = fs::temp_directory_path() / ("orvane-peers-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A start of node 5, an SDO upload of 0x1018:01 and node 5's heartbeat, then an extended and
    // an FD frame.
    std::string Save(TraceFileFormat format, const char* name)
    {
        const std::string path = (folder_ / name).string();
        std::string error;
        // "can0" is the port name written for frames that carry none.
        auto writer = CreateTraceFile(path, format, "can0", error);
        EXPECT_TRUE(writer) << error;
        // The path is returned even when creating the writer fails, so the peer then fails on a
        // missing file instead of the test crashing here.
        if (!writer) return path;
        writer->Write(Frame(0x000, {0x01, 0x05}, 0), TraceKind::Sent);
        writer->Write(Frame(0x605, {0x40, 0x18, 0x10, 0x01, 0, 0, 0, 0}, 1), TraceKind::Sent);
        writer->Write(Frame(0x585, {0x43, 0x18, 0x10, 0x01, 0x2A, 0, 0, 0}, 2), TraceKind::Received);
        writer->Write(Frame(0x705, {0x05}, 3), TraceKind::Received);
        CanFrame extended = Frame(0, {0xAA}, 4);
        extended.format = kFrameExtended;
        extended.extendedId = 0x18FEF100;
        writer->Write(extended, TraceKind::Received);
        CanFrame fd = Frame(0x123, {}, 5);
        fd.format = kFrameFd | kFrameBitRateSwitch;
        std::vector<std::uint8_t> bytes(20, 0x5A);
        SetFrameBytes(fd, bytes.data(), 20);
        writer->Write(fd, TraceKind::Received);
        // Commit must succeed before a peer reads the file.
        EXPECT_TRUE(writer->Commit()) << writer->Error();
        return path;
    }

    fs::path folder_;
};

TEST_F(TraceFilePeers, TsharkDecodesSavedCaptureAsCanopen)
{
    if (!Installed("tshark")) GTEST_SKIP() << "tshark is not installed";
    const std::string path = Save(TraceFileFormat::Pcapng, "saved.pcapng");
    // The -d option forces the CANopen dissector onto CAN payloads. The identifier prints in
    // decimal: 1541, 1413 and 1797 are 0x605, 0x585 and 0x705.
    const std::vector<std::string> fields = OutputOf(
        "tshark -r '" + path + "' -d can.subdissector,canopen -T fields -E separator=' ' -e can.id " +
        "-e frame.packet_flags_direction -e canopen.function_code -e canopen.sdo.main_idx 2>/dev/null");
    const std::vector<std::string> want = {
        "0 0x00000002 0x00000000 ",           // NMT, outbound
        "1541 0x00000002 0x0000000c 0x1018",  // SDO request
        "1413 0x00000001 0x0000000b 0x1018",  // SDO answer, inbound
        "1797 0x00000001 0x0000000e ",        // heartbeat
    };
    // All six frames must be present, but only the first four carry CANopen fields worth
    // comparing.
    ASSERT_GE(fields.size(), 6u);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(fields[i], want[i]);
    const std::vector<std::string> summary =
        OutputOf("tshark -r '" + path + "' -d can.subdissector,canopen 2>/dev/null");
    ASSERT_EQ(summary.size(), 6u);
    EXPECT_NE(summary[0].find("NMT: Start remote node [0x5]"), std::string::npos) << summary[0];
    EXPECT_NE(summary[2].find("Initiate upload response"), std::string::npos) << summary[2];
    const std::vector<std::string> layer2 = OutputOf(
        "tshark -r '" + path + "' -T fields -E separator=' ' -e can.id -e can.flags.xtd -e can.len " +
        "-Y 'frame.number >= 5' 2>/dev/null");
    ASSERT_EQ(layer2.size(), 2u);
    // 419361024 is 0x18FEF100, with the extended flag set and a length of 1.
    EXPECT_EQ(layer2[0], "419361024 1 1");
    EXPECT_EQ(layer2[1].substr(0, 4), "291 ");
    // The FD frame keeps its 20-byte length rather than the padded size.
    EXPECT_NE(layer2[1].find(" 20"), std::string::npos) << layer2[1];
}

TEST_F(TraceFilePeers, Log2ascTakesEverySavedLine)
{
    if (!Installed("log2asc")) GTEST_SKIP() << "log2asc (can-utils) is not installed";
    const std::string path = Save(TraceFileFormat::CandumpLog, "saved.log");
    // -I names the input log and can0 is the channel to convert. Errors are merged into the output
    // so they count in the size shown on failure.
    const std::vector<std::string> lines = OutputOf("log2asc -I '" + path + "' can0 2>&1");
    std::vector<std::string> frames;
    for (const std::string& line : lines) {
        // Frame lines start with a space. All six, the sent ones too, are expected to carry " Rx
        // ".
        if (!line.empty() && line[0] == ' ' && line.find(" Rx ") != std::string::npos) frames.push_back(line);
    }
    ASSERT_EQ(frames.size(), 6u) << lines.size();
    EXPECT_NE(frames[1].find("605"), std::string::npos) << frames[1];
    // "d 8" marks a data frame of eight bytes, followed by the SDO request bytes.
    EXPECT_NE(frames[1].find("d 8 40 18 10 01 00 00 00 00"), std::string::npos) << frames[1];
    // log2asc writes extended identifiers with a trailing x, and FD frames on a CANFD line.
    EXPECT_NE(frames[4].find("18FEF100x"), std::string::npos) << frames[4];
    EXPECT_NE(frames[5].find("CANFD"), std::string::npos) << frames[5];
}

}  // namespace
}  // namespace orvane
