// The "SDO Client" window of a port: reads or writes one object-dictionary entry of any node with
// one expedited SDO transaction of 1, 2 or 4 bytes, typed and shown byte by byte in hexadecimal.
// The field rules and the requests are SdoClientForm's; this window only shows and forwards.
//
// Thread rule: window thread only. "Read" and "Write" run the transaction on the window thread and
// block it for at most one SDO time-out (2500 ms); the answer arrives on the CAN server's thread,
// which never waits for this one.
#pragma once

#include <QString>
#include <array>

#include "canopen/SdoClientForm.h"
#include "ui/ChildDialog.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace orvane {

class PortSession;
class Prompter;

class SdoClientDialog : public ChildDialog {
    Q_OBJECT
public:
    // The node field opens with the session's node proposal.
    SdoClientDialog(QWidget* owner, PortSession& session, Prompter& prompter);

    // "8-bit" and "Signed", the data fields set for 8 bits, the node field from the port window.
    void LoadState() override;

private:
    QWidget* BuildFields();
    QWidget* BuildChoices();
    SdoClientFields Fields() const;
    int SelectedSize() const;
    void SelectSize(int size);
    void ApplySizeTable();
    void Read();
    void Write();
    void Show(const FormMessage& message);

    PortSession& session_;
    Prompter& prompter_;
    QLineEdit* node_;
    QLineEdit* index_;
    QLineEdit* subIndex_;
    std::array<QLineEdit*, 4> data_{};
    QButtonGroup* size_;
    QRadioButton* signed_;
    QRadioButton* unsigned_;
};

}  // namespace orvane
