/*
 * Base for the node-file windows. It holds the session, the prompter and the file dialogs, plus a
 * node field whose text CheckedNode validates before any work starts.
 */
#include "windows/tova/NodeFileDialog.h"

#include <QLineEdit>
#include <variant>

#include "device/ParameterNode.h"
#include "ui/FormWidgets.h"
#include "windows/tova/NodeIdRow.h"

namespace orvane {

NodeFileDialog::NodeFileDialog(QWidget* owner, PortSession& session, Prompter& prompter, FileDialogs& files)
    : ChildDialog(owner), session_(session), prompter_(prompter), files_(files), node_(NodeIdField(this))
{
}

std::optional<int> NodeFileDialog::CheckedNode()
{
    const auto node = CheckParameterNode(node_->text().toStdString());
    // CheckParameterNode yields either a refusal message or the node ID. The refusal is shown
    // here, so callers only need to test for nothing.
    if (const auto* refused = std::get_if<FormMessage>(&node)) {
        ShowFormMessage(prompter_, *refused, this);
        return std::nullopt;
    }
    return std::get<int>(node);
}

void NodeFileDialog::ProposeNode()
{
    ShowProposedNode(*node_, session_);
}

}  // namespace orvane
