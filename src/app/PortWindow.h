// The window of one open port, "CAN Port Interface %s": the message list, the node list, the
// display format, the main menu, and every child window opened from it (at most one of each kind,
// kept until this window ends).
//
// Thread rule: every member runs on the window thread. The CAN server's callback threads reach
// this window only through the MessageLog and the NodeList callbacks, which post to the window
// thread and never wait; nodeRefreshPending_ (atomic) merges node-list refreshes, and the list
// refresh is merged by refreshTimer_ (40 ms; 250 ms while more than a list of lines waits, as
// nobody reads lines that pass faster and repainting is the costliest work of a flood), so a
// flooded bus cannot flood the event queue. The status line samples the connection's bus meter
// (counted on the callback and sending threads) on statusTimer_, four times a second.
// Opening the bus (the first open, Initialise, a new bit rate) runs on the opener's thread, which
// only calls the connection's Initialise; the window is not shown before the first open ends, and
// the opener is joined before the connection is closed or destroyed.
// Teardown order: the opener is joined, the callbacks are cleared, the timed-SYNC worker is stopped, the
// child windows go (newest first), the log file is closed (after its writer wrote what it held), then the
// session and the connection.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/AppServices.h"
#include "app/PortMenu.h"
#include "canopen/CanopenConnection.h"
#include "canopen/NetworkCommands.h"
#include "canopen/PortSession.h"
#include "traffic/BusRates.h"
#include "traffic/MessageLog.h"
#include "ui/ChildWindows.h"
#include "ui/WindowWorker.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace orvane {

class InterfaceSelection;
class NodeConfigDialog;
class TimedSync;

// The child windows of a port window.
enum class ChildWindow {
    About,
    LogSetup,
    SyncInterval,
    Password,
    SdoClient,
    WritePdo,
    DeltaValues,
    WindowLimits,
    EepromValues,
    AdcConfig,
    Calibration,
    NodeConfig,
    NodeOverview,
    PlotChannels,
};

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

    CanopenConnection& Connection() { return *connection_; }
    MessageLog& Log() { return log_; }
    PortSession& Session() { return *session_; }
    bool CalibrationLocked() const { return session_->Expert().Locked(); }
    // The password window's success: enables "Calibration Constants..." when locked.
    void ReleaseCalibration();
    // The interval window's "Apply": SetSyncInterval, then RestartTimedSync.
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
    void WatchConnection();
    void InitialiseMenuState();
    void RegisterChildWindows();
    // The "Node Configuration" window, opened.
    NodeConfigDialog& NodeConfigWindow();

    void RequestClose();
    void Reinitialise();
    void ChangeBitRate(int entry);
    // Initialise on the opener thread; after(result) on the window thread. Nothing while one runs.
    bool InitialiseOffThread(std::optional<std::string> portName, std::optional<std::string> bitRate,
                             std::function<void(int result)> after);
    void ToggleShowIncoming();
    void ToggleShowOutgoing();
    void ToggleShowDate();
    void ClearMessages();
    void ToggleTimedSync();
    void RestartTimedSync();
    std::optional<int> CommandNode();
    void SendRtr(int pdo);

    void ScheduleListRefresh();
    void RefreshList();
    void RefreshNodeCombo();
    void UpdateCheckMarks();
    void ReportBusOpenFailure(int result);
    void UpdateSyncMenu();
    void UpdateTitle();
    void UpdateCalibrationEntry();
    void RefreshStatusLine();

    const AppServices services_;
    const QPointer<InterfaceSelection> owner_;
    const std::string portName_;

    MessageLog log_;
    std::unique_ptr<CanopenConnection> connection_;
    std::unique_ptr<TimedSync> timedSync_;
    // Handed to the child windows; goes after them and before the connection.
    std::unique_ptr<PortSession> session_;
    std::optional<int> bitRateEntry_;  // entry with the check mark
    ChildWindows children_;

    PortMenu menu_;
    QComboBox* displayFormat_ = nullptr;
    QComboBox* nodeIds_ = nullptr;
    QListWidget* messages_ = nullptr;
    QLineEdit* nodeCount_ = nullptr;
    QTimer refreshTimer_;
    QLabel* busFigures_ = nullptr;
    QTimer statusTimer_;
    BusRates busRates_;
    std::atomic<bool> nodeRefreshPending_{false};
    // Opens the bus off the window thread; joined before the connection is closed or destroyed.
    WindowWorker opener_{*this};
};

}  // namespace orvane
