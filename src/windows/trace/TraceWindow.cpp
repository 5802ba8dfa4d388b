/*
 * Builds the Trace window and keeps its table current on the window thread. The constructor lays
 * out the filter panel, the top row, the find row, the table and the file row, then starts the
 * refresh timer. Each refresh reads the store's counts into seen_, moves the model onto a fresh
 * snapshot unless paused, adds the matches the filter run posted, matches a time-bounded batch of
 * newer entries once the run has ended, and repaints. A filter change bumps generation_, so queued
 * calls from a stale run are ignored. "Find" runs in time-bounded steps that a zero-interval timer
 * keeps going, and Copy joins the selected rows as lines.
 */
#include "windows/trace/TraceWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <set>

#include "trace/TraceFilterText.h"
#include "trace/TraceRecorder.h"
#include "traffic/DisplayFormat.h"
#include "ui/FixedPitchLineDelegate.h"
#include "ui/Prompter.h"
#include "ui/WindowRefreshPace.h"
#include "windows/trace/TraceFilterPanel.h"

namespace orvane {

namespace {

// New rows show at the window thread's pace, four times a second where showing is cheap (a table
// repaint is the costliest work of steady traffic, and nobody reads rows that pass faster); while
// matching new entries lags behind the store, the next refresh comes sooner.
constexpr int kCatchUpMs = 40;
// While nothing comes, the window looks for new entries once a second (an idle port costs next to
// nothing); the first entries after a quiet spell show within that.
constexpr int kIdleMs = 1000;
// The window thread's time for matching new entries per refresh and for one step of "Find", taken
// in blocks of entries or rows between looks at the clock: a text filter or search decodes every
// entry it looks at, a few microseconds each, so counts alone could not bound the time.
constexpr auto kWorkPerTurn = std::chrono::milliseconds(8);
// The clock is read once per block, so a turn can run past kWorkPerTurn by at most one block: 1024
// entries when matching, 256 rows when finding.
constexpr std::uint64_t kEntriesPerBlock = 1024;
constexpr std::uint64_t kRowsPerBlock = 256;
// The window's starting size in pixels, set once in the constructor.
constexpr int kWidth = 1000;
constexpr int kHeight = 640;

// Converts exactly size() bytes as UTF-8, so the text needs no terminating zero.
QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A string_view need not end in a zero byte, so its size is what bounds the read.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Not auto-default, so Return in a field such as the find field does not also click one of these
// buttons.
QPushButton* Button(QWidget* parent, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// A port's trace: the store is borrowed, so the delegated constructor gets no owner.
TraceWindow::TraceWindow(QWidget* owner, FrameStore& store, Prompter& prompter, FileDialogs& files,
                         TraceWindowSetup setup)
    : TraceWindow(owner, store, nullptr, prompter, files, std::move(setup))
{
}

// store_ binds to the object itself, which keeps its address when the pointer moves into
// ownStore_, so the reference stays valid for the window's life.
TraceWindow::TraceWindow(QWidget* owner, std::unique_ptr<FrameStore> store, Prompter& prompter,
                         FileDialogs& files, TraceWindowSetup setup)
    : TraceWindow(owner, *store, std::move(store), prompter, files, std::move(setup))
{
}

TraceWindow::TraceWindow(QWidget* owner, FrameStore& store, std::unique_ptr<FrameStore>&& own,
                         Prompter& prompter, FileDialogs& files, TraceWindowSetup setup)
    : ChildDialog(owner),
      ownStore_(std::move(own)),
      store_(store),
      prompter_(prompter),
      files_(files),
      setup_(std::move(setup))
{
    setWindowTitle(QStringLiteral("Trace - ") + Text(setup_.name));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    // Every change in the filter panel goes through ApplyFilter.
    filters_ = new TraceFilterPanel(this, [this] { ApplyFilter(); });
    layout->addWidget(filters_);
    layout->addWidget(BuildTopRow());
    layout->addWidget(BuildFindRow());
    layout->addWidget(BuildTable(), 1);
    layout->addWidget(BuildFileRow());
    status_ = new QLabel(this);
    layout->addWidget(status_);

    connect(&refresh_, &QTimer::timeout, this, [this] { RefreshIfChanged(); });
    refresh_.start(NextRefreshInterval());
    // With a zero interval, a long search takes one step per pass of the event loop, and painting
    // and input are handled between the steps.
    findTimer_.setInterval(0);
    connect(&findTimer_, &QTimer::timeout, this, [this] { StepFind(); });
    // The rows take the keys first (arrows, Ctrl+C), not a filter field with its blinking cursor.
    table_->setFocus();
    // Fills the table and the status line at once rather than on the first timer tick.
    Refresh();
}

TraceWindow::~TraceWindow()
{
    // The filter run and the recording stop before the model and the store they read go.
    run_.reset();
    recorder_.reset();
    // A load still running reads this flag through the reference it captured, so it sees the stop
    // request.
    cancelLoad_ = true;
}

QWidget* TraceWindow::BuildTopRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Time:"), row));
    timeMode_ = new QComboBox(row);
    // The combo's indices follow kTraceTimeModeNames, so an index is cast straight to a
    // TraceTimeMode.
    for (const std::string_view name : kTraceTimeModeNames) timeMode_->addItem(Text(name));
    connect(timeMode_, &QComboBox::currentIndexChanged, this,
            [this](int index) { model_.SetTimeMode(static_cast<TraceTimeMode>(index)); });
    layout->addWidget(timeMode_);
    layout->addWidget(new QLabel(QStringLiteral("Display format:"), row));
    format_ = new QComboBox(row);
    // One entry for each format from CanLayer2 through Tova; ApplyFilter also reads this index as
    // the filter's text format.
    for (int index = CanLayer2; index <= Tova; ++index) format_->addItem(Text(*DisplayFormatName(index)));
    connect(format_, &QComboBox::currentIndexChanged, this,
            [this](int index) { model_.SetDisplayFormat(index); });
    layout->addWidget(format_);
    layout->addStretch(1);
    pause_ = Button(row, QStringLiteral("Pause"));
    pause_->setCheckable(true);
    connect(pause_, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });
    layout->addWidget(pause_);
    waiting_ = new QLabel(row);
    layout->addWidget(waiting_);
    follow_ = new QCheckBox(QStringLiteral("Follow"), row);
    follow_->setChecked(true);
    // Checking Follow scrolls at once; after that, each refresh that adds rows scrolls to the
    // bottom for as long as it stays checked.
    connect(follow_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) table_->scrollToBottom();
    });
    layout->addWidget(follow_);
    QPushButton* copy = Button(row, QStringLiteral("Copy"));
    connect(copy, &QPushButton::clicked, this, [this] { CopySelection(); });
    layout->addWidget(copy);
    return row;
}

QWidget* TraceWindow::BuildFindRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Find:"), row));
    find_ = new QLineEdit(row);
    // Caps the search text at 256 characters.
    find_->setMaxLength(256);
    // Return and "Next" search forward from the current row, and "Previous" searches backward.
    connect(find_, &QLineEdit::returnPressed, this, [this] { StartFind(true); });
    layout->addWidget(find_, 1);
    QPushButton* next = Button(row, QStringLiteral("Next"));
    connect(next, &QPushButton::clicked, this, [this] { StartFind(true); });
    layout->addWidget(next);
    QPushButton* previous = Button(row, QStringLiteral("Previous"));
    connect(previous, &QPushButton::clicked, this, [this] { StartFind(false); });
    layout->addWidget(previous);
    findStatus_ = new QLabel(row);
    layout->addWidget(findStatus_);
    return row;
}

QWidget* TraceWindow::BuildTable()
{
    table_ = new QTableView(this);
    table_->setModel(&model_);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    table_->setItemDelegate(new FixedPitchLineDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    // Every row as high as one line: no row is measured, whatever the count.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is one font line high plus 4 pixels.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->verticalHeader()->hide();
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // Column widths are given in digit widths: the first column gets 17 digits. The sixth column
    // is not sized, because setStretchLastSection gives it the space that is left.
    const int digit = table_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {17, 4, 10, 5, 26};
    for (int column = 0; column < 5; ++column) header->resizeSection(column, digit * widths[column]);
    auto* copy = new QAction(QStringLiteral("Copy"), table_);
    // Ctrl+C works wherever focus is inside the table, and ActionsContextMenu also puts the action
    // on the right-click menu.
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, [this] { CopySelection(); });
    table_->addAction(copy);
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    return table_;
}

QWidget* TraceWindow::BuildFileRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QPushButton* save = Button(row, QStringLiteral("Save..."));
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    layout->addWidget(save);
    record_ = Button(row, QStringLiteral("Record..."));
    // Hidden in a window of a file, whose setup has recordable set to false.
    record_->setVisible(setup_.recordable);
    connect(record_, &QPushButton::clicked, this, [this] { ToggleRecording(); });
    layout->addWidget(record_);
    QPushButton* open = Button(row, QStringLiteral("Open..."));
    // Disabled when no openFile callback was given; the lambda checks again before calling it.
    open->setEnabled(static_cast<bool>(setup_.openFile));
    connect(open, &QPushButton::clicked, this, [this] {
        if (setup_.openFile) setup_.openFile();
    });
    layout->addWidget(open);
    fileStatus_ = new QLabel(row);
    layout->addWidget(fileStatus_, 1);
    cancelButton_ = Button(row, QStringLiteral("Cancel"));
    cancelButton_->hide();
    // Cancel only sets the flag: the load reads it, and Loaded hides the button again.
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelLoad_ = true; });
    layout->addWidget(cancelButton_);
    return row;
}

void TraceWindow::closeEvent(QCloseEvent* event)
{
    // A window closed while loading stops the load; a recording goes on (the port's window ends it).
    if (loader_.Busy()) cancelLoad_ = true;
    ChildDialog::closeEvent(event);
}

// --- Refresh ----------------------------------------------------------------

TraceWindow::RefreshMark TraceWindow::CurrentMark() const
{
    // written counts only while recording. When the recording finishes, the mark drops to false
    // and 0, so the next tick does one refresh to show the change.
    const bool recording = recorder_ && !recorder_->Finished();
    return {store_.Appended(), store_.Dropped(), recording ? recorder_->Written() : 0, recording, runDone_};
}

void TraceWindow::RefreshIfChanged()
{
    // Skips the refresh when no count has changed, no batch is waiting and no matching is behind;
    // the next look is then a second away.
    if (CurrentMark() == seen_ && pendingMatches_.empty() && !MatchingBehind()) {
        refresh_.setInterval(kIdleMs);
        return;
    }
    Refresh();
}

void TraceWindow::Refresh()
{
    // Made first, so its lifetime spans every step below.
    const RefreshCost cost;
    // The counts are read before the snapshot is taken. An entry appended between the two is then
    // missing from seen_, so the next tick refreshes again instead of treating it as already
    // shown.
    seen_ = CurrentMark();
    const bool recording = seen_.recording;
    // While paused, the model keeps its old snapshot and only the status lines change.
    if (!paused_) {
        const std::uint64_t before = model_.Rows();
        const std::uint64_t removed = model_.SetView(store_.Snapshot());
        // Shifts a running Find's row numbers down by the rows taken away at the top, so it keeps
        // pointing at the same entries.
        search_.RowsRemovedAtTop(removed);
        // The run's matches go in before MatchNewEntries adds later entries, which keeps
        // AddMatches's input ascending.
        model_.AddMatches(pendingMatches_);
        pendingMatches_.clear();
        // Only once the run has ended: before that, entries past runEnd_ would go in ahead of run
        // batches still to come for earlier entries.
        if (matcher_ && runDone_) MatchNewEntries();
        if (follow_->isChecked() && model_.Rows() != before) table_->scrollToBottom();
        // Painted now, so that its cost counts in the refresh's (and so in the pace).
        if (model_.Rows() != before || removed > 0) table_->viewport()->repaint();
    }
    // Catches up every 40 ms while matching lags behind; otherwise the usual pace applies.
    if (MatchingBehind()) {
        refresh_.setInterval(kCatchUpMs);
    } else {
        refresh_.setInterval(NextRefreshInterval());
    }
    // The frame count of a running recording is refreshed on every refresh.
    if (recording)
        fileStatus_->setText(QStringLiteral("Recording to %1: %2 frames")
                                 .arg(QString::fromStdString(recordPath_))
                                 .arg(recorder_->Written()));
    UpdateStatus();
    // The lines below the table too.
    status_->repaint();
    if (recording) fileStatus_->repaint();
}

bool TraceWindow::MatchingBehind() const
{
    // True only when a filter is in force, its run has ended and the scan has not yet reached the
    // snapshot's end; being paused never counts as behind.
    return !paused_ && matcher_ && runDone_ && scannedTo_ < model_.View().End();
}

void TraceWindow::UpdateStatus()
{
    const FrameStoreView& view = model_.View();
    status_->setText(Text(TraceStatusText(model_.Rows(), view.Size(), store_.Dropped(), store_.Budget())));
    // The number waiting is the entries appended since the snapshot: 1500 appended with a snapshot
    // ending at 1200 shows 300.
    if (paused_) waiting_->setText(Text(TracePausedText(store_.Appended() - view.End())));
}

void TraceWindow::SetPaused(bool paused)
{
    paused_ = paused;
    // Resuming clears the waiting count, and the refresh catches up at once.
    if (!paused) waiting_->clear();
    Refresh();
}

// --- Filters ----------------------------------------------------------------

void TraceWindow::ApplyFilter()
{
    TraceFilterFields fields = filters_->Fields();
    // Text filters read the entries in the display format chosen in the combo.
    fields.textFormat = format_->currentIndex();
    const TraceFilterReading reading = ReadTraceFilter(fields);
    // On a reading error the filter in force stays as it was.
    if (!reading.error.empty()) {
        prompter_.Ask(QStringLiteral("Trace"),
                      QStringLiteral("The filter was not applied.\n") + Text(reading.error),
                      PromptButtons::Ok, this);
        return;
    }
    // A new filter stops the old run first: none of its batches is taken any more.
    run_.reset();
    // Batches already queued carry the old number, so FilterBatch and FilterDone drop them.
    ++generation_;
    pendingMatches_.clear();
    // The search's row numbers belong to the old rows, so a running Find ends here.
    search_.Cancel();
    findTimer_.stop();
    // A filter that passes every entry needs no matcher: every entry of the snapshot becomes a
    // row.
    if (reading.filter.PassesAll()) {
        matcher_.reset();
        model_.ShowAll();
        filters_->SetProgress({});
    } else {
        StartFilterRun(reading.filter);
    }
    if (follow_->isChecked()) table_->scrollToBottom();
    UpdateStatus();
}

void TraceWindow::StartFilterRun(const TraceFilter& filter)
{
    // Kept after the run ends to match the entries that arrive past runEnd_.
    matcher_.emplace(filter);
    model_.ShowMatches();
    const FrameStoreView& view = model_.View();
    runDone_ = false;
    // The run covers [First, End) of the snapshot the model shows now; entries beyond it are
    // matched later by MatchNewEntries.
    runFirst_ = view.First();
    runEnd_ = view.End();
    scannedTo_ = runFirst_;
    filters_->SetProgress(QStringLiteral("Filtering: 0%"));
    // Copied by value, so each queued call carries the generation its run was started under.
    const std::uint64_t generation = generation_;
    // Both callbacks run on the run's worker thread, and each one posts the real work back to the
    // window thread as a queued call. The matches are moved into the posted lambda.
    run_ = std::make_unique<TraceFilterRun>(
        view, filter,
        [this, generation](std::vector<std::uint64_t> matches, std::uint64_t scannedTo) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, matches = std::move(matches), scannedTo] {
                    FilterBatch(generation, matches, scannedTo);
                },
                Qt::QueuedConnection);
        },
        [this, generation] {
            QMetaObject::invokeMethod(
                this, [this, generation] { FilterDone(generation); }, Qt::QueuedConnection);
        });
}

void TraceWindow::FilterBatch(std::uint64_t generation, const std::vector<std::uint64_t>& matches,
                              std::uint64_t scannedTo)
{
    if (generation != generation_) return;
    // The rows go in on the next refresh, all batches since in one insertion: a table of millions
    // of rows pays for each insertion, however few rows it brings.
    pendingMatches_.insert(pendingMatches_.end(), matches.begin(), matches.end());
    // max keeps the scan mark from moving back.
    scannedTo_ = std::max(scannedTo_, scannedTo);
    const std::uint64_t total = runEnd_ - runFirst_;
    // Guards the unsigned subtraction when scannedTo_ is below runFirst_. For example, with
    // runFirst_ 1000, runEnd_ 5000 and scannedTo_ 3000, the progress is 2000 × 100 / 4000 = 50%;
    // an empty range shows 100%.
    const std::uint64_t done = scannedTo_ > runFirst_ ? scannedTo_ - runFirst_ : 0;
    filters_->SetProgress(QStringLiteral("Filtering: %1%").arg(total == 0 ? 100 : done * 100 / total));
}

void TraceWindow::FilterDone(std::uint64_t generation)
{
    if (generation != generation_) return;
    runDone_ = true;
    // Moved to at least runEnd_, so MatchNewEntries starts right after the run's range.
    scannedTo_ = std::max(scannedTo_, runEnd_);
    filters_->SetProgress({});
    // Refreshes at once to show the last batches and to start matching the newer entries.
    Refresh();
}

void TraceWindow::MatchNewEntries()
{
    const FrameStoreView& view = model_.View();
    // Entries the store has dropped below view.First() are skipped, not scanned.
    scannedTo_ = std::max(scannedTo_, view.First());
    std::vector<std::uint64_t> matches;
    const auto until = std::chrono::steady_clock::now() + kWorkPerTurn;
    // Blocks of 1024 entries until 8 ms have passed. If 5000 entries are waiting and only three
    // blocks fit in that time, scannedTo_ stops at 3072 past its start, and MatchingBehind brings
    // the next refresh in 40 ms.
    while (scannedTo_ < view.End() && std::chrono::steady_clock::now() < until) {
        const std::uint64_t to = std::min(view.End(), scannedTo_ + kEntriesPerBlock);
        view.ForEach(scannedTo_, to, [&](std::uint64_t n, const TraceRecord& record) {
            if (matcher_->Matches(view, n, record)) matches.push_back(n);
        });
        scannedTo_ = to;
    }
    // Everything this turn found goes in as one insertion.
    model_.AddMatches(matches);
}

// --- Find, copy -------------------------------------------------------------

void TraceWindow::StartFind(bool forward)
{
    const QModelIndex current = table_->currentIndex();
    // With no current row, the search starts at Rows(), one past the last row.
    const std::uint64_t from = current.isValid() ? static_cast<std::uint64_t>(current.row()) : model_.Rows();
    search_.Start(find_->text().toStdString(), from, forward, model_.Rows());
    findStatus_->setText(QStringLiteral("Searching..."));
    StepFind();
}

void TraceWindow::StepFind()
{
    // Each row is decoded only when the search looks at it.
    const auto textOf = [this](std::uint64_t row) { return model_.DecodedText(row); };
    const auto until = std::chrono::steady_clock::now() + kWorkPerTurn;
    TraceRowSearch::Step step = TraceRowSearch::Step::Going;
    while (step == TraceRowSearch::Step::Going && std::chrono::steady_clock::now() < until)
        step = search_.Continue(kRowsPerBlock, textOf);
    // Still going: the zero-interval timer runs the next step on a later pass of the event loop.
    if (step == TraceRowSearch::Step::Going) {
        findTimer_.start();
        return;
    }
    findTimer_.stop();
    if (step == TraceRowSearch::Step::NotFound) {
        findStatus_->setText(QStringLiteral("Not found"));
        return;
    }
    findStatus_->clear();
    const QModelIndex found = model_.index(static_cast<int>(search_.FoundRow()), kColumnDecoded);
    // The row found stays in view: following would move it away.
    follow_->setChecked(false);
    table_->setCurrentIndex(found);
    // Selects the whole row and clears any earlier selection.
    table_->selectionModel()->select(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(found, QAbstractItemView::PositionAtCenter);
}

void TraceWindow::CopySelection()
{
    std::set<int> rows;
    // selectedIndexes gives one index per cell, and the set keeps each row once, in ascending
    // order.
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes()) rows.insert(index.row());
    QString text;
    for (const int row : rows) {
        // Rows outside the model's current count are skipped.
        if (row < 0 || static_cast<std::uint64_t>(row) >= model_.Rows()) continue;
        text += Text(TraceRowLine(model_.RowTexts(static_cast<std::uint64_t>(row))));
        text += QLatin1Char('\n');
    }
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace orvane
