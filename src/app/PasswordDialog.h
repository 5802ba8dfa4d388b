// The "Enter password..." window of a port: releases "Calibration Constants..." for the expert.
//
// Thread rule: window thread only.
#pragma once

#include <functional>
#include <string>

#include "ui/ChildDialog.h"

class QLineEdit;

namespace orvane {

class Prompter;

class PasswordDialog : public ChildDialog {
    Q_OBJECT
public:
    // passwordSha256 is the digest the typed text must hash to; release is called on success.
    PasswordDialog(QWidget* owner, std::string passwordSha256, Prompter& prompter,
                   std::function<void()> release);

    // A new window starts with an empty field.
    void LoadState() override;

private:
    void Check();

    const std::string passwordSha256_;
    Prompter& prompter_;
    std::function<void()> release_;
    QLineEdit* password_;
};

}  // namespace orvane
