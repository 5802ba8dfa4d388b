/*
 * Builds the About window once, in the constructor: the drawn icon on the left, a grid with the
 * version and build number taken from ParseVersionText(kVersionText), and a wrapped description
 * below it. A single OK button accepts the dialog.
 */
#include "app/AboutDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppIcon.h"
#include "app/logic/VersionText.h"
#include "ui/DialogButtons.h"

namespace orvane {

AboutDialog::AboutDialog(QWidget* owner) : ChildDialog(owner)
{
    setWindowTitle(QStringLiteral("About Orvane+"));
    const VersionInfo version = ParseVersionText(kVersionText);

    auto* icon = new QLabel;
    icon->setPixmap(AppIconPixmap(48));
    icon->setAlignment(Qt::AlignTop);

    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Version:")), 0, 0);
    numbers->addWidget(new QLabel(QString::fromStdString(version.version)), 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Build number:")), 1, 0);
    numbers->addWidget(new QLabel(QString::number(version.build)), 1, 1);
    // Only the value column stretches, so the captions stay as narrow as their text.
    numbers->setColumnStretch(1, 1);

    auto* about =
        new QLabel(QStringLiteral("Orvane+ is a diagnostic tool for the CAN bus. It also has some functions "
                                  "specific to the TOVA I/O node."));
    about->setWordWrap(true);

    auto* text = new QVBoxLayout;
    text->addLayout(numbers);
    text->addWidget(about);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);

    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {{QStringLiteral("OK"), {}, DialogButton::Then::Accept}});

    // The labels and sub-layouts above are created without a parent; installing this layout on the
    // dialog hands all of them to it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons.layout);
    // With a fixed width, the wrapped description makes the window taller rather than wider.
    setFixedWidth(360);
}

}  // namespace orvane
