/*
 * Runs the start window. The card combo lists the installed card families bound in the registry,
 * and the port combo is refilled from MakeStartWindowState whenever the card or the table of open
 * ports changes. Open port windows live in ports_, keyed by port name. A window enters the table
 * before its bus opens and leaves it when the open fails, when a close is confirmed, or all at
 * once on exit and destruction. Each removal calls ClosePortConnection before the window is
 * destroyed.
 */
#include "app/InterfaceSelection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppIcon.h"
#include "app/TraceWindows.h"
#include "app/logic/StartWindowState.h"
#include "canserver/CardTable.h"
#include "setup/BitRateChoices.h"

namespace orvane {

InterfaceSelection::InterfaceSelection(AppServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      cards_(new QComboBox),
      portLabel_(new QLabel(QStringLiteral("Port:"))),
      portNames_(new QComboBox),
      openPort_(new QPushButton(QStringLiteral("Open Port...")))
{
    setWindowTitle(QStringLiteral("Interface selection"));
    setWindowIcon(AppIcon());
    auto* close = new QPushButton(QStringLiteral("Close"));
    auto* openTrace = new QPushButton(QStringLiteral("Open Trace File..."));

    auto* choices = new QGridLayout;
    choices->addWidget(new QLabel(QStringLiteral("CAN Card:")), 0, 0);
    choices->addWidget(cards_, 0, 1);
    choices->addWidget(portLabel_, 1, 0);
    choices->addWidget(portNames_, 1, 1);
    choices->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openPort_);
    buttons->addWidget(openTrace);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    setMinimumWidth(300);

    // FillCards blocks this signal while it fills the combo and then calls RefreshPorts itself.
    connect(cards_, &QComboBox::currentIndexChanged, this, &InterfaceSelection::RefreshPorts);
    connect(portNames_, &QComboBox::currentIndexChanged, this, &InterfaceSelection::UpdateOpenButton);
    connect(openPort_, &QPushButton::clicked, this, &InterfaceSelection::OpenSelectedPort);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(openTrace, &QPushButton::clicked, this, [this] { OpenTraceFileWindow(this, services_); });
    // Called last, once every widget and connection exists.
    FillCards();
}

InterfaceSelection::~InterfaceSelection()
{
    CloseAllPorts();
}

void InterfaceSelection::FillCards()
{
    const auto registry = services_.registry;
    // Only families whose ProgID the registry has bound are listed.
    const std::vector<std::string> names =
        InstalledCardNames([&registry](int card) { return registry->IsBound(*CardProgId(card)); });
    // Signals are blocked so that RefreshPorts runs once, explicitly, instead of once per added
    // item.
    const QSignalBlocker blocker(cards_);
    for (const std::string& name : names) cards_->addItem(QString::fromStdString(name));
    // Index -1 leaves the combo blank when no family is bound, so RefreshPorts sees no card.
    cards_->setCurrentIndex(names.empty() ? -1 : 0);
    RefreshPorts();
}

void InterfaceSelection::RefreshPorts()
{
    std::optional<std::string> card;
    if (cards_->currentIndex() >= 0) card = cards_->currentText().toStdString();
    // The names already in the table are passed in with the selected card (none when the combo is
    // blank), so the state can account for ports that are open or opening.
    const StartWindowState state = MakeStartWindowState(card, ports_.Names());
    {
        // Blocked so that clearing and refilling do not call UpdateOpenButton for each change; the
        // enables are set from the state afterwards.
        const QSignalBlocker blocker(portNames_);
        portNames_->clear();
        for (const std::string& port : state.ports) portNames_->addItem(QString::fromStdString(port));
        portNames_->setCurrentIndex(state.selected);
    }
    portLabel_->setEnabled(state.portControlsEnabled);
    portNames_->setEnabled(state.portControlsEnabled);
    openPort_->setEnabled(state.openEnabled);
}

void InterfaceSelection::UpdateOpenButton()
{
    // Open Port is enabled whenever some port row is selected.
    openPort_->setEnabled(portNames_->currentIndex() >= 0);
}

void InterfaceSelection::OpenSelectedPort()
{
    // A blank selection is reported in a box rather than ignored.
    if (portNames_->currentIndex() < 0) {
        services_.prompter->Ask(QStringLiteral("Invalid Port"),
                                QStringLiteral("Port selected is not valid. No port will be opened"),
                                PromptButtons::Ok, this);
        return;
    }
    const std::string port = portNames_->currentText().toStdString();
    // An empty name, or no card selected, opens nothing and shows no box.
    if (port.empty() || cards_->currentIndex() < 0) return;
    OpenPort(CardIndexFromName(cards_->currentText().toStdString()), port);
}

bool InterfaceSelection::OpenPort(int card, const std::string& portName)
{
    // The window is built before the table is asked. When Insert refuses the name, the unique_ptr
    // destroys the window on return.
    auto window = std::make_unique<PortWindow>(services_, this, portName);
    PortWindow* port = window.get();
    if (!ports_.Insert(portName, std::move(window))) return false;
    // Refreshed right after the insert, so the table's new entry is passed to
    // MakeStartWindowState.
    RefreshPorts();
    // The answer comes later; it is taken from this window's own queue, outside the port window's
    // handlers, since a failed port window is destroyed then.
    port->OpenPort(card, portName, std::string(kDefaultBitRate), [this, portName](bool opened) {
        QMetaObject::invokeMethod(
            this, [this, portName, opened] { PortOpened(portName, opened); }, Qt::QueuedConnection);
    });
    return true;
}

void InterfaceSelection::PortOpened(const std::string& portName, bool opened)
{
    PortWindow* port = ports_.Find(portName);
    if (port == nullptr) return;  // closed meanwhile (the program was left)
    if (opened) {
        port->show();
        emit portOpened(QString::fromStdString(portName), true);
        return;
    }
    // The failed window leaves the table, has its connection closed, and is destroyed. The combo
    // is then refilled from the smaller table.
    std::unique_ptr<PortWindow> failed = ports_.Take(portName);
    failed->ClosePortConnection();
    failed.reset();
    RefreshPorts();
    emit portOpened(QString::fromStdString(portName), false);
}

bool InterfaceSelection::ClosePort(const std::string& portName, bool confirm)
{
    // An unknown port gives false, with a box only when confirmation was asked for.
    if (!ports_.Contains(portName)) {
        if (confirm) {
            services_.prompter->Ask(
                QStringLiteral("Port not found"),
                QStringLiteral("Port %1 not found as an open port").arg(QString::fromStdString(portName)),
                PromptButtons::Ok, this);
        }
        return false;
    }
    if (confirm) {
        // The question belongs to this window, not to the port's: answering it may end the port
        // window. While it is open, another request for the same port (a second click on Close)
        // is already being answered.
        if (!closeAsked_.insert(portName).second) return true;
        const PromptAnswer answer = services_.prompter->Ask(
            QStringLiteral("Confirmation"),
            QStringLiteral("Are you sure you wish to close port %1?").arg(QString::fromStdString(portName)),
            PromptButtons::YesNo, this);
        // Erased before the answer is looked at, so any later request asks again.
        closeAsked_.erase(portName);
        if (answer != PromptAnswer::Yes) return true;
    }
    // The table entry may have gone while the question was open (the program was left).
    std::unique_ptr<PortWindow> port = ports_.Take(portName);
    if (port == nullptr) return true;
    port->ClosePortConnection();
    port.reset();
    RefreshPorts();
    return true;
}

void InterfaceSelection::CloseAllPorts()
{
    // Asks nothing and does not refill the combo; it is used on exit and from the destructor.
    for (auto& [name, port] : ports_.TakeAll()) port->ClosePortConnection();
}

void InterfaceSelection::PostExpertAccessRequest()
{
    // qobject_cast gives null when the active window is not a port window or when there is none.
    auto* port = qobject_cast<PortWindow*>(QApplication::activeWindow());
    if (port == nullptr) return;
    // Queued, so the request runs after the current key event has been handled.
    QMetaObject::invokeMethod(port, &PortWindow::OnExpertAccessRequest, Qt::QueuedConnection);
}

void InterfaceSelection::closeEvent(QCloseEvent* event)
{
    const PromptAnswer answer = services_.prompter->Ask(
        QStringLiteral("Confirmation"),
        QStringLiteral("Are you sure you wish to exit?\nThis will close any open ports"),
        PromptButtons::YesNo, this);
    // Declining ignores the close, so the start window and its ports stay.
    if (answer != PromptAnswer::Yes) {
        event->ignore();
        return;
    }
    // Ports are closed before the event is accepted and exitConfirmed is emitted, as the signal
    // promises.
    CloseAllPorts();
    event->accept();
    emit exitConfirmed();
}

}  // namespace orvane
