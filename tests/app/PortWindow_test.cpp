// The port window: traffic in the message list, display formats, the node list, the menu commands
// and their node checks, bit rates, and the child windows.
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/AppTestSupport.h"
#include "canopen/NodeIdentities.h"

namespace orvane::test {
namespace {

// A remote request line of the "CAN Layer 2" format: "hh:mm:ss.mmm 705 1 0 ".
bool AnyRemoteRequest(QWidget& port)
{
    // The pattern is anchored at the line end and needs a lowercase three-digit identifier, an RTR
    // flag of 1 and a length of 0, so "12:00:00.000 386 1 0 " matches while a node guard answer
    // such as " 705 0 1 05" does not; being a function-local static, it is built once.
    static const QRegularExpression remote(QStringLiteral(" [0-9a-f]{3} 1 0 $"));
    // Returns true at the first matching line; an empty list or one with no remote request gives
    // false.
    for (const QString& line : ListLines(port)) {
        if (remote.match(line).hasMatch()) return true;
    }
    return false;
}

// The whole prompt text is compared with this, so the caption-free wording and the line break must
// match exactly.
const QString kInvalidNode = QStringLiteral("Node ID given is invalid\nPlease select from the main dialog");

// Each test gets a fresh harness with simulated port "5" open and the "Node IDs:" box found by its
// label.
class PortWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here ends SetUp and gtest then skips the test body, so the tests use
        // port and nodeIds without further null checks.
        port = app.OpenSimulatedPort("5");
        ASSERT_NE(port, nullptr);
        nodeIds = ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"));
        ASSERT_NE(nodeIds, nullptr);
    }

    // Empties the list, sends one SYNC as a marker and waits for it: every line shown after that
    // was produced by what the test did before the marker.
    void ClearList() { Trigger(*port, {"Data", "Clear messages"}); }
    bool SyncMarkerShown()
    {
        Trigger(*port, {"Bus", "Send SYNC"});
        // The SYNC frame is identifier 080 with no RTR and no data, hence " 080 0 0"; callers
        // assert on the result before checking that some line is absent.
        return WaitForLine(*port, QStringLiteral(" 080 0 0"));
    }
    // setEditText writes the text without choosing a list item, so strings such as "0abc" or "-1"
    // reach the port's node parsing exactly as typed.
    void SetNode(const QString& text) { nodeIds->setEditText(text); }

    AppHarness app;
    // Plain pointers filled in SetUp; the fixture never deletes them.
    PortWindow* port = nullptr;
    QComboBox* nodeIds = nullptr;
};

TEST_F(PortWindowTest, StartsWithTheDocumentedCheckMarks)
{
    // Each row gives the menu path down to the action text, and the check and enabled states
    // expected right after the port opens.
    const struct {
        std::vector<QString> path;
        bool checked;
        bool enabled;
    } entries[] = {
        {{"Interface", "Set Bitrate", "125 kbit/s"}, true, true},
        {{"Interface", "Set Bitrate", "250 kbit/s"}, false, true},
        {{"Data", "Show incoming messages"}, true, true},
        {{"Data", "Show outgoing messages"}, true, true},
        {{"Data", "Show date"}, false, true},
        {{"Bus", "Timed SYNC", "Active"}, false, false},
        {{"TOVA", "Calibration Constants..."}, false, false},
        {{"Node", "SDO Client..."}, false, true},
        {{"Node", "Write PDO..."}, false, true},
        {{"TOVA", "Configure..."}, false, true},
        {{"TOVA", "Delta Values..."}, false, true},
        {{"TOVA", "Window values..."}, false, true},
        {{"TOVA", "Values in EEPROM..."}, false, true},
    };
    for (const auto& entry : entries) {
        QAction* action = FindAction(*port, entry.path);
        // The last path element is streamed into every assertion so a failure names its row, since
        // all rows share one loop.
        ASSERT_NE(action, nullptr) << entry.path.back().toStdString();
        EXPECT_EQ(action->isChecked(), entry.checked) << entry.path.back().toStdString();
        EXPECT_EQ(action->isEnabled(), entry.enabled) << entry.path.back().toStdString();
    }
    auto* format = ControlAfterLabel<QComboBox>(*port, QStringLiteral("Display format:"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->currentText(), QStringLiteral("CAN Layer 2"));
    // Three formats are offered; the default "CAN Layer 2" is the one whose line shape the other
    // patterns in this file rely on.
    EXPECT_EQ(format->count(), 3);
    // The boot-ups entered both nodes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return nodeIds->count() == 2; }, kWaitMs));
}

TEST_F(PortWindowTest, ShowFlagsFilterIncomingAndOutgoingLines)
{
    // Triggering a checkable action flips it, so this turns outgoing lines off and the next block
    // turns them back on.
    Trigger(*port, {"Data", "Show outgoing messages"});
    EXPECT_FALSE(FindAction(*port, {"Data", "Show outgoing messages"})->isChecked());
    ClearList();
    // Node guarding: the request is outgoing, the node's answer incoming.
    SetNode(QStringLiteral("5"));
    Trigger(*port, {"Node", "Send Nodeguard Message"});
    // Node 5 answers on 0x705 (0x700 + 5) with one byte; with outgoing hidden, its own remote
    // request " 705 1 0" must not be listed.
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 705 0 1 ")));
    EXPECT_FALSE(AnyLineContains(*port, QStringLiteral(" 705 1 0")));

    // Outgoing on again and incoming off: the filter is now the reverse of the first half.
    Trigger(*port, {"Data", "Show outgoing messages"});
    Trigger(*port, {"Data", "Show incoming messages"});
    ClearList();
    Trigger(*port, {"Node", "Send Nodeguard Message"});
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 705 1 0")));
    // The SYNC marker is outgoing and so still shown; waiting for it lets the node's answer arrive
    // before checking that it was hidden.
    ASSERT_TRUE(SyncMarkerShown());
    EXPECT_FALSE(AnyLineContains(*port, QStringLiteral(" 705 0 1 ")));
}

TEST_F(PortWindowTest, DisplayFormatChangesHowLinesRead)
{
    auto* format = ControlAfterLabel<QComboBox>(*port, QStringLiteral("Display format:"));
    format->setCurrentIndex(format->findText(QStringLiteral("CANopen")));
    // The port reports the "CANopen" entry as format number 1.
    EXPECT_EQ(port->Connection().DisplayFormat(), 1);
    ClearList();
    Trigger(*port, {"Bus", "Send SYNC"});
    // value(0) yields an empty QString while the list is still empty, so polling never indexes
    // past the end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ListLines(*port).value(0).endsWith(QStringLiteral(" SYNC")); },
                                kWaitMs));
    Trigger(*port, {"Data", "Show date"});
    EXPECT_TRUE(FindAction(*port, {"Data", "Show date"})->isChecked());
    Trigger(*port, {"Bus", "Send SYNC"});
    // "hh:mm:ss.mmm dd.mm.yyyy SYNC"
    ASSERT_TRUE(QTest::qWaitFor([&] { return ListLines(*port).size() == 2; }, kWaitMs));
    // The whole line must be time with milliseconds, then a day.month.year date, then " SYNC",
    // with nothing else.
    EXPECT_TRUE(ListLines(*port)[1].contains(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\d\\d\\.\\d\\d\\.\\d{4} SYNC$"))))
        << ListLines(*port)[1].toStdString();
}

TEST_F(PortWindowTest, ScanListsTheNodesAndTheirCount)
{
    auto* count = ControlAfterLabel<QLineEdit>(*port, QStringLiteral("Count of nodes on bus:"));
    ASSERT_NE(count, nullptr);
    Trigger(*port, {"Bus", "Scan"});
    // Polling the count field waits for the scan to end with the two simulated nodes, 5 and 6.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count->text() == QStringLiteral("2"); }, kWaitMs));
    ASSERT_EQ(nodeIds->count(), 2);
    // Entries read "0x" plus two uppercase hex digits in ascending order, and the first one
    // becomes current, so NodeId() is 5.
    EXPECT_EQ(nodeIds->itemText(0), QStringLiteral("0x05"));
    EXPECT_EQ(nodeIds->itemText(1), QStringLiteral("0x06"));
    EXPECT_EQ(nodeIds->currentText(), QStringLiteral("0x05"));
    EXPECT_EQ(port->NodeId(), 5);
    // Every node address was asked; the list holds the newest 100 lines only.
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 67f 0 8 40 00 10 00 00 00 00 00")));
    // The scan writes at least 127 request lines, so this checks the cap of 100; the list also
    // stays scrolled to its newest row.
    EXPECT_LE(ListLines(*port).size(), 100);
    auto* list = port->findChild<QListWidget*>();
    EXPECT_EQ(list->currentRow(), list->count() - 1);
}

TEST_F(PortWindowTest, NodeIdFieldRules)
{
    // "0x" means hex and plain digits mean decimal, and surrounding blanks are ignored; "12ab" is
    // rejected rather than read as 12 or as hex, and a bare "0x" or empty text gives -1.
    const std::pair<QString, int> cases[] = {
        {"0x1F", 31}, {"31", 31}, {"12ab", -1}, {"0abc", -1}, {"0x", -1}, {"", -1}, {" 0x05 ", 5},
    };
    for (const auto& [text, id] : cases) {
        SetNode(text);
        EXPECT_EQ(port->NodeId(), id) << text.toStdString();
    }
}

TEST_F(PortWindowTest, NodeCommandsNeedAValidNode)
{
    const struct {
        QString node;
        std::vector<QString> entry;
        QString expectedLine;  // empty: nothing sent, the invalid-node box shown
    } cases[] = {
        {"0x5", {"Node", "Manage", "Stop"}, " 000 0 2 02 05"},
        {"0", {"Node", "Manage", "Stop"}, " 000 0 2 02 00"},
        {"6", {"Node", "Manage", "Set Pre-Operational"}, " 000 0 2 80 06"},
        {"6", {"Node", "Manage", "Reset Communication"}, " 000 0 2 82 06"},
        {"5", {"Node", "Manage", "Start"}, " 000 0 2 01 05"},
        {"0", {"Node", "Send Nodeguard Message"}, " 700 1 0"},
        {"", {"Node", "Manage", "Start"}, ""},
        {"128", {"Node", "Manage", "Reset"}, ""},
        {"-1", {"Node", "Send Nodeguard Message"}, ""},
        {"0abc", {"Node", "Manage", "Reset"}, ""},  // never node 0, i.e. every node
        {"5x", {"Node", "Manage", "Stop"}, ""},
    };
    // NMT frames go out on 000 with two bytes, command then node, e.g. Stop for "0x5" gives "02
    // 05"; node 0 addresses all nodes, and node guarding on node 0 becomes an RTR on 0x700.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.toStdString() + " " + c.entry.back().toStdString());
        // Prompts and list are reset per case so each case is judged only by its own effects.
        app.prompter.prompts.clear();
        ClearList();
        SetNode(c.node);
        Trigger(*port, c.entry);
        if (c.expectedLine.isEmpty()) {
            ASSERT_EQ(app.prompter.prompts.size(), 1u);
            EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Error"));
            EXPECT_EQ(app.prompter.prompts[0].text, kInvalidNode);
            // The marker shows that nothing was sent before it: neither an NMT frame nor a remote
            // request.
            ASSERT_TRUE(SyncMarkerShown());
            EXPECT_FALSE(AnyLineContains(*port, QStringLiteral(" 000 0 2 ")));
            EXPECT_FALSE(AnyRemoteRequest(*port));
        } else {
            EXPECT_TRUE(WaitForLine(*port, c.expectedLine));
            EXPECT_TRUE(app.prompter.prompts.empty());
        }
    }
}

TEST_F(PortWindowTest, RtrNeedsNodeOneTo127AndSaysNothingOtherwise)
{
    // A null QString stands for no text and 200 is above 127; none of the three sends a remote
    // request.
    for (const QString& node : {QStringLiteral("0"), QString(), QStringLiteral("200")}) {
        ClearList();
        SetNode(node);
        Trigger(*port, {"Node", "Send RTR", "PDO-2"});
        ASSERT_TRUE(SyncMarkerShown());
        EXPECT_FALSE(AnyRemoteRequest(*port)) << node.toStdString();
    }
    // Unlike the node commands, a bad node for Send RTR raises no box at all.
    EXPECT_TRUE(app.prompter.prompts.empty());
    ClearList();
    SetNode(QStringLiteral("6"));
    Trigger(*port, {"Node", "Send RTR", "PDO-3"});
    // PDO-3 of node 6 answers on 0x380 + 6, so the request goes out as RTR on 0x386.
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 386 1 0")));
}

TEST_F(PortWindowTest, BusCommandsAddressAllNodes)
{
    ClearList();
    // Bus entries send NMT with node byte 00, i.e. to all nodes; Reset is command 0x81.
    Trigger(*port, {"Bus", "Manage", "Reset"});
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 000 0 2 81 00")));
    // Reset nodes boot again.
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 705 0 1 00")));
    Trigger(*port, {"Bus", "Manage", "Start"});
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 000 0 2 01 00")));
}

TEST_F(PortWindowTest, BitRateWithoutAnsweringNodesGivesThePassiveNotice)
{
    ClearList();
    Trigger(*port, {"Interface", "Set Bitrate", "250 kbit/s"});
    EXPECT_TRUE(WaitForLine(
        *port, QStringLiteral("Initializing CAN-interface KVPortal+:5 - bitrate = 250000 Bit/s")));
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral("Passive error on bus KVPortal+:5")));
    // Only one rate action stays checked, so choosing 250 kbit/s clears the 125 kbit/s mark.
    EXPECT_TRUE(FindAction(*port, {"Interface", "Set Bitrate", "250 kbit/s"})->isChecked());
    EXPECT_FALSE(FindAction(*port, {"Interface", "Set Bitrate", "125 kbit/s"})->isChecked());

    ClearList();
    // Initialise reports the last chosen rate, 250000, not the 125 kbit/s the port opened with.
    Trigger(*port, {"Interface", "Initialise"});
    EXPECT_TRUE(
        WaitForLine(*port, QStringLiteral("CAN-interface KVPortal+:5 - bitrate = 250000 Bit/s initialised")));
}

// Heartbeats of node 9 flipping between two states, as two devices with that ID send them.
TEST_F(PortWindowTest, TwoDevicesWithOneNodeIdGiveOneErrorNotice)
{
    ClearList();
    // 0x05 and 0x7F are the CANopen operational and pre-operational states; they are fed straight
    // to HandleReceived on 0x709 (0x700 + 9), so no bus round trip is involved.
    for (std::uint8_t state : {0x05, 0x7F, 0x05, 0x7F, 0x05}) {
        CanFrame heartbeat;
        heartbeat.cobId = 0x709;
        heartbeat.dlc = 1;
        heartbeat.data[0] = state;
        port->Connection().HandleReceived(heartbeat);
    }
    const QString notice =
        QStringLiteral("*ERROR*: node 9 reports two NMT states at once: two devices may share node ID 9");
    EXPECT_TRUE(WaitForLine(*port, notice));
    ASSERT_TRUE(SyncMarkerShown());
    int count = 0;
    // Counting after the marker catches a notice repeated by a later heartbeat, not just the first
    // one.
    for (const QString& line : ListLines(*port)) count += line.contains(notice) ? 1 : 0;
    EXPECT_EQ(count, 1) << "told once, not per heartbeat";
}

TEST_F(PortWindowTest, ChildWindowsAreKeptAndReshownOncePerKind)
{
    Trigger(*port, {"Help", "About..."});
    QPointer<QWidget> about = FindWindow(QStringLiteral("About Orvane+"));
    ASSERT_NE(about, nullptr);
    EXPECT_NE(about->findChild<QLabel*>(), nullptr);
    EXPECT_NE(ControlAfterLabel<QLabel>(*about, QStringLiteral("Version:")), nullptr);
    EXPECT_EQ(ControlAfterLabel<QLabel>(*about, QStringLiteral("Version:"))->text(), QStringLiteral("1.7"));
    EXPECT_EQ(ControlAfterLabel<QLabel>(*about, QStringLiteral("Build number:"))->text(),
              QStringLiteral("13"));
    Trigger(*port, {"Help", "About..."});
    // The second trigger shows the existing dialog again, so only one QDialog child exists.
    EXPECT_EQ(port->findChildren<QDialog*>().size(), 1);
    Click(*about, QStringLiteral("OK"));
    EXPECT_FALSE(about->isVisible());
    Trigger(*port, {"Help", "About..."});
    // A QPointer turns null if its object is deleted; getting the same object back shows OK only
    // hid the dialog.
    EXPECT_EQ(FindWindow(QStringLiteral("About Orvane+")), about.data());

    // "SDO Client..." twice gives one window; closed and reopened, it is the same object.
    Trigger(*port, {"Node", "SDO Client..."});
    QPointer<QWidget> sdo = FindWindow(QStringLiteral("SDO Client"));
    ASSERT_NE(sdo, nullptr);
    Trigger(*port, {"Node", "SDO Client..."});
    Click(*sdo, QStringLiteral("Close"));
    EXPECT_FALSE(sdo->isVisible());
    Trigger(*port, {"Node", "SDO Client..."});
    EXPECT_EQ(FindWindow(QStringLiteral("SDO Client")), sdo.data());
    Trigger(*port, {"Node", "Write PDO..."});
    Trigger(*port, {"Node", "Write PDO..."});
    // About, SDO Client and a single Write PDO window despite two triggers: three dialogs.
    EXPECT_EQ(port->findChildren<QDialog*>().size(), 3);
}

TEST_F(PortWindowTest, ClosingThePortRemovesItsChildWindows)
{
    Trigger(*port, {"Help", "About..."});
    Trigger(*port, {"Data", "Save to file..."});
    Trigger(*port, {"Bus", "Timed SYNC", "Set Time Interval..."});
    // QPointers are used because these windows are expected to be deleted; plain pointers would
    // dangle.
    QPointer<QWidget> about = FindWindow(QStringLiteral("About Orvane+"));
    QPointer<QWidget> logSetup = FindWindow(QStringLiteral("Save data to file setup"));
    QPointer<QWidget> interval = FindWindow(QStringLiteral("Set Time Interval for SYNC"));
    ASSERT_TRUE(about && logSetup && interval);
    QPointer<PortWindow> window = port;
    Trigger(*port, {"Interface", "Close..."});
    // The port window goes away after Close... without a synchronous return, so the test polls
    // until its QPointer turns null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window == nullptr; }, kWaitMs));
    EXPECT_EQ(about, nullptr);
    EXPECT_EQ(logSetup, nullptr);
    EXPECT_EQ(interval, nullptr);
}

// Two ports in one harness must keep their traffic apart.
TEST(PortWindows, SeveralPortsRunSideBySide)
{
    AppHarness app;
    PortWindow* first = app.OpenSimulatedPort("6");
    PortWindow* second = app.OpenSimulatedPort("7");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Trigger(*first, {"Data", "Clear messages"});
    Trigger(*second, {"Data", "Clear messages"});
    Trigger(*first, {"Bus", "Manage", "Stop"});
    EXPECT_TRUE(WaitForLine(*first, QStringLiteral(" 000 0 2 02 00")));
    Trigger(*second, {"Bus", "Send SYNC"});
    EXPECT_TRUE(WaitForLine(*second, QStringLiteral(" 080 0 0")));
    // The second list shows its own SYNC but never the first port's bus-wide Stop.
    EXPECT_FALSE(AnyLineContains(*second, QStringLiteral(" 000 0 2 02 00")));
}

// With identification on, the nodes that boot are identified and matched with the EDS folder; the
// "Node IDs:" entries tell it in their tips, and the box its current node's.
TEST(PortWindows, NodesThatBootAreIdentifiedWhenIdentificationIsOn)
{
    QTemporaryDir eds;
    ASSERT_TRUE(eds.isValid());
    // The EDS is copied under a new name into an empty folder, so it is the only candidate, and
    // the tip must name this path.
    const QString file = eds.filePath(QStringLiteral("tova-analog-io.eds"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_TOVA_EDS), file));
    // The last argument switches identification on and names the EDS folder.
    AppHarness app(DefaultSettings(), {}, kSdoTimeout, {true, eds.path().toStdString()});
    PortWindow* port = app.OpenSimulatedPort("identify");
    ASSERT_NE(port, nullptr);
    ASSERT_NE(port->Session().Identities(), nullptr);
    const NodeIdentities& identities = *port->Session().Identities();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return identities.Identified(5) && identities.Identified(6); }, kWaitMs));
    for (const int node : {5, 6}) {
        const NodeIdentification found = *identities.Find(node);
        // Both nodes report the same vendor ID and match the single copied file.
        EXPECT_EQ(found.identity->vendor, 0x000003A7u);
        ASSERT_TRUE(found.eds);
        EXPECT_EQ(found.eds->path, file.toStdString());
    }
    // The identity reads went over the bus: 0x1018 sub 1 of each node.
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 605 0 8 40 18 10 01 00 00 00 00")));
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 606 0 8 40 18 10 01 00 00 00 00")));

    auto* nodeIds = ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"));
    ASSERT_NE(nodeIds, nullptr);
    const auto tipOf = [&](int row) { return nodeIds->itemData(row, Qt::ToolTipRole).toString(); };
    // The second entry's tip is filled in only once node 6 is matched, so the wait covers both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nodeIds->count() == 2 && !tipOf(1).isEmpty(); }, kWaitMs));
    EXPECT_TRUE(tipOf(0).endsWith(QStringLiteral("EDS file: ") + file + QStringLiteral(" (same revision)")))
        << tipOf(0).toStdString();
    // The two tips differ: node 5's revision matches the file and node 6's tip reports a revision
    // mismatch.
    EXPECT_TRUE(tipOf(1).endsWith(QStringLiteral(" (for a newer revision)"))) << tipOf(1).toStdString();
    EXPECT_EQ(nodeIds->currentText(), QStringLiteral("0x05"));
    // The box's own tooltip follows the current entry, here node 5's.
    EXPECT_EQ(nodeIds->toolTip(), tipOf(0));

    // The Object Dictionary window takes what the port found: its Load asks the node nothing and
    // shows the matched file.
    ClearPortList(*port, app.prompter);
    nodeIds->setEditText(QStringLiteral("5"));
    Trigger(*port, {"Node", "Object Dictionary..."});
    QWidget* window = FindWindow(QStringLiteral("Object Dictionary - Node 5"));
    ASSERT_NE(window, nullptr);
    Click(*window, QStringLiteral("Load"));
    auto* edsLine = ControlAfterLabel<QLabel>(*window, QStringLiteral("EDS:"));
    ASSERT_NE(edsLine, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return edsLine->text() == QStringLiteral("tova-analog-io.eds"); }, kWaitMs))
        << edsLine->text().toStdString();
    EXPECT_TRUE(app.prompter.prompts.empty());
    // Only lines before the marker are checked; with no 605 frame among them, Load asked node 5
    // nothing over SDO.
    for (const QString& line : LinesBeforeSyncMarker(*port))
        EXPECT_FALSE(line.contains(QStringLiteral(" 605 "))) << line.toStdString();
}

}  // namespace
}  // namespace orvane::test
