/*
 * Builds the plot window's CSV text: every chosen channel's samples within the range become rows,
 * which are sorted by time then channel and printed one line each. WriteTextFile hands the text to
 * ReplaceFile and turns its fault into a reason string.
 */
#include "device/PlotCsv.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include "base/FileReplacement.h"

namespace orvane {

namespace {

struct CsvRow {
    double time;
    int channel;
    double value;
};

std::vector<CsvRow> RowsInRange(const PlotTraces& traces, PlotRange range)
{
    std::vector<CsvRow> rows;
    for (int channel = 0; channel < tova::kChannels; ++channel) {
        if (!traces.Channels().test(channel)) continue;
        const ChannelTrace& trace = traces.Trace(channel);
        // The loop ends at the first sample later than range.to, so a sample exactly at either end
        // is kept.
        for (std::size_t i = trace.LowerBound(range.from); i < trace.Size() && trace.At(i).time <= range.to;
             ++i)
            rows.push_back({trace.At(i).time, channel, trace.At(i).value});
    }
    // A stable sort keeps samples of one channel that share a time in their trace order.
    std::stable_sort(rows.begin(), rows.end(), [](const CsvRow& a, const CsvRow& b) {
        return std::tie(a.time, a.channel) < std::tie(b.time, b.channel);
    });
    return rows;
}

}  // namespace

std::string PlotCsv(const PlotTraces& traces, PlotRange range, TovaSampleSource source)
{
    std::string text = source == TovaSampleSource::Counts ? "Time (s),Channel,Counts\n"
                                                          : "Time (s),Channel,Voltage (\xC2\xB5V)\n";
    char line[64];
    for (const CsvRow& row : RowsInRange(traces, range)) {
        // "%.0f" prints the value rounded to a whole number of counts or microvolts.
        std::snprintf(line, sizeof line, "%.3f,%d,%.0f\n", row.time, row.channel, row.value);
        text += line;
    }
    return text;
}

std::string WriteTextFile(const std::string& path, const std::string& text)
{
    const std::optional<FileReplacementFault> fault = ReplaceFile(path, text);
    return fault ? fault->reason : std::string();
}

}  // namespace orvane
