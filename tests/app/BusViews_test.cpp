// The bus views on a simulated TOVA node 5 with a broken input wire: the port window's status
// line, the "Node Overview" window and the "Plot Channels" window, driven by their texts.
#include <sys/stat.h>
#include <QHeaderView>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include "app/AppTestSupport.h"
#include "device/SimulatedTova.h"
#include "protocol/SdoProtocol.h"
#include "support/TempFolder.h"
#include "windows/tova/PlotChannelsDialog.h"

namespace orvane::test {
namespace {

class BusViewsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        sim::TovaFaults faults;
        faults.brokenChannels = {3};
        server = std::make_shared<RecordingSimServer>(5, faults);
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+", ServerFactory{[s = server] { return s; }, {}});
        app = std::make_unique<AppHarness>(DefaultSettings(), registry);
        static int buses = 0;
        portName = "views-" + std::to_string(++buses);
        ASSERT_TRUE(app->OpenPortAndWait(0, portName));
        port = app->selection->FindPort(portName);
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 705 0 1 00")));
    }
    void TearDown() override
    {
        app.reset();
        server.reset();
        TempFolderTest::TearDown();
    }

    // An expedited SDO download to node 5 of a 1-, 2- or 4-byte value.
    void Write(std::uint16_t index, std::uint8_t sub, std::uint32_t value, int size)
    {
        CanFrame request = SdoDownloadFrame(5, index, sub, value, size);
        ASSERT_TRUE(port->Connection().SendFrame(&request));
    }
    // Heartbeats every 100 ms, both analog PDOs every 100 ms, node started.
    void StartNode()
    {
        Write(0x1017, 0, 100, 2);
        Write(0x1801, 2, 255, 1);
        Write(0x1801, 5, 100, 2);
        Write(0x1802, 5, 100, 2);
        const std::uint8_t start[2] = {0x01, 0x05};
        ASSERT_TRUE(port->Connection().Send(0x000, 0, 2, start));
    }

    std::shared_ptr<RecordingSimServer> server;
    std::unique_ptr<AppHarness> app;
    std::string portName;
    PortWindow* port = nullptr;
};

// The table's text in the row of a node and a column named by its header; empty when not there.
QString Cell(QTableView& table, const QString& node, const QString& header)
{
    QAbstractItemModel* model = table.model();
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == header) column = c;
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == node)
            return model->index(row, column).data().toString();
    }
    return {};
}

TEST_F(BusViewsTest, StatusLineShowsRatesLoadAndBusState)
{
    StartNode();
    auto* figures = port->statusBar()->findChild<QLabel*>();
    ASSERT_NE(figures, nullptr);
    // 10 heartbeats and 2 x 8 PDOs every 100 ms: about 170 frames/s received, about 10 % of
    // 125 kbit/s (loosely checked: the figures follow the real clock).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString text = figures->text();
            return text.contains(QRegularExpression(QStringLiteral("Received: [1-2]\\d\\d frames/s"))) &&
                   text.contains(QRegularExpression(QStringLiteral("Bus load: ([2-9]|1\\d)\\.\\d %")));
        },
        kWaitMs))
        << figures->text().toStdString();
    EXPECT_TRUE(figures->text().contains(QStringLiteral("Error frames: 0"))) << figures->text().toStdString();
}

TEST_F(BusViewsTest, NodeOverviewShowsStateHeartbeatEmergencyAndLoss)
{
    StartNode();
    Trigger(*port, {"Bus", "Node Overview..."});
    QWidget* window = FindWindow(QStringLiteral("Node Overview"));
    ASSERT_NE(window, nullptr);
    auto* table = window->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Cell(*table, "5", "NMT state") == QStringLiteral("Operational (heartbeat)") &&
                   Cell(*table, "5", "Heartbeat").endsWith(QStringLiteral(" ms"));
        },
        kWaitMs))
        << Cell(*table, "5", "NMT state").toStdString();
    const int interval = Cell(*table, "5", "Heartbeat").chopped(3).toInt();
    EXPECT_GE(interval, 50);
    EXPECT_LE(interval, 500);
    EXPECT_EQ(Cell(*table, "5", "Emergencies"), QStringLiteral("1"));
    EXPECT_EQ(Cell(*table, "5", "Last emergency"), QStringLiteral("0x5000 Device hardware, register 0x01"));

    // The node stops its heartbeats: the overview marks them lost.
    Write(0x1017, 0, 0, 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Cell(*table, "5", "Heartbeat").endsWith(QStringLiteral(" - LOST")); }, kWaitMs));
    EXPECT_TRUE(window->findChild<QLabel*>()->text().contains(QStringLiteral("1 with heartbeats lost")));

    // Sorted by a column on a click of its header; one window per port.
    table->horizontalHeader()->sectionClicked(1);
    Trigger(*port, {"Bus", "Node Overview..."});
    EXPECT_EQ(FindWindow(QStringLiteral("Node Overview")), window);
}

TEST_F(BusViewsTest, PlotShowsChannelsPausesAndExports)
{
    StartNode();
    Trigger(*port, {"TOVA", "Plot Channels..."});
    auto* window = dynamic_cast<PlotChannelsDialog*>(FindWindow(QStringLiteral("Plot Channels")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ControlAfterLabel<QSpinBox>(*window, QStringLiteral("Node:"))->value(), 5);
    auto* chart = window->findChild<QChartView*>();
    ASSERT_NE(chart, nullptr);
    const auto curves = [&] { return chart->chart()->series(); };
    ASSERT_EQ(curves().size(), 4) << "channels 0 to 3 at first";
    const auto allDrawn = [&] {
        for (QAbstractSeries* series : curves()) {
            if (static_cast<QLineSeries*>(series)->count() < 3) return false;
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(allDrawn, kWaitMs));

    // Counts come from PDO 2, µV from PDO 3: both of the simulated node's inputs move.
    auto* values = ControlAfterLabel<QComboBox>(*window, QStringLiteral("Values:"));
    values->setCurrentIndex(1);
    EXPECT_EQ(window->Traces().TotalSamples(), 0u) << "a new choice starts afresh";
    ASSERT_TRUE(QTest::qWaitFor(allDrawn, kWaitMs));

    Click(*window, QStringLiteral("Pause"));
    const std::size_t held = window->Traces().TotalSamples();
    const PlotRange range = window->VisibleRange();
    QTest::qWait(3 * PlotChannelsDialog::kRefreshMilliseconds);
    EXPECT_EQ(window->Traces().TotalSamples(), held) << "paused, the plot holds still";
    EXPECT_EQ(window->VisibleRange().to, range.to);

    // The file is written off the window thread; the button is back when it is done.
    QPushButton* exportButton = FindButton(*window, QStringLiteral("Export CSV..."));
    const auto exportTo = [&](const std::string& path) {
        app->files.csvChosen = QString::fromStdString(path);
        exportButton->click();
        return QTest::qWaitFor([&] { return exportButton->isEnabled(); }, kWaitMs);
    };
    ASSERT_TRUE(exportTo(Path("plot.csv")));
    const std::string csv = Read(Path("plot.csv"));
    ASSERT_EQ(csv.rfind("Time (s),Channel,Voltage (\xC2\xB5V)\n", 0), 0u) << csv.substr(0, 80);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), static_cast<long>(held) + 1);
    EXPECT_TRUE(app->prompter.prompts.empty());

    ASSERT_TRUE(exportTo(Path("no-such-folder/plot.csv")));
    ASSERT_EQ(app->prompter.prompts.size(), 1u);
    EXPECT_EQ(app->prompter.prompts[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(app->prompter.prompts[0].text.endsWith(QStringLiteral("No such file or directory")));
    // A FIFO in the file's place is refused unopened: the window never waits for a reader.
    ASSERT_EQ(::mkfifo(Path("fifo.csv").c_str(), 0600), 0);
    ASSERT_TRUE(exportTo(Path("fifo.csv")));
    ASSERT_EQ(app->prompter.prompts.size(), 2u);
    EXPECT_TRUE(app->prompter.prompts[1].text.endsWith(QStringLiteral(":\nnot a regular file")));

    // All 64 channels: the node sends 8, the others stay empty; still one curve each.
    Click(*window, QStringLiteral("Pause"));
    Click(*window, QStringLiteral("All"));
    EXPECT_EQ(curves().size(), 64);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return static_cast<QLineSeries*>(curves()[7])->count() >= 3; }, kWaitMs));
    EXPECT_EQ(static_cast<QLineSeries*>(curves()[8])->count(), 0);

    // A zoom of the user's holds the plot on that range until it is reset.
    chart->chart()->zoomIn();
    EXPECT_TRUE(FindButton(*window, QStringLiteral("Pause"))->isChecked());
    EXPECT_NEAR(window->VisibleRange().to - window->VisibleRange().from, 30.0, 0.5);
    Click(*window, QStringLiteral("Reset Zoom"));
    EXPECT_NEAR(window->VisibleRange().to - window->VisibleRange().from, 60.0, 1e-6);
}

}  // namespace
}  // namespace orvane::test
