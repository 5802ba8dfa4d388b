// The edit fields of the "SDO Client" and "Write PDO" windows.
//
// Thread rule: window thread only.
#pragma once

class QLineEdit;
class QObject;

namespace orvane {

// A number field that keeps at most the characters the window reads.
QLineEdit* NumberFieldEdit();
// A data byte field: at most two hexadecimal digits, centred. The validator belongs to owner.
QLineEdit* HexByteEdit(QObject* owner);

}  // namespace orvane
