/*
 * Asks for the expert password in a masked field of at most kPasswordFieldChars characters. OK
 * checks the text against the stored SHA-256 digest through IsExpertPassword. A match calls
 * release and then accepts the window. A mismatch shows an "Incorrect Password" box and leaves the
 * window open with the text kept.
 */
#include "app/PasswordDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/logic/PasswordCheck.h"
#include "ui/DialogButtons.h"
#include "ui/Prompter.h"

namespace orvane {

PasswordDialog::PasswordDialog(QWidget* owner, std::string passwordSha256, Prompter& prompter,
                               std::function<void()> release)
    : ChildDialog(owner),
      passwordSha256_(std::move(passwordSha256)),
      prompter_(prompter),
      release_(std::move(release)),
      password_(new QLineEdit)
{
    setWindowTitle(QStringLiteral("Enter password..."));
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(kPasswordFieldChars);
    password_->setMinimumWidth(200);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Password:")));
    field->addWidget(password_);

    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {
                                       {QStringLiteral("OK"), [this] { Check(); }},
                                       {QStringLiteral("Cancel"), {}, DialogButton::Then::Reject},
                                   });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons.layout);
}

void PasswordDialog::LoadState()
{
    // Clearing here means a reopened window never shows text typed earlier.
    password_->clear();
}

void PasswordDialog::Check()
{
    if (IsExpertPassword(password_->text().toStdString(), passwordSha256_)) {
        // release runs before accept, so what it unlocks is in place before the window closes.
        release_();
        accept();
        return;
    }
    prompter_.Ask(QStringLiteral("Incorrect Password"), QStringLiteral("Password given is incorrect"),
                  PromptButtons::Ok, this);
}

}  // namespace orvane
