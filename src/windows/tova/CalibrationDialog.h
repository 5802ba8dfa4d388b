// The "Calibration Constants" window of a port: reads, writes and erases the calibration constants
// of the chosen ADC ranges of one TOVA node, and loads its fields from, or saves them into, a
// calibration file (its own "File" menu). What is sent, what a field's text may hold, what the
// boxes say and the file format are decided in device/ (CalibrationTransfer, CalibrationFile);
// this window only shows and forwards.
//
// A range box enables its column's four fields; "All" checks or clears the six, and is checked
// exactly when all six are. "Read", "Write" and "Erase..." take the node ID, the chosen ranges and
// (Write) the field texts when clicked; write and erase first ask the "!!!VERY STRONG WARNING!!!"
// question with No the default. The sequences run one after the other in the order clicked;
// all controls stay enabled meanwhile. Each ends with its summary in a box without owner window;
// the boxes come one after another, never one over another. Opening the window again (after
// "Close") starts with empty fields and no range chosen.
//
// "Save As..." asks before it replaces a file (the file dialog's question) and writes the file on
// a worker of its own (files_), so that a slow disk never holds up the window; the entry is
// disabled until the write has ended, and a failure comes back as a box with the reason.
//
// Thread rule: window thread only. The sequences reach the window only through the queued sink;
// jobs_ (last member) stops and joins them before anything else of the window goes, and they use
// only the port session, which the port window destroys after its child windows. The file worker
// works only from the path and the texts it was given. Closing the window only hides it and lets a
// sequence finish.
#pragma once

#include <QString>
#include <array>
#include <deque>
#include <optional>

#include "canopen/SdoClientForm.h"
#include "device/CalibrationJobs.h"
#include "ui/WindowWorker.h"
#include "windows/tova/NodeFileDialog.h"
#include "windows/tova/QueuedCalibrationSink.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QMenuBar;

namespace orvane {

class FileDialogs;
class PortSession;
class Prompter;

class CalibrationDialog : public NodeFileDialog {
    Q_OBJECT
public:
    CalibrationDialog(QWidget* owner, PortSession& session, Prompter& prompter, FileDialogs& files);

    // The node field from the port window's node; no range chosen; every field empty and disabled.
    void LoadState() override;

private:
    QMenuBar* BuildMenu();
    QWidget* BuildTable();
    void ChooseAll(bool checked);
    // Enables the fields of the chosen ranges and follows "All".
    void FollowRanges();
    RangeSelection Ranges() const;
    CalibrationTexts Texts() const;
    // The node ID, or nothing after its box.
    // True on Yes; otherwise the cancel box is shown (unless the window went meanwhile).
    bool Confirmed(const CalibrationQuestion& question);
    // True while expert access is released; otherwise a box says the constants need it.
    bool ExpertAccessHeld();
    void Read();
    void Write();
    void Erase();
    void OpenFile();
    void SaveFile();
    void ShowConstant(int column, int row, std::optional<std::int32_t> value);
    void Ended(const CalibrationReport& report);
    // A box with an OK button; those of the sequences wait for the one open.
    void ShowBox(const FormMessage& message, QWidget* owner);

    std::array<QCheckBox*, kCalibrationColumns> ranges_{};
    QCheckBox* all_ = nullptr;
    std::array<std::array<QLineEdit*, kCalibrationRows>, kCalibrationColumns> fields_{};
    QAction* saveAs_ = nullptr;
    std::deque<FormMessage> pendingSummaries_;
    bool showingSummaries_ = false;
    WindowWorker fileWriter_;  // "Save As..."
    QueuedCalibrationSink sink_;
    CalibrationJobs jobs_;  // last: stopped and joined first
};

}  // namespace orvane
