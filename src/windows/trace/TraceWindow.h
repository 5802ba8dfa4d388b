// The "Trace" window: every entry of a port's trace (or of a trace file opened on its own) in a
// virtual table, decoded when shown, with filters, "Find", "Pause", "Follow", "Copy" and the trace
// files ("Save...", "Record...", "Open...").
//
// Thread rule: every member runs on the window thread. refresh_ (four times a second; sooner while matching
// lags) takes a new snapshot of the store (never waiting for its writers: its lock is held for the copy of
// the chunk list only), adds the rows of the new entries, matches a bounded batch of new entries against the
// filter in force, and moves a running "Find" on. The filter run (TraceFilterRun) works on a
// worker thread of its own over a snapshot and posts its batches to this window (generation_
// tells a stale run's batches apart); saving and loading run on WindowWorkers. The store, owned
// by the port (or by this window for a file) outlives the window; the workers go with the window,
// before the store it owns.
#pragma once

#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "trace/TraceFilter.h"
#include "trace/TraceFilterRun.h"
#include "trace/TraceRowSearch.h"
#include "traffic/FrameStore.h"
#include "ui/ChildDialog.h"
#include "ui/WindowWorker.h"
#include "windows/trace/TraceTableModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace orvane {

class FileDialogs;
class Prompter;
class TraceFilterPanel;
class TraceRecorder;
struct TraceLoadResult;
struct TraceRecordResult;
struct TraceSaveResult;

struct TraceWindowSetup {
    // The interface the trace is of ("can0", "Kvaser+ 0"), or the file's name: the title reads
    // "Trace - <name>".
    std::string name;
    // The name written into saved files for frames without one.
    std::string interfaceName = "can0";
    // A port's trace can be recorded; a file's cannot.
    bool recordable = true;
    // "Open...": opens a trace file in a window of its own.
    std::function<void()> openFile;
};

class TraceWindow : public ChildDialog {
public:
    // A port's trace: store is the port's and outlives the window.
    TraceWindow(QWidget* owner, FrameStore& store, Prompter& prompter, FileDialogs& files,
                TraceWindowSetup setup);
    // A trace of the window's own (a file's), filled by Load.
    TraceWindow(QWidget* owner, std::unique_ptr<FrameStore> store, Prompter& prompter, FileDialogs& files,
                TraceWindowSetup setup);
    ~TraceWindow() override;

    // Reads a trace file into the window's store on a worker ("Loading ...", "Cancel"); a fault is
    // said once in a box.
    void Load(const std::string& path);

    // The rows shown (tests and the renderer).
    TraceTableModel& Model() { return model_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TraceWindow(QWidget* owner, FrameStore& store, std::unique_ptr<FrameStore>&& own, Prompter& prompter,
                FileDialogs& files, TraceWindowSetup setup);
    QWidget* BuildTopRow();
    QWidget* BuildFindRow();
    QWidget* BuildTable();
    QWidget* BuildFileRow();

    void Refresh();
    void ApplyFilter();
    void StartFilterRun(const TraceFilter& filter);
    void MatchNewEntries();
    void FilterBatch(std::uint64_t generation, const std::vector<std::uint64_t>& matches,
                     std::uint64_t scannedTo);
    void FilterDone(std::uint64_t generation);
    void StartFind(bool forward);
    void StepFind();
    void CopySelection();
    void SetPaused(bool paused);
    // The timer's refresh: none while nothing it shows has changed (an idle port costs nothing).
    void RefreshIfChanged();
    // Matching new entries with the filter lags behind the snapshot shown.
    bool MatchingBehind() const;
    void UpdateStatus();
    void Save();
    void Saved(const std::string& path, const TraceSaveResult& result);
    void ToggleRecording();
    void StartRecording();
    void RecordingEnded(const TraceRecordResult& result);
    void Loaded(const std::string& path, const TraceLoadResult& result);

    std::unique_ptr<FrameStore> ownStore_;
    FrameStore& store_;
    Prompter& prompter_;
    FileDialogs& files_;
    const TraceWindowSetup setup_;

    TraceTableModel model_;
    QTimer refresh_;
    QTimer findTimer_;
    bool paused_ = false;
    // What the last refresh saw: the store's counts, the recording's, the filter run's end.
    struct RefreshMark {
        std::uint64_t appended = 0;
        std::uint64_t dropped = 0;
        std::uint64_t written = 0;
        bool recording = false;
        bool runDone = false;
        bool operator==(const RefreshMark&) const = default;
    };
    RefreshMark CurrentMark() const;  // what a refresh would see now
    RefreshMark seen_;

    // The filter in force: none when every entry is shown. Entries up to scannedTo_ have been
    // matched (by the run, then by MatchNewEntries).
    std::optional<TraceMatcher> matcher_;
    std::unique_ptr<TraceFilterRun> run_;
    std::uint64_t generation_ = 0;
    bool runDone_ = false;
    std::uint64_t runFirst_ = 0;
    std::uint64_t runEnd_ = 0;
    std::uint64_t scannedTo_ = 0;
    // Matches of the run's batches since the last refresh.
    std::vector<std::uint64_t> pendingMatches_;
    TraceRowSearch search_;

    TraceFilterPanel* filters_ = nullptr;
    QComboBox* timeMode_ = nullptr;
    QComboBox* format_ = nullptr;
    QPushButton* pause_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QLabel* waiting_ = nullptr;
    QLineEdit* find_ = nullptr;
    QLabel* findStatus_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* record_ = nullptr;
    QLabel* fileStatus_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* status_ = nullptr;

    std::unique_ptr<TraceRecorder> recorder_;
    std::string recordPath_;
    std::atomic<bool> cancelLoad_{false};
    // Last: they go first, before any store they use.
    WindowWorker saver_{*this};
    WindowWorker loader_{*this};
};

}  // namespace orvane
