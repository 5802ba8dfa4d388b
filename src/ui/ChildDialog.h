// A modeless child window of a port window. Its object lives until the port window ends; closing
// only hides it. Opening it again while hidden counts as a new window: LoadState refills its fields
// from the port's state first.
//
// Thread rule: window thread only.
#pragma once

#include <QDialog>

namespace orvane {

class ChildDialog : public QDialog {
public:
    explicit ChildDialog(QWidget* owner) : QDialog(owner) { setModal(false); }
    // Refills the fields as on creation of the window.
    virtual void LoadState() {}
    // Shows the window; a hidden one is refilled first.
    void Open()
    {
        if (!isVisible()) LoadState();
        show();
        raise();
        activateWindow();
    }
};

}  // namespace orvane
