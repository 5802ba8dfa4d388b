// The "SDO Client", "Write PDO", "Delta Values", "TOVA Configuration" and "Calibration Constants"
// windows over a real multi-process
// bus: the "NICAN+" family bound to the virtualcan plugin, and a simulated TOVA node running as
// orvane-simnode in a process of its own. The bus has its own TCP port on the loopback interface, so other
// tests on the default port cannot disturb it.
#include <unistd.h>
#include <QCheckBox>
#include <QProcess>
#include <QTemporaryDir>

#include "app/AppTestSupport.h"
#include "canserver/qtbus/QtBusServer.h"

namespace orvane::test {
namespace {

constexpr int kNicanCard = 1;

QString BusUrl()
{
    const int tcpPort = 41000 + static_cast<int>(getpid() % 8000);
    return QStringLiteral("tcp://127.0.0.1:%1/").arg(tcpPort);
}

Settings VirtualCanSettings(const QString& url)
{
    Settings settings = DefaultSettings();
    ServerBinding& binding = settings.bindings["NIPortal+"];
    binding.kind = ServerBinding::Kind::QtSerialBus;
    binding.plugin = "virtualcan";
    binding.devicePattern = url.toStdString() + "{port}";
    return settings;
}

class VirtualCanWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QtBusServer::PluginAvailable("virtualcan")) GTEST_FAIL() << "virtualcan plugin missing";
        node.setProgram(QStringLiteral(ORVANE_SIMNODE));
        node.setArguments({"--plugin", "virtualcan", "--device", url + "can0", "--node", "5"});
        node.start();
        ASSERT_TRUE(node.waitForStarted(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return node.readAllStandardOutput().contains("node 5"); }, kWaitMs))
            << node.readAllStandardError().toStdString();
        ASSERT_TRUE(app.OpenPortAndWait(kNicanCard, "can0"));
        port = app.selection->FindPort("can0");
        ASSERT_NE(port, nullptr);
    }

    void TearDown() override
    {
        if (port != nullptr) app.selection->ClosePort("can0", false);
        node.kill();
        node.waitForFinished(kWaitMs);
    }

    QWidget* Open(const QString& entry, const QString& title)
    {
        Trigger(*port, {"Node", entry});
        return FindWindow(title);
    }

    QString url = BusUrl();
    QProcess node;
    AppHarness app{VirtualCanSettings(url)};
    PortWindow* port = nullptr;
};

TEST_F(VirtualCanWindowTest, SdoClientWritesAndReadsTheNodeInAnotherProcess)
{
    QWidget* window = Open(QStringLiteral("SDO Client..."), QStringLiteral("SDO Client"));
    ASSERT_NE(window, nullptr);
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("5"));
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("OD Index (hex.):"))
        ->setText(QStringLiteral("1017"));
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("OD Sub-index (hex.):"))
        ->setText(QStringLiteral("0"));
    Choose(*window, QStringLiteral("16-bit"));
    const std::vector<QLineEdit*> data = ByteFields(*window);
    ASSERT_EQ(data.size(), 4u);
    data[0]->setText(QStringLiteral("e8"));
    data[1]->setText(QStringLiteral("03"));
    ClickAndSettle(*window, QStringLiteral("Write"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Writing SDO 0x1017, 0 successful"));
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 605 0 8 2b 17 10 00 e8 03 00 00")));
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 585 0 8 60 17 10 00")));

    // The heartbeat now runs once a second; the device type reads back as four bytes.
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 705 0 1 7f")));
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("OD Index (hex.):"))
        ->setText(QStringLiteral("1000"));
    ClickAndSettle(*window, QStringLiteral("Read"));
    EXPECT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(data[0]->text(), QStringLiteral("91"));
    EXPECT_EQ(data[1]->text(), QStringLiteral("01"));
    EXPECT_TRUE(data[3]->isEnabled());
}

TEST_F(VirtualCanWindowTest, WritePdoFrameReachesTheNode)
{
    // A "User Defined" frame to COB-ID 0 is an NMT command: reset node 5, which boots again.
    QWidget* window = Open(QStringLiteral("Write PDO..."), QStringLiteral("Write PDO"));
    ASSERT_NE(window, nullptr);
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("0"));
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Data Bytes (DLC):"))->setText(QStringLiteral("2"));
    Choose(*window, QStringLiteral("User Defined"));
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("COB-ID (if hex, prefix with '0x'):"))
        ->setText(QStringLiteral("0x000"));
    const std::vector<QLineEdit*> bytes = ByteFields(*window);
    ASSERT_EQ(bytes.size(), 8u);
    bytes[0]->setText(QStringLiteral("81"));
    bytes[1]->setText(QStringLiteral("05"));
    Click(*window, QStringLiteral("OK"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(app.prompter.prompts.empty());
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 000 0 2 81 05")));
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 705 0 1 00")));
}

TEST_F(VirtualCanWindowTest, DeltaValuesReadAndWriteTheNodeInAnotherProcess)
{
    ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"))->setEditText(QStringLiteral("5"));
    Trigger(*port, {"TOVA", "Delta Values..."});
    QWidget* window = FindWindow(QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    QLineEdit* first = ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Set all channels to:"));
    ASSERT_NE(first, nullptr);
    const auto idle = [&] {
        QPushButton* read = FindButton(*window, QStringLiteral("Read"));
        QPushButton* write = FindButton(*window, QStringLiteral("Write"));
        return read != nullptr && write != nullptr && read->isEnabled() && write->isEnabled();
    };
    Click(*window, QStringLiteral("Read"));
    ASSERT_TRUE(QTest::qWaitFor(idle, kWaitMs));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].text,
              QStringLiteral("All delta values have been successfully read from the TOVA"));
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 605 0 8 40 26 64 40 00 00 00 00")));

    // Channel 0's field is the first of the grid (top left).
    QLineEdit* channel0 = nullptr;
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->text() == QStringLiteral("100000") &&
            (channel0 == nullptr ||
             field->mapTo(window, QPoint()).x() < channel0->mapTo(window, QPoint()).x() ||
             (field->mapTo(window, QPoint()).x() == channel0->mapTo(window, QPoint()).x() &&
              field->mapTo(window, QPoint()).y() < channel0->mapTo(window, QPoint()).y()))) {
            channel0 = field;
        }
    }
    ASSERT_NE(channel0, nullptr);
    channel0->setText(QStringLiteral("2000"));
    Click(*window, QStringLiteral("Write"));
    ASSERT_TRUE(QTest::qWaitFor(idle, kWaitMs));
    ASSERT_EQ(app.prompter.prompts.size(), 3u);
    EXPECT_EQ(app.prompter.prompts[2].text,
              QStringLiteral("All delta values have successfully been written to the TOVA"));
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 605 0 8 22 26 64 01 d0 07 00 00")));
}

TEST_F(VirtualCanWindowTest, TovaConfigurationReadsWritesAndSavesTheNodeInAnotherProcess)
{
    Trigger(*port, {"TOVA", "Configure..."});
    QWidget* window = FindWindow(QStringLiteral("TOVA Configuration"));
    ASSERT_NE(window, nullptr);
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("5"));
    ClickAndSettle(*window, QStringLiteral("Read"));
    EXPECT_TRUE(app.prompter.prompts.empty());
    EXPECT_EQ(ControlAfterLabel<QLabel>(*window, QStringLiteral("Firmware Version:"))->text(),
              QStringLiteral("V142-0123"));
    EXPECT_EQ(ControlAfterLabel<QLabel>(*window, QStringLiteral("Serial Number:"))->text(),
              QStringLiteral("S005"));
    EXPECT_EQ(ControlAfterLabel<QComboBox>(*window, QStringLiteral("ADC Range:"))->currentText(),
              QStringLiteral("5V (4)"));

    ControlAfterLabel<QComboBox>(*window, QStringLiteral("ADC Range:"))
        ->setCurrentText(QStringLiteral("1V (3)"));
    ClickAndSettle(*window, QStringLiteral("Write"));
    EXPECT_TRUE(app.prompter.prompts.empty());
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 605 0 8 2f 00 21 03 03 00 00 00")));

    Choose(*window, QStringLiteral("Delta-change parameters"));
    ClickAndSettle(*window, QStringLiteral("Save"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Configuration saved successfully"));
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 605 0 8 23 10 10 04 73 61 76 65")));
}

}  // namespace
// The window limits and the values held in EEPROM are read whole from the node in the other process.
TEST_F(VirtualCanWindowTest, WindowLimitsAndEepromValuesReadTheNodeInAnotherProcess)
{
    struct Row {
        const char* entry;
        const char* title;
        const char* success;
    };
    const Row rows[] = {
        {"Window values...", "Window Upper and Lower Limit Values",
         "All window values have been successfully read from the TOVA"},
        {"Values in EEPROM...", "Values held in EEPROM",
         "All  values have been successfully read from the TOVA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        app.prompter.prompts.clear();
        Trigger(*port, {"TOVA", row.entry});
        QWidget* window = FindWindow(QString::fromUtf8(row.title));
        ASSERT_NE(window, nullptr);
        ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Node ID (dec.):"))
            ->setText(QStringLiteral("5"));
        QTest::mouseClick(MainButton(*window, QStringLiteral("Read")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.prompter.prompts.empty(); }, kWaitMs));
        EXPECT_EQ(app.prompter.prompts[0].text, QString::fromUtf8(row.success));
    }
}

// Reads the 1V constants of the node in the other process, saves them, loads them back from the
// file and writes #3 back: the write enable, then the constant.
TEST_F(VirtualCanWindowTest, CalibrationConstantsReadSavedLoadedAndWrittenBack)
{
    ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"))->setEditText(QStringLiteral("5"));
    port->ReleaseCalibration();
    Trigger(*port, {"TOVA", "Calibration Constants..."});
    QWidget* window = FindWindow(QStringLiteral("Calibration Constants"));
    ASSERT_NE(window, nullptr);
    QCheckBox* range = nullptr;
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        if (box->text() == QStringLiteral("1V")) range = box;
    }
    ASSERT_NE(range, nullptr);
    QTest::mouseClick(range, Qt::LeftButton, {}, QPoint(4, range->height() / 2));
    QLineEdit* node = ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Node ID (dec.):"));
    std::vector<QLineEdit*> fields;
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->isEnabled() && field != node) fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 4u);
    std::sort(fields.begin(), fields.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
    Click(*window, QStringLiteral("Read"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.prompter.prompts.size() == 1; }, kWaitMs));
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Success"));
    const QString third = fields[2]->text();
    ASSERT_FALSE(third.isEmpty());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    app.files.chosen = folder.filePath(QStringLiteral("node5.csv"));
    QAction* saveAs = nullptr;
    const auto fileEntry = [&](const QString& text) {
        for (QAction* menu : window->findChild<QMenuBar*>()->actions()) {
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->text() != text) continue;
                entry->trigger();
                if (text == QStringLiteral("Save As...")) saveAs = entry;
            }
        }
    };
    fileEntry(QStringLiteral("Save As..."));
    // The file is written off the window thread; the entry is back once it is.
    ASSERT_NE(saveAs, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saveAs->isEnabled(); }, kWaitMs));
    for (QLineEdit* field : fields) field->clear();
    fileEntry(QStringLiteral("Open..."));
    EXPECT_EQ(fields[2]->text(), third);
    ASSERT_EQ(app.prompter.prompts.size(), 1u);

    for (int row : {0, 1, 3}) fields[row]->clear();
    Trigger(*port, {"Data", "Clear messages"});
    Click(*window, QStringLiteral("Write"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.prompter.prompts.size() == 3; }, kWaitMs));
    EXPECT_EQ(app.prompter.prompts[2].caption, QStringLiteral("Success"));
    const auto value = static_cast<std::uint32_t>(third.toInt());
    const QString constant = QStringLiteral(" 605 0 8 22 03 2b 03 %1 %2 %3 %4")
                                 .arg(value & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg((value >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg((value >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg(value >> 24, 2, 16, QLatin1Char('0'));
    ASSERT_TRUE(WaitForLine(*port, constant));
    const QStringList lines = ListLines(*port);
    const auto enable = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains(QStringLiteral(" 605 0 8 22 00 2d 00 a5 00 00 00"));
    });
    const auto written = std::find_if(lines.begin(), lines.end(),
                                      [&](const QString& line) { return line.contains(constant); });
    EXPECT_LT(enable - lines.begin(), written - lines.begin()) << "the write enable comes first";
}

}  // namespace orvane::test
