// The "Write PDO" window of a port: sends one data frame of 0 to 8 bytes, typed in hexadecimal, to
// a PDO COB-ID of a node or to a base the operator gives, through SendUserFrame (so the frame is
// listed as outgoing). No answer is awaited. The field rules and the frame are WritePdoForm's;
// this window only shows and forwards. "Apply" sends and stays; "OK" sends and closes, also when
// the fields are refused (after the box).
//
// Thread rule: window thread only.
#pragma once

#include <array>

#include "canopen/WritePdoForm.h"
#include "ui/ChildDialog.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace orvane {

class PortSession;
class Prompter;

class WritePdoDialog : public ChildDialog {
    Q_OBJECT
public:
    // The node field opens with the session's node proposal.
    WritePdoDialog(QWidget* owner, PortSession& session, Prompter& prompter);

    // "PDO1-Tx (0x180)", DLC "0", empty fields, the node field from the port window; after "OK"
    // closed the window on fields that made no frame, those fields as they were (the node field
    // from the port window when it has a node), so nothing typed is lost.
    void LoadState() override;

private:
    QWidget* BuildTopFields();
    QWidget* BuildByteFields();
    QWidget* BuildCobIdGroup();
    WritePdoFields Fields() const;
    void DlcEdited();
    void ApplyEnabling();
    // True when the fields made a frame (sent or refused by the port).
    bool Send();
    // "OK": send, then close whatever came of it (after the box that refused the fields).
    void SendAndClose();

    PortSession& session_;
    Prompter& prompter_;
    QLineEdit* node_;
    QLineEdit* dlc_;
    std::array<QLineEdit*, kMaxPdoBytes> bytes_{};
    std::array<QLabel*, kMaxPdoBytes> byteLabels_{};
    QButtonGroup* cobChoice_;
    QLabel* userCobIdLabel_;
    QLineEdit* userCobId_;
    bool keepFields_ = false;  // the next opening keeps the fields
};

}  // namespace orvane
