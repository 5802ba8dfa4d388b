// Cost of turning one frame into its message-list line(s), per display format, for a mix of
// traffic like a busy TOVA bus: mostly analogue-input PDOs, some SYNC, SDO and node guarding.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/MessageDecoder.h"

namespace {

using orvane::CanFrame;
using orvane::MessageKind;

// Each frame is paired with the direction it is decoded as, so incoming and outgoing lines are
// both measured.
struct MixEntry {
    CanFrame frame;
    MessageKind kind;
};

// Every frame carries the same time stamp; bytes of data left out of the braced list are zero, and
// dlc alone says how many count.
MixEntry Make(std::uint16_t cob, std::uint8_t dlc, std::array<std::uint8_t, 8> data, MessageKind kind)
{
    MixEntry e;
    e.frame.timeStamp = orvane::TimeStampFromUnixMs(1111655702137LL);
    e.frame.cobId = cob;
    e.frame.dlc = dlc;
    e.frame.data = data;
    e.kind = kind;
    return e;
}

// Nodes 1 to 4 give 4 channels times 2 PDOs plus 2 more frames each, 40 entries, and the tail adds
// 7: 47 in all, 32 of them analogue-input PDOs.
std::vector<MixEntry> TypicalMix()
{
    constexpr auto In = MessageKind::Incoming;
    constexpr auto Out = MessageKind::Outgoing;
    std::vector<MixEntry> mix;
    for (std::uint8_t node = 1; node <= 4; ++node) {
        for (std::uint8_t channel = 0; channel < 4; ++channel) {
            mix.push_back(Make(0x280 + node, 4, {channel, 0, 0xf4, 0x01}, In));
            mix.push_back(Make(0x380 + node, 6, {channel, 0, 0x40, 0xe2, 0x01, 0}, In));
        }
        mix.push_back(Make(0x180 + node, 2, {0x0f, 0x00}, In));
        mix.push_back(Make(0x700 + node, 1, {0x05}, In));
    }
    // The tail is one outgoing frame on 0x080 without data, two request and answer pairs on 0x605
    // and 0x585, then single frames on 0x085 and 0x705.
    mix.push_back(Make(0x080, 0, {}, Out));
    mix.push_back(Make(0x605, 8, {0x40, 0x00, 0x10, 0x00}, Out));
    mix.push_back(Make(0x585, 8, {0x43, 0x00, 0x10, 0x00, 0x91, 0x01, 0x03, 0x00}, In));
    mix.push_back(Make(0x605, 8, {0x2b, 0x00, 0x62, 0x01, 0x34, 0x12}, Out));
    mix.push_back(Make(0x585, 8, {0x80, 0x00, 0x62, 0x01, 0x00, 0x00, 0x02, 0x06}, In));
    mix.push_back(Make(0x085, 8, {0x10, 0x81, 0x11}, In));
    mix.push_back(Make(0x705, 1, {0x00}, In));
    return mix;
}

// Arguments: display format, showDate.
void BM_DecodeFrame(benchmark::State& state)
{
    const std::vector<MixEntry> mix = TypicalMix();
    const int format = static_cast<int>(state.range(0));
    const bool showDate = state.range(1) != 0;
    // Both strings live outside the loop, so their buffers are reused and the timing holds no
    // allocation from scratch on each frame.
    std::string first, second;
    std::size_t i = 0;
    for (auto _ : state) {
        const MixEntry& e = mix[i];
        // Walks the mix in order and wraps after the last entry, so over many iterations each kind
        // of frame weighs as often as it appears in the mix.
        i = i + 1 == mix.size() ? 0 : i + 1;
        const int count = orvane::DecodeFrame(e.frame, e.kind, format, showDate, first, second);
        // Passing the count and both buffers to DoNotOptimize keeps the compiler from dropping the
        // decode as unused.
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(second.data());
    }
    // One frame per iteration, so the items rate reads as frames per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(*orvane::DisplayFormatName(format) + (showDate ? ", with date" : ""));
}
// Three formats times two date settings: six runs.
BENCHMARK(BM_DecodeFrame)->ArgsProduct({{orvane::CanLayer2, orvane::CanOpen, orvane::Tova}, {0, 1}});

// The time text alone, which every line starts with.
void BM_FormatTimeStamp(benchmark::State& state)
{
    // The same stamp as the frames of the mix, so this cost can be compared with the share it
    // takes of a decode.
    const std::uint64_t stamp = orvane::TimeStampFromUnixMs(1111655702137LL);
    const bool showDate = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(orvane::FormatTimeStamp(stamp, showDate));
}
BENCHMARK(BM_FormatTimeStamp)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
