// The faults found at start (the settings file's, for one) as the user gets them: every fault on
// the log stream, one a line, and the first kFaultsInWarningBox of them in one "Warning" box, which
// says how many more there are and where they went. No port window, and so no message list, exists
// yet at start; the log stream (standard error: the terminal, or the session's journal when started
// from a desktop menu) is where the whole list stays readable.
//
// Thread rule: window thread only (the box is modal).
#pragma once

#include <QString>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/Prompter.h"

class QWidget;

namespace orvane {

inline constexpr std::size_t kFaultsInWarningBox = 5;

// The box's text: the first kFaultsInWarningBox faults, then "... and N more (...)" when there are more.
QString WarningBoxText(const std::vector<std::string>& faults);
// Writes every fault to log and shows the box over owner; does nothing when there is no fault.
void ReportStartFaults(const std::vector<std::string>& faults, Prompter& prompter, QWidget* owner,
                       std::FILE* log);

}  // namespace orvane
