/*
 * Base dialog for the TOVA parameter windows: it builds the shared header and footer rows, keeps
 * one control slot per item of the parameter table, forwards Read, Write, Save and "Set" to a
 * ParameterEngine, and mirrors the engine's run state in its buttons and inputs. The engine
 * reports back only through sink_, whose three callbacks land in ShowProgress, RunEnded and
 * HandleTask. items_ has one slot per table item and is filled by subclasses through ItemEdit,
 * ItemBox and ItemText. FieldTexts and RefreshFieldsFromCache both read it by item index, the same
 * index as the engine cache's snapshot. HeaderRow and FooterRow must have run before LoadState,
 * ShowRunState or any run, because those use the buttons, the progress label and the node field
 * they place.
 */
#include "windows/tova/ParameterWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "canopen/PortSession.h"
#include "device/ParameterNode.h"
#include "device/ParameterRules.h"
#include "ui/FormWidgets.h"
#include "ui/Prompter.h"
#include "windows/tova/NodeIdRow.h"

namespace orvane {

namespace {

// The characters a run reads of an item field.
constexpr int kItemFieldChars = 49;

// Builds the QString from the view's explicit length as UTF-8, so the view needs no terminating
// NUL.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Members are built in declaration order: sink_'s callbacks capture this, and engine_ comes last
// so it can be handed the already built sink_ and a fresh SDO client of the port session.
ParameterWindow::ParameterWindow(QWidget* owner, PortSession& session, Prompter& prompter,
                                 const ParameterTable& table, ParameterWindowKind kind)
    : ChildDialog(owner),
      session_(session),
      prompter_(prompter),
      kind_(std::move(kind)),
      node_(NodeIdField(this)),
      items_(table.items.size()),
      sink_(*this, {[this](std::uint64_t run, int item, int count) { ShowProgress(run, item, count); },
                    [this](const RunReport& report) { RunEnded(report); },
                    [this](const TaskReport& report) { HandleTask(report); }}),
      engine_(std::make_unique<ParameterEngine>(table, session.MakeSdoClient(), sink_))
{
    setWindowTitle(kind_.title);
}

// Resets the engine inside the body, so its workers are stopped before any member, such as sink_,
// or the base's child widgets are destroyed.
ParameterWindow::~ParameterWindow()
{
    engine_.reset();
}

// items_.at throws for an item index beyond the table's size. The edit has no parent until the
// caller puts it into a layout.
QLineEdit* ParameterWindow::ItemEdit(std::size_t item)
{
    auto* edit = new QLineEdit;
    edit->setMaxLength(kItemFieldChars);
    items_.at(item).edit = edit;
    return edit;
}

QCheckBox* ParameterWindow::ItemBox(std::size_t item, const QString& text)
{
    auto* box = new QCheckBox(text);
    items_.at(item).box = box;
    return box;
}

QLabel* ParameterWindow::ItemText(std::size_t item)
{
    auto* label = new QLabel;
    items_.at(item).text = label;
    return label;
}

// ShowRunState enables every widget listed here only while the engine is idle.
void ParameterWindow::LockDuringRuns(QWidget* input)
{
    locked_.push_back(input);
}

// invalidText is captured as a view, so the characters it points to must outlive the row. "Set"
// stays silent when the node field holds no node ID. A text refused by CheckSetAll shows its
// message; an accepted value starts a set-all run for every channel's entry of index.
QLayout* ParameterWindow::SetAllRow(const QString& label, int fieldWidth, ItemKind kind,
                                    std::string_view invalidText, std::uint16_t index)
{
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit;
    field->setMaxLength(49);
    field->setFixedWidth(fieldWidth);
    auto* set = new QPushButton(QStringLiteral("Set"));
    set->setAutoDefault(false);
    connect(set, &QPushButton::clicked, this, [this, field, kind, invalidText, index] {
        const std::optional<int> node = Node();
        if (!node) return;
        const SetAllCheck value = CheckSetAll(field->text().toStdString(), kind, invalidText);
        if (const auto* refused = std::get_if<FormMessage>(&value)) return ShowBox(*refused, this);
        if (const auto* checked = std::get_if<std::int32_t>(&value))
            Engine().StartSetAll(*node, index, *checked);
    });
    row->addWidget(new QLabel(label));
    row->addWidget(field);
    row->addWidget(set);
    row->addStretch();
    LockDuringRuns(field);
    LockDuringRuns(set);
    return row;
}

// node_ was made in the constructor; this only sizes it and places it, followed by the refresh and
// clear buttons.
QLayout* ParameterWindow::HeaderRow()
{
    node_->setMaximumWidth(60);
    QHBoxLayout* row = NodeIdRow(node_);
    refresh_ = new QPushButton(QStringLiteral("Refresh Fields from Cache"));
    clear_ = new QPushButton(kind_.clearText);
    connect(refresh_, &QPushButton::clicked, this, &ParameterWindow::RefreshFieldsFromCache);
    connect(clear_, &QPushButton::clicked, this, &ParameterWindow::ClearAllFields);
    row->addWidget(refresh_);
    row->addWidget(clear_);
    return row;
}

// autoDefault is turned off on every button so that Enter in a field presses none of them. "Close"
// goes through reject, so kind_.closeEndsRuns applies to it as well as to the window frame.
QLayout* ParameterWindow::FooterRow()
{
    auto* row = new QHBoxLayout;
    progress_ = new QLabel;
    row->addWidget(progress_);
    row->addStretch();
    read_ = new QPushButton(QStringLiteral("Read"));
    write_ = new QPushButton(QStringLiteral("Write"));
    save_ = new QPushButton(QStringLiteral("Save"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(read_, &QPushButton::clicked, this, &ParameterWindow::Read);
    connect(write_, &QPushButton::clicked, this, &ParameterWindow::Write);
    connect(save_, &QPushButton::clicked, this, &ParameterWindow::Save);
    connect(close, &QPushButton::clicked, this, &ParameterWindow::reject);
    for (QPushButton* button : {read_, write_, save_, close}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    return row;
}

// The fields are filled from the cache only when idle; during a run they stay as they are until
// RunEnded. Opened runs only when the proposed node text parses.
void ParameterWindow::LoadState()
{
    ShowProposedNode(*node_, session_);
    if (engine_->State() == RunState::Idle) RefreshFieldsFromCache();
    if (const std::optional<int> node = Node()) Opened(*node);
}

void ParameterWindow::reject()
{
    if (kind_.closeEndsRuns) CancelRun();
    ChildDialog::reject();
}

// Unlike RunNode, shows no box for a refused text.
std::optional<int> ParameterWindow::Node() const
{
    return ParameterNode(node_->text().toStdString());
}

void ParameterWindow::ShowBox(const FormMessage& message, QWidget* owner)
{
    ShowFormMessage(prompter_, message, owner);
}

// With nodeMessagesOnRuns false, a refused node ends Read or Write without any message.
std::optional<int> ParameterWindow::RunNode()
{
    const auto node = CheckParameterNode(node_->text().toStdString());
    if (const auto* refused = std::get_if<FormMessage>(&node)) {
        if (kind_.nodeMessagesOnRuns) ShowBox(*refused, this);
        return std::nullopt;
    }
    return std::get<int>(node);
}

// While reading, this button reads "Cancel", so a second press ends the run. During a write the
// button is disabled, so that case never reaches here.
void ParameterWindow::Read()
{
    if (engine_->State() == RunState::Reading) return CancelRun();
    const std::optional<int> node = RunNode();
    if (!node) return;
    engine_->StartRead(*node);
    ShowRunState();
}

void ParameterWindow::Write()
{
    if (engine_->State() == RunState::Writing) return CancelRun();
    const std::optional<int> node = RunNode();
    if (!node) return;
    const ParameterTexts& texts = engine_->Table().texts;
    const QPointer<ParameterWindow> alive(this);  // the port window may go while the box is open
    const PromptAnswer answer =
        prompter_.Ask(QStringLiteral("Question"), Text(texts.writeQuestion), PromptButtons::YesNo, this);
    // The window was destroyed while the modal question was open, so no member may be touched.
    if (alive == nullptr) return;
    // Any answer but Yes, including a closed box, shows the cancelled message and starts nothing.
    if (answer != PromptAnswer::Yes) return ShowBox({"Cancelled", std::string(kUserCancelled)}, this);
    // The field texts are taken once, at the start, so edits made after this do not change the
    // running write.
    engine_->StartWrite(*node, FieldTexts());
    ShowRunState();
}

// Save always shows why a node text is refused, whatever the window kind. Unlike Write, a No
// answer ends silently.
void ParameterWindow::Save()
{
    const auto node = CheckParameterNode(node_->text().toStdString());
    if (const auto* refused = std::get_if<FormMessage>(&node)) return ShowBox(*refused, this);
    const QPointer<ParameterWindow> alive(this);
    const PromptAnswer answer = prompter_.Ask(
        QStringLiteral("Question"), Text(engine_->Table().texts.saveQuestion), PromptButtons::YesNo, this);
    if (alive == nullptr || answer != PromptAnswer::Yes) return;
    engine_->StartSave(std::get<int>(node));
}

// values[i] belongs to item i, so the snapshot is taken to hold at least one entry per item. A
// check box changes only when its value is cached: exactly 1 checks it, any other value unchecks
// it, and no value leaves it untouched.
void ParameterWindow::RefreshFieldsFromCache()
{
    const std::vector<std::optional<std::int32_t>> values = engine_->Cache().Snapshot();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const ItemControl& control = items_[i];
        if (control.edit != nullptr) control.edit->setText(QString::fromStdString(CachedText(values[i])));
        if (control.text != nullptr) control.text->setText(QString::fromStdString(CachedText(values[i])));
        if (control.box != nullptr && values[i]) control.box->setChecked(*values[i] == 1);
    }
}

// After clearing, edits and labels show the empty-cache text, while check boxes keep their state.
void ParameterWindow::ClearAllFields()
{
    engine_->Cache().Clear();
    RefreshFieldsFromCache();
}

// Returns one text per item, in table order. An edit takes precedence over a check box, a check
// box gives "1" or "0", and a label-only item gives an empty string, so positions always line up
// with the table.
std::vector<std::string> ParameterWindow::FieldTexts() const
{
    std::vector<std::string> texts;
    texts.reserve(items_.size());
    for (const ItemControl& control : items_) {
        if (control.edit != nullptr) {
            texts.push_back(control.edit->text().toStdString());
        } else if (control.box != nullptr) {
            texts.push_back(control.box->isChecked() ? "1" : "0");
        } else {
            texts.emplace_back();
        }
    }
    return texts;
}

void ParameterWindow::CancelRun()
{
    engine_->Cancel();
    ShowRunState();
}

// While reading, for example, Read says "Cancel" and stays enabled, Write is disabled, and Save
// stays enabled only if the window kind allows it. All item controls, locked inputs, the node
// field, refresh and clear are disabled. The progress text is cleared only on return to idle.
void ParameterWindow::ShowRunState()
{
    const RunState state = engine_->State();
    const bool idle = state == RunState::Idle;
    read_->setText(state == RunState::Reading ? QStringLiteral("Cancel") : QStringLiteral("Read"));
    write_->setText(state == RunState::Writing ? QStringLiteral("Cancel") : QStringLiteral("Write"));
    read_->setEnabled(state != RunState::Writing);
    write_->setEnabled(state != RunState::Reading);
    save_->setEnabled(idle || kind_.saveDuringRuns);
    for (QWidget* input :
         {static_cast<QWidget*>(node_), static_cast<QWidget*>(refresh_), static_cast<QWidget*>(clear_)})
        input->setEnabled(idle);
    for (const ItemControl& control : items_) {
        if (control.edit != nullptr) control.edit->setEnabled(idle);
        if (control.box != nullptr) control.box->setEnabled(idle);
    }
    for (QWidget* input : locked_) input->setEnabled(idle);
    if (idle) progress_->clear();
}

// Progress from a run that is no longer the engine's current one is dropped, so a late report of a
// cancelled run cannot overwrite the label.
void ParameterWindow::ShowProgress(std::uint64_t run, int item, int count)
{
    if (!engine_->IsCurrent(run)) return;
    const QString what =
        engine_->State() == RunState::Reading ? QStringLiteral("Reading") : QStringLiteral("Writing");
    progress_->setText(QStringLiteral("%1 item %2 of %3").arg(what).arg(item).arg(count));
}

void ParameterWindow::RunEnded(const RunReport& report)
{
    // When the engine does not settle this report, for example a stale run's, nothing changes on
    // screen.
    if (!engine_->Settle(report)) return;
    ShowRunState();
    // Only a read reloads the fields; after a write the user's texts stay as typed.
    if (report.kind == RunKind::Read) RefreshFieldsFromCache();
    // The summary box has no owner window; when RunSummary yields nothing, as for a cancelled run,
    // no box appears.
    if (const std::optional<FormMessage> summary = RunSummary(engine_->Table(), report))
        ShowBox(*summary, nullptr);
}

void ParameterWindow::HandleTask(const TaskReport& report)
{
    // Save reports are answered here with the save summary; every other task report goes to the
    // subclass through TaskEnded.
    if (report.kind == TaskKind::Save) return ShowBox(SaveSummary(engine_->Table(), report.Ok()), this);
    TaskEnded(report);
}

}  // namespace orvane
