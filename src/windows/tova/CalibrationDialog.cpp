/*
 * Builds a window with a "File" menu, a node row, a help text and a grid with one check box and a
 * column of fields per ADC range. Read, Write and Erase take the node, the chosen ranges and (for
 * Write) the field texts, ask for confirmation and expert access where needed, and hand the work
 * to jobs_. jobs_ reports through sink_ to ShowConstant and Ended. Opening a file fills the fields
 * all or nothing, and saving runs on fileWriter_. Boxes without an owner are shown one after
 * another through ShowBox's queue.
 */
#include "windows/tova/CalibrationDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>

#include "canopen/PortSession.h"
#include "device/CalibrationFile.h"
#include "device/ParameterNode.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialogs.h"
#include "ui/FormWidgets.h"
#include "ui/Prompter.h"
#include "windows/tova/NodeIdRow.h"

namespace orvane {

namespace {

// The pixel width of each field, also used to cap the help text's width. If kCalibrationColumns
// were 6, the cap would be 90 × 7 = 630, which spans the row-label column plus the range columns.
constexpr int kFieldWidth = 90;

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Converts the path to the local 8-bit file-name encoding for the std::string file functions.
std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// sink_ is declared and built before jobs_, so jobs_ receives a constructed sink. The sink
// delivers each constant to ShowConstant and each sequence's report to Ended.
CalibrationDialog::CalibrationDialog(QWidget* owner, PortSession& session, Prompter& prompter,
                                     FileDialogs& files)
    : NodeFileDialog(owner, session, prompter, files),
      fileWriter_(*this),
      sink_(*this, {[this](int column, int row, std::optional<std::int32_t> value) {
                        ShowConstant(column, row, value);
                    },
                    [this](const CalibrationReport& report) { Ended(report); }}),
      jobs_(session.MakeSdoClient(), sink_)
{
    setWindowTitle(QStringLiteral("Calibration Constants"));
    node_->setMaximumWidth(60);
    QHBoxLayout* nodeRow = NodeIdRow(node_);

    auto* help = new QLabel(QStringLiteral(
        "Click the check boxes corresponding to the ADC range you wish to read, write or erase. "
        "The check for 'All' may be used to select or deselect all ADC ranges."));
    help->setWordWrap(true);

    all_ = new QCheckBox(QStringLiteral("All"));
    connect(all_, &QCheckBox::clicked, this, &CalibrationDialog::ChooseAll);
    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {
                                       {QStringLiteral("Read"), [this] { Read(); }},
                                       {QStringLiteral("Write"), [this] { Write(); }},
                                       {QStringLiteral("Erase..."), [this] { Erase(); }},
                                       {QStringLiteral("Close"), {}, DialogButton::Then::Reject},
                                   });
    // "All" goes at the far left of the button row.
    buttons.layout->insertWidget(0, all_);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(BuildMenu());
    layout->addLayout(nodeRow);
    layout->addWidget(help);
    layout->addWidget(BuildTable());
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    help->setMaximumWidth(kFieldWidth * (kCalibrationColumns + 1));
    LoadState();
}

QMenuBar* CalibrationDialog::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    connect(file->addAction(QStringLiteral("Open...")), &QAction::triggered, this,
            &CalibrationDialog::OpenFile);
    // saveAs_ is kept so the entry can be disabled while a file write runs.
    saveAs_ = file->addAction(QStringLiteral("Save As..."));
    connect(saveAs_, &QAction::triggered, this, &CalibrationDialog::SaveFile);
    return bar;
}

QWidget* CalibrationDialog::BuildTable()
{
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Gain Register")), 0, 0);
    // Grid row 0 holds the headings and rows 1 and up hold "#1", "#2" and so on. The field for
    // (column, row) sits at grid cell (row + 1, column + 1).
    for (int row = 0; row < kCalibrationRows; ++row)
        grid->addWidget(new QLabel(QStringLiteral("#%1").arg(row + 1)), row + 1, 0);
    for (int column = 0; column < kCalibrationColumns; ++column) {
        auto* range = new QCheckBox(Text(kCalibrationHeadings[column]));
        // clicked fires only on user clicks, not on setChecked. ChooseAll and LoadState therefore
        // change many boxes quietly and call FollowRanges once themselves.
        connect(range, &QCheckBox::clicked, this, &CalibrationDialog::FollowRanges);
        ranges_[column] = range;
        grid->addWidget(range, 0, column + 1);
        for (int row = 0; row < kCalibrationRows; ++row) {
            auto* field = new QLineEdit;
            field->setFixedWidth(kFieldWidth);
            fields_[column][row] = field;
            grid->addWidget(field, row + 1, column + 1);
        }
    }
    return table;
}

void CalibrationDialog::LoadState()
{
    ProposeNode();
    for (QCheckBox* range : ranges_) range->setChecked(false);
    for (const auto& column : fields_) {
        for (QLineEdit* field : column) field->clear();
    }
    // With no range checked, every field is disabled and "All" is cleared.
    FollowRanges();
}

void CalibrationDialog::ChooseAll(bool checked)
{
    for (QCheckBox* range : ranges_) range->setChecked(checked);
    FollowRanges();
}

void CalibrationDialog::FollowRanges()
{
    bool all = true;
    for (int column = 0; column < kCalibrationColumns; ++column) {
        const bool chosen = ranges_[column]->isChecked();
        for (QLineEdit* field : fields_[column]) field->setEnabled(chosen);
        // A single unchecked range makes all false. For example, unchecking one of six ranges
        // clears "All".
        all = all && chosen;
    }
    all_->setChecked(all);
}

RangeSelection CalibrationDialog::Ranges() const
{
    RangeSelection ranges{};
    for (int column = 0; column < kCalibrationColumns; ++column)
        ranges[column] = ranges_[column]->isChecked();
    return ranges;
}

CalibrationTexts CalibrationDialog::Texts() const
{
    CalibrationTexts texts;
    for (int column = 0; column < kCalibrationColumns; ++column) {
        for (int row = 0; row < kCalibrationRows; ++row)
            texts[column][row] = fields_[column][row]->text().toStdString();
    }
    return texts;
}

bool CalibrationDialog::Confirmed(const CalibrationQuestion& question)
{
    const QPointer<CalibrationDialog> alive(this);  // the port window may go while the box is open
    const PromptAnswer answer = prompter_.Ask(Text(question.warning.caption), Text(question.warning.text),
                                              PromptButtons::YesNoDefaultNo, this);
    // If the window was destroyed while the question was open, the answer counts as No and no
    // member is touched.
    if (alive == nullptr) return false;
    if (answer == PromptAnswer::Yes) return true;
    ShowBox(question.cancelled, this);
    return false;
}

// Expert access may have been locked while the question was open.
bool CalibrationDialog::ExpertAccessHeld()
{
    // The box has no owner, so it goes through the ShowBox queue and waits behind any box already
    // open.
    if (!session_.Expert().Locked()) return true;
    ShowBox(ExpertAccessNeeded(), nullptr);
    return false;
}

void CalibrationDialog::Read()
{
    const std::optional<int> node = CheckedNode();
    // With no range chosen, Read returns without a box.
    if (!node || !AnyRange(Ranges())) return;
    jobs_.StartRead(*node, Ranges());
}

void CalibrationDialog::Write()
{
    const std::optional<int> node = CheckedNode();
    if (!node) return;
    // Taken now: what the user changes while the question is open does not count.
    const RangeSelection ranges = Ranges();
    CalibrationTexts texts = Texts();
    // The question is asked only when there is something to write. Expert access is checked after
    // the question, because it can change while the question is open. texts is moved into the job.
    if (PlanConstantWrites(ranges, texts).empty() || !Confirmed(WriteQuestion()) || !ExpertAccessHeld())
        return;
    jobs_.StartWrite(*node, ranges, std::move(texts));
}

void CalibrationDialog::Erase()
{
    const std::optional<int> node = CheckedNode();
    if (!node) return;
    const RangeSelection ranges = Ranges();
    // Erase follows the same order: any range, then the question, then expert access.
    if (!AnyRange(ranges) || !Confirmed(EraseQuestion()) || !ExpertAccessHeld()) return;
    jobs_.StartErase(*node, ranges);
}

void CalibrationDialog::OpenFile()
{
    const QString path = files_.ChooseCalibrationFile(this, CalibrationFileUse::Open);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    const CalibrationFileRead read = ReadCalibrationFile(LocalPath(path));
    if (!read.Ok()) return ShowBox({"Error", read.error}, this);
    // A field that cannot hold a text whole refuses the whole file.
    for (int column = 0; column < kCalibrationColumns; ++column) {
        for (int row = 0; row < kCalibrationRows; ++row) {
            const std::optional<std::string>& text = read.update[column][row];
            // Every text is measured against its field's maxLength, in QString units, before any
            // field changes, so a refused file leaves all fields as they were.
            if (text && Text(*text).size() > fields_[column][row]->maxLength()) {
                return ShowBox({"Error", "The file's " + CalibrationFieldName(column, row) +
                                             " text is longer than a field can hold.\nNothing was loaded.\n" +
                                             path.toStdString()},
                               this);
            }
        }
    }
    for (int column = 0; column < kCalibrationColumns; ++column) {
        for (int row = 0; row < kCalibrationRows; ++row) {
            // An entry the file leaves empty keeps that field's current text.
            if (const std::optional<std::string>& text = read.update[column][row])
                fields_[column][row]->setText(Text(*text));
        }
    }
}

void CalibrationDialog::SaveFile()
{
    // This guards against a second write while one runs, in addition to the disabled entry.
    if (fileWriter_.Busy()) return;
    const QString path = files_.ChooseCalibrationFile(this, CalibrationFileUse::Save);
    if (path.isEmpty()) return;
    saveAs_->setEnabled(false);
    // The job gets copies of the path and the texts and ignores its stop token. An empty returned
    // string means the write succeeded.
    fileWriter_.Start<std::string>([path = LocalPath(path), texts = Texts()](
                                       std::stop_token) { return WriteCalibrationFile(path, texts); },
                                   [this](std::string error) {
                                       saveAs_->setEnabled(true);
                                       if (!error.empty()) ShowBox({"Error", error}, this);
                                   });
}

void CalibrationDialog::ShowConstant(int column, int row, std::optional<std::int32_t> value)
{
    // No value clears the field.
    fields_[column][row]->setText(value ? QString::number(*value) : QString());
}

void CalibrationDialog::Ended(const CalibrationReport& report)
{
    // A report that yields no summary shows no box.
    if (const std::optional<FormMessage> summary = CalibrationSummary(report)) ShowBox(*summary, nullptr);
}

// The sequences' boxes come one after another, in their order, never one over another: a summary
// that comes while one is open waits for it to close.
void CalibrationDialog::ShowBox(const FormMessage& message, QWidget* owner)
{
    // A box with an owner is shown at once and bypasses the queue.
    if (owner != nullptr) return ShowFormMessage(prompter_, message, owner);
    pendingSummaries_.push_back(message);
    if (showingSummaries_) return;
    showingSummaries_ = true;
    const QPointer<CalibrationDialog> alive(this);
    while (!pendingSummaries_.empty()) {
        // The message is copied and popped before the box opens, because a nested call may push
        // onto the queue while the box is open.
        const FormMessage next = pendingSummaries_.front();
        pendingSummaries_.pop_front();
        ShowFormMessage(prompter_, next, nullptr);
        // If the window is gone, the function returns without touching members, leaving
        // showingSummaries_ as it was.
        if (alive == nullptr) return;  // the port went while the box was open
    }
    showingSummaries_ = false;
}

}  // namespace orvane
