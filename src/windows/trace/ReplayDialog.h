// The "Replay Log" window: a candump log or a pcap / pcapng capture sent onto the open port at its
// recorded timing (or faster), with its progress, Pause/Resume and Stop, and a summary at the end.
//
// Thread rule: window thread only. The replay runs on its own thread (TraceReplay) and never
// touches this window: the window samples its progress on a timer and takes its end through the
// event queue. The port connection belongs to the port window and outlives this window; the
// destructor stops the replay and waits for it before anything it uses goes.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "trace/TraceReplay.h"
#include "ui/ChildDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orvane {

class FileDialogs;
class PortConnection;
class Prompter;

class ReplayDialog : public ChildDialog {
    Q_OBJECT
public:
    // How a chosen file is opened at each pass (TraceFileOpener unless a test brings its own).
    using OpenerFor = std::function<ReplayOpener(const std::string& path)>;

    ReplayDialog(QWidget* owner, PortConnection& port, FileDialogs& fileDialogs, Prompter& prompter,
                 OpenerFor openerFor = TraceFileOpener);
    ~ReplayDialog() override;

    // The speed choices, in order: "Original timing", factors, "As fast as possible".
    static double SpeedOfChoice(int index);

private:
    void Browse();
    void Start();
    void TogglePause();
    void Stop();
    // The replay's figures on the bar (timer).
    void ShowProgress();
    // The replay's end, on the window thread.
    void Finished(const ReplayResult& result);
    // Which buttons work: Start while idle; Pause/Resume and Stop while a replay runs.
    void UpdateButtons();

    PortConnection& port_;
    FileDialogs& fileDialogs_;
    Prompter& prompter_;
    const OpenerFor openerFor_;

    QLineEdit* file_;
    QPushButton* browse_;
    QComboBox* speed_;
    QPushButton* start_;
    QPushButton* pause_;
    QPushButton* stop_;
    QProgressBar* bar_;
    QLabel* summary_;
    QTimer progressTimer_;
    // The replay under way or the last one; replaced by the next Start.
    std::unique_ptr<TraceReplay> replay_;
    bool running_ = false;
    bool paused_ = false;  // the running replay is paused (the button offers "Resume")
};

}  // namespace orvane
