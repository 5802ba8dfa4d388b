/*
 * Shows a prompt as a modal QMessageBox and maps the pressed button to a PromptAnswer. The icon
 * follows the buttons and, for OK boxes, the caption.
 */
#include "ui/MessageBoxPrompter.h"

#include <QMessageBox>

namespace orvane {

namespace {

QMessageBox::Icon IconFor(const QString& caption, PromptButtons buttons)
{
    // Yes/No questions get the question icon and the No-default ones a warning. OK boxes choose by
    // caption, so "Error" or any caption not listed here falls through to the critical icon.
    if (buttons == PromptButtons::YesNo) return QMessageBox::Question;
    if (buttons == PromptButtons::YesNoDefaultNo) return QMessageBox::Warning;
    if (caption == QLatin1String("Success")) return QMessageBox::Information;
    if (caption == QLatin1String("Warning") || caption == QLatin1String("Cancelled"))
        return QMessageBox::Warning;
    return QMessageBox::Critical;
}

}  // namespace

PromptAnswer MessageBoxPrompter::Ask(const QString& caption, const QString& text, PromptButtons buttons,
                                     QWidget* owner)
{
    const bool yesNo = buttons != PromptButtons::Ok;
    QMessageBox box(IconFor(caption, buttons), caption, text,
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner);
    if (buttons == PromptButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    const int result = box.exec();
    // An OK box answers Ok however it was closed. For Yes/No boxes, any result other than Yes
    // counts as No, closing with Escape included.
    if (!yesNo) return PromptAnswer::Ok;
    return result == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
}

}  // namespace orvane
