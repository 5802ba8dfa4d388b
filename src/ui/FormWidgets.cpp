#include "ui/FormWidgets.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "canopen/SdoClientForm.h"
#include "ui/Prompter.h"

namespace orvane {

namespace {

constexpr int kByteFieldWidth = 36;

}  // namespace

QLineEdit* NumberFieldEdit()
{
    auto* field = new QLineEdit;
    field->setMaxLength(static_cast<int>(kFormFieldChars));
    return field;
}

QLineEdit* HexByteEdit(QObject* owner)
{
    auto* field = new QLineEdit;
    field->setMaxLength(kByteFieldDigits);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-fA-F]*")), owner));
    field->setFixedWidth(kByteFieldWidth);
    field->setAlignment(Qt::AlignCenter);
    return field;
}

void ShowFormMessage(Prompter& prompter, const FormMessage& message, QWidget* owner)
{
    prompter.Ask(QString::fromStdString(message.caption), QString::fromStdString(message.text),
                 PromptButtons::Ok, owner);
}

}  // namespace orvane
