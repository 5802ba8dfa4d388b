// The Trace window's files: "Save..." on a worker, "Record..." / "Stop Recording" with a recorder
// of its own thread, and loading a trace file on a worker.
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QString>

#include "trace/TraceFile.h"
#include "trace/TraceRecorder.h"
#include "trace/TraceSave.h"
#include "ui/FileDialogs.h"
#include "ui/Prompter.h"
#include "windows/trace/TraceWindow.h"

namespace orvane {

namespace {

// The caption of every prompt these file actions show.
const QString kCaption = QStringLiteral("Trace");

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// --- Save -------------------------------------------------------------------

void TraceWindow::Save()
{
    // Only one save runs at a time; a click during a save does nothing.
    if (saver_.Busy()) return;
    const QString chosen = files_.ChooseTraceFileToSave(this);
    if (chosen.isEmpty()) return;
    // The rows shown, or the whole trace: asked only when a filter hides some.
    std::optional<std::vector<std::uint64_t>> entries;
    if (model_.Filtered()) {
        const PromptAnswer answer = prompter_.Ask(
            kCaption,
            QStringLiteral("Save only the %1 entries shown?\n(No saves the whole trace.)").arg(model_.Rows()),
            PromptButtons::YesNo, this);
        if (answer == PromptAnswer::Yes) entries = model_.ShownEntries();
    }
    const std::string path = chosen.toStdString();
    fileStatus_->setText(QStringLiteral("Saving to %1 ...").arg(chosen));
    // The view is captured by value, so the worker saves the snapshot as it was at the click; the
    // result comes back through Saved.
    saver_.Start<TraceSaveResult>(
        [view = model_.View(), entries = std::move(entries), path, name = setup_.interfaceName](
            std::stop_token stop) { return SaveTrace(view, entries, path, name, stop); },
        [this, path](TraceSaveResult result) { Saved(path, result); });
}

void TraceWindow::Saved(const std::string& path, const TraceSaveResult& result)
{
    if (result.saved) {
        fileStatus_->setText(QStringLiteral("Saved %1 frames to %2").arg(result.written).arg(Text(path)));
        return;
    }
    fileStatus_->clear();
    // A stopped save shows no box, only the cleared status.
    if (result.stopped) return;
    prompter_.Ask(
        kCaption,
        QStringLiteral("The trace could not be saved to %1:\n%2").arg(Text(path), Text(result.error)),
        PromptButtons::Ok, this);
}

// --- Record -----------------------------------------------------------------

void TraceWindow::ToggleRecording()
{
    // With no recorder this starts one. Otherwise it asks the recorder to stop and keeps the
    // button disabled until RecordingEnded enables it again.
    if (!recorder_) return StartRecording();
    recorder_->RequestStop();
    record_->setEnabled(false);
    fileStatus_->setText(QStringLiteral("Stopping the recording ..."));
}

void TraceWindow::StartRecording()
{
    const QString chosen = files_.ChooseTraceFileToSave(this);
    if (chosen.isEmpty()) return;
    const std::string path = chosen.toStdString();
    std::string error;
    // The file is created on the window thread before any recorder exists, so a failure to open it
    // is reported at once and no recorder is made.
    std::unique_ptr<TraceFileWriter> writer =
        CreateTraceFile(path, TraceFormatForPath(path), setup_.interfaceName, error);
    if (writer == nullptr) {
        prompter_.Ask(
            kCaption,
            QStringLiteral("The recording could not be started in %1:\n%2").arg(chosen, Text(error)),
            PromptButtons::Ok, this);
        return;
    }
    recordPath_ = path;
    recorder_ = std::make_unique<TraceRecorder>(store_, std::move(writer));
    // The recorder calls this from its own thread, and the call is queued onto the window thread.
    recorder_->SetOnFinished([this](const TraceRecordResult& result) {
        QMetaObject::invokeMethod(
            this, [this, result] { RecordingEnded(result); }, Qt::QueuedConnection);
    });
    recorder_->Start();
    record_->setText(QStringLiteral("Stop Recording"));
    fileStatus_->setText(QStringLiteral("Recording to %1: 0 frames").arg(chosen));
}

void TraceWindow::RecordingEnded(const TraceRecordResult& result)
{
    recorder_.reset();  // its worker has ended: the join is immediate
    record_->setText(QStringLiteral("Record..."));
    record_->setEnabled(true);
    QString summary = QStringLiteral("Recorded %1 frames to %2").arg(result.written).arg(Text(recordPath_));
    // Entries lost are the ones the store dropped before the recorder wrote them.
    if (result.lost > 0)
        summary += QStringLiteral("; %1 entries lost (dropped by the trace before written)").arg(result.lost);
    // A committed recording keeps its summary in the status line; otherwise the status is cleared
    // and a box shows the error.
    if (result.committed) {
        fileStatus_->setText(summary);
        return;
    }
    fileStatus_->clear();
    prompter_.Ask(
        kCaption,
        QStringLiteral("The recording to %1 failed:\n%2").arg(Text(recordPath_), Text(result.error)),
        PromptButtons::Ok, this);
}

// --- Load -------------------------------------------------------------------

void TraceWindow::Load(const std::string& path)
{
    if (loader_.Busy()) return;
    // Cleared so that a cancel from an earlier load does not stop this one.
    cancelLoad_ = false;
    fileStatus_->setText(QStringLiteral("Loading %1 ...").arg(Text(path)));
    cancelButton_->show();
    // The store and the flag are captured by reference. The worker fills the window's own store,
    // and loader_ is destroyed before both of them.
    loader_.Start<TraceLoadResult>([path, &store = store_, &cancel = cancelLoad_](
                                       std::stop_token) { return LoadTraceFile(path, store, &cancel); },
                                   [this, path](TraceLoadResult result) { Loaded(path, result); });
}

void TraceWindow::Loaded(const std::string& path, const TraceLoadResult& result)
{
    cancelButton_->hide();
    QString summary = QStringLiteral("%1: %2 frames").arg(Text(path)).arg(result.frames);
    if (result.skipped > 0) summary += QStringLiteral(", %1 lines or blocks passed over").arg(result.skipped);
    // A cancelled load notes this in the status line and shows no error box.
    if (cancelLoad_) summary += QStringLiteral(" (loading cancelled)");
    fileStatus_->setText(summary);
    // Shows the loaded entries at once rather than on the next timer tick.
    Refresh();
    if (!result.error.empty() && !cancelLoad_)
        prompter_.Ask(kCaption,
                      QStringLiteral("%1 could not be read whole:\n%2").arg(Text(path), Text(result.error)),
                      PromptButtons::Ok, this);
}

}  // namespace orvane
