/*
 * Shows a node's object dictionary as a tree built from an EDS description, or from the CiA 301
 * communication profile when none is loaded, and reads, writes and exports its values over SDO.
 * Each bus or file job runs on the one WindowWorker. Load, SelectEds, Read, Write and ExportDcf
 * gather what they need on the window thread, start the job, and update rows_ and the tree in the
 * done callback back on the window thread. rows_ holds the table's data, and items_ maps each
 * entry key to its tree item, so ShowEntries can repaint values in place after a read or write.
 */
#include "windows/canopen/ObjectDictionaryDialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <variant>

#include "base/FileReplacement.h"
#include "canopen/FormFields.h"
#include "canopen/NodeIdentities.h"
#include "canopen/PortSession.h"
#include "canopen/SdoClient.h"
#include "dictionary/CommunicationProfile.h"
#include "dictionary/DcfWriter.h"
#include "dictionary/EdsFolder.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialogs.h"
#include "ui/FormWidgets.h"
#include "ui/Prompter.h"

namespace orvane {

namespace {

const QString kCaption = QStringLiteral("Object Dictionary");
const QString kNoEds = QStringLiteral("CiA 301 communication objects");
// For example, index 0x1018 sub 0x02 is stored as 0x101802. Object items with children carry -1,
// which SelectedKeys expands to the children's keys.
constexpr int kKeyRole = Qt::UserRole + 1;  // index << 8 | sub of an entry's item; -1 for an object's

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString HexNumber(std::uint32_t value)
{
    // "0x" and eight hex digits always take 10 characters plus the terminator, e.g. 0x00000123.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return QString::fromLatin1(text);
}

QString EntryName(EntryKey key)
{
    char text[32];
    // For example, index 0x1018 and sub 2 give "0x1018 sub 0x02".
    std::snprintf(text, sizeof text, "0x%04X sub 0x%02X", key.index, key.sub);
    return QString::fromLatin1(text);
}

QString FileName(const std::string& path)
{
    // Only the last part of the path is shown in the EDS label and status.
    return QFileInfo(Q(path)).fileName();
}

}  // namespace

// What "Load" found: the node's identity (or why not) and the EDS file that matched it.
struct ObjectDictionaryDialog::LoadResult {
    std::optional<NodeIdentity> identity;
    // Why no identity was read; set only when identity is empty.
    std::string identityFailure;
    std::shared_ptr<const dictionary::DeviceDescription> description;  // null: no file matched
    std::string edsPath;
    std::string edsFault;  // the folder or the matched file could not be read
};

ObjectDictionaryDialog::LoadResult ObjectDictionaryDialog::WithDescription(LoadResult result,
                                                                           const std::string& path)
{
    result.edsPath = path;
    dictionary::EdsRead read = dictionary::ReadEdsFile(path);
    // A file that cannot be read leaves description null and carries the fault. The done callback
    // then shows the profile and tells the fault.
    if (!read.Ok()) {
        result.edsFault = read.fault;
        return result;
    }
    // Runs on the worker thread. The parsed description is moved into a shared const object, which
    // the window keeps in description_ once the job is done.
    result.description = std::make_shared<const dictionary::DeviceDescription>(std::move(*read.description));
    return result;
}

// The node field, labels and tree are created without a parent and get one from the layouts built
// below. worker_ gets the window as receiver, so job results arrive through the window's event
// queue.
ObjectDictionaryDialog::ObjectDictionaryDialog(QWidget* owner, PortSession& session, Prompter& prompter,
                                               FileDialogs& files, ObjectDictionarySetup setup, int nodeId)
    : ChildDialog(owner),
      session_(session),
      prompter_(prompter),
      files_(files),
      setup_(std::move(setup)),
      nodeId_(nodeId),
      node_(NumberFieldEdit(this, FieldText::Decimal)),
      eds_(new QLabel),
      search_(new QLineEdit),
      tree_(new QTreeWidget),
      status_(new QLabel),
      worker_(*this)
{
    search_->setPlaceholderText(QStringLiteral("Search by name or index"));
    // Every keystroke re-filters the top-level objects.
    connect(search_, &QLineEdit::textChanged, this, &ObjectDictionaryDialog::Filter);

    QStringList headers;
    for (const std::string& header : ObjectDictionaryHeaders()) headers.append(Q(header));
    tree_->setHeaderLabels(headers);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setUniformRowHeights(true);
    tree_->header()->setStretchLastSection(true);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // Double-click opens the value column's editor only on writable items; the edit triggers
        // are off, so nothing else starts an edit.
        if (item->flags() & Qt::ItemIsEditable) tree_->editItem(item, kOdValueColumn);
    });
    // itemChanged also fires when the code sets texts or fonts; EditCommitted ignores those
    // through showing_.
    connect(tree_, &QTreeWidget::itemChanged, this, &ObjectDictionaryDialog::EditCommitted);

    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {
                                       {QStringLiteral("Read"), [this] { ReadSelected(); }},
                                       {QStringLiteral("Read All"), [this] { ReadAll(); }},
                                       {QStringLiteral("Cancel"), [this] { Cancel(); }},
                                       {QStringLiteral("Write"), [this] { Write(); }},
                                       {QStringLiteral("Export DCF..."), [this] { ExportDcf(); }},
                                       {QStringLiteral("Close"), {}, DialogButton::Then::Reject},
                                   });
    // The indices follow the list above: Read, Read All, Write and Export DCF join actions_, while
    // Cancel is kept apart and Close is never disabled. BuildHead has already added Load and
    // Select EDS. Reordering the list means changing these indices.
    actions_ = {buttons.buttons[0], buttons.buttons[1], buttons.buttons[3], buttons.buttons[4]};
    cancel_ = buttons.buttons[2];
    // Cancel is enabled only while a job runs (see SetBusy).
    cancel_->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHead());
    layout->addWidget(tree_, 1);
    layout->addWidget(status_);
    layout->addLayout(buttons.layout);
    resize(1000, 560);

    // The node must be set first, because Rebuild builds the rows for nodeId_.
    SetNode(nodeId);
    SetDescription(nullptr, kNoEds);
}

QWidget* ObjectDictionaryDialog::BuildHead()
{
    auto* load = new QPushButton(QStringLiteral("Load"));
    auto* select = new QPushButton(QStringLiteral("Select EDS file"));
    // Not auto-default, so pressing Enter in the dialog does not trigger them.
    load->setAutoDefault(false);
    select->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, &ObjectDictionaryDialog::Load);
    connect(select, &QPushButton::clicked, this, &ObjectDictionaryDialog::SelectEds);
    // Added to actions_, so SetBusy disables them during a job like the bottom row's buttons.
    actions_.push_back(load);
    actions_.push_back(select);

    auto* head = new QWidget;
    auto* layout = new QHBoxLayout(head);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Node ID (dec.):")));
    layout->addWidget(node_);
    layout->addWidget(load);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("EDS:")));
    layout->addWidget(eds_, 1);
    layout->addWidget(select);
    layout->addSpacing(12);
    layout->addWidget(search_);
    return head;
}

void ObjectDictionaryDialog::SetNode(int nodeId)
{
    nodeId_ = nodeId;
    node_->setText(Q(InitialNodeText(nodeId)));
    // The title names the node only for IDs of 1 and above; other IDs keep the plain caption.
    setWindowTitle(nodeId >= 1 ? QStringLiteral("Object Dictionary - Node %1").arg(nodeId) : kCaption);
}

void ObjectDictionaryDialog::SetDescription(std::shared_ptr<const dictionary::DeviceDescription> description,
                                            const QString& edsText)
{
    // description_ keeps the description alive for as long as the tree is built from it.
    description_ = std::move(description);
    eds_->setText(edsText);
    Rebuild();
}

// The table for the node from the description (the communication objects without one).
void ObjectDictionaryDialog::Rebuild()
{
    // Without a loaded EDS, the communication profile's objects are shown.
    const dictionary::DeviceDescription& description =
        description_ ? *description_ : dictionary::CommunicationProfile();
    // emplace on the optional destroys the old rows and builds new ones for this description and
    // the current node.
    rows_.emplace(description, nodeId_);
    // showing_ stays true for the whole build, so the itemChanged signals from filling items are
    // not taken as user edits.
    showing_ = true;
    tree_->clear();
    // items_ points into the tree just cleared, so it is emptied with it before the new items are
    // added.
    items_.clear();
    for (const ObjectDictionaryObjectRow& object : rows_->Objects()) {
        auto* top = new QTreeWidgetItem(tree_);
        top->setText(kOdIndexColumn, Q(object.indexText));
        top->setText(kOdNameColumn, Q(object.name));
        // A single-entry object shows its value on the top-level row itself, which then carries
        // the entry's key. Any other object gets -1 and one child item per entry.
        if (object.single && object.entries.size() == 1) {
            ShowEntry(top, object.entries.front());
            continue;
        }
        top->setData(kOdIndexColumn, kKeyRole, -1);
        for (const ObjectDictionaryEntryRow& entry : object.entries)
            ShowEntry(new QTreeWidgetItem(top), entry);
    }
    showing_ = false;
    // Columns before the value fit their text; the value and default columns get fixed widths
    // instead.
    for (int column = 0; column < kOdValueColumn; ++column) tree_->resizeColumnToContents(column);
    tree_->setColumnWidth(kOdValueColumn, 190);
    tree_->setColumnWidth(kOdDefaultColumn, 170);
    // Re-applies the current search to the new rows.
    Filter();
}

void ObjectDictionaryDialog::ShowEntry(QTreeWidgetItem* item, const ObjectDictionaryEntryRow& row)
{
    // showing_ is saved and restored rather than cleared, because Rebuild calls this with showing_
    // already true and needs it kept for the rest of the build.
    const bool wasShowing = showing_;
    showing_ = true;
    // Each key maps to its item, so later reads and writes refresh that item in place.
    items_[row.key] = item;
    item->setData(kOdIndexColumn, kKeyRole, (int(row.key.index) << 8) | row.key.sub);
    item->setText(kOdSubColumn, Q(row.subText));
    item->setText(kOdNameColumn, Q(row.name));
    item->setText(kOdTypeColumn, Q(row.typeText));
    item->setText(kOdAccessColumn, Q(row.accessText));
    item->setText(kOdValueColumn, Q(row.valueText));
    item->setText(kOdDefaultColumn, Q(row.defaultText));
    item->setText(kOdLimitsColumn, Q(row.limitsText));
    // A failure text, if any, becomes the value's tooltip and turns the value dark red.
    item->setToolTip(kOdValueColumn, Q(row.failure));
    QFont font = tree_->font();
    // Bold marks a value that differs from the default. Since the font is rebuilt from the tree's
    // font, this also removes the italics of an unwritten edit.
    font.setBold(row.DiffersFromDefault());
    item->setFont(kOdValueColumn, font);
    item->setForeground(kOdValueColumn, row.failure.empty() ? tree_->palette().text() : QBrush(Qt::darkRed));
    if (row.writable) item->setFlags(item->flags() | Qt::ItemIsEditable);
    showing_ = wasShowing;
}

void ObjectDictionaryDialog::ShowEntries()
{
    for (const auto& [key, item] : items_) {
        // Keys that rows_ does not find leave their item as it is.
        if (const ObjectDictionaryEntryRow* row = rows_->Find(key)) ShowEntry(item, *row);
    }
}

void ObjectDictionaryDialog::Filter()
{
    // Hides whole top-level objects. The i-th top-level item is the i-th object of rows_, because
    // Rebuild adds them in that order.
    const std::string search = search_->text().toStdString();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        tree_->topLevelItem(i)->setHidden(!rows_->Matches(static_cast<std::size_t>(i), search));
    }
}

// An edited value is only shown (in italics) until "Write" checks and writes it.
void ObjectDictionaryDialog::EditCommitted(QTreeWidgetItem* item, int column)
{
    // Skips changes made by the code and changes to other columns. The edited text stays in the
    // item, and Write reads it from there.
    if (showing_ || column != kOdValueColumn) return;
    QFont font = item->font(kOdValueColumn);
    font.setItalic(true);
    // The font change itself raises itemChanged, so showing_ is set around it to keep this method
    // from handling its own change.
    showing_ = true;
    item->setFont(kOdValueColumn, font);
    showing_ = false;
}

std::vector<EntryKey> ObjectDictionaryDialog::SelectedKeys() const
{
    std::vector<EntryKey> keys;
    for (QTreeWidgetItem* item : tree_->selectedItems()) {
        const int key = item->data(kOdIndexColumn, kKeyRole).toInt();
        if (key >= 0) {
            // For example, 0x101802 splits into index 0x1018 and sub 0x02.
            keys.push_back({static_cast<std::uint16_t>(key >> 8), static_cast<std::uint8_t>(key & 0xFF)});
            continue;
        }
        for (int c = 0; c < item->childCount(); ++c) {  // an object: all its sub-objects
            const int sub = item->child(c)->data(kOdIndexColumn, kKeyRole).toInt();
            keys.push_back({static_cast<std::uint16_t>(sub >> 8), static_cast<std::uint8_t>(sub & 0xFF)});
        }
    }
    return keys;
}

void ObjectDictionaryDialog::SetBusy(bool busy, const QString& status)
{
    // The node field is disabled along with the actions, so nodeId_ cannot change under a running
    // job.
    for (QPushButton* button : actions_) button->setEnabled(!busy);
    node_->setEnabled(!busy);
    cancel_->setEnabled(busy);
    status_->setText(status);
}

void ObjectDictionaryDialog::Tell(const QString& text)
{
    // An OK box with the window's caption, owned by this window.
    prompter_.Ask(kCaption, text, PromptButtons::Ok, this);
}

void ObjectDictionaryDialog::Load()
{
    // CheckNodeField gives either the node ID or a form message to show.
    const auto checked = CheckNodeField(node_->text().toStdString());
    if (const auto* refused = std::get_if<FormMessage>(&checked))
        return ShowFormMessage(prompter_, *refused, this);
    const int node = std::get<int>(checked);
    // A different ID first goes to takeNode, if one is set. A refusal puts the old ID back into
    // the field and stops. Once accepted, the tree is rebuilt for the new node with the
    // communication profile.
    if (node != nodeId_) {
        if (setup_.takeNode && !setup_.takeNode(nodeId_, node)) return SetNode(nodeId_);
        SetNode(node);
        SetDescription(nullptr, kNoEds);
    }
    // Made on the window thread and captured by value into the job.
    SdoClient client = session_.MakeSdoClient();
    // The port reads every node's identity after its boot-up or a scan answer, and matches it with
    // the EDS folder: a node it knows is not asked again.
    std::optional<NodeIdentification> known;
    if (const NodeIdentities* identities = session_.Identities()) {
        known = identities->Find(node);
        // An entry without an identity counts as unknown, so the identity is read from the node.
        if (known && !known->identity) known.reset();
    }
    SetBusy(true, QStringLiteral("Reading the identity of node %1...").arg(node));
    worker_.Start<LoadResult>(
        [client, node, known, folder = setup_.edsFolder](std::stop_token stop) mutable {
            LoadResult result;
            SdoDataResult failure;
            // A known identity skips the SDO read; otherwise failure receives why the read gave
            // nothing.
            result.identity = known ? known->identity : ReadIdentity(client, node, stop, &failure);
            if (!result.identity) {
                result.identityFailure = SdoDataFailureReason(failure, client.Timeout());
                return result;
            }
            // A known node's already matched EDS is read directly, without scanning the folder.
            if (known && known->eds) return WithDescription(std::move(result), known->eds->path);
            // With no EDS folder set, only the identity is returned, and the window shows the
            // profile.
            if (folder.empty()) return result;
            const dictionary::EdsFolderScan scan = dictionary::ScanEdsFolder(folder);
            // A folder fault is kept even if a match follows, but the done callback tells it only
            // when no description results.
            result.edsFault = scan.folderFault;
            const auto match = dictionary::MatchEds(scan, result.identity->vendor, result.identity->product,
                                                    result.identity->revision);
            if (!match) return result;
            return WithDescription(std::move(result), match->file->path);
        },
        [this, node](LoadResult result) {
            // The buttons come back first, whatever the outcome.
            SetBusy(false, {});
            if (!result.identity) {
                status_->setText(QStringLiteral("No identity from node %1").arg(node));
                return Tell(QStringLiteral("Node %1 did not give its identity (0x1018): %2")
                                .arg(node)
                                .arg(Q(result.identityFailure)));
            }
            const NodeIdentity& id = *result.identity;
            const QString identity =
                QStringLiteral("vendor %1, product %2, revision %3")
                    .arg(HexNumber(id.vendor), HexNumber(id.product), HexNumber(id.revision));
            // With a description, the tree is rebuilt from it and the label shows the file name.
            // Without one, the profile is shown and the status says no file matched.
            if (result.description) {
                SetDescription(result.description, FileName(result.edsPath));
                status_->setText(QStringLiteral("Node %1: %2").arg(node).arg(identity));
                return;
            }
            SetDescription(nullptr, kNoEds);
            status_->setText(QStringLiteral("Node %1: %2; no EDS file matches").arg(node).arg(identity));
            // The fault, if any, is told after the tree is back on the profile.
            if (!result.edsFault.empty()) Tell(Q(result.edsFault));
        });
}

void ObjectDictionaryDialog::SelectEds()
{
    const QString path = files_.ChooseEdsFile(this);
    // An empty path means the dialog was cancelled, and nothing changes.
    if (path.isEmpty()) return;
    SetBusy(true, QStringLiteral("Reading %1...").arg(QFileInfo(path).fileName()));
    // The file is read on the worker and the stop token is unused, so Cancel does not cut the read
    // short. A failed read keeps the current description and tree.
    worker_.Start<dictionary::EdsRead>(
        [file = path.toStdString()](std::stop_token) { return dictionary::ReadEdsFile(file); },
        [this, path](dictionary::EdsRead read) {
            SetBusy(false, {});
            if (!read.Ok()) return Tell(Q(read.fault));
            SetDescription(
                std::make_shared<const dictionary::DeviceDescription>(std::move(*read.description)),
                QFileInfo(path).fileName());
        });
}

void ObjectDictionaryDialog::ReadSelected()
{
    const std::vector<EntryKey> selected = SelectedKeys();
    // An empty selection is told here; entries that cannot be read are filtered out by Readable,
    // and an all-unreadable selection is told in Read.
    if (selected.empty()) return Tell(QStringLiteral("Select the entries to read."));
    Read(rows_->Readable(selected));
}

void ObjectDictionaryDialog::ReadAll()
{
    // Every readable entry of the table.
    Read(rows_->Readable());
}

void ObjectDictionaryDialog::Read(std::vector<EntryKey> keys)
{
    // A node ID below 1 stops the read with an error box before anything is sent.
    if (nodeId_ < 1)
        return ShowFormMessage(prompter_, FormMessage{"Error", "Node ID given is invalid"}, this);
    if (keys.empty()) return Tell(QStringLiteral("None of these entries can be read."));
    std::map<EntryKey, std::uint16_t> types;
    // The data types are looked up now on the window thread, and the job uses this copy instead of
    // rows_.
    for (EntryKey key : keys) types[key] = rows_->DataTypeOf(key);
    SdoClient client = session_.MakeSdoClient();
    const int node = nodeId_;
    const std::size_t total = keys.size();
    // The status starts at "0 of N", and each progress post replaces it.
    SetBusy(true, QStringLiteral("0 of %1").arg(total));
    // The progress goes through the window's event queue; the worker is joined before the window
    // ends, so the window is there when it is posted.
    const auto progress = [this](std::size_t done, std::size_t count) {
        QMetaObject::invokeMethod(
            this,
            [this, done, count] {
                // Progress is shown only while busy, so a post handled after the result has
                // cleared busy_ leaves the final status alone.
                if (worker_.Busy()) status_->setText(QStringLiteral("%1 of %2").arg(done).arg(count));
            },
            Qt::QueuedConnection);
    };
    worker_.Start<std::vector<EntryReading>>(
        [client, node, keys = std::move(keys), types = std::move(types), limits = setup_.limits,
         progress](std::stop_token stop) mutable {
            // The result may hold fewer readings than keys; the done callback reports that as
            // cancelled.
            return ReadEntries(
                client, node, keys, [&types](EntryKey key) { return types.at(key); }, limits, progress, stop);
        },
        [this, total](std::vector<EntryReading> readings) {
            // rows_ takes the readings first, then ShowEntries repaints every item from it.
            rows_->Apply(readings, session_.SdoTimeout());
            ShowEntries();
            std::size_t failed = 0;
            for (const EntryReading& reading : readings) failed += reading.result.Ok() ? 0 : 1;
            // For example, 10 keys and 8 readings with 1 failed give "7 of 10 read, 1 failed,
            // cancelled".
            QString status = QStringLiteral("%1 of %2 read").arg(readings.size() - failed).arg(total);
            if (failed > 0) status += QStringLiteral(", %1 failed").arg(failed);
            if (readings.size() < total) status += QStringLiteral(", cancelled");
            SetBusy(false, status);
        });
}

void ObjectDictionaryDialog::Cancel()
{
    // Only the job's stop token is signalled; the result still arrives through done, which
    // restores the buttons.
    if (!worker_.Busy()) return;
    worker_.RequestStop();
    status_->setText(QStringLiteral("Cancelling..."));
}

void ObjectDictionaryDialog::Write()
{
    // Write uses the current item, not the selection, so one entry is written at a time.
    QTreeWidgetItem* item = tree_->currentItem();
    const int keyValue = item != nullptr ? item->data(kOdIndexColumn, kKeyRole).toInt() : -1;
    // No current item, or an object row carrying -1, is refused.
    if (keyValue < 0) return Tell(QStringLiteral("Select the entry to write."));
    if (nodeId_ < 1)
        return ShowFormMessage(prompter_, FormMessage{"Error", "Node ID given is invalid"}, this);
    const EntryKey key{static_cast<std::uint16_t>(keyValue >> 8), static_cast<std::uint8_t>(keyValue & 0xFF)};
    // CheckEdit turns the value column's text into the bytes to send, or gives the reason it
    // cannot.
    const ObjectDictionaryEdit edit = rows_->CheckEdit(key, item->text(kOdValueColumn).toStdString());
    if (!edit.Ok()) {
        return Tell(QStringLiteral("%1 of node %2 is not written: %3")
                        .arg(EntryName(key))
                        .arg(nodeId_)
                        .arg(Q(edit.reason)));
    }
    SdoClient client = session_.MakeSdoClient();
    const int node = nodeId_;
    // The download options are chosen from the entry's data type, the byte count and the port's
    // limits.
    const SdoTransferOptions options =
        DownloadOptionsFor(rows_->DataTypeOf(key), edit.bytes.size(), setup_.limits);
    SetBusy(true, QStringLiteral("Writing %1...").arg(EntryName(key)));
    worker_.Start<SdoDataResult>(
        [client, node, key, bytes = edit.bytes, options](std::stop_token stop) mutable {
            return client.DownloadData(node, key.index, key.sub, bytes, options, stop);
        },
        [this, key, bytes = edit.bytes](SdoDataResult result) {
            if (result.Ok()) {
                rows_->SetWritten(key, bytes);
                ShowEntries();
                return SetBusy(false, QStringLiteral("%1 written").arg(EntryName(key)));
            }
            ShowEntries();  // the value shown is the node's again
            SetBusy(false, QStringLiteral("%1 not written").arg(EntryName(key)));
            Tell(QStringLiteral("Writing %1 of node %2 failed: %3")
                     .arg(EntryName(key))
                     .arg(nodeId_)
                     .arg(Q(SdoDataFailureReason(result, session_.SdoTimeout()))));
        });
}

void ObjectDictionaryDialog::ExportDcf()
{
    // Exporting needs at least one value read; otherwise the user is told to read first.
    if (rows_->ValueCount() == 0) return Tell(QStringLiteral("Read the node's values first (\"Read All\")."));
    // For node 5, the dialog suggests "node5.dcf" in the home folder.
    const QString path = files_.ChooseDcfToSave(this, QStringLiteral("node%1.dcf").arg(nodeId_));
    if (path.isEmpty()) return;
    // The DCF is built from the same description the tree shows.
    const dictionary::DeviceDescription& description =
        description_ ? *description_ : dictionary::CommunicationProfile();
    dictionary::DcfNode node;
    node.nodeId = static_cast<std::uint8_t>(nodeId_);
    node.nodeName = description.deviceInfo.productName;
    node.values = rows_->DcfValues();
    node.fileName = QFileInfo(path).fileName().toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    // Time in 12-hour form with AM or PM, and a month-first date.
    node.modificationTime = now.toString(QStringLiteral("hh:mmAP")).toStdString();
    node.modificationDate = now.toString(QStringLiteral("MM-dd-yyyy")).toStdString();
    node.modifiedBy = "Orvane+";
    // The DCF text is built on the window thread; only writing the file goes to the worker.
    dictionary::DcfText dcf = dictionary::WriteDcf(description, node);
    SetBusy(true, QStringLiteral("Writing %1...").arg(QFileInfo(path).fileName()));
    worker_.Start<std::optional<FileReplacementFault>>(
        [file = path.toStdString(), text = std::move(dcf.text)](std::stop_token) {
            return ReplaceFile(file, text);
        },
        [this, path, notWritten = std::move(dcf.notWritten)](std::optional<FileReplacementFault> fault) {
            const QString name = QFileInfo(path).fileName();
            // A write fault leaves the status saying the file was not written and tells the
            // reason.
            if (fault) {
                SetBusy(false, QStringLiteral("%1 not written").arg(name));
                return Tell(QStringLiteral("%1 could not be written: %2").arg(name, Q(fault->reason)));
            }
            SetBusy(false, QStringLiteral("Exported to %1").arg(name));
            // After a successful export, values the writer left out are listed in one box.
            if (notWritten.empty()) return;
            QString text = QStringLiteral("%1 was written without these values:").arg(name);
            for (const std::string& left : notWritten) text += QStringLiteral("\n") + Q(left);
            Tell(text);
        });
}

}  // namespace orvane
