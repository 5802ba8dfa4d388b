// The "Values held in EEPROM" window: 22 settings of one TOVA node (the first three transmit PDOs'
// transmission type and event timer, life guarding and heartbeat, analog, digital and
// miscellaneous settings), in decimal. It does not read on opening; "Read", "Write" and "Save" say
// why a node field is refused; closing the window leaves a running read or write going to its
// end, whose summary then shows without owner window.
//
// Thread rule: window thread only (see ParameterWindow).
#pragma once

#include <cstddef>

#include "windows/tova/ParameterWindow.h"

class QGridLayout;
class QGroupBox;

namespace orvane {

class EepromValuesDialog : public ParameterWindow {
    Q_OBJECT
public:
    EepromValuesDialog(QWidget* owner, PortSession& session, Prompter& prompter);

private:
    QWidget* BuildTransmitPdos();
    QGroupBox* BuildGroup(const QString& title,
                          std::initializer_list<std::pair<const char*, std::size_t>> rows);
    void AddRow(QGridLayout& grid, int row, const QString& label, std::size_t item);
};

}  // namespace orvane
