/*
 * Builds the number and data-byte edit fields of the forms, and shows a form's message through the
 * Prompter. Each field gets a regular-expression validator whose parent is the given owner, so the
 * validator is deleted with the owner rather than with the field. The fields are returned without
 * a parent for the caller to place.
 */
#include "ui/FormWidgets.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "base/FormFieldLimits.h"
#include "base/FormMessage.h"
#include "ui/Prompter.h"

namespace orvane {

namespace {

constexpr int kByteFieldWidth = 36;

}  // namespace

QValidator* NumberFieldValidator(QObject* owner, FieldText kind)
{
    QString pattern;
    switch (kind) {
        case FieldText::Decimal:
            // Whole-string patterns that also accept partial input such as "-", "0x" or only
            // blanks, so no key press on the way to a number is refused.
            pattern = QStringLiteral("\\s*[+-]?[0-9]*\\s*");
            break;
        case FieldText::Hex:
            pattern = QStringLiteral("\\s*(0[xX])?[0-9a-fA-F]*\\s*");
            break;
        case FieldText::DecimalOrHex:
            // Hex digits need the prefix here: "0x1A" passes, "1A" does not, and "-0x1A" does not
            // either.
            pattern = QStringLiteral("\\s*(0[xX][0-9a-fA-F]*|[+-]?[0-9]*)\\s*");
            break;
    }
    return new QRegularExpressionValidator(QRegularExpression(pattern), owner);
}

QLineEdit* NumberFieldEdit(QObject* owner, FieldText kind)
{
    auto* field = new QLineEdit;
    field->setMaxLength(static_cast<int>(kFormFieldChars));
    field->setValidator(NumberFieldValidator(owner, kind));
    return field;
}

QLineEdit* HexByteEdit(QObject* owner)
{
    auto* field = new QLineEdit;
    field->setMaxLength(kByteFieldDigits);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-fA-F]*")), owner));
    // Fixed width for the two centred digits, so a byte field does not stretch with the layout.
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
