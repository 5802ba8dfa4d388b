// Helpers of the window tests: scripted boxes and file dialogs, a start window on the default
// (simulated) settings, and lookups of controls by their visible texts.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppServices.h"
#include "app/InterfaceSelection.h"
#include "app/KeyTable.h"
#include "app/PortWindow.h"
#include "app/logic/Sha256.h"
#include "setup/ComponentSetup.h"
#include "setup/ProgramSettings.h"

namespace orvane::test {

inline constexpr int kWaitMs = 10000;
inline constexpr const char* kTestPassword = "Tova-Expert 7";

struct Prompt {
    QString caption;
    QString text;
    QWidget* owner = nullptr;
    PromptButtons buttons = PromptButtons::Ok;
};

// Records every box and answers from a script (Yes, or OK, when the script is empty).
class ScriptedPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString& caption, const QString& text, PromptButtons buttons,
                     QWidget* owner) override
    {
        prompts.push_back({caption, text, owner, buttons});
        // What happens while the box is open (its event loop runs other requests).
        if (whileOpen) std::exchange(whileOpen, nullptr)();
        if (buttons == PromptButtons::Ok) return PromptAnswer::Ok;
        if (answers.empty()) return PromptAnswer::Yes;
        const PromptAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<Prompt> prompts;
    std::deque<PromptAnswer> answers;
    std::function<void()> whileOpen;
};

class ScriptedFileDialogs : public FileDialogs {
public:
    QString ChooseLogFile(QWidget*) override
    {
        ++calls;
        return chosen;
    }
    QString ChooseCalibrationFile(QWidget*, CalibrationFileUse use) override
    {
        ++calls;
        calibrationUses.push_back(use);
        return chosen;
    }
    QString ChooseNodeConfigToSave(QWidget*, const QString& suggestedName) override
    {
        suggested = suggestedName;
        return configFile;
    }
    QString ChooseNodeConfigToOpen(QWidget*) override { return configFile; }
    QString ChooseEdsFile(QWidget*) override { return edsChosen; }
    QString ChooseDcfToSave(QWidget*, const QString& suggestedName) override
    {
        suggested = suggestedName;
        return dcfChosen;
    }
    QString ChooseCsvFile(QWidget*) override
    {
        ++csvCalls;
        return csvChosen;
    }
    QString ChooseTraceFileToOpen(QWidget*) override { return traceToOpen; }
    QString ChooseTraceFileToSave(QWidget*) override { return traceToSave; }
    QString ChooseReplayFile(QWidget*) override { return replayChosen; }
    QString chosen;
    int calls = 0;
    std::vector<CalibrationFileUse> calibrationUses;
    QString configFile;  // the node configuration file chosen
    QString suggested;   // the name the export offered
    QString csvChosen;
    int csvCalls = 0;
    QString edsChosen;     // the EDS file "Select EDS file" takes
    QString dcfChosen;     // the file "Export DCF..." writes
    QString traceToOpen;   // the trace file "Open Trace File" takes
    QString traceToSave;   // the file a trace is saved or recorded to
    QString replayChosen;  // the recording "Replay Log" takes
};

// The start window on the given (by default the default) settings, with the key table installed, a
// password of our own, and the given wait for SDO answers.
class AppHarness {
public:
    // registry: the CAN server bindings when not those of the settings. The ports identify no
    // nodes unless identifying says so: the window tests check the exact frames on the bus, and
    // the identity reads would add theirs.
    explicit AppHarness(Settings settings = DefaultSettings(),
                        std::shared_ptr<const ComponentRegistry> registry = {},
                        std::chrono::milliseconds sdoTimeout = kSdoTimeout, NodeIdentifying identifying = {})
    {
        settings.passwordSha256 = Sha256Hex(kTestPassword);
        services = AppServices{registry != nullptr ? std::move(registry) : BuildRegistry(settings),
                               settings.passwordSha256, &prompter, &files, sdoTimeout};
        services.identifying = std::move(identifying);
        services.edsFolder = settings.edsFolder;
        services.traceBudgetBytes = std::uint64_t{settings.traceBudgetMib} * 1024 * 1024;
        selection = std::make_unique<InterfaceSelection>(services);
        keys = std::make_unique<KeyTable>([this] { selection->PostExpertAccessRequest(); });
        qApp->installEventFilter(keys.get());
        selection->show();
    }
    ~AppHarness()
    {
        qApp->removeEventFilter(keys.get());
        selection.reset();
    }

    // Opens a port of the first card family ("Kvaser+", simulated) and waits for its boot-ups.
    PortWindow* OpenSimulatedPort(const std::string& name);
    // Opens a port and waits for the answer: true once its window is shown, false when it failed
    // (or could not start).
    bool OpenPortAndWait(int card, const std::string& name);

    ScriptedPrompter prompter;
    ScriptedFileDialogs files;
    AppServices services;
    std::unique_ptr<InterfaceSelection> selection;
    std::unique_ptr<KeyTable> keys;
};

// The action reached through menus by their texts, e.g. {"Node", "Manage", "Start"}.
inline QAction* FindAction(QMainWindow& window, const std::vector<QString>& path)
{
    QList<QAction*> actions = window.menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& text : path) {
        found = nullptr;
        for (QAction* action : actions) {
            if (action->text() == text) found = action;
        }
        if (found == nullptr) return nullptr;
        if (found->menu() != nullptr) actions = found->menu()->actions();
    }
    return found;
}

inline void Trigger(QMainWindow& window, const std::vector<QString>& path)
{
    QAction* action = FindAction(window, path);
    ASSERT_NE(action, nullptr) << path.back().toStdString();
    action->trigger();
}

inline QPushButton* FindButton(QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// The lowest button with this text: a window's own button, below any small one of the same text
// beside a field (the exceed counter's "Read").
inline QPushButton* MainButton(QWidget& window, const QString& text)
{
    QPushButton* found = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == text &&
            (found == nullptr || button->mapTo(&window, QPoint()).y() > found->mapTo(&window, QPoint()).y()))
            found = button;
    }
    return found;
}

inline void Click(QWidget& window, const QString& text)
{
    QPushButton* button = FindButton(window, text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks a button whose work runs off the window thread and waits until the window takes it back
// (the button is enabled again and its result is shown).
inline void ClickAndSettle(QWidget& window, const QString& text)
{
    QPushButton* button = FindButton(window, text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, kWaitMs)) << text.toStdString();
}

inline QRadioButton* FindRadio(QWidget& window, const QString& text)
{
    for (QRadioButton* button : window.findChildren<QRadioButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

inline void Choose(QWidget& window, const QString& text)
{
    QRadioButton* button = FindRadio(window, text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

// The two-digit data byte fields of a window, left to right.
inline std::vector<QLineEdit*> ByteFields(QWidget& window)
{
    std::vector<QLineEdit*> fields;
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        if (field->maxLength() == 2) fields.push_back(field);
    }
    std::sort(fields.begin(), fields.end(), [&](QLineEdit* a, QLineEdit* b) {
        return a->mapTo(&window, QPoint()).x() < b->mapTo(&window, QPoint()).x();
    });
    return fields;
}

// The control right of (or below) the label with this text, as laid out in our windows.
template <class Control>
Control* ControlAfterLabel(QWidget& window, const QString& label)
{
    QLabel* found = nullptr;
    for (QLabel* candidate : window.findChildren<QLabel*>()) {
        if (candidate->text() == label) found = candidate;
    }
    if (found == nullptr) return nullptr;
    Control* best = nullptr;
    int bestDistance = 1 << 30;
    const QPoint origin = found->mapTo(&window, QPoint(found->width(), found->height() / 2));
    for (Control* control : window.findChildren<Control*>()) {
        const QPoint at = control->mapTo(&window, QPoint(0, control->height() / 2));
        const int distance = (at - origin).manhattanLength();
        if (at.x() >= origin.x() - 2 && distance < bestDistance) {
            best = control;
            bestDistance = distance;
        }
    }
    return best;
}

// The visible top-level window with this title.
inline QWidget* FindWindow(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    }
    return nullptr;
}

inline QStringList ListLines(QWidget& port)
{
    QStringList lines;
    auto* list = port.findChild<QListWidget*>();
    for (int row = 0; row < list->count(); ++row) lines.append(list->item(row)->text());
    return lines;
}

inline bool AnyLineContains(QWidget& port, const QString& part)
{
    for (const QString& line : ListLines(port)) {
        if (line.contains(part)) return true;
    }
    return false;
}

inline bool WaitForLine(QWidget& port, const QString& part)
{
    return QTest::qWaitFor([&] { return AnyLineContains(port, part); }, kWaitMs);
}

// Delivers the events already posted to the window thread, and those that they post in turn (a
// report that asks a box). Once every worker that could report has been joined, whatever it
// reported has been handled when this returns: no wait for time is needed.
inline void DeliverPosted()
{
    for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents();
}

// What the port listed since its list was last cleared, up to a SYNC sent now (the SYNC left out):
// every frame sent before the SYNC has been listed by then.
inline QStringList LinesBeforeSyncMarker(PortWindow& port)
{
    Trigger(port, {"Bus", "Send SYNC"});
    EXPECT_TRUE(WaitForLine(port, QStringLiteral(" 080 0 0")));
    QStringList lines = ListLines(port);
    lines.removeIf([](const QString& line) { return line.contains(QStringLiteral(" 080 0 0")); });
    return lines;
}

// Empties the port's message list and forgets the boxes shown so far.
inline void ClearPortList(PortWindow& port, ScriptedPrompter& prompter)
{
    Trigger(port, {"Data", "Clear messages"});
    prompter.prompts.clear();
}

// Opens a port of that start window and waits for the answer: true once its window is shown,
// false when it failed (or could not start).
inline bool OpenPortAndWait(InterfaceSelection& selection, int card, const std::string& name)
{
    std::optional<bool> answer;
    const QMetaObject::Connection watch =
        QObject::connect(&selection, &InterfaceSelection::portOpened, [&](const QString& port, bool opened) {
            if (port.toStdString() == name) answer = opened;
        });
    const bool started = selection.OpenPort(card, name);
    // No answer in time counts as a failure below.
    if (started) (void)QTest::qWaitFor([&] { return answer.has_value(); }, kWaitMs);
    QObject::disconnect(watch);
    return started && answer.value_or(false);
}

inline bool AppHarness::OpenPortAndWait(int card, const std::string& name)
{
    return test::OpenPortAndWait(*selection, card, name);
}

inline PortWindow* AppHarness::OpenSimulatedPort(const std::string& name)
{
    if (!OpenPortAndWait(0, name)) return nullptr;
    PortWindow* port = selection->FindPort(name);
    // Both TOVA nodes boot when the port opens at 125000 bit/s.
    if (!WaitForLine(*port, QStringLiteral(" 705 0 1 00")) ||
        !WaitForLine(*port, QStringLiteral(" 706 0 1 00"))) {
        return nullptr;
    }
    return port;
}

}  // namespace orvane::test
