// The Trace window over a simulated port and over a candump file, driven by its visible texts:
// frames appear, filters by node and by service, refusals of bad filter text, find, pause and
// follow, copy, save, and a file opened without any port.
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>

#include "app/AppTestSupport.h"
#include "support/TempFolder.h"
#include "windows/trace/TraceWindow.h"

namespace orvane::test {
namespace {

// The texts of a row of the table, by column.
QString Cell(TraceWindow& window, int row, int column)
{
    return window.Model().index(row, column).data().toString();
}

QStringList Column(TraceWindow& window, int column)
{
    QStringList texts;
    for (int row = 0; row < window.Model().rowCount(); ++row) texts.append(Cell(window, row, column));
    return texts;
}

bool AnyRow(TraceWindow& window, int column, const QString& text)
{
    return Column(window, column).contains(text);
}

// Whether a label of the window shows a text containing part.
bool FindChildLabel(QWidget& window, const QString& part)
{
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().contains(part)) return true;
    }
    return false;
}

void SetField(QWidget& window, const QString& label, const QString& text)
{
    auto* field = ControlAfterLabel<QLineEdit>(window, label);
    ASSERT_NE(field, nullptr) << label.toStdString();
    field->setText(text);
}

void CheckService(QWidget& window, const QString& name)
{
    for (QListWidget* list : window.findChildren<QListWidget*>()) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == name) list->item(i)->setCheckState(Qt::Checked);
        }
    }
}

class TraceWindowTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        static int ports = 0;
        portName = "trace-" + std::to_string(++ports);
        port = app.OpenSimulatedPort(portName);
        ASSERT_NE(port, nullptr);
        trace = OpenTrace();
        ASSERT_NE(trace, nullptr);
    }

    TraceWindow* OpenTrace()
    {
        Trigger(*port, {"Data", "Trace..."});
        return dynamic_cast<TraceWindow*>(
            FindWindow(QStringLiteral("Trace - KVPortal+:") + QString::fromStdString(portName)));
    }
    // Both boot-ups, and a SYNC sent now, are rows.
    void WaitForTraffic()
    {
        Trigger(*port, {"Bus", "Send SYNC"});
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return AnyRow(*trace, kColumnId, "705") && AnyRow(*trace, kColumnId, "706") &&
                       AnyRow(*trace, kColumnId, "080");
            },
            kWaitMs));
    }
    void Apply() { Click(*trace, QStringLiteral("Apply")); }
    // The filter run has gone over every entry it was given.
    bool FilterSettled()
    {
        return QTest::qWaitFor([this] { return !FindChildLabel(*trace, QStringLiteral("Filtering")); },
                               kWaitMs);
    }

    AppHarness app;
    std::string portName;
    PortWindow* port = nullptr;
    TraceWindow* trace = nullptr;
};

TEST_F(TraceWindowTest, ShowsThePortsFramesOnceAndComesBackWhenOpenedAgain)
{
    WaitForTraffic();
    const QStringList directions = Column(*trace, kColumnDir);
    EXPECT_TRUE(directions.contains(QStringLiteral("Rx")));
    EXPECT_TRUE(directions.contains(QStringLiteral("Tx")));  // the SYNC
    const int boot = static_cast<int>(Column(*trace, kColumnId).indexOf(QStringLiteral("705")));
    EXPECT_EQ(Cell(*trace, boot, kColumnDlc), QStringLiteral("1"));
    EXPECT_EQ(Cell(*trace, boot, kColumnData), QStringLiteral("00"));
    for (const char* header : {"Time", "Dir", "ID", "DLC", "Data", "Decoded"}) {
        bool found = false;
        for (int column = 0; column < trace->Model().columnCount(); ++column)
            found = found ||
                    trace->Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == header;
        EXPECT_TRUE(found) << header;
    }

    auto* format = ControlAfterLabel<QComboBox>(*trace, QStringLiteral("Display format:"));
    ASSERT_NE(format, nullptr);
    format->setCurrentText(QStringLiteral("CANopen"));
    EXPECT_EQ(Cell(*trace, boot, kColumnDecoded),
              QStringLiteral("Bootup, Node ID = 05, DLC = 1, Data (hex) = 00"));

    trace->close();
    EXPECT_EQ(OpenTrace(), trace);  // the same window again
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows +=
            widget->isVisible() && widget->windowTitle().startsWith(QStringLiteral("Trace - ")) ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

TEST_F(TraceWindowTest, TimeModesCountFromTheStartAndFromTheRowBefore)
{
    WaitForTraffic();
    auto* mode = ControlAfterLabel<QComboBox>(*trace, QStringLiteral("Time:"));
    ASSERT_NE(mode, nullptr);
    const QRegularExpression absolute(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6}$"));
    EXPECT_TRUE(absolute.match(Cell(*trace, 0, kColumnTime)).hasMatch())
        << Cell(*trace, 0, kColumnTime).toStdString();
    mode->setCurrentText(QStringLiteral("Since start"));
    EXPECT_EQ(Cell(*trace, 0, kColumnTime), QStringLiteral("0.000000"));
    mode->setCurrentText(QStringLiteral("Since previous"));
    EXPECT_EQ(Cell(*trace, 0, kColumnTime), QStringLiteral("0.000000"));
    const QRegularExpression elapsed(QStringLiteral("^-?\\d+\\.\\d{6}$"));
    EXPECT_TRUE(elapsed.match(Cell(*trace, 1, kColumnTime)).hasMatch());
}

TEST_F(TraceWindowTest, FiltersByNodeAndByServiceGiveOnlyTheirRows)
{
    Trigger(*port, {"Bus", "Manage", "Start"});  // the nodes send their PDOs
    WaitForTraffic();
    ASSERT_TRUE(QTest::qWaitFor([this] { return AnyRow(*trace, kColumnId, "286"); }, kWaitMs));

    SetField(*trace, QStringLiteral("Node IDs:"), QStringLiteral("5"));
    Apply();
    ASSERT_TRUE(FilterSettled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return AnyRow(*trace, kColumnId, "705"); }, kWaitMs));
    for (const QString& id : Column(*trace, kColumnId)) {
        EXPECT_TRUE(id.endsWith(QLatin1Char('5')) && id != QStringLiteral("080")) << id.toStdString();
    }

    SetField(*trace, QStringLiteral("Node IDs:"), QString());
    CheckService(*trace, QStringLiteral("SYNC"));
    Apply();
    ASSERT_TRUE(FilterSettled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return trace->Model().rowCount() > 0; }, kWaitMs));
    QStringList ids = Column(*trace, kColumnId);
    ids.removeDuplicates();
    EXPECT_EQ(ids, QStringList{QStringLiteral("080")});

    // New frames that match come in while the filter stands; others stay out.
    const int before = trace->Model().rowCount();
    Trigger(*port, {"Bus", "Send SYNC"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace->Model().rowCount() > before; }, kWaitMs));
    ids = Column(*trace, kColumnId);
    ids.removeDuplicates();
    EXPECT_EQ(ids, QStringList{QStringLiteral("080")});
}

TEST_F(TraceWindowTest, BadFilterTextIsRefusedNamingThePartAndNothingIsApplied)
{
    WaitForTraffic();
    const struct {
        const char* label;
        const char* text;
        const char* named;
    } cases[] = {
        {"Node IDs:", "5, 200", "\"200\""},
        {"Identifiers:", "180-1ff, 7zz", "\"7zz\""},
    };
    for (const auto& c : cases) {
        SetField(*trace, QStringLiteral("Node IDs:"), QString());
        SetField(*trace, QStringLiteral("Identifiers:"), QString());
        SetField(*trace, QString::fromUtf8(c.label), QString::fromUtf8(c.text));
        app.prompter.prompts.clear();
        Apply();
        ASSERT_EQ(app.prompter.prompts.size(), 1u) << c.text;
        EXPECT_TRUE(app.prompter.prompts[0].text.contains(QString::fromUtf8(c.named))) << c.text;
        EXPECT_TRUE(AnyRow(*trace, kColumnId, "706")) << c.text;  // still every row
    }
}

TEST_F(TraceWindowTest, FindGoesToTheNextAndPreviousMatchingRow)
{
    WaitForTraffic();
    auto* format = ControlAfterLabel<QComboBox>(*trace, QStringLiteral("Display format:"));
    format->setCurrentText(QStringLiteral("CANopen"));
    SetField(*trace, QStringLiteral("Find:"), QStringLiteral("bootup"));
    auto* table = trace->findChild<QTableView*>();
    Click(*trace, QStringLiteral("Next"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->currentIndex().isValid(); }, kWaitMs));
    const int first = table->currentIndex().row();
    EXPECT_TRUE(Cell(*trace, first, kColumnDecoded).startsWith(QStringLiteral("Bootup")));
    Click(*trace, QStringLiteral("Next"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->currentIndex().row() != first; }, kWaitMs));
    const int second = table->currentIndex().row();
    EXPECT_TRUE(Cell(*trace, second, kColumnDecoded).startsWith(QStringLiteral("Bootup")));
    Click(*trace, QStringLiteral("Previous"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->currentIndex().row() == first; }, kWaitMs));

    SetField(*trace, QStringLiteral("Find:"), QStringLiteral("no such text"));
    Click(*trace, QStringLiteral("Next"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return FindChildLabel(*trace, QStringLiteral("Not found")); }, kWaitMs));
    EXPECT_EQ(table->currentIndex().row(), first);
}

TEST_F(TraceWindowTest, PauseHoldsTheViewAndCountsWhatWaitsFollowShowsTheNewest)
{
    WaitForTraffic();
    Click(*trace, QStringLiteral("Pause"));
    const int held = trace->Model().rowCount();
    for (int i = 0; i < 3; ++i) Trigger(*port, {"Bus", "Send SYNC"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FindChildLabel(*trace, QStringLiteral("Paused: 3 new entries wait")); }, kWaitMs));
    EXPECT_EQ(trace->Model().rowCount(), held);

    Click(*trace, QStringLiteral("Pause"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace->Model().rowCount() == held + 3; }, kWaitMs));

    // More rows than the table shows: following keeps the newest in view, and without it the
    // view stays where it is.
    auto* table = trace->findChild<QTableView*>();
    Trigger(*port, {"Bus", "Manage", "Start"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->verticalScrollBar()->maximum() > 0; }, kWaitMs));
    const auto lastRowShown = [&] {
        return table->rowAt(table->viewport()->height() - 2) >= trace->Model().rowCount() - 2;
    };
    EXPECT_TRUE(QTest::qWaitFor(lastRowShown, kWaitMs));
    QCheckBox* follow = nullptr;
    for (QCheckBox* box : trace->findChildren<QCheckBox*>()) {
        if (box->text() == QStringLiteral("Follow")) follow = box;
    }
    ASSERT_NE(follow, nullptr);
    follow->setChecked(false);
    table->scrollToTop();
    const int rows = trace->Model().rowCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace->Model().rowCount() > rows; }, kWaitMs));
    EXPECT_EQ(table->rowAt(0), 0);
}

TEST_F(TraceWindowTest, CopyPutsTheSelectedRowsAsTabSeparatedLines)
{
    WaitForTraffic();
    auto* table = trace->findChild<QTableView*>();
    const int boot = static_cast<int>(Column(*trace, kColumnId).indexOf(QStringLiteral("705")));
    table->selectRow(boot);
    QApplication::clipboard()->clear();
    Click(*trace, QStringLiteral("Copy"));
    const QString copied = QApplication::clipboard()->text();
    const QStringList parts = copied.trimmed().split(QLatin1Char('\t'));
    ASSERT_EQ(parts.size(), 6) << copied.toStdString();
    EXPECT_EQ(parts[1], QStringLiteral("Rx"));
    EXPECT_EQ(parts[2], QStringLiteral("705"));
    EXPECT_EQ(parts[4], QStringLiteral("00"));

    QApplication::clipboard()->clear();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), copied);
}

TEST_F(TraceWindowTest, SavesTheShownRowsAsACandumpLog)
{
    WaitForTraffic();
    CheckService(*trace, QStringLiteral("Heartbeat/Guarding"));
    Apply();
    ASSERT_TRUE(FilterSettled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return trace->Model().rowCount() == 2; }, kWaitMs));
    app.files.traceToSave = QString::fromStdString(Path("boots.log"));
    app.prompter.answers = {PromptAnswer::Yes};  // only the rows shown
    Click(*trace, QStringLiteral("Save..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FindChildLabel(*trace, QStringLiteral("Saved 2 frames to ")); },
                                kWaitMs));
    const std::string log = Read(Path("boots.log"));
    EXPECT_NE(log.find(" 705#00"), std::string::npos) << log;
    EXPECT_NE(log.find(" 706#00"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

TEST_F(TraceWindowTest, OpensACandumpFileWithoutAnyPort)
{
    Write(Path("small.log"),
          "(1436509052.249713) can0 705#00\n"
          "(1436509052.250000) can0 1ABCDEF0#1122\n"
          "(1436509052.250100) can0 605#4000100000000000\n"
          "not a frame\n");
    app.files.traceToOpen = QString::fromStdString(Path("small.log"));
    Click(*app.selection, QStringLiteral("Open Trace File..."));
    auto* file = dynamic_cast<TraceWindow*>(FindWindow(QStringLiteral("Trace - small.log")));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->Model().rowCount() == 3; }, kWaitMs));
    EXPECT_EQ(Column(*file, kColumnId), (QStringList{"705", "1abcdef0", "605"}));
    EXPECT_EQ(Cell(*file, 1, kColumnData), QStringLiteral("11 22"));
    auto* mode = ControlAfterLabel<QComboBox>(*file, QStringLiteral("Time:"));
    mode->setCurrentText(QStringLiteral("Since previous"));
    EXPECT_EQ(Cell(*file, 1, kColumnTime), QStringLiteral("0.000287"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return FindChildLabel(*file, QStringLiteral("1 lines or blocks passed over")); }, kWaitMs));
    // The same filters as a port's.
    CheckService(*file, QStringLiteral("Layer 2"));
    Click(*file, QStringLiteral("Apply"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->Model().rowCount() == 1; }, kWaitMs));
    EXPECT_EQ(Cell(*file, 0, kColumnId), QStringLiteral("1abcdef0"));
    file->close();
}

TEST_F(TraceWindowTest, RecordsTheFramesFromNowUntilStopped)
{
    WaitForTraffic();
    app.files.traceToSave = QString::fromStdString(Path("recording.log"));
    Click(*trace, QStringLiteral("Record..."));
    ASSERT_NE(FindButton(*trace, QStringLiteral("Stop Recording")), nullptr);
    for (int i = 0; i < 3; ++i) Trigger(*port, {"Bus", "Send SYNC"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return FindChildLabel(*trace, QStringLiteral(": 3 frames")); }, kWaitMs));
    Click(*trace, QStringLiteral("Stop Recording"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FindChildLabel(*trace, QStringLiteral("Recorded 3 frames to ")); }, kWaitMs));
    EXPECT_NE(FindButton(*trace, QStringLiteral("Record...")), nullptr);
    const std::string log = Read(Path("recording.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    EXPECT_NE(log.find(" 080#"), std::string::npos) << log;
    EXPECT_TRUE(app.prompter.prompts.empty());
}

// The budget of the settings reaches every port's trace; a budget of nothing is said.
TEST(TraceWindowBudget, ABudgetOfNothingKeepsNoEntryAndTheWindowSaysSo)
{
    // A budget of 0 MiB is passed in through the harness's settings, and the next check confirms
    // it reaches the port's trace store unchanged rather than being raised to some minimum.
    Settings settings = DefaultSettings();
    settings.traceBudgetMib = 0;
    AppHarness app(settings);
    PortWindow* port = app.OpenSimulatedPort("trace-budget");
    ASSERT_NE(port, nullptr);
    Trigger(*port, {"Data", "Trace..."});
    auto* trace = dynamic_cast<TraceWindow*>(FindWindow(QStringLiteral("Trace - KVPortal+:trace-budget")));
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(port->Connection().Trace().Budget(), 0u);
    Trigger(*port, {"Bus", "Send SYNC"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FindChildLabel(*trace, QStringLiteral("The trace keeps nothing (budget 0 MiB)")); },
        kWaitMs));
    EXPECT_EQ(trace->Model().rowCount(), 0);
}

}  // namespace
}  // namespace orvane::test
