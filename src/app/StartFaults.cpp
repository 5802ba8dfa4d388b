/*
 * Builds the text of the start warning box, capped at kFaultsInWarningBox faults, and reports the
 * faults by writing each one to the log stream before showing that box.
 */
#include "app/StartFaults.h"

#include <QStringList>

namespace orvane {

QString WarningBoxText(const std::vector<std::string>& faults)
{
    QStringList lines;
    // With seven faults, this loop takes the first five and the trailer below adds "... and 2
    // more". With exactly five faults, no trailer is added.
    for (std::size_t i = 0; i < faults.size() && i < kFaultsInWarningBox; ++i)
        lines.append(QString::fromStdString(faults[i]));
    if (faults.size() > kFaultsInWarningBox) {
        lines.append(QStringLiteral("... and %1 more (every fault is printed on standard error)")
                         .arg(faults.size() - kFaultsInWarningBox));
    }
    return lines.join(QLatin1Char('\n'));
}

void ReportStartFaults(const std::vector<std::string>& faults, Prompter& prompter, QWidget* owner,
                       std::FILE* log)
{
    if (faults.empty()) return;
    for (const std::string& fault : faults) std::fprintf(log, "%s\n", fault.c_str());
    // The stream is flushed before the modal box appears, so the whole list can be read while the
    // box waits.
    std::fflush(log);
    prompter.Ask(QStringLiteral("Warning"), WarningBoxText(faults), PromptButtons::Ok, owner);
}

}  // namespace orvane
