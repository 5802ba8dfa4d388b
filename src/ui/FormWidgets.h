// The edit fields and the boxes of the "SDO Client" and "Write PDO" windows.
//
// Thread rule: window thread only.
#pragma once

class QLineEdit;
class QObject;
class QValidator;
class QWidget;

namespace orvane {

class Prompter;
struct FormMessage;

// What a number field lets the user type (blanks around the number always allowed).
enum class FieldText {
    Decimal,       // digits with an optional sign
    Hex,           // hexadecimal digits with an optional "0x"
    DecimalOrHex,  // decimal, or hexadecimal after "0x"
};
// A number field that keeps at most the characters the window reads and takes only characters
// that can make up a number of its kind. The validator belongs to owner.
QLineEdit* NumberFieldEdit(QObject* owner, FieldText kind);
// The validator of a number field of that kind (also for editable combo boxes).
QValidator* NumberFieldValidator(QObject* owner, FieldText kind);
// A data byte field: at most two hexadecimal digits, centred. The validator belongs to owner.
QLineEdit* HexByteEdit(QObject* owner);
// The message of a form in a box with an OK button.
void ShowFormMessage(Prompter& prompter, const FormMessage& message, QWidget* owner);

}  // namespace orvane
