// The "Write PDO" window of a port: sends one data frame of 0 to 8 bytes, typed in hexadecimal, to
// a PDO COB-ID of a node or to a base the operator gives, through SendUserFrame (so the frame is
// listed as outgoing). No answer is awaited. The field rules and the frame are WritePdoForm's;
// this window only shows and forwards.
//
// Thread rule: window thread only.
#pragma once

#include <array>
#include <functional>

#include "app/ChildDialog.h"
#include "canopen/WritePdoForm.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace orvane {

class PortConnection;
class Prompter;

class WritePdoDialog : public ChildDialog {
    Q_OBJECT
public:
    // portNodeId gives the port window's node ID (or -1) for the node field's opening text.
    WritePdoDialog(QWidget* owner, PortConnection& port, Prompter& prompter, std::function<int()> portNodeId);

    // "PDO1-Tx (0x180)", DLC "0", empty fields, the node field from the port window.
    void LoadState() override;

private:
    QWidget* BuildTopFields();
    QWidget* BuildByteFields();
    QWidget* BuildCobIdGroup();
    WritePdoFields Fields() const;
    void DlcEdited();
    void ApplyEnabling();
    void Send();

    PortConnection& port_;
    Prompter& prompter_;
    std::function<int()> portNodeId_;
    QLineEdit* node_;
    QLineEdit* dlc_;
    std::array<QLineEdit*, kMaxPdoBytes> bytes_{};
    std::array<QLabel*, kMaxPdoBytes> byteLabels_{};
    QButtonGroup* cobChoice_;
    QLabel* userCobIdLabel_;
    QLineEdit* userCobId_;
};

}  // namespace orvane
