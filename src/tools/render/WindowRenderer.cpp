/*
 * Drives the program's windows on a simulated bus and saves each one as a PNG. A prompter that
 * answers every box and file dialogs that return a fixed configuration file keep the windows from
 * blocking. WaitUntil pumps the Qt event loop in short slices, so traffic and painting happen on
 * this one thread. RenderWindows opens port "9", waits for the nodes, sends some traffic, then
 * calls the Save helpers in a fixed order: the node configuration read, the object dictionary
 * read, and then the bus views, whose traffic the trace window shows afterwards. Each helper
 * returns whether its images were written, and the overall result also requires that the nodes
 * came up.
 */
#include "tools/render/WindowRenderer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

#include "app/AppIcon.h"
#include "app/InterfaceSelection.h"
#include "protocol/SdoProtocol.h"
#include "setup/ComponentSetup.h"
#include "setup/ProgramSettings.h"
#include "ui/QtFileDialogs.h"

namespace orvane {

namespace {

// Answers every box with its default and reports it, so that no box blocks the rendering.
class ReportingPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString& caption, const QString& text, PromptButtons buttons, QWidget*) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(text));
        // A box offering only Ok is answered Ok; a box offering any other choice is answered No.
        return buttons != PromptButtons::Ok ? PromptAnswer::No : PromptAnswer::Ok;
    }
};

// No log file; node configuration files in a folder of the renderer's own.
class RenderFileDialogs : public FileDialogs {
public:
    explicit RenderFileDialogs(QString configFile) : configFile_(std::move(configFile)) {}
    QString ChooseLogFile(QWidget*) override { return {}; }
    QString ChooseCalibrationFile(QWidget*, CalibrationFileUse) override { return {}; }
    // Save and open return the same path, so the import reads the file that SaveNodeConfigWindow
    // writes there; every other chooser returns an empty name.
    QString ChooseNodeConfigToSave(QWidget*, const QString&) override { return configFile_; }
    QString ChooseNodeConfigToOpen(QWidget*) override { return configFile_; }

private:
    QString configFile_;
    QString ChooseCsvFile(QWidget*) override { return {}; }
};

bool WaitUntil(const std::function<bool()>& done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    // Each pass handles events for up to 20 ms and then sleeps 5 ms, so the loop can end up to one
    // slice after the deadline. The result checks done() once more, so a condition met right at
    // the end still counts.
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

void Settle()
{
    // With a condition that never holds, WaitUntil becomes a plain 150 ms pause that still
    // processes events.
    WaitUntil([] { return false; }, 150);
}

bool Save(QWidget& widget, const QDir& folder, const QString& name)
{
    // Pending layouts and paints run before grab, so the image shows the window's latest state.
    Settle();
    const bool saved = widget.grab().save(folder.filePath(name));
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "FAILED", qPrintable(folder.filePath(name)));
    return saved;
}

QAction* FindAction(QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        // Matches the exact text and returns the first action found, or nullptr when no action has
        // this text.
        if (action->text() == text) return action;
    }
    return nullptr;
}

bool SaveMenus(PortWindow& port, const QDir& folder)
{
    bool saved = true;
    for (QAction* entry : port.menuBar()->actions()) {
        QMenu* menu = entry->menu();
        if (menu == nullptr) continue;
        // Each menu pops up under its menu bar entry, so it is laid out and visible when it is
        // grabbed.
        menu->popup(port.mapToGlobal(port.menuBar()->actionGeometry(entry).bottomLeft()));
        // Save is called before the &&, so one failed image never skips the later menus; the
        // entry's text in lowercase names the file.
        saved = Save(*menu, folder, QStringLiteral("menu-%1.png").arg(entry->text().toLower())) && saved;
        menu->hide();
    }
    return saved;
}

bool SaveChildWindows(PortWindow& port, const QDir& folder)
{
    const std::pair<ChildWindow, QString> children[] = {
        {ChildWindow::About, QStringLiteral("about-window.png")},
        {ChildWindow::LogSetup, QStringLiteral("log-setup-window.png")},
        {ChildWindow::SyncInterval, QStringLiteral("sync-interval-window.png")},
        {ChildWindow::Password, QStringLiteral("password-window.png")},
        {ChildWindow::SdoClient, QStringLiteral("sdo-client-window.png")},
        {ChildWindow::WritePdo, QStringLiteral("write-pdo-window.png")},
        {ChildWindow::DeltaValues, QStringLiteral("delta-values-window.png")},
        {ChildWindow::WindowLimits, QStringLiteral("window-limits-window.png")},
        {ChildWindow::EepromValues, QStringLiteral("eeprom-values-window.png")},
        {ChildWindow::AdcConfig, QStringLiteral("tova-configuration-window.png")},
        {ChildWindow::Calibration, QStringLiteral("calibration-constants-window.png")},
    };
    bool saved = true;
    for (const auto& [kind, name] : children) {
        port.OpenChild(kind);
        // After OpenChild, every visible dialog is saved under that child's name and hidden, so
        // the next child starts with none visible. A child that shows no dialog produces no image
        // and no failure.
        for (QDialog* dialog : port.findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                saved = Save(*dialog, folder, name) && saved;
                dialog->hide();
            }
        }
    }
    return saved;
}

// The "Node Configuration" window after reading node 5 against a file that differs in three
// entries (the question to write them is answered No, so the list stays).
bool SaveNodeConfigWindow(PortWindow& port, const QDir& folder, const QString& configFile)
{
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The file is written before the import is triggered, because the import opens it at once
    // through RenderFileDialogs.
    file.write("format-version = 1\n[adc]\nmode = 1\n[delta]\nch05 = 2500\n[eeprom]\ndebounce-timer = 20\n");
    file.close();
    FindAction(port, QStringLiteral("Import Node Configuration..."))->trigger();
    QDialog* dialog = nullptr;
    QTableWidget* table = nullptr;
    for (QDialog* child : port.findChildren<QDialog*>()) {
        if (child->windowTitle() == QLatin1String("Node Configuration")) dialog = child;
    }
    if (dialog == nullptr || (table = dialog->findChild<QTableWidget*>()) == nullptr) return false;
    // The wait stops at three rows or after 5 s, and the window is saved either way.
    WaitUntil([table] { return table->rowCount() == 3; }, 5000);
    const bool saved = Save(*dialog, folder, QStringLiteral("node-configuration-window.png"));
    dialog->hide();
    return saved;
}

// An expedited SDO download to a node, straight through the port (the renderer does not wait for
// the answer).
void WriteEntry(PortWindow& port, int node, std::uint16_t index, std::uint8_t sub, std::uint32_t value,
                int size)
{
    CanFrame request = SdoDownloadFrame(node, index, sub, value, size);
    port.Connection().SendFrame(&request);
    // A 30 ms pause lets the event loop pass the download on before the next one is sent.
    WaitUntil([] { return false; }, 30);
}

QDialog* VisibleDialog(PortWindow& port, const QString& title)
{
    for (QDialog* dialog : port.findChildren<QDialog*>()) {
        if (dialog->isVisible() && dialog->windowTitle() == title) return dialog;
    }
    return nullptr;
}

// Node 5 sends heartbeats and its analog PDOs; node 6 sends heartbeats, then stops, and misses its
// life guarding (an emergency); then the "Node Overview" and "Plot Channels" windows are saved.
bool SaveBusViews(PortWindow& port, const QDir& folder)
{
    // These are CANopen objects: a heartbeat producer time of 200 ms for node 5 and, on its second
    // transmit PDO (0x1801), transmission type 255 with a 100 ms event timer. Node 6 gets a
    // heartbeat of 250 ms, a guard time of 100 ms and a life time factor of 3.
    WriteEntry(port, 5, 0x1017, 0, 200, 2);
    WriteEntry(port, 5, 0x1801, 2, 255, 1);
    WriteEntry(port, 5, 0x1801, 5, 100, 2);
    WriteEntry(port, 6, 0x1017, 0, 250, 2);
    WriteEntry(port, 6, 0x100C, 0, 100, 2);
    WriteEntry(port, 6, 0x100D, 0, 3, 1);
    const std::uint8_t start[2] = {0x01, 0x05};
    // An NMT start command (0x01) for node 5, sent on COB-ID 0.
    port.Connection().Send(0x000, 0, 2, start);
    // A remote frame on 0x706 is the node guarding request for node 6.
    port.Connection().Send(0x706, 1, 0, nullptr);
    port.OpenChild(ChildWindow::PlotChannels);
    QDialog* plot = VisibleDialog(port, QStringLiteral("Plot Channels"));
    if (plot == nullptr) return false;
    for (QComboBox* box : plot->findChildren<QComboBox*>()) {
        if (box->findText(QStringLiteral("10 s")) >= 0)
            box->setCurrentIndex(box->findText(QStringLiteral("10 s")));
    }
    // After 1.5 s of traffic, node 6's heartbeat is switched off (0x1017 = 0). The 6 s that follow
    // give the missed guarding time to show in the views before they are grabbed.
    WaitUntil([] { return false; }, 1500);
    WriteEntry(port, 6, 0x1017, 0, 0, 2);
    WaitUntil([] { return false; }, 6000);
    bool saved = Save(*plot, folder, QStringLiteral("plot-channels-window.png"));
    plot->hide();
    port.OpenChild(ChildWindow::NodeOverview);
    QDialog* overview = VisibleDialog(port, QStringLiteral("Node Overview"));
    if (overview == nullptr) return false;
    saved = Save(*overview, folder, QStringLiteral("node-overview-window.png")) && saved;
    overview->hide();
    // The port window is saved a second time, now with the bus traffic in its list.
    saved = Save(port, folder, QStringLiteral("port-window-busy.png")) && saved;
    return saved;
}

// The "Object Dictionary" window of node 5 after "Load" (its EDS matched in the folder of the
// shipped EDS files) and "Read All".
bool SaveObjectDictionaryWindow(PortWindow& port, const QDir& folder)
{
    FindAction(port, QStringLiteral("Object Dictionary..."))->trigger();
    QDialog* dialog = nullptr;
    for (QDialog* child : port.findChildren<QDialog*>()) {
        if (child->isVisible() && child->windowTitle().startsWith(QLatin1String("Object Dictionary")))
            dialog = child;
    }
    if (dialog == nullptr) return false;
    // Finds a button by its exact text, or returns nullptr when the dialog has none.
    const auto button = [dialog](const QString& text) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == text) return b;
        }
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* cancel = button(QStringLiteral("Cancel"));
    QLineEdit* node = nullptr;
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
        // The node field is the last line edit found that has no placeholder text.
        if (field->placeholderText().isEmpty()) node = field;
    }
    if (cancel == nullptr || node == nullptr) return false;
    node->setText(QStringLiteral("5"));
    button(QStringLiteral("Load"))->click();
    // Cancel becoming disabled marks an operation as finished. Read All gets up to 120 s, and
    // whether it finished in time is part of the result.
    WaitUntil([cancel] { return !cancel->isEnabled(); }, 10000);
    button(QStringLiteral("Read All"))->click();
    const bool read = WaitUntil([cancel] { return !cancel->isEnabled(); }, 120000);
    if (auto* tree = dialog->findChild<QTreeWidget*>()) {
        // Expanding 0x1018 puts its sub entries in the image.
        for (QTreeWidgetItem* item : tree->findItems(QStringLiteral("0x1018"), Qt::MatchExactly))
            item->setExpanded(true);
    }
    Settle();
    const bool saved = Save(*dialog, folder, QStringLiteral("object-dictionary-window.png"));
    dialog->hide();
    return read && saved;
}

// The "Trace" window of the port after the bus views' traffic, in the "CANopen" format, filtered to
// node 5's heartbeats and PDOs.
bool SaveTraceWindow(PortWindow& port, const QDir& folder)
{
    port.OpenChild(ChildWindow::Trace);
    QDialog* trace = nullptr;
    for (QDialog* dialog : port.findChildren<QDialog*>()) {
        // Of the visible dialogs whose title starts with "Trace - ", the last one found is used.
        if (dialog->isVisible() && dialog->windowTitle().startsWith(QLatin1String("Trace - ")))
            trace = dialog;
    }
    if (trace == nullptr) return false;
    // A fixed size gives the image the same dimensions on every run.
    trace->resize(1100, 640);
    for (QComboBox* box : trace->findChildren<QComboBox*>()) {
        if (box->findText(QStringLiteral("CANopen")) >= 0)
            box->setCurrentIndex(box->findText(QStringLiteral("CANopen")));
    }
    for (QLineEdit* field : trace->findChildren<QLineEdit*>()) {
        // The node filter field is found by its tooltip and set to node 5.
        if (field->toolTip().startsWith(QLatin1String("Node IDs"))) field->setText(QStringLiteral("5"));
    }
    for (QListWidget* services : trace->findChildren<QListWidget*>()) {
        for (int i = 0; i < services->count(); ++i) {
            const QString name = services->item(i)->text();
            if (name == QLatin1String("Heartbeat/Guarding") || name == QLatin1String("PDO 2") ||
                name == QLatin1String("PDO 3"))
                services->item(i)->setCheckState(Qt::Checked);
        }
    }
    for (QPushButton* button : trace->findChildren<QPushButton*>()) {
        // Apply runs the filter, and the 1 s wait that follows lets the filtered list fill.
        if (button->text() == QLatin1String("Apply")) button->click();
    }
    WaitUntil([] { return false; }, 1000);
    Settle();
    const bool saved = Save(*trace, folder, QStringLiteral("trace-window.png"));
    trace->hide();
    return saved;
}

}  // namespace

bool RenderWindows(const QString& folderName)
{
    QDir folder(folderName);
    // mkpath(".") creates the folder and any missing parents, and returns false when it cannot.
    if (!folder.mkpath(QStringLiteral("."))) return false;
    ReportingPrompter prompter;
    // configFolder lives until the function returns, so node5.toml stays in place through
    // SaveNodeConfigWindow.
    QTemporaryDir configFolder;
    RenderFileDialogs fileDialogs(configFolder.filePath(QStringLiteral("node5.toml")));
    const Settings settings = DefaultSettings();
    AppServices services{BuildRegistry(settings), settings.passwordSha256, &prompter, &fileDialogs};
    services.edsFolder = ORVANE_EDS_FOLDER;

    InterfaceSelection selection(services);
    selection.show();
    bool saved = Save(selection, folder, QStringLiteral("start-window.png"));

    // A port of its own on the simulated bus, so that nodes 5 and 6 boot when it opens.
    const std::string portName = "9";
    if (!selection.OpenPort(0, portName)) return false;
    if (!WaitUntil(
            [&] {
                // The wait ends when the window becomes visible or the port disappears; the null
                // check after it catches the second case.
                return selection.FindPort(portName) == nullptr || selection.FindPort(portName)->isVisible();
            },
            5000) ||
        selection.FindPort(portName) == nullptr)
        return false;
    PortWindow& port = *selection.FindPort(portName);
    auto* count = port.findChild<QLineEdit*>();
    // The first line edit is taken as the node count, and "2" means both simulated nodes are
    // counted. up only affects the final result, and rendering goes on either way.
    const bool up = WaitUntil([count] { return count->text() == QLatin1String("2"); }, 5000);
    // Some traffic in the "CANopen" format: the boot-ups, a SYNC, node guarding, a start.
    port.findChild<QComboBox*>()->setCurrentIndex(1);
    FindAction(port, QStringLiteral("Send SYNC"))->trigger();
    FindAction(port, QStringLiteral("Send Nodeguard Message"))->trigger();
    auto* list = port.findChild<QListWidget*>();
    // Each step waits, for up to 3 s, until the list reaches a row count (8, then 9, then 14); on
    // a timeout rendering still goes on.
    WaitUntil([list] { return list->count() >= 8; }, 3000);
    // FindAction returns the first action named "Start".
    FindAction(port, QStringLiteral("Start"))->trigger();  // "Bus" > "Manage" comes first
    WaitUntil([list] { return list->count() >= 9; }, 3000);
    FindAction(port, QStringLiteral("Send SYNC"))->trigger();
    FindAction(port, QStringLiteral("PDO-2"))->trigger();
    WaitUntil([list] { return list->count() >= 14; }, 3000);
    Settle();
    saved = Save(port, folder, QStringLiteral("port-window.png")) && saved;
    saved = SaveMenus(port, folder) && saved;
    saved = SaveChildWindows(port, folder) && saved;
    saved = SaveNodeConfigWindow(port, folder, configFolder.filePath(QStringLiteral("node5.toml"))) && saved;
    // The icon is drawn at 256 pixels and saved directly, without any window.
    saved = AppIconPixmap(256).save(folder.filePath(QStringLiteral("orvane-icon.png"))) && saved;
    saved = SaveObjectDictionaryWindow(port, folder) && saved;
    // The bus views follow the object dictionary read and come before the trace window, which
    // filters the traffic they produced.
    saved = SaveBusViews(port, folder) && saved;
    saved = SaveTraceWindow(port, folder) && saved;
    {
        // A child of the port window: gone before the port window goes.
        const std::unique_ptr<QFileDialog> fileDialog = QtFileDialogs::MakeLogFileDialog(&port);
        fileDialog->show();
        saved = Save(*fileDialog, folder, QStringLiteral("select-log-file-dialog.png")) && saved;
    }
    {
        const std::unique_ptr<QFileDialog> fileDialog =
            QtFileDialogs::MakeCalibrationFileDialog(&port, CalibrationFileUse::Open);
        fileDialog->show();
        saved = Save(*fileDialog, folder, QStringLiteral("select-calibration-file-dialog.png")) && saved;
    }
    // The ports are closed before selection, the dialogs and the prompter go out of scope.
    selection.CloseAllPorts();
    return saved && up;
}

}  // namespace orvane
