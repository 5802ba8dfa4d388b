// What the TOVA windows that carry one node's values to and from files share: the port session,
// the prompter and the file dialogs, and the "Node ID (dec.):" field, which opens with the port's
// proposed node and is checked before any work starts.
//
// Thread rule: window thread only.
#pragma once

#include <optional>

#include "ui/ChildDialog.h"

class QLineEdit;

namespace orvane {

class FileDialogs;
class PortSession;
class Prompter;

class NodeFileDialog : public ChildDialog {
    Q_OBJECT
protected:
    NodeFileDialog(QWidget* owner, PortSession& session, Prompter& prompter, FileDialogs& files);

    // The node field's node ID, or nothing after the box that refuses it.
    std::optional<int> CheckedNode();
    // The port's proposed node ID in the node field.
    void ProposeNode();

    PortSession& session_;
    Prompter& prompter_;
    FileDialogs& files_;
    QLineEdit* node_;
};

}  // namespace orvane
