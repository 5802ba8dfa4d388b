/*
 * Runs the export and import of one node's configuration through a single WindowWorker. Each
 * button first checks the node and the calibration choice and picks a file, then starts a worker
 * task whose result arrives in a done handler on the window thread. Import takes up to three
 * worker steps in turn: read and compare (PlanDone), write the differences (ImportDone), then an
 * optional EEPROM store. Each step starts only from the handler of the one before it. ShowBusy
 * brackets every task, disabling the starters and the node field, and Progress posts the worker's
 * status text back to the window.
 */
#include "windows/tova/NodeConfigDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <chrono>

#include "canopen/PortSession.h"
#include "canopen/SdoClient.h"
#include "canopen/SdoClientForm.h"
#include "device/AdcConfigMessages.h"
#include "device/CalibrationTransfer.h"
#include "device/EepromGroups.h"
#include "device/EepromRequest.h"
#include "device/NodeConfigEntries.h"
#include "device/NodeConfigFile.h"
#include "device/ParameterNode.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialogs.h"
#include "ui/FormWidgets.h"
#include "ui/Prompter.h"
#include "windows/tova/NodeIdRow.h"

namespace orvane {

namespace {

// At most this many lines of a failure list or report are shown; the rest are only counted.
constexpr int kFaultsShown = 10;

QString Lines(const std::vector<std::string>& lines)
{
    QStringList shown;
    for (std::size_t i = 0; i < lines.size() && i < kFaultsShown; ++i)
        shown.append(QString::fromStdString(lines[i]));
    if (lines.size() > kFaultsShown)
        shown.append(QStringLiteral("... and %1 more").arg(lines.size() - kFaultsShown));
    // An empty list gives an empty string.
    return shown.join(QLatin1Char('\n'));
}

QString StateText(const EntryOutcome& outcome)
{
    // Failed and Unconfirmed both show the outcome's own reason, while NotAttempted falls out of
    // the switch to "not written".
    switch (outcome.state) {
        case EntryOutcome::State::Verified:
            return QStringLiteral("verified");
        case EntryOutcome::State::Failed:
        case EntryOutcome::State::Unconfirmed:
            return QString::fromStdString(outcome.reason);
        case EntryOutcome::State::NotAttempted:
            break;
    }
    // Any state value outside the listed cases also ends here.
    return QStringLiteral("not written");
}

bool ChangesCalibration(const std::vector<ConfigDifference>& differences)
{
    for (const ConfigDifference& difference : differences) {
        // entry indexes ConfigEntries(), and one calibration entry is enough to call for the
        // second warning.
        if (ConfigEntries()[difference.entry].calibration) return true;
    }
    return false;
}

}  // namespace

NodeConfigDialog::NodeConfigDialog(QWidget* owner, PortSession& session, Prompter& prompter,
                                   FileDialogs& files)
    : NodeFileDialog(owner, session, prompter, files),
      calibration_(new QCheckBox(QStringLiteral("Include calibration constants (expert access)"))),
      table_(new QTableWidget(0, 4)),
      status_(new QLabel),
      worker_(*this)
{
    setWindowTitle(QStringLiteral("Node Configuration"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Entry"), QStringLiteral("Value in Node"),
                                       QStringLiteral("Value in File"), QStringLiteral("Result")});
    // The table only shows results, so its cells are never edited.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumSize(560, 220);

    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {
                                       {QStringLiteral("Export..."), [this] { Export(); }},
                                       {QStringLiteral("Import..."), [this] { Import(); }},
                                       {QStringLiteral("Close"), {}, DialogButton::Then::Reject},
                                   });
    // Only Export and Import count as starters, so Close stays enabled while work runs.
    starters_ = {buttons.buttons[0], buttons.buttons[1]};

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NodeIdRow(node_));
    layout->addWidget(calibration_);
    layout->addWidget(new QLabel(QStringLiteral("Entries that differ between the node and the file:")));
    layout->addWidget(table_);
    layout->addWidget(status_);
    layout->addLayout(buttons.layout);
    // The same reset runs at construction and through the LoadState override: it proposes the
    // node, unticks calibration and empties the table.
    LoadState();
}

void NodeConfigDialog::LoadState()
{
    ProposeNode();
    calibration_->setChecked(false);
    table_->setRowCount(0);
}

std::optional<bool> NodeConfigDialog::CheckedCalibration()
{
    // When the box is unticked, calibration is left out and expert access is not checked.
    if (!calibration_->isChecked()) return false;
    // When the box is ticked and expert access is released, calibration is included. When it is
    // ticked while access is locked, the expert-access message is shown and nothing is returned,
    // so the caller stops.
    if (!session_.Expert().Locked()) return true;
    ShowFormMessage(prompter_, ExpertAccessNeeded(), this);
    return std::nullopt;
}

void NodeConfigDialog::ShowBusy(std::optional<int> nodeId)
{
    // A node ID means busy: the starters and the node field are disabled. Nothing re-enables them
    // and clears the status.
    for (QPushButton* button : starters_) button->setEnabled(!nodeId);
    node_->setEnabled(!nodeId);
    // For node 5 the status reads "Waiting for node 5..." until the first progress text replaces
    // it.
    status_->setText(nodeId ? QStringLiteral("Waiting for node %1...").arg(*nodeId) : QString());
}

TransferProgress NodeConfigDialog::Progress(int nodeId)
{
    // The worker is joined before this window's QObject goes, so posting to it is safe.
    return [this, nodeId](const std::string& stage, int done, int total) {
        // For stage text X, node 5, done 3 and total 40, the label reads "X node 5: 3 of 40".
        const QString text = QStringLiteral("%1 node %2: %3 of %4")
                                 .arg(QString::fromStdString(stage))
                                 .arg(nodeId)
                                 .arg(done)
                                 .arg(total);
        // This runs on the worker thread; the label is touched only by the queued lambda, which
        // runs on the window thread.
        QMetaObject::invokeMethod(
            this, [this, text] { status_->setText(text); }, Qt::QueuedConnection);
    };
}

void NodeConfigDialog::Export()
{
    // A click while a task runs is ignored, in addition to the starters being disabled.
    if (worker_.Busy()) return;
    const std::optional<int> node = CheckedNode();
    if (!node) return;
    const std::optional<bool> calibration = CheckedCalibration();
    if (!calibration) return;
    // The proposed file name carries the node, so node 12 proposes "node12.toml". An empty path
    // stops before any work starts.
    const QString path = files_.ChooseNodeConfigToSave(this, QStringLiteral("node%1.toml").arg(*node));
    if (path.isEmpty()) return;
    ShowBusy(node);
    // The task captures its own SDO client, the node, the path, the calibration choice and the
    // progress callback, so it reads no window state on the worker.
    worker_.Start<ExportOutcome>(
        [sdo = session_.MakeSdoClient(), node = *node, file = path.toStdString(), calibration = *calibration,
         progress = Progress(*node)](std::stop_token stop) mutable {
            // Export passes no wanted configuration; calibration decides whether the calibration
            // entries are read.
            NodeRead read = ReadNodeConfiguration(sdo, node, stop, progress, nullptr, calibration);
            // An incomplete read writes no file, and its failures are reported with at most ten
            // listed.
            if (!read.Complete()) {
                return ExportOutcome{false,
                                     QStringLiteral("The configuration of node %1 could not be read:\n%2\n"
                                                    "Nothing was written to %3")
                                         .arg(node)
                                         .arg(Lines(read.failures))
                                         .arg(QString::fromStdString(file))};
            }
            // The read time is stamped in whole seconds just before saving.
            read.config.identity.readAt =
                std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
            // SaveNodeConfiguration returns an error text on failure, and that text is shown as it
            // is.
            if (auto error = SaveNodeConfiguration(file, read.config))
                return ExportOutcome{false, QString::fromStdString(*error)};
            return ExportOutcome{true, QStringLiteral("The configuration of node %1 has been written to\n%2")
                                           .arg(node)
                                           .arg(QString::fromStdString(file))};
        },
        [this, node = *node](ExportOutcome outcome) { ExportDone(node, outcome); });
}

void NodeConfigDialog::ExportDone(int, const ExportOutcome& outcome)
{
    ShowBusy(std::nullopt);
    // Success and failure both end in a single OK box; the node argument is unused.
    prompter_.Ask(outcome.ok ? QStringLiteral("Success") : QStringLiteral("Failure"), outcome.text,
                  PromptButtons::Ok, this);
}

void NodeConfigDialog::Import()
{
    if (worker_.Busy()) return;
    const std::optional<int> node = CheckedNode();
    if (!node) return;
    const std::optional<bool> calibration = CheckedCalibration();
    if (!calibration) return;
    const QString path = files_.ChooseNodeConfigToOpen(this);
    if (path.isEmpty()) return;
    // The file is loaded and checked on the window thread before any node traffic. A file with
    // errors stops here, showing up to ten of them.
    ConfigFileRead file = LoadNodeConfiguration(path.toStdString());
    if (!file.config) {
        prompter_.Ask(QStringLiteral("Error"),
                      QStringLiteral("The file cannot be imported; nothing was written to the node:\n%1")
                          .arg(Lines(file.errors)),
                      PromptButtons::Ok, this);
        return;
    }
    // Without calibration, the calibration entries are dropped from the wanted configuration, so
    // they are neither compared nor written.
    if (!*calibration) DropCalibration(*file.config);
    // The old list is cleared before the read, so a failed read leaves the list empty.
    table_->setRowCount(0);
    ShowBusy(node);
    worker_.Start<ImportPlan>(
        [sdo = session_.MakeSdoClient(), node = *node, wanted = *file.config,
         progress = Progress(*node)](std::stop_token stop) mutable {
            ImportPlan plan;
            // Unlike export, this read is given the wanted configuration of the file.
            plan.read = ReadNodeConfiguration(sdo, node, stop, progress, &wanted);
            // Differences are computed only from a complete read; otherwise PlanDone reports the
            // read's failures.
            if (plan.read.Complete()) plan.differences = ConfigDifferences(plan.read.config, wanted);
            return plan;
        },
        [this, node = *node](ImportPlan plan) { PlanDone(node, plan); });
}

void NodeConfigDialog::PlanDone(int nodeId, const ImportPlan& plan)
{
    ShowBusy(std::nullopt);
    // A failed read writes nothing to the node.
    if (!plan.read.Complete()) {
        prompter_.Ask(QStringLiteral("Failure"),
                      QStringLiteral("Node %1 could not be read; nothing was written to it:\n%2")
                          .arg(nodeId)
                          .arg(Lines(plan.read.failures)),
                      PromptButtons::Ok, this);
        return;
    }
    // The differences are listed without results, so the Result column stays empty until the
    // write.
    ShowDifferences(plan.differences, nullptr);
    // With no differences there is nothing to write and no offer to store.
    if (plan.differences.empty()) {
        prompter_.Ask(QStringLiteral("Success"),
                      QStringLiteral("Node %1 already holds every value of the file").arg(nodeId),
                      PromptButtons::Ok, this);
        return;
    }
    const QString question = QStringLiteral(
                                 "%1 entries of node %2 differ from the file (see the list)\n"
                                 "Write the values of the file to the node?")
                                 .arg(plan.differences.size())
                                 .arg(nodeId);
    // Evaluation stops early: the strong warning is asked only after Yes to the first question,
    // and only if a calibration entry differs. No to either question shows Cancelled.
    if (prompter_.Ask(QStringLiteral("Question"), question, PromptButtons::YesNo, this) !=
            PromptAnswer::Yes ||
        (ChangesCalibration(plan.differences) &&
         prompter_.Ask(QStringLiteral("!!!VERY STRONG WARNING!!!"),
                       QStringLiteral("This will replace the calibration constants listed.\n"
                                      "This should only be done by an expert.\n"
                                      "This operation CANNOT be reversed.\n"
                                      "Are you sure you want to do this?"),
                       PromptButtons::YesNo, this) != PromptAnswer::Yes)) {
        prompter_.Ask(QStringLiteral("Cancelled"), QStringLiteral("Operation cancelled by user request"),
                      PromptButtons::Ok, this);
        return;
    }
    // The plan's differences are captured, so the write uses exactly what the operator saw listed.
    ShowBusy(nodeId);
    worker_.Start<ImportResult>(
        [sdo = session_.MakeSdoClient(), nodeId, differences = plan.differences,
         progress = Progress(nodeId)](std::stop_token stop) mutable {
            return ApplyConfigDifferences(sdo, nodeId, differences, false, stop, progress);
        },
        [this, nodeId](ImportResult result) { ImportDone(nodeId, result); });
}

void NodeConfigDialog::ImportDone(int nodeId, const ImportResult& result)
{
    ShowBusy(std::nullopt);
    std::vector<ConfigDifference> differences;
    // The list is rebuilt from the result's entries, so in ShowDifferences row i's Result cell
    // uses entries[i].
    for (const EntryOutcome& entry : result.entries) differences.push_back(entry.difference);
    ShowDifferences(differences, &result);
    const QString report = Lines(DescribeImport(nodeId, result));
    // An incomplete result ends with a warning and no store offer; only a complete one leads to
    // OfferStore.
    if (!result.Complete()) {
        prompter_.Ask(QStringLiteral("Warning"), report, PromptButtons::Ok, this);
        return;
    }
    prompter_.Ask(QStringLiteral("Success"), report, PromptButtons::Ok, this);
    OfferStore(nodeId);
}

void NodeConfigDialog::OfferStore(int nodeId)
{
    const QString question =
        QStringLiteral("Store all parameters of node %1 in its EEPROM?\nDo you wish to continue?")
            .arg(nodeId);
    if (prompter_.Ask(QStringLiteral("Question"), question, PromptButtons::YesNo, this) != PromptAnswer::Yes)
        return;
    ShowBusy(nodeId);
    worker_.Start<std::optional<FormMessage>>(
        [sdo = session_.MakeSdoClient(), nodeId](std::stop_token stop) mutable -> std::optional<FormMessage> {
            // This stores group kEepromGroups[0]. When StoreParameters returns nothing, no box is
            // shown at all.
            const std::optional<SdoResult> stored = StoreParameters(sdo, nodeId, kEepromGroups[0], stop);
            if (!stored) return std::nullopt;
            // The configuration window's box, with the reason of a failure below it.
            FormMessage message = StoreMessage(*stored);
            // On failure, the reason, worked out with the client's timeout, is appended below the
            // store message.
            if (!stored->Ok()) message.text += "\n" + SdoFailureReason(*stored, sdo.Timeout());
            return message;
        },
        [this](std::optional<FormMessage> message) {
            // The starters are re-enabled first, whether or not a message follows.
            ShowBusy(std::nullopt);
            if (message) ShowFormMessage(prompter_, *message, this);
        });
}

void NodeConfigDialog::ShowDifferences(const std::vector<ConfigDifference>& differences,
                                       const ImportResult* result)
{
    // The row count is set first, so every row index used below exists.
    table_->setRowCount(static_cast<int>(differences.size()));
    for (int row = 0; row < static_cast<int>(differences.size()); ++row) {
        const ConfigDifference& difference = differences[row];
        table_->setItem(
            row, 0, new QTableWidgetItem(QString::fromStdString(ConfigEntries()[difference.entry].Name())));
        table_->setItem(row, 1, new QTableWidgetItem(QString::number(difference.inNode)));
        table_->setItem(row, 2, new QTableWidgetItem(QString::number(difference.inFile)));
        // With a result, the Result cell reads entries[row], so result needs at least as many
        // entries as there are differences. ImportDone ensures this by building the differences
        // from those entries.
        table_->setItem(row, 3, new QTableWidgetItem(result ? StateText(result->entries[row]) : QString()));
    }
    // Column widths are refitted to the new contents.
    table_->resizeColumnsToContents();
}

}  // namespace orvane
