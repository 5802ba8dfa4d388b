/*
 * Builds a right-aligned row of push buttons. Each click runs the button's action, then accepts or
 * rejects the owner dialog as its Then asks.
 */
#include "ui/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace orvane {

DialogButtonRow MakeDialogButtonRow(QDialog& owner, const std::vector<DialogButton>& buttons)
{
    DialogButtonRow row;
    row.layout = new QHBoxLayout;
    row.layout->addStretch();
    for (const DialogButton& b : buttons) {
        auto* button = new QPushButton(b.text);
        // Using owner as the context ends the connection when the dialog is destroyed, so the
        // captured reference is not used after that.
        QObject::connect(button, &QPushButton::clicked, &owner, [&owner, action = b.action, then = b.then] {
            if (action) action();
            if (then == DialogButton::Then::Accept) owner.accept();
            if (then == DialogButton::Then::Reject) owner.reject();
        });
        row.layout->addWidget(button);
        row.buttons.push_back(button);
    }
    return row;
}

}  // namespace orvane
