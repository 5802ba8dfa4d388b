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

#include "app/AboutDialog.h"
#include "app/AppIcon.h"
#include "app/InterfaceSelection.h"
#include "app/LogSetupDialog.h"
#include "app/PasswordDialog.h"
#include "app/logic/NodeIdText.h"
#include "canopen/TimedSync.h"
#include "setup/BitRateChoices.h"
#include "traffic/DisplayFormat.h"
#include "traffic/MessageList.h"
#include "ui/FixedPitchLineDelegate.h"
#include "ui/FormWidgets.h"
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

// The list is rebuilt at most this often; under a flood (a whole list of new lines each time) less
// often, as the lines scroll by faster than anyone reads them and each rebuild lays out and paints
// the whole list.
constexpr int kRefreshMilliseconds = 40;
constexpr int kFloodRefreshMilliseconds = 250;
// The status line's figures are sampled this often.
constexpr int kStatusMilliseconds = 250;

}  // namespace

PortWindow::PortWindow(AppServices services, InterfaceSelection* owner, std::string portName)
    : services_(std::move(services)),
      owner_(owner),
      portName_(std::move(portName)),
      connection_(std::make_unique<CanopenConnection>(services_.registry)),
      session_(std::make_unique<PortSession>(*connection_, services_.sdoTimeout))
{
    timedSync_ = std::make_unique<TimedSync>(*connection_);
    setWindowIcon(AppIcon());
    menu_ = BuildPortMenu(*menuBar());
    UpdateTitle();
    setCentralWidget(BuildControls());
    RegisterChildWindows();
    ConnectMenu();
    InitialiseMenuState();
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(kRefreshMilliseconds);
    connect(&refreshTimer_, &QTimer::timeout, this, &PortWindow::RefreshList);
    WatchConnection();
    RefreshNodeCombo();
    busFigures_ = new QLabel;
    statusBar()->addWidget(busFigures_, 1);
    statusTimer_.setInterval(kStatusMilliseconds);
    connect(&statusTimer_, &QTimer::timeout, this, &PortWindow::RefreshStatusLine);
    statusTimer_.start();
    RefreshStatusLine();
    resize(900, 600);
}

PortWindow::~PortWindow()
{
    statusTimer_.stop();
    opener_.Join();
    log_.SetLinesReadyCallback({});
    connection_->Nodes().SetChangedCallback({});
    timedSync_->Stop();
    children_.DestroyAll();
    log_.SetLogFile(false, log_.LogFileName());
    timedSync_.reset();
    session_.reset();
    connection_.reset();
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
    connect(menu_.initialise, &QAction::triggered, this, &PortWindow::Reinitialise);
    for (int i = 0; i < static_cast<int>(menu_.bitRates.size()); ++i) {
        connect(menu_.bitRates[i], &QAction::triggered, this, [this, i] { ChangeBitRate(i); });
    }
    connect(menu_.close, &QAction::triggered, this, &PortWindow::RequestClose);
    connect(menu_.showIncoming, &QAction::triggered, this, &PortWindow::ToggleShowIncoming);
    connect(menu_.showOutgoing, &QAction::triggered, this, &PortWindow::ToggleShowOutgoing);
    connect(menu_.showDate, &QAction::triggered, this, &PortWindow::ToggleShowDate);
    connect(menu_.saveToFile, &QAction::triggered, this, [this] { OpenChild(ChildWindow::LogSetup); });
    connect(menu_.clearMessages, &QAction::triggered, this, &PortWindow::ClearMessages);
    connect(menu_.scan, &QAction::triggered, this, [this] { ScanBus(*connection_); });
    connect(menu_.sendSync, &QAction::triggered, this, [this] { SendSync(*connection_); });
    connect(menu_.timedSyncActive, &QAction::triggered, this, &PortWindow::ToggleTimedSync);
    connect(menu_.setTimeInterval, &QAction::triggered, this,
            [this] { OpenChild(ChildWindow::SyncInterval); });
    const std::pair<QAction*, NmtCommand> busNmt[] = {{menu_.busStart, NmtCommand::Start},
                                                      {menu_.busStop, NmtCommand::Stop},
                                                      {menu_.busReset, NmtCommand::Reset}};
    for (const auto& [action, command] : busNmt) {
        connect(action, &QAction::triggered, this, [this, command] { SendNmt(*connection_, command, 0); });
    }
    ConnectNodeMenu();
    connect(menu_.nodeOverview, &QAction::triggered, this, [this] { OpenChild(ChildWindow::NodeOverview); });
    connect(menu_.configure, &QAction::triggered, this, [this] { OpenChild(ChildWindow::AdcConfig); });
    connect(menu_.plotChannels, &QAction::triggered, this, [this] { OpenChild(ChildWindow::PlotChannels); });
    connect(menu_.about, &QAction::triggered, this, [this] { OpenChild(ChildWindow::About); });
    // The child windows read the node proposal from the session, possibly on a worker.
    connect(nodeIds_, &QComboBox::currentTextChanged, this, [this] { session_->SetNodeProposal(NodeId()); });
    connect(displayFormat_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) connection_->SetDisplayFormat(index);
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
            if (const auto node = CommandNode()) SendNmt(*connection_, command, *node);
        });
    }
    connect(menu_.nodeGuard, &QAction::triggered, this, [this] {
        if (const auto node = CommandNode()) SendNodeGuard(*connection_, *node);
    });
    connect(menu_.sdoClient, &QAction::triggered, this, [this] { OpenChild(ChildWindow::SdoClient); });
    connect(menu_.writePdo, &QAction::triggered, this, [this] { OpenChild(ChildWindow::WritePdo); });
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

// Lines and nodes arrive on the CAN server's threads: both callbacks only post to this window.
void PortWindow::WatchConnection()
{
    log_.SetLinesReadyCallback(
        [this] { QMetaObject::invokeMethod(this, &PortWindow::ScheduleListRefresh, Qt::QueuedConnection); });
    connection_->Nodes().SetChangedCallback([this] {
        if (nodeRefreshPending_.exchange(true)) return;
        QMetaObject::invokeMethod(this, &PortWindow::RefreshNodeCombo, Qt::QueuedConnection);
    });
    connection_->SetMessageSink(&log_);
}

void PortWindow::InitialiseMenuState()
{
    displayFormat_->setCurrentIndex(connection_->DisplayFormat());
    UpdateCheckMarks();
    UpdateSyncMenu();
    UpdateCalibrationEntry();
}

void PortWindow::OpenPort(int card, const std::string& portName, const std::string& bitRate,
                          std::function<void(bool opened)> done)
{
    const auto later = [this, done](bool opened) {
        QMetaObject::invokeMethod(
            this, [done, opened] { done(opened); }, Qt::QueuedConnection);
    };
    if (card == kNoCard || portName.empty() || bitRate.empty()) return later(false);
    const int status = connection_->Connect(card);
    if (status != PortConnected) {
        QString text = QString::fromStdString(PortStatusMessage(status));
        if (const std::string why = connection_->ConnectFault(); !why.empty())
            text += QLatin1Char('\n') + QString::fromStdString(why);
        services_.prompter->Ask(QStringLiteral("Creation Failure"), text, PromptButtons::Ok, owner_);
        return later(false);
    }
    bitRateEntry_ = BitRateEntryIndex(bitRate);
    InitialiseOffThread(portName, bitRate, [this, done](int result) {
        if (result != 0) {
            ReportBusOpenFailure(result);
            return done(false);
        }
        UpdateCheckMarks();
        UpdateTitle();
        done(true);
    });
}

bool PortWindow::InitialiseOffThread(std::optional<std::string> portName, std::optional<std::string> bitRate,
                                     std::function<void(int result)> after)
{
    CanopenConnection* connection = connection_.get();
    return opener_.Start<int>([connection, portName = std::move(portName), bitRate = std::move(bitRate)](
                                  std::stop_token) { return connection->Initialise(portName, bitRate); },
                              std::move(after));
}

// The window goes with a failed open, and its list with the notice: say it in a box instead.
void PortWindow::ReportBusOpenFailure(int result)
{
    QString text = QStringLiteral("Cannot open the bus %1").arg(QString::fromStdString(portName_));
    if (const std::optional<std::string> details = connection_->ErrorText(result);
        details && !details->empty())
        text += QLatin1Char('\n') + QString::fromStdString(*details);
    services_.prompter->Ask(QStringLiteral("Creation Failure"), text, PromptButtons::Ok, owner_);
}

void PortWindow::ClosePortConnection()
{
    opener_.Join();
    connection_->Close();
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
        owner_, [owner = owner_, name = portName_] { owner->ClosePort(name, true); }, Qt::QueuedConnection);
}

// Both re-open the bus off the window thread; while an open runs their entries are disabled and
// the title says so.
void PortWindow::Reinitialise()
{
    if (opener_.Busy()) return;
    connection_->Close();
    if (connection_->Connect(connection_->CardIndex()) != PortConnected) return;
    InitialiseOffThread(std::nullopt, std::nullopt, [this](int) {
        UpdateCheckMarks();
        UpdateTitle();
    });
    UpdateTitle();
}

void PortWindow::ChangeBitRate(int entry)
{
    if (!opener_.Busy()) {
        connection_->Close();
        if (connection_->Connect(connection_->CardIndex()) == PortConnected) {
            bitRateEntry_ = entry;
            InitialiseOffThread(portName_, std::string(kBitRateEntries[entry].rate), [this](int) {
                UpdateCheckMarks();
                UpdateTitle();
            });
        }
    }
    UpdateCheckMarks();
    UpdateTitle();
}

void PortWindow::ToggleShowIncoming()
{
    log_.SetShowIncoming(!log_.ShowIncoming());
    UpdateCheckMarks();
}

void PortWindow::ToggleShowOutgoing()
{
    log_.SetShowOutgoing(!log_.ShowOutgoing());
    UpdateCheckMarks();
}

void PortWindow::ToggleShowDate()
{
    connection_->SetShowDate(!connection_->ShowDate());
    UpdateCheckMarks();
}

void PortWindow::ClearMessages()
{
    log_.ClearLines();
    messages_->clear();
}

void PortWindow::ToggleTimedSync()
{
    timedSync_->SetTimedSyncActive(!timedSync_->TimedSyncActive());
    RestartTimedSync();
}

void PortWindow::ApplySyncInterval(int seconds)
{
    timedSync_->SetSyncInterval(seconds);
    RestartTimedSync();
}

int PortWindow::SyncIntervalSeconds() const
{
    return timedSync_->SyncIntervalSeconds();
}

void PortWindow::RestartTimedSync()
{
    if (!timedSync_->RestartTimedSync()) {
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
    if (IsValidNodeForRtr(node)) SendPdoRequest(*connection_, pdo, node);
}

void PortWindow::OnExpertAccessRequest()
{
    if (session_->Expert().Request() == ExpertAccessState::Action::Locked) {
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
    session_->Expert().Release();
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

void PortWindow::RegisterChildWindows()
{
    const auto add = [this](ChildWindow kind, ChildWindows::Factory factory) {
        children_.Register(static_cast<int>(kind), std::move(factory));
    };
    add(ChildWindow::About, [this] { return std::make_unique<AboutDialog>(this); });
    add(ChildWindow::LogSetup, [this] {
        return std::make_unique<LogSetupDialog>(this, log_, *services_.fileDialogs, *services_.prompter);
    });
    add(ChildWindow::SyncInterval, [this] {
        return std::make_unique<SyncIntervalDialog>(
            this, *services_.prompter, [this] { return SyncIntervalSeconds(); },
            [this](int seconds) { ApplySyncInterval(seconds); });
    });
    add(ChildWindow::Password, [this] {
        return std::make_unique<PasswordDialog>(this, services_.passwordSha256, *services_.prompter,
                                                [this] { ReleaseCalibration(); });
    });
    add(ChildWindow::SdoClient,
        [this] { return std::make_unique<SdoClientDialog>(this, *session_, *services_.prompter); });
    add(ChildWindow::WritePdo,
        [this] { return std::make_unique<WritePdoDialog>(this, *session_, *services_.prompter); });
    add(ChildWindow::DeltaValues,
        [this] { return std::make_unique<DeltaValuesDialog>(this, *session_, *services_.prompter); });
    add(ChildWindow::WindowLimits,
        [this] { return std::make_unique<WindowLimitsDialog>(this, *session_, *services_.prompter); });
    add(ChildWindow::EepromValues,
        [this] { return std::make_unique<EepromValuesDialog>(this, *session_, *services_.prompter); });
    add(ChildWindow::AdcConfig,
        [this] { return std::make_unique<AdcConfigDialog>(this, *session_, *services_.prompter); });
    add(ChildWindow::Calibration, [this] {
        return std::make_unique<CalibrationDialog>(this, *session_, *services_.prompter,
                                                   *services_.fileDialogs);
    });
    add(ChildWindow::NodeConfig, [this] {
        return std::make_unique<NodeConfigDialog>(this, *session_, *services_.prompter,
                                                  *services_.fileDialogs);
    });
    add(ChildWindow::NodeOverview,
        [this] { return std::make_unique<NodeOverviewDialog>(this, connection_->Monitor()); });
    add(ChildWindow::PlotChannels, [this] {
        return std::make_unique<PlotChannelsDialog>(this, *session_, *services_.prompter,
                                                    *services_.fileDialogs);
    });
}

void PortWindow::ScheduleListRefresh()
{
    if (!refreshTimer_.isActive()) refreshTimer_.start();
}

// Rebuilds the list box from the model: at most 100 lines, the newest selected. The next rebuild
// waits longer while the bus floods the list.
void PortWindow::RefreshList()
{
    const bool flood = log_.PendingCount() >= MessageList::kMaxLines;
    refreshTimer_.setInterval(flood ? kFloodRefreshMilliseconds : kRefreshMilliseconds);
    if (!log_.Drain()) return;
    UpdateTitle();  // a lost bus arrives with its notice
    // A write error stops logging from the writer's thread; its notice arrives with these lines.
    if (auto* setup = static_cast<LogSetupDialog*>(children_.Find(static_cast<int>(ChildWindow::LogSetup))))
        setup->FollowLogging();
    const std::deque<std::string>& lines = log_.List().Lines();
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
    if (messages_->currentRow() != log_.List().Selected()) messages_->setCurrentRow(log_.List().Selected());
    messages_->scrollToBottom();
}

void PortWindow::RefreshNodeCombo()
{
    nodeRefreshPending_.store(false);
    const NodeComboData data = MakeNodeComboData(connection_->Nodes().Nodes());
    nodeIds_->clear();
    for (const std::string& text : data.texts) nodeIds_->addItem(QString::fromStdString(text));
    nodeIds_->setCurrentIndex(data.selected);
    nodeCount_->setText(QString::fromStdString(data.countText));
}

void PortWindow::UpdateCheckMarks()
{
    for (int i = 0; i < static_cast<int>(menu_.bitRates.size()); ++i) {
        // No mark when the interface runs at a rate of its own.
        menu_.bitRates[i]->setChecked(bitRateEntry_ == i && connection_->BitRateApplied());
    }
    menu_.showIncoming->setChecked(log_.ShowIncoming());
    menu_.showOutgoing->setChecked(log_.ShowOutgoing());
    menu_.showDate->setChecked(connection_->ShowDate());
}

// "CAN Port Interface <port>", with " - bus not open" while the port cannot send (lost, or not
// initialised again yet), so that a lost port never looks open.
void PortWindow::UpdateTitle()
{
    QString title = QStringLiteral("CAN Port Interface %1").arg(QString::fromStdString(portName_));
    if (opener_.Busy()) {
        title += QStringLiteral(" - opening the bus");
    } else if (!connection_->IsPortOpen()) {
        title += QStringLiteral(" - bus not open");
    }
    setWindowTitle(title);
    // One open at a time: the entries that open the bus again wait for the one under way.
    menu_.initialise->setEnabled(!opener_.Busy());
    for (QAction* entry : menu_.bitRates) entry->setEnabled(!opener_.Busy());
}

void PortWindow::UpdateSyncMenu()
{
    menu_.timedSyncActive->setEnabled(timedSync_->ActiveEntryEnabled());
    menu_.timedSyncActive->setChecked(timedSync_->ActiveEntryChecked());
}

void PortWindow::RefreshStatusLine()
{
    const BusFigures figures =
        busRates_.Sample(connection_->Meter().Totals(), connection_->Meter().Status(),
                         std::chrono::steady_clock::now(), connection_->BitRateValue());
    busFigures_->setText(QString::fromStdString(FormatBusFigures(figures)));
}

void PortWindow::UpdateCalibrationEntry()
{
    menu_.calibrationConstants->setEnabled(session_->Expert().CalibrationEntryEnabled());
}

}  // namespace orvane
