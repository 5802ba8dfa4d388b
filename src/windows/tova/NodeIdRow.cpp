/*
 * Builds the decimal node ID field and its labelled row, and fills the field with the session's
 * proposed node.
 */
#include "windows/tova/NodeIdRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "canopen/FormFields.h"
#include "canopen/PortSession.h"
#include "ui/FormWidgets.h"

namespace orvane {

QLineEdit* NodeIdField(QObject* owner)
{
    return NumberFieldEdit(owner, FieldText::Decimal);
}

QHBoxLayout* NodeIdRow(QLineEdit* field)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Node ID (dec.):")));
    row->addWidget(field);
    // The stretch keeps the label and the field at the left.
    row->addStretch();
    return row;
}

void ShowProposedNode(QLineEdit& field, const PortSession& session)
{
    // InitialNodeText turns the session's proposal into the field's text.
    field.setText(QString::fromStdString(InitialNodeText(session.NodeProposal())));
}

}  // namespace orvane
