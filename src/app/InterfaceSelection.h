// The start window, "Interface selection": picks a card family and a port, opens port windows,
// keeps the table of open ports, closes ports on request and ends the program.
//
// Thread rule: window thread only. Port windows ask to be closed by a queued call to ClosePort,
// so that no port window is destroyed inside one of its own handlers.
#pragma once

#include <QWidget>
#include <set>
#include <string>

#include "app/AppServices.h"
#include "app/PortWindow.h"
#include "app/logic/OpenPortTable.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace orvane {

class InterfaceSelection : public QWidget {
    Q_OBJECT
public:
    explicit InterfaceSelection(AppServices services, QWidget* parent = nullptr);
    ~InterfaceSelection() override;

    // Starts opening the port: false when it is already open (or opening). The bus is opened off
    // the window thread; the window shows once it is open, or goes (with its "Creation Failure" box)
    // leaving nothing behind. portOpened tells either way.
    bool OpenPort(int card, const std::string& portName);
    // False when the port is not open; true otherwise, also when the user declines to close it.
    bool ClosePort(const std::string& portName, bool confirm);
    // Refills the port combo with the free ports of the selected card family.
    void RefreshPorts();
    // Tears every open port down without asking.
    void CloseAllPorts();
    PortWindow* FindPort(const std::string& portName) const { return ports_.Find(portName); }
    std::size_t OpenPortCount() const { return ports_.Size(); }
    // The key table's Ctrl+Shift+Alt+P: posted to the active window when that is a port window.
    void PostExpertAccessRequest();

signals:
    // The user confirmed the exit; the ports are already closed.
    void exitConfirmed();
    // An OpenPort has ended: the window is shown, or gone.
    void portOpened(const QString& portName, bool opened);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillCards();
    void OpenSelectedPort();
    void UpdateOpenButton();
    void PortOpened(const std::string& portName, bool opened);

    const AppServices services_;
    OpenPortTable<PortWindow> ports_;
    // Ports whose close question is open: a further close request for them does nothing.
    std::set<std::string> closeAsked_;
    QComboBox* cards_;
    QLabel* portLabel_;
    QComboBox* portNames_;
    QPushButton* openPort_;
};

}  // namespace orvane
