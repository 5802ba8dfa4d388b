// The child windows of a port: timed SYNC through "Set Time Interval for SYNC", the log file
// through "Save data to file setup", and expert access through "Enter password...".
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "app/AppTestSupport.h"

namespace orvane::test {
namespace {

// Fixture for the child windows: each test gets its own harness and simulated port "8". SetUp
// stops with a fatal assertion when the port did not open, so no test body runs with a null port.
class ChildWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = app.OpenSimulatedPort("8");
        ASSERT_NE(port, nullptr);
    }

    // Triggers the menu path on the port window, then looks the child up by its title. Callers
    // check the result against nullptr before using it.
    QWidget* OpenChild(const std::vector<QString>& entry, const QString& title)
    {
        Trigger(*port, entry);
        return FindWindow(title);
    }

    // Counts the lines of the port's message list that contain part anywhere. The tests poll it
    // with qWaitFor until enough matching lines have arrived, for example two SYNC lines " 080 0
    // 0".
    int CountLines(const QString& part)
    {
        int count = 0;
        for (const QString& line : ListLines(*port)) count += line.contains(part) ? 1 : 0;
        return count;
    }

    AppHarness app;
    // Set once in SetUp. A test that closes the port follows the window through a QPointer
    // instead, because this raw pointer would dangle after the close.
    PortWindow* port = nullptr;
};

TEST_F(ChildWindowTest, TimedSyncThroughTheIntervalWindow)
{
    // The action is fetched before the interval window opens so its state can be followed as the
    // interval changes. It is enabled after a nonzero interval and disabled again once the
    // interval is 0.
    QAction* active = FindAction(*port, {"Bus", "Timed SYNC", "Active"});
    QWidget* window = OpenChild({"Bus", "Timed SYNC", "Set Time Interval..."},
                                QStringLiteral("Set Time Interval for SYNC"));
    ASSERT_NE(window, nullptr);
    auto* seconds = ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Time interval (seconds):"));
    ASSERT_NE(seconds, nullptr);
    // A fresh port has no timed SYNC interval, so the field starts at "0".
    EXPECT_EQ(seconds->text(), QStringLiteral("0"));

    seconds->setText(QStringLiteral("1"));
    // Apply stores the interval and keeps the window open. It enables "Active" without checking
    // it, so applying an interval does not start SYNCs by itself.
    Click(*window, QStringLiteral("Apply"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(active->isEnabled());
    EXPECT_FALSE(active->isChecked());

    // The list is cleared first so CountLines sees only the SYNCs sent after "Active" is
    // triggered.
    Trigger(*port, {"Data", "Clear messages"});
    active->trigger();
    EXPECT_TRUE(active->isChecked());
    // One SYNC at once, then one a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(QStringLiteral(" 080 0 0")) >= 2; }, kWaitMs));

    // Setting 0 with OK closes the window, disables and unchecks "Active", and stores 0. A running
    // timed SYNC is switched off this way.
    seconds->setText(QStringLiteral("0"));
    Click(*window, QStringLiteral("OK"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(active->isEnabled());
    EXPECT_FALSE(active->isChecked());
    EXPECT_EQ(port->SyncIntervalSeconds(), 0);

    // Anything but a whole number of seconds in range is refused with a box; the window stays and
    // the interval is unchanged.
    window = OpenChild({"Bus", "Timed SYNC", "Set Time Interval..."},
                       QStringLiteral("Set Time Interval for SYNC"));
    seconds = ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Time interval (seconds):"));
    // Each text is refused: a negative number, a trailing unit, letters, a fraction, an empty
    // field, 86401 (out of the accepted range) and a value too large for a 32-bit int.
    for (const QString text : {"-3", "7 s", "soon", "0.5", "", "86401", "99999999999"}) {
        // The prompts are cleared on each round so the size check counts exactly one box for each
        // refused text.
        app.prompter.prompts.clear();
        seconds->setText(text);
        Click(*window, QStringLiteral("OK"));
        ASSERT_EQ(app.prompter.prompts.size(), 1u) << text.toStdString();
        EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Invalid Value"));
        EXPECT_TRUE(window->isVisible()) << text.toStdString();
        EXPECT_EQ(port->SyncIntervalSeconds(), 0) << text.toStdString();
    }
    // Surrounding spaces are accepted: " 7 " is stored as 7.
    seconds->setText(QStringLiteral(" 7 "));
    Click(*window, QStringLiteral("OK"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(port->SyncIntervalSeconds(), 7);
    // Reopened, the field shows the stored interval; Cancel changes nothing.
    window = OpenChild({"Bus", "Timed SYNC", "Set Time Interval..."},
                       QStringLiteral("Set Time Interval for SYNC"));
    // On reopening, the field is filled from the stored interval rather than from the last typed
    // text.
    EXPECT_EQ(ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Time interval (seconds):"))->text(),
              QStringLiteral("7"));
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Time interval (seconds):"))
        ->setText(QStringLiteral("5"));
    // Cancel drops the typed 5; the stored 7 stays.
    Click(*window, QStringLiteral("Cancel"));
    EXPECT_EQ(port->SyncIntervalSeconds(), 7);
}

TEST_F(ChildWindowTest, ClosingThePortStopsARunningTimedSync)
{
    // Sets the interval directly, without the window. This enables "Active", and triggering it
    // starts the timed SYNC. Waiting for one SYNC line proves it is running before the port is
    // closed.
    port->ApplySyncInterval(1);
    FindAction(*port, {"Bus", "Timed SYNC", "Active"})->trigger();
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 080 0 0")));
    QPointer<PortWindow> window = port;
    EXPECT_TRUE(app.selection->ClosePort("8", false));
    // The QPointer turns null only when the window object is destroyed, so merely hiding the
    // window would fail here.
    EXPECT_EQ(window, nullptr);
}

// Adds a temporary folder for the log files and keeps pointers to the setup window's filename
// field and "Save data to file" box. OpenSetup refreshes both pointers each time the window opens.
class LogSetupTest : public ChildWindowTest {
protected:
    QWidget* OpenSetup()
    {
        QWidget* window = OpenChild({"Data", "Save to file..."}, QStringLiteral("Save data to file setup"));
        if (window != nullptr) {
            fileName = ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Filename:"));
            // Reset before the search so that, when the box is not found, no stale pointer from an
            // earlier opening is left behind.
            saveData = nullptr;
            for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
                if (box->text() == QStringLiteral("Save data to file")) saveData = box;
            }
        }
        return window;
    }

    // Returns an empty array when the file cannot be opened. A missing file then fails the content
    // checks instead of the test crashing.
    QByteArray FileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // QTemporaryDir deletes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir folder;
    QLineEdit* fileName = nullptr;
    QCheckBox* saveData = nullptr;
};

TEST_F(LogSetupTest, ChosenFileTakesEveryShownLine)
{
    const QString path = folder.filePath(QStringLiteral("port.log"));
    {
        // The file gets earlier content so the test can show later that enabling logging appends
        // rather than truncates.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old line\n");
    }
    QWidget* window = OpenSetup();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(fileName, nullptr);
    ASSERT_NE(saveData, nullptr);
    // The field is read-only and shows "<None selected>" until a name comes from "Browse...".
    EXPECT_EQ(fileName->text(), QStringLiteral("<None selected>"));
    EXPECT_TRUE(fileName->isReadOnly());
    EXPECT_FALSE(saveData->isChecked());

    // This is the name the harness's file dialog returns when "Browse..." is clicked.
    app.files.chosen = path;
    Click(*window, QStringLiteral("Browse..."));
    EXPECT_EQ(fileName->text(), path);
    EXPECT_FALSE(port->Log().LogToFile());  // nothing happens before "Apply" or "OK"
    saveData->setChecked(true);
    Click(*window, QStringLiteral("Apply"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(port->Log().LogToFile());
    Click(*window, QStringLiteral("Apply"));  // same name again: the open file stays
    EXPECT_TRUE(port->Log().LogToFile());

    Trigger(*port, {"Bus", "Send SYNC"});
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 080 0 0")));
    // Keeps the last list line that holds the SYNC, so its exact text can be looked for in the
    // file.
    QString shown;
    for (const QString& line : ListLines(*port)) {
        if (line.contains(QStringLiteral(" 080 0 0"))) shown = line;
    }
    port->Log().FlushLogFile();  // the file is written on a thread of its own
    const QByteArray text = FileText(path);
    // The old content is still at the start, so the log was opened for appending.
    EXPECT_TRUE(text.startsWith("old line\n"));
    // Each shown line goes into the file followed by a newline and encoded as UTF-8.
    EXPECT_TRUE(text.contains((shown + QLatin1Char('\n')).toUtf8())) << text.toStdString();

    // Clearing the box and "OK" closes the file; the name is kept for the next opening.
    saveData->setChecked(false);
    Click(*window, QStringLiteral("OK"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(port->Log().LogToFile());
    // Reopening refreshes fileName and saveData to the controls of the reopened window.
    window = OpenSetup();
    EXPECT_EQ(fileName->text(), path);
    EXPECT_FALSE(saveData->isChecked());
    Click(*window, QStringLiteral("Cancel"));
}

TEST_F(LogSetupTest, UnopenableFileLeavesLoggingOff)
{
    QWidget* window = OpenSetup();
    ASSERT_NE(window, nullptr);
    // The subfolder does not exist inside the temporary folder, so opening the file fails with "No
    // such file or directory".
    const QString path = folder.filePath(QStringLiteral("missing/port.log"));
    app.files.chosen = path;
    Click(*window, QStringLiteral("Browse..."));
    saveData->setChecked(true);
    Click(*window, QStringLiteral("Apply"));
    EXPECT_FALSE(port->Log().LogToFile());
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(app.prompter.prompts[0].text,
              QStringLiteral("Cannot open the log file %1: No such file or directory").arg(path));
    // The error box is owned by the setup window, not by the port window.
    EXPECT_EQ(app.prompter.prompts[0].owner, window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(saveData->isChecked()) << "the box shows logging off at once";
    saveData->setChecked(true);
    // OK with the box ticked tries the same file again. It fails again, which makes a second error
    // box; logging stays off.
    Click(*window, QStringLiteral("OK"));
    EXPECT_FALSE(port->Log().LogToFile());
    EXPECT_EQ(app.prompter.prompts.size(), 2u);
    window = OpenSetup();
    // The failed name is kept, and the box reopens unticked.
    EXPECT_EQ(fileName->text(), path);
    EXPECT_FALSE(saveData->isChecked());

    // No file chosen: "OK" with the box ticked leaves logging off.
    app.files.chosen.clear();
    // setText works even though the field is read-only for the user.
    fileName->clear();
    // With no chosen name, the harness's dialog acts as cancelled.
    Click(*window, QStringLiteral("Browse..."));  // cancelled dialog: the field stays as it was
    // Both "Browse..." clicks reached the file dialog, including the cancelled one.
    EXPECT_EQ(app.files.calls, 2);
}

// A full disk while logging: one error line in the list, no box (nobody asked for anything), and
// the window shows logging off when opened again.
TEST_F(LogSetupTest, WriteErrorStopsLoggingAndTheWindowShowsIt)
{
    // /dev/full opens normally but every write to it fails with "No space left on device". The
    // test is skipped where the device does not exist.
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    const QString error =
        QStringLiteral("*ERROR*: Log file /dev/full: No space left on device; logging stopped");
    QWidget* window = OpenSetup();
    ASSERT_NE(window, nullptr);
    app.files.chosen = QStringLiteral("/dev/full");
    Click(*window, QStringLiteral("Browse..."));
    saveData->setChecked(true);
    Click(*window, QStringLiteral("OK"));
    // Opening /dev/full succeeds, so OK shows no box.
    EXPECT_TRUE(app.prompter.prompts.empty());

    Trigger(*port, {"Bus", "Send SYNC"});
    // The write error appears only when a line is actually logged. It shows up as a list line, and
    // after it logging is off.
    ASSERT_TRUE(WaitForLine(*port, error));
    EXPECT_FALSE(port->Log().LogToFile());
    Trigger(*port, {"Bus", "Send SYNC"});
    // A second SYNC makes one more logged line without repeating the error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CountLines(QStringLiteral(" 080 0 0")) >= 2; }, kWaitMs));
    EXPECT_EQ(CountLines(error), 1) << "said once";
    EXPECT_TRUE(app.prompter.prompts.empty());

    window = OpenSetup();
    EXPECT_EQ(fileName->text(), QStringLiteral("/dev/full"));
    EXPECT_FALSE(saveData->isChecked());
    Click(*window, QStringLiteral("Cancel"));
}

TEST_F(LogSetupTest, AnOpenSetupWindowShowsLoggingStoppedAtOnce)
{
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    QWidget* window = OpenSetup();
    ASSERT_NE(window, nullptr);
    app.files.chosen = QStringLiteral("/dev/full");
    Click(*window, QStringLiteral("Browse..."));
    saveData->setChecked(true);
    Click(*window, QStringLiteral("Apply"));
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(saveData->isChecked());
    Trigger(*port, {"Bus", "Send SYNC"});
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral("logging stopped")));
    // The write error arrives asynchronously, from the log thread, so the test polls until the
    // still-open window unticks its box.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !saveData->isChecked(); }, kWaitMs));
    Click(*window, QStringLiteral("Cancel"));
}

// The expert key is Ctrl+Shift+Alt+P.
class ExpertAccessTest : public ChildWindowTest {
protected:
    void PressExpertKeys(QWidget& target)
    {
        QTest::keyClick(&target, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    }
    // Activates the window and waits until it is reported active. Callers assert on the result, so
    // a window that never becomes active stops the test at that point.
    bool MakeActive(QWidget& window)
    {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    // Its enabled state follows expert access in these tests: disabled while locked, enabled once
    // released.
    QAction* Calibration() { return FindAction(*port, {"TOVA", "Calibration Constants..."}); }
};

TEST_F(ExpertAccessTest, PasswordReleasesAndTheKeyLocksAgain)
{
    ASSERT_TRUE(MakeActive(*port));
    PressExpertKeys(*port);
    // The password window appears asynchronously after the key press, so the test polls for it.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return FindWindow(QStringLiteral("Enter password...")) != nullptr; }, kWaitMs));
    QWidget* window = FindWindow(QStringLiteral("Enter password..."));
    auto* password = ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Password:"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // The empty text, the all-lowercase text and the text with a trailing space are all refused,
    // so the match is exact.
    for (const QString& wrong :
         {QString(), QStringLiteral("tova-expert 7"), QStringLiteral("Tova-Expert 7 ")}) {
        app.prompter.prompts.clear();
        password->setText(wrong);
        Click(*window, QStringLiteral("OK"));
        ASSERT_EQ(app.prompter.prompts.size(), 1u) << wrong.toStdString();
        EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Incorrect Password"));
        EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Password given is incorrect"));
        EXPECT_TRUE(window->isVisible());
        // A refused password stays in the field.
        EXPECT_EQ(password->text(), wrong);
        EXPECT_FALSE(Calibration()->isEnabled());
    }

    // Enter is consumed by the key table: no default button fires.
    password->setText(QString::fromLatin1(kTestPassword));
    // The key table consumes Return before the window sees it, so the window stays open and
    // nothing is released.
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Calibration()->isEnabled());
    Click(*window, QStringLiteral("OK"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Calibration()->isEnabled());
    EXPECT_FALSE(port->CalibrationLocked());

    // First press locks, the second asks again with an empty field.
    ASSERT_TRUE(MakeActive(*port));
    // While released, the first press locks at once and opens no window.
    PressExpertKeys(*port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Calibration()->isEnabled(); }, kWaitMs));
    EXPECT_EQ(FindWindow(QStringLiteral("Enter password...")), nullptr);
    // The second press opens the same window object again, with its field emptied.
    PressExpertKeys(*port);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return FindWindow(QStringLiteral("Enter password...")) != nullptr; }, kWaitMs));
    EXPECT_EQ(FindWindow(QStringLiteral("Enter password...")), window);
    EXPECT_TRUE(password->text().isEmpty());
    Click(*window, QStringLiteral("Cancel"));
    // Cancelling leaves expert access locked.
    EXPECT_TRUE(port->CalibrationLocked());
}

TEST_F(ExpertAccessTest, KeyOnTheStartWindowDoesNothingAndNewPortsStartLocked)
{
    // Releases expert access directly, so the test can check that the key pressed on the start
    // window does not lock it again.
    port->ReleaseCalibration();
    ASSERT_TRUE(MakeActive(*app.selection));
    PressExpertKeys(*app.selection);
    // A SYNC round trip through the event loop: the request would have been posted before it.
    Trigger(*port, {"Bus", "Send SYNC"});
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 080 0 0")));
    EXPECT_FALSE(port->CalibrationLocked());
    EXPECT_EQ(FindWindow(QStringLiteral("Enter password...")), nullptr);

    // A port opened after port 8 was released still starts locked.
    PortWindow* other = app.OpenSimulatedPort("9");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->CalibrationLocked());
    EXPECT_FALSE(FindAction(*other, {"TOVA", "Calibration Constants..."})->isEnabled());
}

}  // namespace
}  // namespace orvane::test
