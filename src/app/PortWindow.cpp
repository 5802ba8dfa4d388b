#include "app/PortWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppIcon.h"
#include "app/InterfaceSelection.h"
#include "app/LogSetupDialog.h"
#include "app/logic/NodeIdText.h"
#include "app/logic/NodeIdentityText.h"
#include "traffic/DisplayFormat.h"
#include "traffic/MessageList.h"
#include "ui/FixedPitchLineDelegate.h"
#include "ui/FormWidgets.h"
#include "ui/WindowRefreshPace.h"
#include "windows/canopen/NodeOverviewDialog.h"
#include "windows/canopen/SdoClientDialog.h"
#include "windows/canopen/SyncIntervalDialog.h"
#include "windows/canopen/WritePdoDialog.h"
#include "windows/tova/AdcConfigDialog.h"
#include "windows/tova/CalibrationDialog.h"
#include "windows/tova/DeltaValuesDialog.h"
#include "windows/tova/EepromValuesDialog.h"
#include "windows/tova/NodeConfigDialog.h"
#include "windows/tova/PlotChannelsDialog.h"
#include "windows/tova/WindowLimitsDialog.h"

namespace orvane {

namespace {

// The list is rebuilt at most this often; lines that keep coming at the window thread's pace (four
// times a second, less where showing costs more), as they scroll by faster than anyone reads them
// and each rebuild lays out and paints the whole list. The status line's figures follow that pace.
constexpr int kRefreshMilliseconds = 40;
// While the figures stay as they are (a quiet bus), they are sampled once a second.
constexpr int kIdleStatusMilliseconds = 1000;

}  // namespace

PortWindow::PortWindow(AppServices services, InterfaceSelection* owner, std::string portName)
    : services_(std::move(services)),
      owner_(owner),
      port_(
          services_.registry, std::move(portName), services_.sdoTimeout,
          [this](PortOwner::Task task) {
              QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
          },
          services_.identifying),
      childContext_{this, &services_, &port_, [this](int seconds) { ApplySyncInterval(seconds); },
                    [this] { ReleaseCalibration(); }}
{
    setWindowIcon(AppIcon());
    Connection().Trace().SetBudget(services_.traceBudgetBytes);
    menu_ = BuildPortMenu(*menuBar());
    UpdateTitle();
    setCentralWidget(BuildControls());
    RegisterPortChildWindows(children_, childContext_);
    ConnectMenu();
    InitialiseMenuState();
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshMilliseconds);
    connect(&refreshTimer_, &QTimer::timeout, this, &PortWindow::RefreshList);
    port_.Watch(
        {[this] { ScheduleListRefresh(); }, [this] { RefreshNodeCombo(); }, [this] { RefreshNodeTips(); }});
    RefreshNodeCombo();
    busFigures_ = new QLabel;
    statusBar()->addWidget(busFigures_, 1);
    statusTimer_.setInterval(NextRefreshInterval());
    connect(&statusTimer_, &QTimer::timeout, this, &PortWindow::RefreshStatusLine);
    statusTimer_.start();
    RefreshStatusLine();
    resize(900, 600);
}

PortWindow::~PortWindow()
{
    statusTimer_.stop();
    port_.Stop();
    children_.DestroyAll();
}

QWidget* PortWindow::BuildControls()
{
    displayFormat_ = new QComboBox;
    for (int format = CanLayer2; format <= Tova; ++format) {
        displayFormat_->addItem(QString::fromStdString(*DisplayFormatName(format)));
    }
    nodeIds_ = new QComboBox;
    nodeIds_->setEditable(true);
    nodeIds_->setInsertPolicy(QComboBox::NoInsert);
    nodeIds_->setMinimumWidth(110);
    nodeIds_->setValidator(NumberFieldValidator(this, FieldText::DecimalOrHex));
    messages_ = new QListWidget;
    messages_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    messages_->setUniformItemSizes(true);
    messages_->setItemDelegate(new FixedPitchLineDelegate(messages_));
    messages_->setSelectionMode(QAbstractItemView::SingleSelection);
    nodeCount_ = new QLineEdit;
    nodeCount_->setReadOnly(true);
    nodeCount_->setMaximumWidth(60);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &PortWindow::RequestClose);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Display format:")));
    top->addWidget(displayFormat_);
    top->addSpacing(24);
    top->addWidget(new QLabel(QStringLiteral("Node IDs:")));
    top->addWidget(nodeIds_);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Count of nodes on bus:")));
    bottom->addWidget(nodeCount_);
    bottom->addStretch();
    bottom->addWidget(close);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addWidget(messages_, 1);
    layout->addLayout(bottom);
    return central;
}

void PortWindow::ConnectMenu()
{
    connect(menu_.initialise, &QAction::triggered, this, [this] { Reopen(std::nullopt); });
    for (int i = 0; i < static_cast<int>(menu_.bitRates.size()); ++i) {
        connect(menu_.bitRates[i], &QAction::triggered, this, [this, i] { Reopen(i); });
    }
    connect(menu_.close, &QAction::triggered, this, &PortWindow::RequestClose);
    connect(menu_.showIncoming, &QAction::triggered, this, &PortWindow::ToggleShowIncoming);
    connect(menu_.showOutgoing, &QAction::triggered, this, &PortWindow::ToggleShowOutgoing);
    connect(menu_.showDate, &QAction::triggered, this, &PortWindow::ToggleShowDate);
    connect(menu_.saveToFile, &QAction::triggered, this, [this] { OpenChild(ChildWindow::LogSetup); });
    connect(menu_.trace, &QAction::triggered, this, [this] { OpenChild(ChildWindow::Trace); });
    connect(menu_.replayLog, &QAction::triggered, this, [this] { OpenChild(ChildWindow::Replay); });
    connect(menu_.clearMessages, &QAction::triggered, this, &PortWindow::ClearMessages);
    connect(menu_.scan, &QAction::triggered, this, [this] { ScanBus(Connection()); });
    connect(menu_.sendSync, &QAction::triggered, this, [this] { SendSync(Connection()); });
    connect(menu_.timedSyncActive, &QAction::triggered, this, &PortWindow::ToggleTimedSync);
    connect(menu_.setTimeInterval, &QAction::triggered, this,
            [this] { OpenChild(ChildWindow::SyncInterval); });
    const std::pair<QAction*, NmtCommand> busNmt[] = {{menu_.busStart, NmtCommand::Start},
                                                      {menu_.busStop, NmtCommand::Stop},
                                                      {menu_.busReset, NmtCommand::Reset}};
    for (const auto& [action, command] : busNmt) {
        connect(action, &QAction::triggered, this, [this, command] { SendNmt(Connection(), command, 0); });
    }
    ConnectNodeMenu();
    connect(menu_.nodeOverview, &QAction::triggered, this, [this] { OpenChild(ChildWindow::NodeOverview); });
    connect(menu_.configure, &QAction::triggered, this, [this] { OpenChild(ChildWindow::AdcConfig); });
    connect(menu_.plotChannels, &QAction::triggered, this, [this] { OpenChild(ChildWindow::PlotChannels); });
    connect(menu_.about, &QAction::triggered, this, [this] { OpenChild(ChildWindow::About); });
    // The child windows read the node proposal from the session, possibly on a worker.
    connect(nodeIds_, &QComboBox::currentTextChanged, this, [this] {
        Session().SetNodeProposal(NodeId());
        nodeIds_->setToolTip(QString::fromStdString(NodeTip(NodeId())));
    });
    connect(displayFormat_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) Connection().SetDisplayFormat(index);
    });
}

void PortWindow::ConnectNodeMenu()
{
    const std::pair<QAction*, NmtCommand> nmt[] = {
        {menu_.nodeStart, NmtCommand::Start},
        {menu_.nodeStop, NmtCommand::Stop},
        {menu_.nodeReset, NmtCommand::Reset},
        {menu_.nodePreOperational, NmtCommand::PreOperational},
        {menu_.nodeResetCommunication, NmtCommand::ResetCommunication},
    };
    for (const auto& [action, command] : nmt) {
        connect(action, &QAction::triggered, this, [this, command] {
            if (const auto node = CommandNode()) SendNmt(Connection(), command, *node);
        });
    }
    connect(menu_.nodeGuard, &QAction::triggered, this, [this] {
        if (const auto node = CommandNode()) SendNodeGuard(Connection(), *node);
    });
    connect(menu_.sdoClient, &QAction::triggered, this, [this] { OpenChild(ChildWindow::SdoClient); });
    connect(menu_.writePdo, &QAction::triggered, this, [this] { OpenChild(ChildWindow::WritePdo); });
    // One window per node: the port window's node, or an empty node field (key 0).
    connect(menu_.objectDictionary, &QAction::triggered, this, [this] {
        const int node = NodeId();
        children_.Open(static_cast<int>(ChildWindow::ObjectDictionary), node >= 1 && node <= 127 ? node : 0);
    });
    connect(menu_.deltaValues, &QAction::triggered, this, [this] { OpenChild(ChildWindow::DeltaValues); });
    connect(menu_.windowValues, &QAction::triggered, this, [this] { OpenChild(ChildWindow::WindowLimits); });
    connect(menu_.eepromValues, &QAction::triggered, this, [this] { OpenChild(ChildWindow::EepromValues); });
    connect(menu_.calibrationConstants, &QAction::triggered, this,
            [this] { OpenChild(ChildWindow::Calibration); });
    connect(menu_.exportConfiguration, &QAction::triggered, this, [this] { NodeConfigWindow().Export(); });
    connect(menu_.importConfiguration, &QAction::triggered, this, [this] { NodeConfigWindow().Import(); });
    connect(menu_.rtrPdo2, &QAction::triggered, this, [this] { SendRtr(2); });
    connect(menu_.rtrPdo3, &QAction::triggered, this, [this] { SendRtr(3); });
}

void PortWindow::InitialiseMenuState()
{
    displayFormat_->setCurrentIndex(Connection().DisplayFormat());
    UpdateCheckMarks();
    UpdateSyncMenu();
    UpdateCalibrationEntry();
}

void PortWindow::OpenPort(int card, const std::string& portName, const std::string& bitRate,
                          std::function<void(bool opened)> done)
{
    const OpenStart start = port_.Open(card, portName, bitRate, [this, done](int result) {
        if (result != 0) {
            ReportBusOpenFailure(result);
            return done(false);
        }
        UpdateCheckMarks();
        UpdateTitle();
        done(true);
    });
    if (start.step == OpenStep::Started) return;
    if (start.step == OpenStep::NotConnected) ReportConnectFailure(start.connectStatus);
    QMetaObject::invokeMethod(
        this, [done] { done(false); }, Qt::QueuedConnection);
}

void PortWindow::ReportConnectFailure(int status)
{
    QString text = QString::fromStdString(PortStatusMessage(status));
    if (const std::string why = Connection().ConnectFault(); !why.empty())
        text += QLatin1Char('\n') + QString::fromStdString(why);
    services_.prompter->Ask(QStringLiteral("Creation Failure"), text, PromptButtons::Ok, owner_);
}

// The window goes with a failed open, and its list with the notice: say it in a box instead.
void PortWindow::ReportBusOpenFailure(int result)
{
    QString text = QStringLiteral("Cannot open the bus %1").arg(QString::fromStdString(port_.PortName()));
    if (const std::optional<std::string> details = Connection().ErrorText(result);
        details && !details->empty())
        text += QLatin1Char('\n') + QString::fromStdString(*details);
    services_.prompter->Ask(QStringLiteral("Creation Failure"), text, PromptButtons::Ok, owner_);
}

void PortWindow::ClosePortConnection()
{
    port_.ClosePort();
}

int PortWindow::NodeId() const
{
    return NodeIdFromText(nodeIds_->currentText().toStdString());
}

void PortWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    RequestClose();
}

// The owner decides (after asking) and tears this window down from its own queued call, never
// from inside one of this window's handlers.
void PortWindow::RequestClose()
{
    if (owner_ == nullptr) {
        deleteLater();
        return;
    }
    QMetaObject::invokeMethod(
        owner_, [owner = owner_, name = port_.PortName()] { owner->ClosePort(name, true); },
        Qt::QueuedConnection);
}

// While an open runs, the entries that open the bus again are disabled and the title says so. The
// marks are shown again either way: a triggered entry toggled its own.
void PortWindow::Reopen(std::optional<int> bitRateEntry)
{
    port_.Reopen(bitRateEntry, [this](int) {
        UpdateCheckMarks();
        UpdateTitle();
    });
    UpdateCheckMarks();
    UpdateTitle();
}

void PortWindow::ToggleShowIncoming()
{
    Log().SetShowIncoming(!Log().ShowIncoming());
    UpdateCheckMarks();
}

void PortWindow::ToggleShowOutgoing()
{
    Log().SetShowOutgoing(!Log().ShowOutgoing());
    UpdateCheckMarks();
}

void PortWindow::ToggleShowDate()
{
    Connection().SetShowDate(!Connection().ShowDate());
    UpdateCheckMarks();
}

void PortWindow::ClearMessages()
{
    Log().ClearLines();
    messages_->clear();
}

void PortWindow::ToggleTimedSync()
{
    TimedSyncRestarted(port_.ToggleTimedSync());
}

void PortWindow::ApplySyncInterval(int seconds)
{
    TimedSyncRestarted(port_.ApplySyncInterval(seconds));
}

int PortWindow::SyncIntervalSeconds() const
{
    return port_.Sync().SyncIntervalSeconds();
}

void PortWindow::TimedSyncRestarted(bool started)
{
    if (!started) {
        services_.prompter->Ask(QStringLiteral("Error"), QStringLiteral("Could not set timed sync"),
                                PromptButtons::Ok, this);
    }
    UpdateSyncMenu();
}

// The node chosen in "Node IDs:" for an NMT or guard command; a box when it is not a valid node.
std::optional<int> PortWindow::CommandNode()
{
    const int node = NodeId();
    if (IsValidNodeForNmt(node)) return node;
    services_.prompter->Ask(QStringLiteral("Error"),
                            QStringLiteral("Node ID given is invalid\nPlease select from the main dialog"),
                            PromptButtons::Ok, this);
    return std::nullopt;
}

void PortWindow::SendRtr(int pdo)
{
    const int node = NodeId();
    if (IsValidNodeForRtr(node)) SendPdoRequest(Connection(), pdo, node);
}

void PortWindow::OnExpertAccessRequest()
{
    if (Session().Expert().Request() == ExpertAccessState::Action::Locked) {
        UpdateCalibrationEntry();
        // The window that needs the access goes with it; a sequence it started runs to its end.
        if (ChildDialog* calibration = children_.Find(static_cast<int>(ChildWindow::Calibration)))
            calibration->close();
        return;
    }
    OpenChild(ChildWindow::Password);
}

void PortWindow::ReleaseCalibration()
{
    Session().Expert().Release();
    UpdateCalibrationEntry();
}

void PortWindow::OpenChild(ChildWindow kind)
{
    children_.Open(static_cast<int>(kind));
}

NodeConfigDialog& PortWindow::NodeConfigWindow()
{
    OpenChild(ChildWindow::NodeConfig);
    return *static_cast<NodeConfigDialog*>(children_.Find(static_cast<int>(ChildWindow::NodeConfig)));
}

void PortWindow::ScheduleListRefresh()
{
    if (refreshTimer_.isActive()) return;
    // Lines that keep coming are shown at the window thread's pace; a line after a quiet spell at once.
    const qint64 steady = NextRefreshInterval().count();
    const qint64 since = lastRefresh_.isValid() ? lastRefresh_.elapsed() : steady;
    const qint64 steadyWait = steady - since;
    refreshTimer_.start(static_cast<int>(std::max<qint64>(kRefreshMilliseconds, steadyWait)));
}

// Rebuilds the list box from the model: at most 100 lines, the newest selected.
void PortWindow::RefreshList()
{
    const RefreshCost cost;
    if (!Log().Drain()) return;
    lastRefresh_.start();
    UpdateTitle();  // a lost bus arrives with its notice
    // A write error stops logging from the writer's thread; its notice arrives with these lines.
    if (auto* setup = static_cast<LogSetupDialog*>(children_.Find(static_cast<int>(ChildWindow::LogSetup))))
        setup->FollowLogging();
    const std::deque<std::string>& lines = Log().List().Lines();
    if (messages_->count() == static_cast<int>(lines.size())) {
        // A full list takes the new texts in place: only the rows repaint; its scroll range and
        // scroll bars stay as they are.
        for (int row = 0; row < messages_->count(); ++row)
            messages_->item(row)->setText(QString::fromStdString(lines[static_cast<std::size_t>(row)]));
    } else {
        QStringList texts;
        for (const std::string& line : lines) texts.append(QString::fromStdString(line));
        messages_->setUpdatesEnabled(false);
        messages_->clear();
        messages_->addItems(texts);
        messages_->setUpdatesEnabled(true);
    }
    // Selecting the row that is already selected would lay the list out again.
    if (messages_->currentRow() != Log().List().Selected()) messages_->setCurrentRow(Log().List().Selected());
    messages_->scrollToBottom();
    // Painted now, so that its cost counts in the pace.
    messages_->viewport()->repaint();
}

void PortWindow::RefreshNodeCombo()
{
    const NodeComboData data = MakeNodeComboData(Connection().Nodes().Nodes());
    nodeIds_->clear();
    for (const std::string& text : data.texts) nodeIds_->addItem(QString::fromStdString(text));
    nodeIds_->setCurrentIndex(data.selected);
    nodeCount_->setText(QString::fromStdString(data.countText));
    RefreshNodeTips();
}

// Each entry's tip tells what is known of the node's identity; the box's own tip that of the node
// in the field. Texts and selection stay as they are.
void PortWindow::RefreshNodeTips()
{
    for (int i = 0; i < nodeIds_->count(); ++i) {
        const int node = NodeIdFromText(nodeIds_->itemText(i).toStdString());
        nodeIds_->setItemData(i, QString::fromStdString(NodeTip(node)), Qt::ToolTipRole);
    }
    nodeIds_->setToolTip(QString::fromStdString(NodeTip(NodeId())));
}

std::string PortWindow::NodeTip(int node)
{
    return NodeIdentityTip(Session().Identities(), node, Session().SdoTimeout());
}

void PortWindow::UpdateCheckMarks()
{
    for (int i = 0; i < static_cast<int>(menu_.bitRates.size()); ++i) {
        // No mark when the interface runs at a rate of its own.
        menu_.bitRates[i]->setChecked(port_.CheckedBitRateEntry() == i);
    }
    menu_.showIncoming->setChecked(Log().ShowIncoming());
    menu_.showOutgoing->setChecked(Log().ShowOutgoing());
    menu_.showDate->setChecked(Connection().ShowDate());
}

// "CAN Port Interface <port>", with " - bus not open" while the port cannot send (lost, or not
// initialised again yet), so that a lost port never looks open.
void PortWindow::UpdateTitle()
{
    QString title = QStringLiteral("CAN Port Interface %1").arg(QString::fromStdString(port_.PortName()));
    if (port_.Opening()) {
        title += QStringLiteral(" - opening the bus");
    } else if (!Connection().IsPortOpen()) {
        title += QStringLiteral(" - bus not open");
    }
    setWindowTitle(title);
    // One open at a time: the entries that open the bus again wait for the one under way.
    menu_.initialise->setEnabled(!port_.Opening());
    for (QAction* entry : menu_.bitRates) entry->setEnabled(!port_.Opening());
}

void PortWindow::UpdateSyncMenu()
{
    menu_.timedSyncActive->setEnabled(port_.Sync().ActiveEntryEnabled());
    menu_.timedSyncActive->setChecked(port_.Sync().ActiveEntryChecked());
}

void PortWindow::RefreshStatusLine()
{
    const BusFigures figures =
        busRates_.Sample(Connection().Meter().Totals(), Connection().Meter().Status(),
                         std::chrono::steady_clock::now(), Connection().BitRateValue());
    const RefreshCost cost;
    const QString text = QString::fromStdString(FormatBusFigures(figures));
    if (text == busFigures_->text()) {
        statusTimer_.setInterval(kIdleStatusMilliseconds);
        return;
    }
    busFigures_->setText(text);
    busFigures_->repaint();  // now, so that its cost counts in the pace
    statusTimer_.setInterval(NextRefreshInterval());
}

void PortWindow::UpdateCalibrationEntry()
{
    menu_.calibrationConstants->setEnabled(Session().Expert().CalibrationEntryEnabled());
}

}  // namespace orvane
