// The edit fields and the boxes of the "SDO Client" and "Write PDO" windows.
//
// Thread rule: window thread only.
#pragma once

class QLineEdit;
class QObject;
class QWidget;

namespace orvane {

class Prompter;
struct FormMessage;

// A number field that keeps at most the characters the window reads.
QLineEdit* NumberFieldEdit();
// A data byte field: at most two hexadecimal digits, centred. The validator belongs to owner.
QLineEdit* HexByteEdit(QObject* owner);
// The message of a form in a box with an OK button.
void ShowFormMessage(Prompter& prompter, const FormMessage& message, QWidget* owner);

}  // namespace orvane
