// The "SDO Client" window of a port: reads or writes one object-dictionary entry of any node with
// one expedited SDO transaction of 1, 2 or 4 bytes, typed and shown byte by byte in hexadecimal.
// The field rules and the requests are SdoClientForm's; this window only shows and forwards.
//
// Thread rule: window thread only. "Read" and "Write" run the transaction on a worker from a
// snapshot of the fields; while it waits the two buttons are disabled and the window says so; the
// result comes back on the window thread. Closing the window keeps it (hidden) and its worker;
// destroying it cancels the wait and joins the worker, which uses only the port session (destroyed
// after the window).
#pragma once

#include <QString>
#include <array>

#include <optional>
#include "canopen/SdoClientForm.h"

#include "ui/ChildDialog.h"
#include "ui/WindowWorker.h"

class QButtonGroup;
class QLabel;
class QPushButton;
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
    // Disables Read and Write and names the node while a transaction runs; nothing: done.
    void ShowWaiting(const std::optional<SdoTarget>& target);

    PortSession& session_;
    Prompter& prompter_;
    QLineEdit* node_;
    QLineEdit* index_;
    QLineEdit* subIndex_;
    std::array<QLineEdit*, 4> data_{};
    QButtonGroup* size_;
    QRadioButton* signed_;
    QRadioButton* unsigned_;
    QLabel* status_;
    std::array<QPushButton*, 2> buttons_{};  // Read, Write
    WindowWorker worker_;                    // last: joined before the fields go
};

}  // namespace orvane
