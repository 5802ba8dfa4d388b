/*
 * Builds the SDO client window and runs its transactions. Read and Write take a snapshot of the
 * fields, and SdoClientForm checks it. A refused form becomes a prompt. An accepted one copies an
 * SdoClient from the session and starts it on worker_, whose second callback gets the result on
 * the window thread. ShowWaiting brackets each transaction: it disables Read and Write before
 * Start and re-enables them first thing in the reply. The size buttons, whose ids are byte counts,
 * drive ApplySizeTable, which keeps only as many data fields editable as EnabledDataFields allows.
 */
#include "windows/canopen/SdoClientDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "canopen/PortSession.h"
#include "canopen/SdoClient.h"
#include "ui/DialogButtons.h"
#include "ui/FormWidgets.h"
#include "ui/Prompter.h"

namespace orvane {

SdoClientDialog::SdoClientDialog(QWidget* owner, PortSession& session, Prompter& prompter)
    : ChildDialog(owner),
      session_(session),
      prompter_(prompter),
      node_(NumberFieldEdit(this, FieldText::Decimal)),
      index_(NumberFieldEdit(this, FieldText::Hex)),
      subIndex_(NumberFieldEdit(this, FieldText::Hex)),
      size_(new QButtonGroup(this)),
      signed_(new QRadioButton(QStringLiteral("Signed"))),
      unsigned_(new QRadioButton(QStringLiteral("Unsigned"))),
      status_(new QLabel),
      worker_(*this)
{
    setWindowTitle(QStringLiteral("SDO Client"));
    // The loop binds references, so the array elements themselves are set. This must happen before
    // BuildFields puts data_ into the layout.
    for (QLineEdit*& field : data_) field = HexByteEdit(this);

    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {
                                       {QStringLiteral("Read"), [this] { Read(); }},
                                       {QStringLiteral("Write"), [this] { Write(); }},
                                       {QStringLiteral("Close"), {}, DialogButton::Then::Reject},
                                   });

    // Only Read and Write are kept. Close stays enabled while a transaction waits, since
    // ShowWaiting touches buttons_ only.
    buttons_ = {buttons.buttons[0], buttons.buttons[1]};

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildFields());
    layout->addWidget(BuildChoices());
    layout->addWidget(status_);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // LoadState needs size_'s buttons, which BuildChoices adds, so it must run after the layout is
    // built.
    LoadState();
}

QWidget* SdoClientDialog::BuildFields()
{
    auto* bytes = new QHBoxLayout;
    bytes->setContentsMargins(0, 0, 0, 0);
    for (QLineEdit* field : data_) bytes->addWidget(field);
    bytes->addStretch();

    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Node ID (dec.):", node_}, {"OD Index (hex.):", index_}, {"OD Sub-index (hex.):", subIndex_}};
    int row = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
        grid->addWidget(field, row++, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Data (hex.):")), row, 0);
    grid->addLayout(bytes, row, 1);
    return fields;
}

QWidget* SdoClientDialog::BuildChoices()
{
    auto* sizeBox = new QGroupBox(QStringLiteral("Data Size"));
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    // The button ids are the byte counts, so checkedId() gives the size directly: "16-bit" yields
    // 2.
    const std::pair<const char*, int> sizes[] = {{"8-bit", 1}, {"16-bit", 2}, {"32-bit", 4}};
    for (const auto& [text, size] : sizes) {
        auto* button = new QRadioButton(QString::fromLatin1(text));
        size_->addButton(button, size);
        sizeLayout->addWidget(button);
    }
    // idClicked is emitted only on clicks, not on setChecked, so SelectSize calls ApplySizeTable
    // itself.
    connect(size_, &QButtonGroup::idClicked, this, &SdoClientDialog::ApplySizeTable);

    auto* typeBox = new QGroupBox(QStringLiteral("Data Type"));
    auto* typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(signed_);
    typeLayout->addWidget(unsigned_);
    typeLayout->addStretch();

    auto* choices = new QWidget;
    auto* layout = new QHBoxLayout(choices);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sizeBox);
    layout->addWidget(typeBox);
    return choices;
}

void SdoClientDialog::LoadState()
{
    SelectSize(1);
    signed_->setChecked(true);
    node_->setText(QString::fromStdString(InitialNodeText(session_.NodeProposal())));
}

SdoClientFields SdoClientDialog::Fields() const
{
    SdoClientFields fields;
    fields.node = node_->text().toStdString();
    fields.index = index_->text().toStdString();
    fields.subIndex = subIndex_->text().toStdString();
    // All four data fields are copied as text, cleared disabled ones included; judging them is
    // left to SdoClientForm.
    for (std::size_t i = 0; i < data_.size(); ++i) fields.data[i] = data_[i]->text().toStdString();
    fields.size = SelectedSize();
    fields.isSigned = signed_->isChecked();
    return fields;
}

int SdoClientDialog::SelectedSize() const
{
    // checkedId() is -1 when no button is checked; since every id here is positive, that case
    // falls back to 1 byte.
    return size_->checkedId() > 0 ? size_->checkedId() : 1;
}

void SdoClientDialog::SelectSize(int size)
{
    // The button checked is the one whose id equals EnabledDataFields(size), so the size is mapped
    // onto a button id before the lookup.
    size_->button(SdoClientForm::EnabledDataFields(size))->setChecked(true);
    ApplySizeTable();
}

// Fields beyond the size are emptied and disabled.
void SdoClientDialog::ApplySizeTable()
{
    // With enabled = 2, fields 0 and 1 stay editable, and fields 2 and 3 are cleared before being
    // disabled, so no stale byte is left behind.
    const int enabled = SdoClientForm::EnabledDataFields(SelectedSize());
    for (int i = 0; i < static_cast<int>(data_.size()); ++i) {
        if (i >= enabled) data_[i]->clear();
        data_[i]->setEnabled(i < enabled);
    }
}

// The transaction runs on the worker; the window waits with its buttons disabled.
void SdoClientDialog::Read()
{
    const auto checked = SdoClientForm::Target(Fields());
    // On a refused form nothing is started and the buttons are not touched.
    if (const auto* refused = std::get_if<FormMessage>(&checked)) return Show(*refused);
    const SdoTarget target = std::get<SdoTarget>(checked);
    // The client is made on the window thread and captured by copy. Upload runs on that copy,
    // which is why the lambda is mutable.
    SdoClient client = session_.MakeSdoClient();
    ShowWaiting(target);
    worker_.Start<SdoResult>(
        [client, target](std::stop_token stop) mutable {
            // The stop token lets the worker's wait end when the window is destroyed.
            return client.Upload(target.nodeId, target.index, target.subIndex, stop);
        },
        [this, target](SdoResult result) {
            // The buttons come back before either branch, so a failed read leaves the window
            // usable too.
            ShowWaiting(std::nullopt);
            if (!result.Ok())
                return Show(
                    SdoClientForm::ReadFailed(target, SdoFailureReason(result, session_.SdoTimeout())));
            // ReadAnswer turns the raw answer into a size and byte texts. SelectSize then checks
            // that size's button and clears the fields beyond it before the loop fills the rest.
            const SdoReadView view = SdoClientForm::ReadAnswer(result.size, result.answer);
            SelectSize(view.size);
            for (int i = 0; i < view.size; ++i) data_[i]->setText(QString::fromStdString(view.data[i]));
        });
}

void SdoClientDialog::Write()
{
    const auto checked = SdoClientForm::Write(Fields());
    if (const auto* refused = std::get_if<FormMessage>(&checked)) return Show(*refused);
    const SdoWriteRequest request = std::get<SdoWriteRequest>(checked);
    SdoClient client = session_.MakeSdoClient();
    ShowWaiting(request.target);
    worker_.Start<SdoResult>(
        [client, request](std::stop_token stop) mutable {
            const SdoTarget& t = request.target;
            // The data, size and indicateSize come from SdoClientForm::Write and are passed
            // through unchanged.
            return client.Download(t.nodeId, t.index, t.subIndex, request.data, request.size,
                                   request.indicateSize, stop);
        },
        [this, target = request.target](SdoResult result) {
            ShowWaiting(std::nullopt);
            Show(SdoClientForm::WriteResult(target, result.Ok(),
                                            SdoFailureReason(result, session_.SdoTimeout())));
        });
}

void SdoClientDialog::ShowWaiting(const std::optional<SdoTarget>& target)
{
    for (QPushButton* button : buttons_) button->setEnabled(!target.has_value());
    // An empty target clears the status line.
    status_->setText(target ? QStringLiteral("Waiting for node %1...").arg(target->nodeId) : QString());
}

void SdoClientDialog::Show(const FormMessage& message)
{
    // Every refusal and result goes through the prompter, with this window as parent.
    ShowFormMessage(prompter_, message, this);
}

}  // namespace orvane
