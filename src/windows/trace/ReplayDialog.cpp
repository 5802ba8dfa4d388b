/*
 * Runs one TraceReplay at a time for the Replay Log window and shows how it goes. Start checks the
 * file and the port, builds a replay whose send function forwards frames to the port connection,
 * and starts it. A timer polls Snapshot into the progress bar, and the replay's end is posted back
 * through the event queue to Finished, which writes the summary. running_ and paused_ hold the
 * window's view of the replay and decide which buttons UpdateButtons enables.
 */
#include "windows/trace/ReplayDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdint>

#include "base/VisibleText.h"
#include "canserver/PortConnection.h"
#include "ui/FileDialogs.h"
#include "ui/Prompter.h"

namespace orvane {

namespace {

// The bar follows the replay this often.
constexpr int kProgressMilliseconds = 100;

// speed is the factor handed to ReplayOptions; 1.0 goes with "Original timing" and 0.0 with "As
// fast as possible".
struct SpeedChoice {
    const char* text;
    double speed;
};
// The order matters: the combo box gets these entries in array order, so its index is also the
// index used by SpeedOfChoice.
constexpr std::array<SpeedChoice, 7> kSpeeds = {{
    {"Original timing", 1.0},
    {"0.5", 0.5},
    {"2", 2.0},
    {"5", 5.0},
    {"10", 10.0},
    {"100", 100.0},
    {"As fast as possible", 0.0},
}};

QString Frames(std::uint64_t count)
{
    return QStringLiteral("%1 frames").arg(count);
}

// What the summary says of a replay's end, a line each.
QString SummaryText(const ReplayResult& result)
{
    // Example: sent 120, stopped, and 3 refused with a first refusal text give three lines:
    // "Replayed 120 frames", the stop line, and "3 frames refused by the bus: " followed by that
    // text.
    QStringList lines = {QStringLiteral("Replayed %1").arg(Frames(result.sent))};
    if (result.stopped) lines.append(QStringLiteral("Stopped before the end of the recording"));
    if (result.refused > 0) {
        QString line = Frames(result.refused) + QStringLiteral(" refused by the bus");
        // Texts from the bus and the file go through VisibleText before they are shown.
        if (!result.firstRefusal.empty())
            line += QStringLiteral(": ") + QString::fromStdString(VisibleText(result.firstRefusal));
        lines.append(line);
    }
    if (result.skipped > 0)
        lines.append(QStringLiteral("%1 of the file passed over as no frame")
                         .arg(result.skipped == 1
                                  ? QStringLiteral("1 line or block")
                                  : QStringLiteral("%1 lines or blocks").arg(result.skipped)));
    if (result.notices > 0)
        lines.append(QStringLiteral("%1 notices of the log were not sent").arg(result.notices));
    if (!result.fileError.empty())
        lines.append(QStringLiteral("The file: ") + QString::fromStdString(VisibleText(result.fileError)));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

double ReplayDialog::SpeedOfChoice(int index)
{
    // An index outside the list, such as -1 from a combo box with no current item, falls back to
    // original timing (1.0).
    if (index < 0 || index >= static_cast<int>(kSpeeds.size())) return 1.0;
    return kSpeeds[static_cast<std::size_t>(index)].speed;
}

ReplayDialog::ReplayDialog(QWidget* owner, PortConnection& port, FileDialogs& fileDialogs, Prompter& prompter,
                           OpenerFor openerFor)
    : ChildDialog(owner),
      port_(port),
      fileDialogs_(fileDialogs),
      prompter_(prompter),
      openerFor_(std::move(openerFor)),
      file_(new QLineEdit),
      browse_(new QPushButton(QStringLiteral("Browse..."))),
      speed_(new QComboBox),
      start_(new QPushButton(QStringLiteral("Start"))),
      pause_(new QPushButton(QStringLiteral("Pause"))),
      stop_(new QPushButton(QStringLiteral("Stop"))),
      bar_(new QProgressBar),
      summary_(new QLabel)
{
    setWindowTitle(QStringLiteral("Replay Log"));
    file_->setReadOnly(true);
    file_->setMinimumWidth(320);
    for (const SpeedChoice& choice : kSpeeds) speed_->addItem(QString::fromLatin1(choice.text));
    // A range of 0..1 at value 0 shows an empty, non-busy bar before the first replay.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    // %v and %m show the bar's value and maximum, for example "40 / 200 frames".
    bar_->setFormat(QStringLiteral("%v / %m frames"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("File:")), 0, 0);
    form->addWidget(file_, 0, 1);
    form->addWidget(browse_, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("Speed:")), 1, 0);
    form->addWidget(speed_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(pause_);
    buttons->addWidget(stop_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar_);
    layout->addWidget(summary_);
    layout->addLayout(buttons);

    connect(browse_, &QPushButton::clicked, this, &ReplayDialog::Browse);
    connect(start_, &QPushButton::clicked, this, &ReplayDialog::Start);
    connect(pause_, &QPushButton::clicked, this, &ReplayDialog::TogglePause);
    connect(stop_, &QPushButton::clicked, this, &ReplayDialog::Stop);
    progressTimer_.setInterval(kProgressMilliseconds);
    connect(&progressTimer_, &QTimer::timeout, this, &ReplayDialog::ShowProgress);
    UpdateButtons();
}

// The replay goes first: it is stopped and joined while every member it reports to is alive (an
// end it posts meanwhile is dropped with this object).
ReplayDialog::~ReplayDialog()
{
    replay_.reset();
}

void ReplayDialog::Browse()
{
    const QString chosen = fileDialogs_.ChooseReplayFile(this);
    // An empty result, as on cancel, keeps the path that was already chosen.
    if (!chosen.isEmpty()) file_->setText(chosen);
}

void ReplayDialog::Start()
{
    // Start is ignored while a replay runs, so there is only ever one replay under way.
    if (running_) return;
    if (file_->text().isEmpty()) {
        prompter_.Ask(QStringLiteral("Replay Log"), QStringLiteral("Choose the file to replay first"),
                      PromptButtons::Ok, this);
        return;
    }
    if (!port_.IsPortOpen()) {
        prompter_.Ask(QStringLiteral("Replay Log"),
                      QStringLiteral("The port is not open: nothing can be replayed. Open it with "
                                     "Interface > Initialise first."),
                      PromptButtons::Ok, this);
        return;
    }
    PortConnection& port = port_;
    // The send function runs on the replay's thread and reaches the port through a reference; the
    // port connection outlives this window.
    ReplaySend send = [&port](CanFrame& frame, std::string& reason) {
        return port.SendFrame(&frame, &reason);
    };
    // The previous replay is destroyed before the new one is made, so the two never exist at the
    // same time.
    replay_.reset();
    // The opener is asked again at each Start with the current path, so every pass reads the file
    // from its beginning.
    replay_ = std::make_unique<TraceReplay>(openerFor_(file_->text().toStdString()), std::move(send),
                                            ReplayOptions{SpeedOfChoice(speed_->currentIndex()), 1});
    running_ = true;
    summary_->clear();
    bar_->setRange(0, 0);  // busy until the frames are counted
    // A new replay always starts unpaused, so the button text is reset to match.
    paused_ = false;
    pause_->setText(QStringLiteral("Pause"));
    UpdateButtons();
    // The end is posted to this window: the destructor joins the replay first, and an end still
    // queued then goes with this object.
    replay_->Start([this](const ReplayResult& result) {
        QMetaObject::invokeMethod(
            this, [this, result] { Finished(result); }, Qt::QueuedConnection);
    });
    progressTimer_.start();
}

void ReplayDialog::TogglePause()
{
    if (!running_ || replay_ == nullptr) return;
    paused_ = !paused_;
    if (paused_) {
        replay_->Pause();
    } else {
        replay_->Resume();
    }
    pause_->setText(paused_ ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

void ReplayDialog::Stop()
{
    // Stop only asks the replay to end; running_ stays true and the buttons stay as they are until
    // Finished arrives.
    if (running_ && replay_ != nullptr) replay_->Stop();
}

void ReplayDialog::ShowProgress()
{
    if (replay_ == nullptr) return;
    const ReplayProgress progress = replay_->Snapshot();
    // While the frames are counted, or before the replay starts, the bar keeps the busy range set
    // by Start.
    if (progress.state == ReplayState::Counting || progress.state == ReplayState::Idle) return;
    // QProgressBar takes int, so the counts are clamped; refused frames count as done. Example:
    // total 500 with 480 sent and 20 refused gives 500 / 500, and a total of 0 gives the range
    // 0..1 so the bar does not turn busy.
    const int total = static_cast<int>(std::min<std::uint64_t>(progress.total, INT32_MAX));
    const int done = static_cast<int>(std::min<std::uint64_t>(progress.sent + progress.refused, INT32_MAX));
    bar_->setRange(0, std::max(total, 1));
    bar_->setValue(std::min(done, std::max(total, 1)));
}

void ReplayDialog::Finished(const ReplayResult& result)
{
    // The timer stops first and one last ShowProgress runs, so the bar shows the final counts and
    // no later tick can change them.
    progressTimer_.stop();
    ShowProgress();
    // running_ is cleared before UpdateButtons, so Start, Browse and Speed are enabled again.
    running_ = false;
    summary_->setText(SummaryText(result));
    UpdateButtons();
}

void ReplayDialog::UpdateButtons()
{
    start_->setEnabled(!running_);
    browse_->setEnabled(!running_);
    speed_->setEnabled(!running_);
    pause_->setEnabled(running_);
    stop_->setEnabled(running_);
}

}  // namespace orvane
