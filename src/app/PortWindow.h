// The window of one open port, "CAN Port Interface %s": the message list, the node list, the
// display format, the main menu, and every child window opened from it (at most one of each kind,
// kept until this window ends). What it shows belongs to its PortOwner (connection, log, session,
// timed SYNC, the opener thread); the window forwards the user's actions to it.
//
// Thread rule: every member runs on the window thread, the owner's thread: the owner posts what
// the CAN server's threads and its opener report to this window's event queue (never waiting). The
// list refresh is merged by refreshTimer_: a line after a quiet spell shows within 40 ms, while lines
// keep coming (the last refresh less than 250 ms ago) the list repaints four times a second, as
// nobody reads lines that pass faster and repainting is the costliest work of steady traffic; so a
// flooded bus cannot flood the event queue. The status line samples the connection's bus meter
// (counted on the callback and sending threads) on statusTimer_, four times a second.
// The window is not shown before the first open ends.
// Teardown order: the owner stops (the opener is joined, the callbacks are cleared, the timed-SYNC
// worker is stopped), the child windows go (newest first), then the owner (the log file is closed
// after its writer wrote what it held, then the session and the connection go).
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "app/AppServices.h"
#include "app/PortChildWindows.h"
#include "app/PortMenu.h"
#include "app/logic/PortOwner.h"
#include "canopen/CanopenConnection.h"
#include "canopen/NetworkCommands.h"
#include "canopen/PortSession.h"
#include "traffic/BusRates.h"
#include "traffic/MessageLog.h"
#include "ui/ChildWindows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace orvane {

class InterfaceSelection;
class NodeConfigDialog;

class PortWindow : public QMainWindow {
    Q_OBJECT
public:
    // owner receives the close request; without owner the window deletes itself on close.
    PortWindow(AppServices services, InterfaceSelection* owner, std::string portName);
    ~PortWindow() override;

    // Connects to the card family's server, then opens the bus off the window thread (an interface
    // may take seconds to answer); done(true) once the port is open. A connection or bus-open
    // failure is shown in a "Creation Failure" box and gives done(false): the window does not stay.
    // done always runs later, on the window thread, never inside this call.
    void OpenPort(int card, const std::string& portName, const std::string& bitRate,
                  std::function<void(bool opened)> done);
    // Closes the connection (the window stays).
    void ClosePortConnection();
    // The node ID in "Node IDs:", or -1.
    int NodeId() const;

    CanopenConnection& Connection() { return port_.Connection(); }
    MessageLog& Log() { return port_.Log(); }
    PortSession& Session() { return port_.Session(); }
    bool CalibrationLocked() const { return port_.Session().Expert().Locked(); }
    // The password window's success: enables "Calibration Constants..." when locked.
    void ReleaseCalibration();
    // The interval window's "Apply": the new interval, timed SYNC restarted (a box when it cannot).
    void ApplySyncInterval(int seconds);
    int SyncIntervalSeconds() const;

public slots:
    // The expert-access request of the key table (Ctrl+Shift+Alt+P).
    void OnExpertAccessRequest();
    // Opens a child window: made on first use, shown again later.
    void OpenChild(ChildWindow kind);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildControls();
    void ConnectMenu();
    void ConnectNodeMenu();
    void InitialiseMenuState();
    // The "Node Configuration" window, opened.
    NodeConfigDialog& NodeConfigWindow();

    void RequestClose();
    // "Initialise" (no entry) and "Set Bitrate": the bus opens again off the window thread.
    void Reopen(std::optional<int> bitRateEntry);
    void ToggleShowIncoming();
    void ToggleShowOutgoing();
    void ToggleShowDate();
    void ClearMessages();
    void ToggleTimedSync();
    // Shows the menu state of a restarted timed SYNC; a box when it could not start.
    void TimedSyncRestarted(bool started);
    std::optional<int> CommandNode();
    void SendRtr(int pdo);

    void ScheduleListRefresh();
    void RefreshList();
    void RefreshNodeCombo();
    // The tips of the "Node IDs:" entries: what is known of each node's identity.
    void RefreshNodeTips();
    // What is known of the node's identity, or "".
    std::string NodeTip(int node);
    void UpdateCheckMarks();
    void ReportConnectFailure(int status);
    void ReportBusOpenFailure(int result);
    void UpdateSyncMenu();
    void UpdateTitle();
    void UpdateCalibrationEntry();
    void RefreshStatusLine();

    const AppServices services_;
    const QPointer<InterfaceSelection> owner_;

    PortOwner port_;
    PortChildContext childContext_;
    ChildWindows children_;

    PortMenu menu_;
    QComboBox* displayFormat_ = nullptr;
    QComboBox* nodeIds_ = nullptr;
    QListWidget* messages_ = nullptr;
    QLineEdit* nodeCount_ = nullptr;
    QTimer refreshTimer_;
    // When the list last took new lines (invalid before the first).
    QElapsedTimer lastRefresh_;
    QLabel* busFigures_ = nullptr;
    QTimer statusTimer_;
    BusRates busRates_;
};

}  // namespace orvane
