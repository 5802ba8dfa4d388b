/*
 * Builds the port window's menu bar in the order Interface, Data, Bus, Node, TOVA, Help, and
 * records each created action in a PortMenu. The builders only create entries; PortWindow connects
 * their signals and sets their check marks and enabled states later. QMenu::addAction makes each
 * action a child of its menu, so the PortMenu pointers own nothing and stay valid only while the
 * bar and its menus exist.
 */
#include "app/PortMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "setup/BitRateChoices.h"

namespace orvane {

namespace {

// The new action starts unchecked; the caller sets the mark later from the model.
QAction* Checkable(QMenu* menu, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    return action;
}

void BuildInterface(QMenuBar& bar, PortMenu& menu)
{
    QMenu* interface = bar.addMenu(QStringLiteral("Interface"));
    menu.initialise = interface->addAction(QStringLiteral("Initialise"));
    QMenu* bitRate = interface->addMenu(QStringLiteral("Set Bitrate"));
    // Indexes the four-slot bitRates array without a check, so kBitRateEntries must have no more
    // than four entries. Position i is also the entry number PortWindow passes to Reopen(i) and
    // compares with CheckedBitRateEntry.
    for (std::size_t i = 0; i < kBitRateEntries.size(); ++i) {
        // The text is taken from data and size, so it need not end in a null.
        menu.bitRates[i] = Checkable(bitRate, QString::fromUtf8(kBitRateEntries[i].menuText.data(),
                                                                kBitRateEntries[i].menuText.size()));
    }
    interface->addSeparator();
    menu.close = interface->addAction(QStringLiteral("Close..."));
}

void BuildData(QMenuBar& bar, PortMenu& menu)
{
    QMenu* data = bar.addMenu(QStringLiteral("Data"));
    // These three marks are filled in by PortWindow::UpdateCheckMarks from the log and connection
    // settings.
    menu.showIncoming = Checkable(data, QStringLiteral("Show incoming messages"));
    menu.showOutgoing = Checkable(data, QStringLiteral("Show outgoing messages"));
    menu.showDate = Checkable(data, QStringLiteral("Show date"));
    data->addSeparator();
    menu.saveToFile = data->addAction(QStringLiteral("Save to file..."));
    menu.trace = data->addAction(QStringLiteral("Trace..."));
    menu.replayLog = data->addAction(QStringLiteral("Replay Log..."));
    menu.clearMessages = data->addAction(QStringLiteral("Clear messages"));
}

void BuildBus(QMenuBar& bar, PortMenu& menu)
{
    QMenu* bus = bar.addMenu(QStringLiteral("Bus"));
    menu.scan = bus->addAction(QStringLiteral("Scan"));
    menu.sendSync = bus->addAction(QStringLiteral("Send SYNC"));
    QMenu* timed = bus->addMenu(QStringLiteral("Timed SYNC"));
    menu.timedSyncActive = Checkable(timed, QStringLiteral("Active"));
    // Stays disabled until UpdateSyncMenu enables it from the sync state.
    menu.timedSyncActive->setEnabled(false);
    menu.setTimeInterval = timed->addAction(QStringLiteral("Set Time Interval..."));
    QMenu* manage = bus->addMenu(QStringLiteral("Manage"));
    // PortWindow sends these NMT commands with node 0, the CANopen address for all nodes.
    menu.busStart = manage->addAction(QStringLiteral("Start"));
    menu.busStop = manage->addAction(QStringLiteral("Stop"));
    menu.busReset = manage->addAction(QStringLiteral("Reset"));
    bus->addSeparator();
    menu.nodeOverview = bus->addAction(QStringLiteral("Node Overview..."));
}

void BuildNode(QMenuBar& bar, PortMenu& menu)
{
    QMenu* node = bar.addMenu(QStringLiteral("Node"));
    QMenu* manage = node->addMenu(QStringLiteral("Manage"));
    // These act on the node in "Node IDs:". PortWindow shows an error box instead when that node
    // is not valid for NMT.
    menu.nodeStart = manage->addAction(QStringLiteral("Start"));
    menu.nodeStop = manage->addAction(QStringLiteral("Stop"));
    menu.nodeReset = manage->addAction(QStringLiteral("Reset"));
    menu.nodePreOperational = manage->addAction(QStringLiteral("Set Pre-Operational"));
    menu.nodeResetCommunication = manage->addAction(QStringLiteral("Reset Communication"));
    menu.nodeGuard = node->addAction(QStringLiteral("Send Nodeguard Message"));
    node->addSeparator();
    menu.sdoClient = node->addAction(QStringLiteral("SDO Client..."));
    menu.writePdo = node->addAction(QStringLiteral("Write PDO..."));
    menu.objectDictionary = node->addAction(QStringLiteral("Object Dictionary..."));
    QMenu* rtr = node->addMenu(QStringLiteral("Send RTR"));
    // Send an RTR for PDO 2 or 3 to the chosen node; an invalid node makes nothing happen, with no
    // box.
    menu.rtrPdo2 = rtr->addAction(QStringLiteral("PDO-2"));
    menu.rtrPdo3 = rtr->addAction(QStringLiteral("PDO-3"));
}

void BuildTova(QMenuBar& bar, PortMenu& menu)
{
    QMenu* tova = bar.addMenu(QStringLiteral("TOVA"));
    menu.configure = tova->addAction(QStringLiteral("Configure..."));
    menu.deltaValues = tova->addAction(QStringLiteral("Delta Values..."));
    menu.windowValues = tova->addAction(QStringLiteral("Window values..."));
    menu.eepromValues = tova->addAction(QStringLiteral("Values in EEPROM..."));
    menu.plotChannels = tova->addAction(QStringLiteral("Plot Channels..."));
    tova->addSeparator();
    // Both entries open the NodeConfig child window first and then call its Export or Import.
    menu.exportConfiguration = tova->addAction(QStringLiteral("Export Node Configuration..."));
    menu.importConfiguration = tova->addAction(QStringLiteral("Import Node Configuration..."));
    tova->addSeparator();
    menu.calibrationConstants = tova->addAction(QStringLiteral("Calibration Constants..."));
    // Enabled only when the session's expert state allows it, through UpdateCalibrationEntry.
    menu.calibrationConstants->setEnabled(false);
}

}  // namespace

PortMenu BuildPortMenu(QMenuBar& bar)
{
    PortMenu menu;
    // The call order fixes the left-to-right order of the menus on the bar.
    BuildInterface(bar, menu);
    BuildData(bar, menu);
    BuildBus(bar, menu);
    BuildNode(bar, menu);
    BuildTova(bar, menu);
    QMenu* help = bar.addMenu(QStringLiteral("Help"));
    menu.about = help->addAction(QStringLiteral("About..."));
    // Returned by value; the copied pointers still refer to the actions owned by the menus.
    return menu;
}

}  // namespace orvane
