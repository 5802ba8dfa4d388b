/*
 * Lays out the trace filter controls as three side-by-side groups and reads them back into a
 * TraceFilterFields on demand. The panel keeps no filter state of its own: Fields copies the
 * current widget values each time it is called. The apply callback given to the constructor runs
 * on "Apply" or on Return in any of the three text fields, and the owner then calls Fields.
 */
#include "windows/trace/TraceFilterPanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kFieldLength = 256;
constexpr int kServicesHeight = 130;

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

}  // namespace

TraceFilterPanel::TraceFilterPanel(QWidget* parent, std::function<void()> apply)
    : QWidget(parent), apply_(std::move(apply))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch factors 3, 2 and 0 share the width between the text fields and the service list;
    // the direction column keeps its own width.
    layout->addWidget(BuildFields(), 3);
    layout->addWidget(BuildServices(), 2);
    layout->addWidget(BuildDirections(), 0);
}

QWidget* TraceFilterPanel::BuildFields()
{
    auto* box = new QWidget(this);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    // Every text field is built the same way: length-limited, with a clear button, and with Return
    // running the apply callback.
    const auto field = [this](const QString& tip) {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(kFieldLength);
        edit->setToolTip(tip);
        edit->setClearButtonEnabled(true);
        connect(edit, &QLineEdit::returnPressed, this, [this] { apply_(); });
        return edit;
    };
    nodes_ = field(QStringLiteral("Node IDs 1 to 127 and ranges, e.g. 5, 6, 10-12; empty: any node"));
    identifiers_ = field(QStringLiteral(
        "Hexadecimal identifiers, ranges and masks (code/mask), e.g. 180-1ff, 0x700/0x780; empty: any"));
    text_ = field(QStringLiteral("Text the decoded line contains (any case); empty: any"));
    form->addRow(QStringLiteral("Node IDs:"), nodes_);
    form->addRow(QStringLiteral("Identifiers:"), identifiers_);
    form->addRow(QStringLiteral("Text contains:"), text_);
    return box;
}

QWidget* TraceFilterPanel::BuildServices()
{
    services_ = new QListWidget(this);
    services_->setToolTip(QStringLiteral("Services shown; none checked: every service"));
    // Each service becomes a checkable item holding its bit under Qt::UserRole; Fields reads the
    // bit back from there.
    for (const TraceServiceName& service : kTraceServiceNames) {
        auto* item = new QListWidgetItem(
            QString::fromUtf8(service.name.data(), static_cast<qsizetype>(service.name.size())), services_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // All services start unchecked, which the tooltip describes as showing every service.
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, service.bit);
    }
    services_->setMaximumHeight(kServicesHeight);
    return services_;
}

QWidget* TraceFilterPanel::BuildDirections()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    rx_ = new QCheckBox(QStringLiteral("Rx"), box);
    tx_ = new QCheckBox(QStringLiteral("Tx"), box);
    notices_ = new QCheckBox(QStringLiteral("Notices"), box);
    // All three kinds start checked, so received frames, sent frames and notices are all shown
    // until the user changes it.
    for (QCheckBox* check : {rx_, tx_, notices_}) {
        check->setChecked(true);
        column->addWidget(check);
    }
    applyButton_ = new QPushButton(QStringLiteral("Apply"), box);
    // With autoDefault off, Return in a text field is handled by the field's own returnPressed
    // connection.
    applyButton_->setAutoDefault(false);
    connect(applyButton_, &QPushButton::clicked, this, [this] { apply_(); });
    column->addWidget(applyButton_);
    progress_ = new QLabel(box);
    column->addWidget(progress_);
    column->addStretch(1);
    return box;
}

TraceFilterFields TraceFilterPanel::Fields() const
{
    TraceFilterFields fields;
    fields.nodes = Utf8(nodes_->text());
    fields.identifiers = Utf8(identifiers_->text());
    fields.textContains = Utf8(text_->text());
    for (int i = 0; i < services_->count(); ++i) {
        const QListWidgetItem* item = services_->item(i);
        // Example: checked items with bits 0x1 and 0x4 add 0x5 to services; with none checked
        // nothing is added.
        if (item->checkState() == Qt::Checked) fields.services |= item->data(Qt::UserRole).toUInt();
    }
    // kinds is built as a bitmask with one flag for each checked box.
    fields.kinds = (rx_->isChecked() ? kKindReceived : 0u) | (tx_->isChecked() ? kKindSent : 0u) |
                   (notices_->isChecked() ? kKindNotices : 0u);
    return fields;
}

void TraceFilterPanel::SetProgress(const QString& text)
{
    progress_->setText(text);
}

}  // namespace orvane
