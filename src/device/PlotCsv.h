// The CSV export of the "Plot Channels" window and the file it goes to.
//
// Thread rule: pure functions (WriteTextFile touches only its file and may wait on the disk).
#pragma once

#include <string>

#include "device/PlotTraces.h"
#include "protocol/TovaSampleLayout.h"

namespace orvane {

// The samples of the chosen channels within range (ends included): a header line
// "Time (s),Channel,Counts" or "Time (s),Channel,Voltage (µV)", then one line "time,channel,value" (time
// "%.3f") per sample ordered by time, then channel. Lines end in "\n".
std::string PlotCsv(const PlotTraces& traces, PlotRange range, TovaSampleSource source);

// Makes text the whole content of the file at path (ReplaceFile: on failure the old file stays as
// it was). Empty on success, else the system's reason.
std::string WriteTextFile(const std::string& path, const std::string& text);

}  // namespace orvane
