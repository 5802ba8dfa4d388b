// The node row of the TOVA windows that work on one node's files: "Node ID (dec.):" and a decimal
// node field, which opens with the port's proposed node ID.
//
// Thread rule: window thread only.
#pragma once

class QHBoxLayout;
class QLineEdit;
class QObject;

namespace orvane {

class PortSession;

// A decimal node field; the validator belongs to owner.
QLineEdit* NodeIdField(QObject* owner);
// The label, the field and a stretch.
QHBoxLayout* NodeIdRow(QLineEdit* field);
// The port's proposed node ID in the field (empty outside 0..127).
void ShowProposedNode(QLineEdit& field, const PortSession& session);

}  // namespace orvane
