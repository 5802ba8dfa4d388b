// The "Calibration Constants" window driven by its texts against a simulated TOVA node 5: the range
// boxes and "All", the exact frames of read, write and erase, the strong warning and its cancel,
// the node field, expert access locked while a warning is open, files saved in one port's window
// and opened in another's, and closing the window or the port while a sequence runs.
#include <sys/stat.h>
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "app/AppTestSupport.h"
#include "device/SimulatedTova.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

const QString kTitle = QStringLiteral("Calibration Constants");
const QString kWarningCaption = QStringLiteral("!!!VERY STRONG WARNING!!!");
const QStringList kColumns = {"25mV", "55mV", "100mV", "1V", "2.5V", "5V"};

Frame Enable()
{
    return Request(0x22, 0x2D00, 0, 0xA5);
}

class CalibrationWindowTest : public ::testing::Test {
protected:
    // Each port gets a simulated server of its own with node 5; server is the first port's.
    void Start(sim::TovaFaults faults = {})
    {
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+",
                       ServerFactory{[this, faults] {
                                         servers.push_back(std::make_shared<RecordingSimServer>(5, faults));
                                         return servers.back();
                                     },
                                     {}});
        app = std::make_unique<AppHarness>(DefaultSettings(), registry);
        port = OpenPort("calibration");
        ASSERT_NE(port, nullptr);
        server = servers.front();
        window = OpenWindow(*port);
        ASSERT_NE(window, nullptr);
        server->TakeSent(0x605);
    }
    // A port on a bus of its own, node 5 booted, proposed in "Node IDs:".
    PortWindow* OpenPort(const std::string& name)
    {
        static int buses = 0;
        const std::string portName = name + "-" + std::to_string(++buses);
        if (!app->OpenPortAndWait(0, portName)) return nullptr;
        PortWindow* opened = app->selection->FindPort(portName);
        if (opened == nullptr || !WaitForLine(*opened, QStringLiteral(" 705 0 1 00"))) return nullptr;
        ControlAfterLabel<QComboBox>(*opened, QStringLiteral("Node IDs:"))->setEditText(QStringLiteral("5"));
        portNames.push_back(portName);
        return opened;
    }
    void TearDown() override
    {
        app.reset();
        server.reset();
        servers.clear();
    }

    // Releases expert access and opens the window from the "TOVA" menu.
    static QWidget* OpenWindow(PortWindow& portWindow)
    {
        portWindow.ReleaseCalibration();
        Trigger(portWindow, {"TOVA", "Calibration Constants..."});
        return FindWindow(kTitle);
    }
    std::vector<Frame> Sent() { return server->TakeSent(0x605); }
    std::vector<Prompt>& Prompts() { return app->prompter.prompts; }

    static QCheckBox* Box(QWidget& w, const QString& text)
    {
        for (QCheckBox* box : w.findChildren<QCheckBox*>()) {
            if (box->text() == text) return box;
        }
        return nullptr;
    }
    static void Tick(QWidget& w, const QString& text)
    {
        QCheckBox* box = Box(w, text);
        ASSERT_NE(box, nullptr) << text.toStdString();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    }
    static QLineEdit* NodeField(QWidget& w)
    {
        return ControlAfterLabel<QLineEdit>(w, QStringLiteral("Node ID (dec.):"));
    }
    // The 24 constant fields, column by column (25mV first), #1 to #4 in each.
    static std::vector<QLineEdit*> Fields(QWidget& w)
    {
        std::vector<QLineEdit*> fields;
        QLineEdit* node = NodeField(w);
        for (QLineEdit* field : w.findChildren<QLineEdit*>()) {
            if (field != node) fields.push_back(field);
        }
        std::sort(fields.begin(), fields.end(), [&](QLineEdit* a, QLineEdit* b) {
            const QPoint pa = a->mapTo(&w, QPoint()), pb = b->mapTo(&w, QPoint());
            return std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y());
        });
        return fields;
    }
    static QLineEdit* Field(QWidget& w, int column, int row) { return Fields(w).at(column * 4 + row); }
    // Triggers an entry of the window's "File" menu.
    static QAction* FileAction(QWidget& w, const QString& text)
    {
        QMenuBar* bar = w.findChild<QMenuBar*>();
        if (bar == nullptr) return nullptr;
        for (QAction* menu : bar->actions()) {
            if (menu->text() != QStringLiteral("File")) continue;
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->text() == text) return entry;
            }
        }
        return nullptr;
    }
    static void FileEntry(QWidget& w, const QString& text)
    {
        QAction* entry = FileAction(w, text);
        ASSERT_NE(entry, nullptr) << text.toStdString();
        entry->trigger();
    }
    // "Save As..." and the wait for its file to be written: the entry is disabled meanwhile.
    static void SaveAs(QWidget& w)
    {
        QAction* entry = FileAction(w, QStringLiteral("Save As..."));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return entry->isEnabled(); }, kWaitMs));
    }
    bool WaitPrompts(std::size_t count)
    {
        return QTest::qWaitFor([&] { return Prompts().size() >= count; }, kWaitMs);
    }
    void ExpectPrompt(std::size_t at, const QString& caption, const QString& text, QWidget* owner)
    {
        ASSERT_GT(Prompts().size(), at);
        EXPECT_EQ(Prompts()[at].caption, caption);
        EXPECT_EQ(Prompts()[at].text, text);
        EXPECT_EQ(Prompts()[at].owner, owner);
    }

    std::vector<std::shared_ptr<RecordingSimServer>> servers;
    std::shared_ptr<RecordingSimServer> server;
    std::unique_ptr<AppHarness> app;
    std::vector<std::string> portNames;
    PortWindow* port = nullptr;
    QWidget* window = nullptr;
};

TEST_F(CalibrationWindowTest, RangeBoxesEnableTheirFieldsAndFollowAll)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(NodeField(*window)->text(), QStringLiteral("5"));
    const std::vector<QLineEdit*> fields = Fields(*window);
    ASSERT_EQ(fields.size(), 24u);
    QCheckBox* all = Box(*window, QStringLiteral("All"));
    ASSERT_NE(all, nullptr);
    for (QLineEdit* field : fields) EXPECT_FALSE(field->isEnabled());
    for (int column = 0; column < 6; ++column) {
        EXPECT_FALSE(all->isChecked());
        Tick(*window, kColumns[column]);
        for (int i = 0; i < 24; ++i) EXPECT_EQ(fields[i]->isEnabled(), i / 4 <= column) << column << " " << i;
    }
    EXPECT_TRUE(all->isChecked()) << "the sixth box checks All";
    Tick(*window, QStringLiteral("55mV"));
    EXPECT_FALSE(all->isChecked());
    EXPECT_FALSE(fields[4]->isEnabled());
    Tick(*window, QStringLiteral("All"));
    for (const QString& column : kColumns) EXPECT_TRUE(Box(*window, column)->isChecked());
    for (QLineEdit* field : fields) EXPECT_TRUE(field->isEnabled());
    Tick(*window, QStringLiteral("All"));
    for (const QString& column : kColumns) EXPECT_FALSE(Box(*window, column)->isChecked());
    for (QLineEdit* field : fields) EXPECT_FALSE(field->isEnabled());

    // Reopened after "Close": empty fields, no range chosen.
    Tick(*window, QStringLiteral("1V"));
    fields[12]->setText(QStringLiteral("12"));
    Click(*window, QStringLiteral("Close"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(OpenWindow(*port), window);
    EXPECT_TRUE(fields[12]->text().isEmpty());
    EXPECT_FALSE(Box(*window, QStringLiteral("1V"))->isChecked());
    QTest::qWait(20);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Prompts().empty());
}

TEST_F(CalibrationWindowTest, ReadWriteAndEraseSendExactlyTheirFrames)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Nothing chosen: nothing sent, nothing said.
    for (const QString& button :
         {QStringLiteral("Read"), QStringLiteral("Write"), QStringLiteral("Erase...")})
        Click(*window, button);
    // A job started here would run before the write below and show in what follows it.
    EXPECT_TRUE(Prompts().empty());
    EXPECT_TRUE(Sent().empty());

    Tick(*window, QStringLiteral("1V"));
    Tick(*window, QStringLiteral("100mV"));
    Field(*window, 0, 0)->setText(QStringLiteral("untouched"));
    Click(*window, QStringLiteral("Read"));
    ASSERT_TRUE(WaitPrompts(1));
    ExpectPrompt(0, QStringLiteral("Success"),
                 QStringLiteral("All values selected have been successfully read from the TOVA"), nullptr);
    Prompts().clear();
    std::vector<Frame> reads;
    for (std::uint16_t index : {0x2B02, 0x2B03}) {
        for (std::uint8_t sub = 1; sub <= 4; ++sub) reads.push_back(Request(0x40, index, sub));
    }
    EXPECT_EQ(Sent(), reads) << "100mV (code 0) before 1V (code 3)";
    bool ok = false;
    for (int row = 0; row < 4; ++row) {
        Field(*window, 3, row)->text().toInt(&ok);
        EXPECT_TRUE(ok) << row;
    }
    EXPECT_EQ(Field(*window, 0, 0)->text(), QStringLiteral("untouched"));

    // Only #3 of 1V: the write enable, then the constant.
    Tick(*window, QStringLiteral("100mV"));
    for (int row : {0, 1, 3}) Field(*window, 3, row)->clear();
    Field(*window, 3, 2)->setText(QStringLiteral("-5242880"));
    Click(*window, QStringLiteral("Write"));
    ASSERT_TRUE(WaitPrompts(2));
    ExpectPrompt(
        0, kWarningCaption,
        QStringLiteral("This will replace the calibration constants for the selected ranges.\nThis should "
                       "only be done by an expert.\nThis operation CANNOT be reversed.\nAre you sure you "
                       "want to do this?"),
        window);
    EXPECT_EQ(Prompts()[0].buttons, PromptButtons::YesNoDefaultNo);
    ExpectPrompt(1, QStringLiteral("Success"),
                 QStringLiteral("All values selected have successfully been written to the TOVA"), nullptr);
    Prompts().clear();
    EXPECT_EQ(Sent(),
              (std::vector<Frame>{Enable(), Request(0x22, 0x2B03, 3, static_cast<std::uint32_t>(-5242880))}));

    // No at the warning: nothing is sent.
    app->prompter.answers = {PromptAnswer::No};
    Click(*window, QStringLiteral("Write"));
    ASSERT_EQ(Prompts().size(), 2u);
    ExpectPrompt(1, QStringLiteral("Cancelled"), QStringLiteral("Operation cancelled by user request"),
                 window);
    Prompts().clear();

    // A typo is never written, not as 0, not as 12.
    Field(*window, 3, 2)->clear();
    Field(*window, 3, 0)->setText(QStringLiteral("12abc"));
    Field(*window, 3, 1)->setText(QStringLiteral("abc"));
    Click(*window, QStringLiteral("Write"));
    ASSERT_TRUE(WaitPrompts(2));
    ExpectPrompt(
        1, QStringLiteral("Warning"),
        QStringLiteral("Not all values could be written\nThese fields should be read back and compared with "
                       "what was entered\n\nNot written, as their text is no whole number from -2147483648 "
                       "to 2147483647:\n1V #1\n1V #2"),
        nullptr);
    Prompts().clear();
    EXPECT_TRUE(Sent().empty());  // the write has ended: its warning is its last word

    // Erase 25mV and 5V: code 2 before code 4, each after its write enable; the fields stay.
    Tick(*window, QStringLiteral("1V"));
    Tick(*window, QStringLiteral("5V"));
    Tick(*window, QStringLiteral("25mV"));
    app->prompter.answers = {PromptAnswer::No};
    Click(*window, QStringLiteral("Erase..."));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[0].caption, kWarningCaption);
    EXPECT_TRUE(Prompts()[0].text.startsWith(QStringLiteral("This will erase the calibration constants")));
    ExpectPrompt(1, QStringLiteral("Cancelled"), QStringLiteral("Operation cancelled at user request"),
                 window);
    Prompts().clear();
    EXPECT_TRUE(Sent().empty());  // an erase started by the No would come before the next one's
    Click(*window, QStringLiteral("Erase..."));
    ASSERT_TRUE(WaitPrompts(2));
    ExpectPrompt(1, QStringLiteral("Success"),
                 QStringLiteral("All values selected have successfully been erased from the TOVA"), nullptr);
    EXPECT_EQ(Sent(), (std::vector<Frame>{Enable(), Request(0x22, 0x2C00, 0, 0xEE), Enable(),
                                          Request(0x22, 0x2C05, 0, 0xEE)}));
    EXPECT_EQ(Field(*window, 0, 0)->text(), QStringLiteral("untouched"));
    Prompts().clear();

    // The node field is a whole number 0..127: "12abc" is never node 12.
    for (const auto& [text, caption] :
         {std::pair{"12abc", "Invalid Node ID"}, std::pair{"128", "Invalid Node ID"},
          std::pair{"", "Empty Node ID"}}) {
        NodeField(*window)->setText(QString::fromLatin1(text));
        Click(*window, QStringLiteral("Read"));
        ASSERT_EQ(Prompts().size(), 1u) << text;
        EXPECT_EQ(Prompts()[0].caption, QString::fromLatin1(caption));
        EXPECT_EQ(Prompts()[0].owner, window);
        Prompts().clear();
    }
    QTest::qWait(20);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CalibrationWindowTest, ARefusedWriteEnableKeepsTheConstantBack)
{
    sim::TovaFaults faults;
    faults.abortOn[{0x2D00, 0}] = 0x08000022;
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    Tick(*window, QStringLiteral("2.5V"));
    Field(*window, 4, 0)->setText(QStringLiteral("1"));
    Click(*window, QStringLiteral("Write"));
    ASSERT_TRUE(WaitPrompts(2));
    ExpectPrompt(
        1, QStringLiteral("Warning"),
        QStringLiteral("Not all values could be written\nThese fields should be read back and compared with "
                       "what was entered"),
        nullptr);
    EXPECT_EQ(Sent(), (std::vector<Frame>{Enable()}));
}

// Expert access locked while the warning of a write or an erase is open: the window closes, the
// answer Yes sends nothing, and a box says why.
TEST_F(CalibrationWindowTest, LockingExpertAccessClosesTheWindowAndStopsWhatItWasAsked)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const QString& button : {QStringLiteral("Write"), QStringLiteral("Erase...")}) {
        SCOPED_TRACE(button.toStdString());
        Prompts().clear();
        ASSERT_EQ(OpenWindow(*port), window);
        Tick(*window, QStringLiteral("All"));
        Field(*window, 0, 0)->setText(QStringLiteral("1"));
        app->prompter.whileOpen = [&] { port->OnExpertAccessRequest(); };
        Click(*window, button);
        EXPECT_TRUE(port->CalibrationLocked());
        EXPECT_FALSE(window->isVisible());
        ASSERT_TRUE(WaitPrompts(2));
        EXPECT_EQ(Prompts()[0].caption, kWarningCaption);
        ExpectPrompt(1, QStringLiteral("Error"),
                     QStringLiteral("The calibration constants need expert access\nNothing has been done"),
                     nullptr);
        QTest::qWait(50);
        EXPECT_TRUE(Sent().empty());
    }
}

// Fields saved in one port's window load into another port's window and are written to that
// port's node; files that cannot be written or read say why.
TEST_F(CalibrationWindowTest, FileSavedInOnePortWindowLoadsIntoAnother)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Tick(*window, QStringLiteral("All"));
    Click(*window, QStringLiteral("Read"));
    ASSERT_TRUE(WaitPrompts(1));
    Prompts().clear();
    // Constants of our own (the other node starts with the same factory values); an empty field
    // travels as an empty cell.
    const std::vector<QLineEdit*> fields = Fields(*window);
    for (int i = 0; i < 24; ++i) fields[i]->setText(QString::number(-1000 * i - 7));
    fields[7]->clear();
    QStringList texts;
    for (QLineEdit* field : fields) texts.append(field->text());

    const QString path = folder.filePath(QStringLiteral("node5.tcc"));
    app->files.chosen = path;
    SaveAs(*window);
    EXPECT_TRUE(Prompts().empty());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readLine(), QByteArray("Gain Register,25mV,55mV,100mV,1V,2.5V,5V\r\n"));
    saved.close();

    PortWindow* other = OpenPort("calibration-other");
    ASSERT_NE(other, nullptr);
    other->ReleaseCalibration();
    Trigger(*other, {"TOVA", "Calibration Constants..."});
    QWidget* otherWindow = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == kTitle && top != window) otherWindow = top;
    }
    ASSERT_NE(otherWindow, nullptr);
    FileEntry(*otherWindow, QStringLiteral("Open..."));
    EXPECT_TRUE(Prompts().empty());
    const auto textsOf = [](QWidget& w) {
        QStringList now;
        for (QLineEdit* field : Fields(w)) now.append(field->text());
        return now;
    };
    EXPECT_EQ(textsOf(*otherWindow), texts);
    EXPECT_EQ(app->files.calibrationUses,
              (std::vector<CalibrationFileUse>{CalibrationFileUse::Save, CalibrationFileUse::Open}));

    Tick(*otherWindow, QStringLiteral("All"));
    Click(*otherWindow, QStringLiteral("Write"));
    ASSERT_TRUE(WaitPrompts(2));
    EXPECT_EQ(Prompts()[1].caption, QStringLiteral("Success"));
    Prompts().clear();
    EXPECT_EQ(servers.back()->TakeSent(0x605).size(), 2u * 23u)
        << "23 constants, each after its write enable";
    for (QLineEdit* field : Fields(*otherWindow)) field->clear();
    Click(*otherWindow, QStringLiteral("Read"));
    ASSERT_TRUE(WaitPrompts(1));
    Prompts().clear();
    const QStringList readBack = textsOf(*otherWindow);
    EXPECT_FALSE(readBack[7].isEmpty()) << "the empty field was not written: the node keeps its own";
    texts[7] = readBack[7];
    EXPECT_EQ(readBack, texts);

    // Files that cannot be written or read: a box that says why, the fields unchanged.
    app->files.chosen = folder.filePath(QStringLiteral("no-such-folder/x.tcc"));
    SaveAs(*window);
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(Prompts()[0].text.startsWith(QStringLiteral("Could not open file for writing\n")));
    EXPECT_EQ(Prompts()[0].owner, window);
    FileEntry(*window, QStringLiteral("Open..."));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_TRUE(Prompts()[1].text.startsWith(QStringLiteral("Could not open file for reading\n")));
    EXPECT_EQ(fields[0]->text(), texts[0]);
    Prompts().clear();
    // A FIFO in the file's place is neither written nor read: the window never waits for its other
    // end, and says why.
    const QString fifo = folder.filePath(QStringLiteral("fifo.tcc"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    app->files.chosen = fifo;
    SaveAs(*window);
    FileEntry(*window, QStringLiteral("Open..."));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[0].text,
              QStringLiteral("Could not open file for writing\n%1: not a regular file").arg(fifo));
    EXPECT_EQ(Prompts()[1].text,
              QStringLiteral("Could not open file for reading\n%1: not a regular file").arg(fifo));
    EXPECT_EQ(fields[0]->text(), texts[0]);
    Prompts().clear();
    app->files.chosen.clear();  // cancelled dialogs do nothing
    FileEntry(*window, QStringLiteral("Open..."));
    SaveAs(*window);
    EXPECT_TRUE(Prompts().empty());
}

// Closing the window leaves a read going (its summary comes without owner); closing the port
// during a read from a node that does not answer ends it at once.
TEST_F(CalibrationWindowTest, CloseDuringASequence)
{
    sim::TovaFaults faults;
    faults.answerLatency = std::chrono::milliseconds(15);
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    Tick(*window, QStringLiteral("All"));
    Click(*window, QStringLiteral("Read"));
    Click(*window, QStringLiteral("Close"));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(WaitPrompts(1));
    ExpectPrompt(0, QStringLiteral("Success"),
                 QStringLiteral("All values selected have been successfully read from the TOVA"), nullptr);
    EXPECT_EQ(Sent().size(), 24u);
    Prompts().clear();

    ASSERT_EQ(OpenWindow(*port), window);
    Tick(*window, QStringLiteral("All"));
    NodeField(*window)->setText(QStringLiteral("20"));  // nobody answers
    Click(*window, QStringLiteral("Read"));
    Click(*window, QStringLiteral("Erase..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->TakeSentCopy(0x614).empty(); }, kWaitMs));
    QPointer<PortWindow> gone = port;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(app->selection->ClosePort(portNames.front(), false));
    port = nullptr;
    EXPECT_EQ(gone, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
    DeliverPosted();  // the port's workers are joined: anything they reported is in
    ASSERT_EQ(Prompts().size(), 1u) << "only the erase warning";
    EXPECT_EQ(Prompts()[0].caption, kWarningCaption);
    const std::vector<Frame> sent = server->TakeSent(0x614);
    ASSERT_EQ(sent.size(), 1u) << "the erase never started";
    EXPECT_EQ(sent[0], Request(0x40, 0x2B02, 1));
}

// The port window goes while the warning is open: nothing is written and nothing freed is touched.
TEST_F(CalibrationWindowTest, PortClosedWhileTheWarningIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Tick(*window, QStringLiteral("5V"));
    Field(*window, 5, 0)->setText(QStringLiteral("5"));
    QPointer<QWidget> gone = window;
    app->prompter.whileOpen = [&] { EXPECT_TRUE(app->selection->ClosePort(portNames.front(), false)); };
    FindButton(*window, QStringLiteral("Write"))->click();
    port = nullptr;
    EXPECT_EQ(gone, nullptr);
    DeliverPosted();  // the port's workers are joined: anything they reported is in
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0].caption, kWarningCaption);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace orvane::test
