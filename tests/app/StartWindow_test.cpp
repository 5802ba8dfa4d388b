// The "Interface selection" window: card and port choice, opening and closing ports, the exit.
#include <sys/stat.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>

#include "app/AppTestSupport.h"
#include "app/StartFaults.h"
#include "app/logic/PasswordCheck.h"
#include "support/FakeServer.h"

namespace orvane::test {
namespace {

// Finds the combo box placed after the "Port:" label, or nullptr if there is none.
QComboBox* PortCombo(InterfaceSelection& selection)
{
    return ControlAfterLabel<QComboBox>(selection, QStringLiteral("Port:"));
}

// Collects every item text in order, so a whole list can be compared at once.
QStringList ComboTexts(QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) texts.append(combo.itemText(i));
    return texts;
}

// With the default settings, the first card family is selected and its ports 0 to 9 are listed,
// with 0 current.
TEST(StartWindow, ShowsTheFirstCardFamilyAndItsTenPorts)
{
    AppHarness app;
    InterfaceSelection& selection = *app.selection;
    EXPECT_EQ(selection.windowTitle(), QStringLiteral("Interface selection"));
    auto* cards = ControlAfterLabel<QComboBox>(selection, QStringLiteral("CAN Card:"));
    ASSERT_NE(cards, nullptr);
    ASSERT_GE(cards->count(), 1);
    EXPECT_EQ(cards->itemText(0), QStringLiteral("Kvaser+"));
    EXPECT_EQ(cards->currentIndex(), 0);
    QComboBox* ports = PortCombo(selection);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ComboTexts(*ports), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(ports->currentText(), QStringLiteral("0"));
    EXPECT_TRUE(FindButton(selection, QStringLiteral("Open Port..."))->isEnabled());
}

TEST(StartWindow, OpenedPortLeavesTheComboAndComesBackWhenClosed)
{
    AppHarness app;
    InterfaceSelection& selection = *app.selection;
    QComboBox* ports = PortCombo(selection);
    ports->setCurrentIndex(ports->findText(QStringLiteral("2")));
    Click(selection, QStringLiteral("Open Port..."));
    // FindPort gives the window at once. The QPointer turns null if the window is destroyed, so
    // the wait below ends early on a failed open instead of touching a deleted window.
    QPointer<PortWindow> port = selection.FindPort("2");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return port == nullptr || port->isVisible(); }, kWaitMs));
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->isVisible());
    EXPECT_EQ(port->windowTitle(), QStringLiteral("CAN Port Interface 2"));
    // An open port is taken out of the combo box, so it cannot be opened twice.
    EXPECT_EQ(ports->findText(QStringLiteral("2")), -1);

    // Declining the question keeps the port and its window.
    app.prompter.answers = {PromptAnswer::No};
    Click(*port, QStringLiteral("Close"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.prompter.prompts.empty(); }, kWaitMs));
    EXPECT_EQ(app.prompter.prompts.back().caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(app.prompter.prompts.back().text, QStringLiteral("Are you sure you wish to close port 2?"));
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->isVisible());

    // Closing the window itself is the same request; Yes closes the port.
    port->close();
    // The QPointer turning null shows that the window was destroyed, not just hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return port == nullptr; }, kWaitMs));
    EXPECT_EQ(selection.OpenPortCount(), 0u);
    // The port returns at index 2, between "1" and "3", so the list keeps its order.
    EXPECT_EQ(ports->itemText(2), QStringLiteral("2"));
}

TEST(StartWindow, SecondCloseRequestWhileTheQuestionIsOpenDoesNothing)
{
    AppHarness app;
    InterfaceSelection& selection = *app.selection;
    ASSERT_TRUE(app.OpenPortAndWait(0, "2"));
    QPointer<PortWindow> port = selection.FindPort("2");
    ASSERT_NE(port, nullptr);
    // Close pressed again while the first question is open, and answered Yes.
    app.prompter.whileOpen = [&] { EXPECT_TRUE(selection.ClosePort("2", true)); };
    EXPECT_TRUE(selection.ClosePort("2", true));
    ASSERT_EQ(app.prompter.prompts.size(), 1u) << "one question only";
    EXPECT_EQ(app.prompter.prompts[0].owner, &selection) << "the question is the start window's";
    // The window is gone as soon as ClosePort returns, with no wait needed.
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(selection.OpenPortCount(), 0u);

    // Once answered, the next request asks again.
    ASSERT_TRUE(app.OpenPortAndWait(0, "2"));
    // After the first question is answered, a new request asks again; answering No keeps the
    // reopened port.
    app.prompter.answers = {PromptAnswer::No};
    EXPECT_TRUE(selection.ClosePort("2", true));
    EXPECT_EQ(app.prompter.prompts.size(), 2u);
    EXPECT_EQ(selection.OpenPortCount(), 1u);
}

TEST(StartWindow, ClosingAnUnknownPortSaysSo)
{
    AppHarness app;
    // With true, an unknown port is reported in a box. With false, the same failure returns false
    // and shows nothing.
    EXPECT_FALSE(app.selection->ClosePort("7", true));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Port not found"));
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Port 7 not found as an open port"));
    EXPECT_FALSE(app.selection->ClosePort("7", false));
    EXPECT_EQ(app.prompter.prompts.size(), 1u);
}

TEST(StartWindow, WithAllPortsOpenTheOpenButtonReportsAnInvalidPort)
{
    AppHarness app;
    // After all ten ports are open the combo box is empty, so Open Port... has no valid port. It
    // reports that and leaves the count at 10.
    for (int number = 0; number < 10; ++number) ASSERT_TRUE(app.OpenPortAndWait(0, std::to_string(number)));
    QComboBox* ports = PortCombo(*app.selection);
    EXPECT_EQ(ports->count(), 0);
    Click(*app.selection, QStringLiteral("Open Port..."));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Invalid Port"));
    EXPECT_EQ(app.prompter.prompts[0].text,
              QStringLiteral("Port selected is not valid. No port will be opened"));
    EXPECT_EQ(app.selection->OpenPortCount(), 10u);
}

TEST(StartWindow, ExitAsksAndClosesEveryPort)
{
    AppHarness app;
    // Counts exitConfirmed emissions, so the test can check that No holds back the exit and Yes
    // lets it through.
    QSignalSpy exits(app.selection.get(), &InterfaceSelection::exitConfirmed);
    ASSERT_TRUE(app.OpenPortAndWait(0, "4"));
    QPointer<PortWindow> port = app.selection->FindPort("4");

    app.prompter.answers = {PromptAnswer::No};
    Click(*app.selection, QStringLiteral("Close"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].text,
              QStringLiteral("Are you sure you wish to exit?\nThis will close any open ports"));
    EXPECT_TRUE(app.selection->isVisible());
    EXPECT_EQ(exits.count(), 0);

    // The second Close exits. There are two prompts in all, so closing port 4 during the exit asks
    // no question of its own.
    Click(*app.selection, QStringLiteral("Close"));
    EXPECT_EQ(exits.count(), 1);
    EXPECT_FALSE(app.selection->isVisible());
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(app.prompter.prompts.size(), 2u);
}

TEST(StartWindow, FailedConnectionShowsCreationFailureAndLeavesNothingBehind)
{
    AppHarness app;
    // A registry without the card family's binding cannot resolve its ProgID.
    AppServices services = app.services;
    services.registry = std::make_shared<ComponentRegistry>();
    InterfaceSelection selection(services);
    // The free OpenPortAndWait returns false when the port fails to open.
    EXPECT_FALSE(OpenPortAndWait(selection, 0, "1"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Creation Failure"));
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Unable to find Program ID"));
    EXPECT_EQ(selection.OpenPortCount(), 0u);
    EXPECT_EQ(FindWindow(QStringLiteral("CAN Port Interface 1")), nullptr);
}

TEST(StartWindow, BusThatWillNotOpenIsReportedAndLeavesNothingBehind)
{
    AppHarness app;
    auto server = std::make_shared<FakeServer>();
    // A nonzero open result makes the bus open fail. The server's error text follows "Cannot open
    // the bus 3" on a second line of the prompt.
    server->openResult = 7;
    server->errorText = L"No such device";
    AppServices services = app.services;
    services.registry = RegistryWith(server);
    InterfaceSelection selection(services);
    EXPECT_FALSE(OpenPortAndWait(selection, 0, "3"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Creation Failure"));
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Cannot open the bus 3\nNo such device"));
    EXPECT_EQ(selection.OpenPortCount(), 0u);
    EXPECT_EQ(FindWindow(QStringLiteral("CAN Port Interface 3")), nullptr);
}

// An interface that takes seconds to open never holds up the windows: the start window goes on
// while the port opens, and the port window shows once the bus is open.
TEST(StartWindow, APortThatTakesItsTimeToOpenDoesNotHoldUpTheWindows)
{
    AppHarness app;
    auto server = std::make_shared<FakeServer>();
    std::atomic<bool> release{false};
    // The hook holds the open until release is set, keeping the port in its opening state.
    server->openHook = [&] {
        while (!release.load()) std::this_thread::yield();
    };
    AppServices services = app.services;
    services.registry = RegistryWith(server);
    InterfaceSelection selection(services);
    // OpenPort returns true at once; the window exists but stays hidden until the bus is open.
    ASSERT_TRUE(selection.OpenPort(0, "5"));
    QPointer<PortWindow> port = selection.FindPort("5");
    ASSERT_NE(port, nullptr);
    bool timerRan = false;
    // A zero-delay timer runs only if the window thread's event loop is turning. It firing while
    // the open is held shows that the thread is not blocked.
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, kWaitMs)) << "the window thread is free";
    EXPECT_FALSE(port->isVisible());
    release.store(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return port != nullptr && port->isVisible(); }, kWaitMs));
    // Ports are closed while server and release, which the hook refers to, are still in scope.
    selection.CloseAllPorts();
}

// A lost bus never looks open: the port window's title says so until the bus is back.
TEST(StartWindow, LostBusShowsInThePortWindowsTitle)
{
    AppHarness app;
    auto server = std::make_shared<FakeServer>();
    AppServices services = app.services;
    services.registry = RegistryWith(server);
    InterfaceSelection selection(services);
    ASSERT_TRUE(OpenPortAndWait(selection, 0, "6"));
    QPointer<PortWindow> port = selection.FindPort("6");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->windowTitle(), QStringLiteral("CAN Port Interface 6"));
    // Reports the link as down for this port's "KVPortal+:6" id straight to the sink; a later true
    // call restores the plain title.
    server->Sink()->OnBusLink("KVPortal+:6", false, "the interface went down", nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return port->windowTitle() == QStringLiteral("CAN Port Interface 6 - bus not open"); },
        kWaitMs));
    server->Sink()->OnBusLink("KVPortal+:6", true, "the interface is up again", nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return port->windowTitle() == QStringLiteral("CAN Port Interface 6"); },
                                kWaitMs));
    selection.CloseAllPorts();
}

// Initialise while the interface takes its time: the title says the bus is being opened and the
// entries that would open it again wait, disabled, until it is done.
TEST(StartWindow, InitialiseUnderWayShowsInTheTitleAndHoldsTheOpenEntries)
{
    AppHarness app;
    auto server = std::make_shared<FakeServer>();
    AppServices services = app.services;
    services.registry = RegistryWith(server);
    InterfaceSelection selection(services);
    ASSERT_TRUE(OpenPortAndWait(selection, 0, "4"));
    QPointer<PortWindow> port = selection.FindPort("4");
    ASSERT_NE(port, nullptr);
    std::atomic<bool> release{false};
    // The hook is set only after the port is open, so it is the Initialise reopen that waits.
    server->openHook = [&] {
        while (!release.load()) std::this_thread::yield();
    };
    QAction* initialise = FindAction(*port, {"Interface", "Initialise"});
    QAction* rate = FindAction(*port, {"Interface", "Set Bitrate", "250 kbit/s"});
    ASSERT_NE(initialise, nullptr);
    ASSERT_NE(rate, nullptr);
    initialise->trigger();
    // The title and the disabled entries change as soon as trigger returns, before the open
    // finishes.
    EXPECT_EQ(port->windowTitle(), QStringLiteral("CAN Port Interface 4 - opening the bus"));
    EXPECT_FALSE(initialise->isEnabled());
    EXPECT_FALSE(rate->isEnabled());
    release.store(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return port->windowTitle() == QStringLiteral("CAN Port Interface 4"); },
                                kWaitMs));
    EXPECT_TRUE(initialise->isEnabled());
    EXPECT_TRUE(rate->isEnabled());
    selection.CloseAllPorts();
}

// A card family bound to a plugin this machine lacks stays in the list; opening a port on it says why.
TEST(StartWindow, FamilyWithoutItsPluginStaysListedAndSaysWhyItCannotOpen)
{
    Settings settings = DefaultSettings();
    // Binds the NIPortal+ family to a plugin that does not exist; the family still shows as NICAN+
    // in the card list.
    settings.bindings["NIPortal+"].plugin = "no-such-plugin";
    AppHarness app(settings);
    auto* cards = ControlAfterLabel<QComboBox>(*app.selection, QStringLiteral("CAN Card:"));
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(ComboTexts(*cards), QStringList({"Kvaser+", "NICAN+"}));

    cards->setCurrentIndex(cards->findText(QStringLiteral("NICAN+")));
    EXPECT_EQ(PortCombo(*app.selection)->currentText(), QStringLiteral("can0"));
    Click(*app.selection, QStringLiteral("Open Port..."));
    // The open fails after Open Port... returns, so the test waits for the count to fall back to
    // 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.selection->OpenPortCount() == 0; }, kWaitMs));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Creation Failure"));
    EXPECT_EQ(
        app.prompter.prompts[0].text,
        QStringLiteral("Failed to create server instance\nThe CAN plugin 'no-such-plugin' is not installed"));
    EXPECT_EQ(app.selection->OpenPortCount(), 0u);
    EXPECT_EQ(FindWindow(QStringLiteral("CAN Port Interface can0")), nullptr);
}

// A FIFO in the settings file's place neither holds up the start nor goes unmentioned.
TEST(StartWindow, SettingsFileThatIsAFifoIsReportedAndTheStartGoesOn)
{
    const std::string path = SettingsFilePath();
    // mkfifo puts a FIFO at the settings path. LoadComponents must report it and not wait on it,
    // and the FIFO is removed straight after so it does not affect other tests.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    const ComponentSetup setup = LoadComponents();
    std::remove(path.c_str());
    EXPECT_EQ(setup.errors,
              std::vector<std::string>{
                  path + ": was not read (a FIFO, not a regular file); the defaults are in force"});
    EXPECT_EQ(setup.settings.passwordSha256, DefaultSettings().passwordSha256);
    // The defaults still bind KVPortal+, so the registry resolves it despite the unread file.
    EXPECT_NE(setup.registry->Resolve("KVPortal+"), nullptr);
}

// A password the settings file names but that cannot be taken (here outside [access]) locks expert
// access: neither it nor the built-in one opens it, and the start faults say why.
TEST(StartWindow, SettingsPasswordThatCannotBeTakenLocksExpertAccess)
{
    const std::string path = SettingsFilePath();
    const std::string digest = Sha256Hex(kTestPassword);
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fprintf(file, "[KVPortal+]\npassword-sha256 = %s\n", digest.c_str());
    std::fclose(file);
    const ComponentSetup setup = LoadComponents();
    std::remove(path.c_str());
    EXPECT_EQ(setup.errors, std::vector<std::string>{path + ":2: password-sha256 belongs in [access], not "
                                                            "[KVPortal+]; expert access stays locked"});
    // The stored digest differs from the default, and the test password does not match it either,
    // so expert access stays closed.
    EXPECT_NE(setup.settings.passwordSha256, DefaultSettings().passwordSha256);
    EXPECT_FALSE(IsExpertPassword(kTestPassword, setup.settings.passwordSha256));
}

// The box stays a readable size however many faults there are; none of them is lost on the way.
TEST(StartWindow, StartFaultsShowTheFirstFiveInTheBoxAndAllOnTheLog)
{
    struct Case {
        int faults;
        QString boxText;
    };
    // Up to five faults are shown in full. Beyond five, the box keeps the first five and counts
    // the rest: 6 gives "1 more", and 40 gives 40 − 5 = 35.
    const Case cases[] = {
        {1, "f:1: fault 1"},
        {5, "f:1: fault 1\nf:2: fault 2\nf:3: fault 3\nf:4: fault 4\nf:5: fault 5"},
        {6,
         "f:1: fault 1\nf:2: fault 2\nf:3: fault 3\nf:4: fault 4\nf:5: fault 5\n"
         "... and 1 more (every fault is printed on standard error)"},
        {40,
         "f:1: fault 1\nf:2: fault 2\nf:3: fault 3\nf:4: fault 4\nf:5: fault 5\n"
         "... and 35 more (every fault is printed on standard error)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults;
        std::string expectedLog;
        // Faults read "f:i: fault i"; the log is expected to hold each one followed by a newline.
        for (int i = 1; i <= c.faults; ++i) {
            faults.push_back("f:" + std::to_string(i) + ": fault " + std::to_string(i));
            expectedLog += faults.back() + "\n";
        }
        ScriptedPrompter prompter;
        QWidget owner;
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        ReportStartFaults(faults, prompter, &owner, log);
        std::rewind(log);
        // The buffer is one byte longer than expected, so any extra output shows up as a mismatch
        // instead of being cut off.
        std::string written(expectedLog.size() + 1, '\0');
        // Shrinks the buffer to the number of bytes actually read.
        written.resize(std::fread(written.data(), 1, written.size(), log));
        std::fclose(log);
        EXPECT_EQ(written, expectedLog) << c.faults;
        ASSERT_EQ(prompter.prompts.size(), 1u) << c.faults;
        EXPECT_EQ(prompter.prompts[0].caption, QStringLiteral("Warning"));
        EXPECT_EQ(prompter.prompts[0].text, c.boxText);
        EXPECT_EQ(prompter.prompts[0].owner, &owner);
    }
    // Nothing to report: no box, no line.
    ScriptedPrompter prompter;
    std::FILE* log = std::tmpfile();
    // An empty list with no owner writes nothing, leaving the file position at 0, and shows no
    // box.
    ReportStartFaults({}, prompter, nullptr, log);
    EXPECT_EQ(std::ftell(log), 0);
    std::fclose(log);
    EXPECT_TRUE(prompter.prompts.empty());
}

}  // namespace
}  // namespace orvane::test
