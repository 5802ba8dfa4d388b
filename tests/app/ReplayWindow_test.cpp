// The "Replay Log" window: a recording played onto the open port from the port window's "Data"
// menu, its progress, Pause/Resume and Stop, and what it says at the end.
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <fstream>

#include "app/AppTestSupport.h"

namespace orvane::test {
namespace {

// Each test gets a fresh temporary folder, an application harness and an open simulated port "7",
// which the replay window sends to.
class ReplayWindowTest : public ::testing::Test {
protected:
    // An ASSERT failing here ends the test before its body runs, so no test reaches its body with
    // a missing folder or port.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        port = app.OpenSimulatedPort("7");
        ASSERT_NE(port, nullptr);
    }

    // Writes text to recording.log in the temporary folder and returns its path; each call
    // overwrites the same file. The std::ofstream temporary is closed at the end of its statement,
    // so the file is complete before the path is returned.
    QString Log(const std::string& text)
    {
        const QString path = folder.filePath(QStringLiteral("recording.log"));
        std::ofstream(path.toStdString()) << text;
        return path;
    }

    // Opens "Data" > "Replay Log..." with file chosen, at the speed chosen.
    QWidget* OpenReplay(const QString& file, const QString& speed)
    {
        // The harness hands this path to the Browse... click below, so it has to be set before the
        // window opens.
        app.files.replayChosen = file;
        Trigger(*port, {"Data", "Replay Log..."});
        QWidget* window = FindWindow(QStringLiteral("Replay Log"));
        if (window == nullptr) return nullptr;
        Click(*window, QStringLiteral("Browse..."));
        auto* speedBox = ControlAfterLabel<QComboBox>(*window, QStringLiteral("Speed:"));
        if (speedBox == nullptr) return nullptr;
        // If speed is not in the list, findText gives -1 and setCurrentIndex(-1) leaves no
        // selection. The check that follows then fails instead of letting the replay run at
        // whatever speed was already chosen.
        speedBox->setCurrentIndex(speedBox->findText(speed));
        EXPECT_EQ(speedBox->currentText(), speed);
        return window;
    }

    // Returns the first label starting with "Replayed", or an empty string while there is none.
    // WaitForSummary treats the empty string as "not finished yet".
    static QString Summary(QWidget& window)
    {
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("Replayed"))) return label->text();
        }
        return {};
    }

    static bool WaitForSummary(QWidget& window)
    {
        // Runs the event loop until a summary shows; returns false if kWaitMs passes first.
        return QTest::qWaitFor([&] { return !Summary(window).isEmpty(); }, kWaitMs);
    }

    QTemporaryDir folder;
    AppHarness app;
    PortWindow* port = nullptr;
};

TEST_F(ReplayWindowTest, TheRecordingGoesOutOnThePortInOrder)
{
    // Three frames 1 ms apart; the last, 3A0#R, is a remote request with no data bytes.
    QWidget* window = OpenReplay(Log("(1436509052.249713) can0 301#1122\n"
                                     "(1436509052.250713) can0 302#33\n"
                                     "(1436509052.251713) can0 3A0#R\n"),
                                 QStringLiteral("As fast as possible"));
    ASSERT_NE(window, nullptr);
    // The port list is cleared before Start, so the lines read below come after this point.
    ClearPortList(*port, app.prompter);
    Click(*window, QStringLiteral("Start"));
    ASSERT_TRUE(WaitForSummary(*window));
    EXPECT_EQ(Summary(*window), QStringLiteral("Replayed 3 frames"));
    auto* bar = window->findChild<QProgressBar*>();
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(bar->maximum(), 3);
    const QStringList lines = LinesBeforeSyncMarker(*port);
    QStringList sent;
    for (const QString& line : lines) {
        // Keeps only the lines for the three ids, which the port prints in lower case ("3a0").
        // Each kept line is cut after its first space, which drops the leading field.
        if (line.contains(QStringLiteral(" 301 ")) || line.contains(QStringLiteral(" 302 ")) ||
            line.contains(QStringLiteral(" 3a0 ")))
            sent.append(line.mid(line.indexOf(QLatin1Char(' ')) + 1));
    }
    // Judging by the data: 301#1122 becomes "301 0 2 11 22" (id, 0, two bytes, the bytes), and
    // 3A0#R becomes "3a0 1 0 " (id, 1 for the request, no bytes, trailing space).
    EXPECT_EQ(sent, (QStringList{"301 0 2 11 22", "302 0 1 33", "3a0 1 0 "}))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(app.prompter.prompts.empty());
    EXPECT_TRUE(FindButton(*window, QStringLiteral("Start"))->isEnabled());
}

// The second frame is an hour after the first: the window stays live, pauses and stops.
TEST_F(ReplayWindowTest, PauseResumeAndStopWhileTheReplayWaits)
{
    // With "Original timing", the replay sends the first frame and then waits 3600 s (4600.0 −
    // 1000.0) before the second.
    QWidget* window =
        OpenReplay(Log("(1000.0) can0 301#01\n(4600.0) can0 302#02\n"), QStringLiteral("Original timing"));
    ASSERT_NE(window, nullptr);
    Click(*window, QStringLiteral("Start"));
    auto* bar = window->findChild<QProgressBar*>();
    // A value of 1 out of 2 means the first frame is out and the replay is waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == 1 && bar->maximum() == 2; }, kWaitMs));
    EXPECT_FALSE(FindButton(*window, QStringLiteral("Start"))->isEnabled());
    Click(*window, QStringLiteral("Pause"));
    // Pause turns into Resume and back, so each click is checked by finding the relabelled button.
    ASSERT_NE(FindButton(*window, QStringLiteral("Resume")), nullptr);
    Click(*window, QStringLiteral("Resume"));
    ASSERT_NE(FindButton(*window, QStringLiteral("Pause")), nullptr);
    Click(*window, QStringLiteral("Stop"));
    ASSERT_TRUE(WaitForSummary(*window));
    EXPECT_EQ(Summary(*window), QStringLiteral("Replayed 1 frames\nStopped before the end of the recording"));
    EXPECT_TRUE(FindButton(*window, QStringLiteral("Start"))->isEnabled());
    EXPECT_FALSE(FindButton(*window, QStringLiteral("Stop"))->isEnabled());
}

TEST_F(ReplayWindowTest, WithoutAFileOrAnOpenPortItSaysSoAndSendsNothing)
{
    // An empty choice means Browse... picks no file, so Start has to prompt instead of replaying.
    QWidget* window = OpenReplay(QString(), QStringLiteral("Original timing"));
    ASSERT_NE(window, nullptr);
    Click(*window, QStringLiteral("Start"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Choose the file to replay first"));

    app.files.replayChosen = Log("(1.0) can0 301#01\n");
    Click(*window, QStringLiteral("Browse..."));
    // A valid file is now chosen and the port is closed, so the second prompt can only be about
    // the port. The empty summary shows that no replay began.
    port->ClosePortConnection();
    Click(*window, QStringLiteral("Start"));
    ASSERT_EQ(app.prompter.prompts.size(), 2u);
    EXPECT_TRUE(app.prompter.prompts[1].text.startsWith(QStringLiteral("The port is not open")));
    EXPECT_TRUE(Summary(*window).isEmpty());
}

TEST_F(ReplayWindowTest, AFileThatCannotBeReadIsNamedInTheSummary)
{
    // missing.log is never created in the folder, so the summary reports zero frames and names the
    // file.
    QWidget* window = OpenReplay(folder.filePath(QStringLiteral("missing.log")), QStringLiteral("10"));
    ASSERT_NE(window, nullptr);
    Click(*window, QStringLiteral("Start"));
    ASSERT_TRUE(WaitForSummary(*window));
    EXPECT_TRUE(Summary(*window).startsWith(QStringLiteral("Replayed 0 frames\nThe file: ")))
        << Summary(*window).toStdString();
}

}  // namespace
}  // namespace orvane::test
