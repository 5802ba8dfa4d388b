// The button row at the foot of a dialog: push buttons in the given order, right-aligned.
//
// Thread rule: window thread only.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace orvane {

struct DialogButton {
    // What the dialog does after the button's action.
    enum class Then { Stay, Accept, Reject };
    QString text;
    std::function<void()> action;  // may be empty
    Then then = Then::Stay;
};

struct DialogButtonRow {
    QHBoxLayout* layout = nullptr;
    std::vector<QPushButton*> buttons;  // in the order given
};

// The row for owner; the buttons become the owner's when the layout is installed in it.
DialogButtonRow MakeDialogButtonRow(QDialog& owner, const std::vector<DialogButton>& buttons);

}  // namespace orvane
