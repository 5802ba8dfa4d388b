// The file dialogs of the program's windows, behind an interface so that tests can choose files.
//
// Thread rule: window thread only.
#pragma once

#include <QString>

class QWidget;

namespace orvane {

// Whether a calibration file is to be read or written.
enum class CalibrationFileUse { Open, Save };

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The log file's save dialog ("Select log file"); empty when the user cancels.
    virtual QString ChooseLogFile(QWidget* owner) = 0;
    // The calibration file's open or save dialog ("Select file"); empty when the user cancels.
    // Saving over an existing file asks first: a name given back is one the user may replace.
    virtual QString ChooseCalibrationFile(QWidget* owner, CalibrationFileUse use) = 0;
    // The file a node configuration is exported to ("Export Node Configuration"), offered under
    // suggestedName; empty when the user cancels.
    virtual QString ChooseNodeConfigToSave(QWidget* /*owner*/, const QString& /*suggestedName*/)
    {
        return {};
    }
    // The node configuration file to import ("Import Node Configuration"); empty when cancelled.
    virtual QString ChooseNodeConfigToOpen(QWidget* /*owner*/) { return {}; }
    // The EDS or DCF file that describes a node ("Select EDS file"); empty when cancelled.
    virtual QString ChooseEdsFile(QWidget* /*owner*/) { return {}; }
    // The file a node's object dictionary is exported to as a DCF ("Export DCF"), offered under
    // suggestedName; empty when the user cancels. Saving over an existing file asks first.
    virtual QString ChooseDcfToSave(QWidget* /*owner*/, const QString& /*suggestedName*/) { return {}; }
    // The trace file to open ("Open Trace File": candump logs, pcap and pcapng captures); empty
    // when the user cancels.
    virtual QString ChooseTraceFileToOpen(QWidget* /*owner*/) { return {}; }
    // The file a trace is saved to ("Save Trace": a name ending in ".pcapng" is a capture, any
    // other a candump log); empty when the user cancels. Saving over an existing file asks first.
    virtual QString ChooseTraceFileToSave(QWidget* /*owner*/) { return {}; }
    // The save dialog of a CSV export ("Export to CSV file"); empty when the user cancels.
    virtual QString ChooseCsvFile(QWidget* owner) = 0;
    // The candump log or pcap / pcapng capture to replay onto the port ("Replay Log"); empty when
    // cancelled.
    virtual QString ChooseReplayFile(QWidget* /*owner*/) { return {}; }
};

}  // namespace orvane
