// The main menu of a port window: builds the menu bar and hands out its entries.
//
// Thread rule: window thread only.
#pragma once

#include <array>

class QAction;
class QMenuBar;

namespace orvane {

struct PortMenu {
    // "Interface"
    QAction* initialise = nullptr;
    std::array<QAction*, 4> bitRates{};  // "Set Bitrate", in kBitRateEntries order
    QAction* close = nullptr;
    // "Data"
    QAction* showIncoming = nullptr;
    QAction* showOutgoing = nullptr;
    QAction* showDate = nullptr;
    QAction* saveToFile = nullptr;
    QAction* trace = nullptr;
    QAction* replayLog = nullptr;
    QAction* clearMessages = nullptr;
    // "Bus"
    QAction* scan = nullptr;
    QAction* sendSync = nullptr;
    QAction* timedSyncActive = nullptr;
    QAction* setTimeInterval = nullptr;
    QAction* busStart = nullptr;
    QAction* busStop = nullptr;
    QAction* busReset = nullptr;
    QAction* nodeOverview = nullptr;
    // "Node"
    QAction* nodeStart = nullptr;
    QAction* nodeStop = nullptr;
    QAction* nodeReset = nullptr;
    QAction* nodePreOperational = nullptr;
    QAction* nodeResetCommunication = nullptr;
    QAction* nodeGuard = nullptr;
    QAction* sdoClient = nullptr;
    QAction* writePdo = nullptr;
    QAction* objectDictionary = nullptr;
    QAction* rtrPdo2 = nullptr;
    QAction* rtrPdo3 = nullptr;
    // "TOVA"
    QAction* configure = nullptr;
    QAction* deltaValues = nullptr;
    QAction* windowValues = nullptr;
    QAction* eepromValues = nullptr;
    QAction* exportConfiguration = nullptr;
    QAction* importConfiguration = nullptr;
    QAction* plotChannels = nullptr;
    QAction* calibrationConstants = nullptr;
    // "Help"
    QAction* about = nullptr;
};

// Fills bar with the port window's menus. No entry carries a check mark yet; "Calibration
// Constants..." and "Active" start disabled.
PortMenu BuildPortMenu(QMenuBar& bar);

}  // namespace orvane
