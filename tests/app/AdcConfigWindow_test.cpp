// The "TOVA Configuration" window driven by its texts against simulated TOVA nodes with different
// firmware (5: version 42, 6: version 40, 7: version 36; nobody answers node 9); the frames it
// sends are read back from the port's message list ("CAN Layer 2").
#include <QElapsedTimer>
#include <QGroupBox>

#include "app/AppTestSupport.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// FindWindow matches this title only among visible top-level windows, so Open yields nullptr
// whenever the menu did not show the window.
const QString kTitle = QStringLiteral("TOVA Configuration");
// The four buttons that start work on a node; "Close" is left out because it stays enabled while a
// worker runs and never checks the node field.
const QStringList kStarters = {"Read", "Write", "Invalidate", "Save"};

// Each pair gives a simulated node and the firmware it reports; node 9 is absent from the list, so
// every request to it goes unanswered until the SDO wait runs out.
Settings ThreeFirmwareVersions()
{
    Settings settings = DefaultSettings();
    ServerBinding& simulated = settings.bindings["KVPortal+"];
    simulated.nodes = {{5, 42}, {6, 40}, {7, 36}};
    simulated.pacing = false;
    return settings;
}

class AdcConfigWindowTest : public ::testing::Test {
protected:
    // The 100 ms default keeps the unanswered requests to node 9 short; AdcConfigSilentNodeTest
    // passes 30 s instead so that a wait running out would be noticed.
    explicit AdcConfigWindowTest(std::chrono::milliseconds sdoTimeout = 100ms)
        : app(ThreeFirmwareVersions(), nullptr, sdoTimeout)
    {
    }

    void SetUp() override
    {
        // OpenSimulatedPort returns nullptr both when the port fails to open and when the boot-ups
        // of nodes 5 and 6 never appear in its list.
        port = app.OpenSimulatedPort("11");
        ASSERT_NE(port, nullptr);
    }

    QWidget* Open()
    {
        // The window copies the port window's node when it opens, so the node must be set on the
        // port before this call if a test relies on it.
        Trigger(*port, {"TOVA", "Configure..."});
        return FindWindow(kTitle);
    }
    QWidget* OpenFor(const QString& node)
    {
        QWidget* window = Open();
        // The field is set after opening, since opening overwrites it with the port window's node.
        if (window != nullptr) NodeField(*window)->setText(node);
        return window;
    }

    static QLineEdit* NodeField(QWidget& window)
    {
        // ControlAfterLabel takes the nearest line edit that starts at or right of the label's
        // right edge, measured by Manhattan distance.
        return ControlAfterLabel<QLineEdit>(window, QStringLiteral("Node ID (dec.):"));
    }
    static QComboBox* List(QWidget& window, const QString& label)
    {
        return ControlAfterLabel<QComboBox>(window, label);
    }
    static QString Shown(QWidget& window, const QString& label)
    {
        // The label is dereferenced unchecked, so the label text must exist in the window.
        return ControlAfterLabel<QLabel>(window, label)->text();
    }
    // The text beside the node field.
    static QString NodeCaption(QWidget& window)
    {
        // The first label that starts with "(" or holds "0x" is taken; "Node ID (dec.):" matches
        // neither test, so it is never mistaken for the caption.
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("(")) || label->text().contains(QStringLiteral("0x")))
                return label->text();
        }
        // An empty string makes the caller's comparison fail instead of dereferencing nullptr.
        return {};
    }

    void SetPortNode(const QString& text)
    {
        // Only the combo box's edit text changes; Open then shows whether the config window picks
        // it up.
        ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"))->setEditText(text);
    }

    // What the port sent or received since the last ClearList, up to a SYNC sent now.
    QStringList LinesBeforeMarker() { return LinesBeforeSyncMarker(*port); }
    // The request frames sent to node 5 (" 605 0 8 ..."), in order.
    QStringList RequestsSent(const QString& cobId = QStringLiteral(" 605 "))
    {
        QStringList requests;
        // Every call sends a further SYNC and drops SYNC lines, so it can be called repeatedly
        // within one step.
        for (const QString& line : LinesBeforeMarker()) {
            const qsizetype at = line.indexOf(cobId);
            // mid(at + 1) drops the leading space, so each request begins "605 0 8 ...", as the
            // expected strings are written.
            if (at >= 0) requests.append(line.mid(at + 1));
        }
        return requests;
    }

    // Clearing the boxes as well as the list confines each check to the frames and boxes of the
    // step that follows.
    void ClearList() { ClearPortList(*port, app.prompter); }

    // The harness is built before SetUp runs and owns the start window, which owns the port window
    // that port points to.
    AppHarness app;
    // This is set in SetUp and must be reset to nullptr once ClosePort destroys the port window.
    PortWindow* port = nullptr;
};

TEST_F(AdcConfigWindowTest, OpensEmptyWithItsListsAndGroups)
{
    // 18 decimal is 0x12 (16 + 2), the value the caption is expected to show.
    SetPortNode(QStringLiteral("18"));
    QWidget* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(NodeField(*window)->text(), QStringLiteral("18"));
    EXPECT_EQ(NodeCaption(*window), QStringLiteral("(0x12)"));

    struct Row {
        QString label;
        int count;
        QString first;
        QString last;
    };
    // Each list gets its item count plus its first and last texts, and starts with no current
    // item, so nothing is shown as chosen before a read.
    for (const Row& r :
         {Row{"ADC Conversion Rate:", 8, "15.0Hz (0)", "7.51Hz (7)"},
          Row{"ADC Range:", 6, "100mV (0)", "2.5V (5)"}, Row{"Number of ADC Channels:", 65, "0", "64"},
          Row{"ADC Mode:", 2, "Bipolar (0)", "Unipolar (1)"}}) {
        QComboBox* list = List(*window, r.label);
        ASSERT_NE(list, nullptr) << r.label.toStdString();
        EXPECT_EQ(list->count(), r.count);
        EXPECT_EQ(list->itemText(0), r.first);
        EXPECT_EQ(list->itemText(r.count - 1), r.last);
        EXPECT_EQ(list->currentIndex(), -1) << r.label.toStdString();
    }
    EXPECT_EQ(Shown(*window, QStringLiteral("Serial Number:")), QStringLiteral("<Unknown>"));
    EXPECT_EQ(Shown(*window, QStringLiteral("Firmware Version:")), QStringLiteral("<Unknown>"));
    ASSERT_NE(window->findChild<QGroupBox*>(), nullptr);
    EXPECT_EQ(window->findChild<QGroupBox*>()->title(), QStringLiteral("EEPROM"));
    EXPECT_TRUE(FindRadio(*window, QStringLiteral("All parameters"))->isChecked());
    for (const QString& group : {QStringLiteral("All parameters"), QStringLiteral("Communication parameters"),
                                 QStringLiteral("Application parameters")}) {
        EXPECT_TRUE(FindRadio(*window, group)->isEnabled()) << group.toStdString();
    }
    // These two groups stay disabled until a read finds firmware that offers them; the next test
    // shows node 5 enables them.
    EXPECT_FALSE(FindRadio(*window, QStringLiteral("Delta-change parameters"))->isEnabled());
    EXPECT_FALSE(FindRadio(*window, QStringLiteral("ADC upper/lower limit parameters"))->isEnabled());
    for (const QString& button : kStarters + QStringList{"Close"}) {
        ASSERT_NE(FindButton(*window, button), nullptr) << button.toStdString();
    }

    // The caption follows every change, and shows exactly what the field holds: letters cannot be
    // typed, so "12abc" stays "12".
    QLineEdit* node = NodeField(*window);
    // An empty field gives the caption "(0x00)", not an empty caption.
    node->clear();
    EXPECT_EQ(NodeCaption(*window), QStringLiteral("(0x00)"));
    // keyClicks types one character at a time, so the field's input check rejects each letter
    // while keeping "12" (0x0c).
    QTest::keyClicks(node, QStringLiteral("12abc"));
    EXPECT_EQ(node->text(), QStringLiteral("12"));
    EXPECT_EQ(NodeCaption(*window), QStringLiteral("(0x0c)"));
    // Appending "7" makes "127", which is 0x7f, the largest node the field accepts; "128" is
    // rejected in NodeFieldIsCheckedByEveryButton.
    QTest::keyClicks(node, QStringLiteral("7"));
    EXPECT_EQ(NodeCaption(*window), QStringLiteral("(0x7f)"));

    // One window per port; closed and opened again it starts afresh with the port window's node.
    Click(*window, QStringLiteral("Close"));
    // Close only hides the window; the same object is shown again by the next Open.
    EXPECT_FALSE(window->isVisible());
    SetPortNode(QStringLiteral("200"));
    EXPECT_EQ(Open(), window);
    // Although the port window now shows 200, the field comes back empty and its caption reverts
    // to "(0x00)".
    EXPECT_TRUE(NodeField(*window)->text().isEmpty());
    EXPECT_EQ(NodeCaption(*window), QStringLiteral("(0x00)"));
}

// Each firmware branch, read one after the other in one window: a failed step leaves its list as
// the previous read set it.
TEST_F(AdcConfigWindowTest, ReadShowsEachFirmwareBranch)
{
    QWidget* window = Open();
    ASSERT_NE(window, nullptr);
    struct Row {
        QString node;
        QString serial;
        QString firmware;
        bool storeOnlyGroups;
        QStringList errors;
        bool serialAsked;
    };
    // Node 5 is read a second time after node 6 to show that its firmware turns the two store-only
    // groups back on; node 7 gets no serial request, and node 9 fails at every step.
    const Row rows[] = {
        {"5", "S005", "V142-0123", true, {}, true},
        {"6", "S006", "V140", false, {}, true},
        {"5", "S005", "V142-0123", true, {}, true},
        {"7", "<Not held in version>", "V136", false, {}, false},
        {"9",
         "<Not held in version>",
         "<Unknown>",
         false,
         {"Range could not be read", "Rate could not be read", "Mode could not be read",
          "Number of channels could not be read",
          "SW Version could not be read.\nSerial number read aborted"},
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.node.toStdString());
        ClearList();
        NodeField(*window)->setText(r.node);
        ClickAndSettle(*window, QStringLiteral("Read"));
        // Every row expects the same list values, including node 9's: its reads fail, so the lists
        // keep what the read of node 7 put there.
        EXPECT_EQ(List(*window, QStringLiteral("ADC Range:"))->currentText(), QStringLiteral("5V (4)"));
        EXPECT_EQ(List(*window, QStringLiteral("ADC Conversion Rate:"))->currentText(),
                  QStringLiteral("61.6Hz (2)"));
        EXPECT_EQ(List(*window, QStringLiteral("ADC Mode:"))->currentText(), QStringLiteral("Bipolar (0)"));
        EXPECT_EQ(List(*window, QStringLiteral("Number of ADC Channels:"))->currentText(),
                  QStringLiteral("8"));
        EXPECT_EQ(Shown(*window, QStringLiteral("Serial Number:")), r.serial);
        EXPECT_EQ(Shown(*window, QStringLiteral("Firmware Version:")), r.firmware);
        EXPECT_EQ(FindRadio(*window, QStringLiteral("Delta-change parameters"))->isEnabled(),
                  r.storeOnlyGroups);
        EXPECT_EQ(FindRadio(*window, QStringLiteral("ADC upper/lower limit parameters"))->isEnabled(),
                  r.storeOnlyGroups);
        QStringList errors;
        // The errors of a read are shown by its worker, so none of them has an owner window,
        // unlike the boxes that the buttons raise themselves.
        for (const Prompt& prompt : app.prompter.prompts) {
            EXPECT_EQ(prompt.caption, QStringLiteral("Error"));
            EXPECT_EQ(prompt.owner, nullptr) << "a worker's box has no owner window";
            errors.append(prompt.text);
        }
        EXPECT_EQ(errors, r.errors);
        // %1 is replaced by the node, giving " 605 0 8 40 00 31 00" for node 5; the rows for nodes
        // 7 and 9 expect this request never to be sent.
        const QString serialRequest = QStringLiteral(" 60%1 0 8 40 00 31 00").arg(r.node);
        const QStringList lines = LinesBeforeMarker();
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [&](const QString& line) { return line.contains(serialRequest); }),
                  r.serialAsked);
    }
}

// The read goes on while a failure's box is open; the failures that come meanwhile wait for it
// and follow one after another, in their order.
TEST_F(AdcConfigWindowTest, FailuresComeOneBoxAfterAnother)
{
    QWidget* window = OpenFor(QStringLiteral("9"));
    ASSERT_NE(window, nullptr);
    QPushButton* read = FindButton(*window, QStringLiteral("Read"));
    std::size_t boxesWhileFirstOpen = 0;
    bool readEndedWhileFirstOpen = false;
    // ScriptedPrompter runs this once, from inside the first Ask, and clears it; it waits there
    // until Read is enabled again, then counts the boxes shown so far.
    app.prompter.whileOpen = [&] {
        readEndedWhileFirstOpen = QTest::qWaitFor([read] { return read->isEnabled(); }, kWaitMs);
        boxesWhileFirstOpen = app.prompter.prompts.size();
    };
    ClickAndSettle(*window, QStringLiteral("Read"));
    // The remaining four boxes only arrive after the first box has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.prompter.prompts.size() == 5; }, kWaitMs));
    EXPECT_TRUE(readEndedWhileFirstOpen);
    // One box while the read ended means the later failures were held back, not shown on top of
    // the first.
    EXPECT_EQ(boxesWhileFirstOpen, 1u);
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Range could not be read"));
    EXPECT_EQ(app.prompter.prompts[4].text,
              QStringLiteral("SW Version could not be read.\nSerial number read aborted"));
    EXPECT_EQ(Shown(*window, QStringLiteral("Firmware Version:")), QStringLiteral("<Unknown>"));
}

TEST_F(AdcConfigWindowTest, WriteSendsOnlySelectedListsAndReadBackShowsThem)
{
    QWidget* window = OpenFor(QStringLiteral("5"));
    ASSERT_NE(window, nullptr);
    // Mode is left unselected, so the write is expected to send three frames and skip Mode.
    List(*window, QStringLiteral("ADC Range:"))->setCurrentText(QStringLiteral("1V (3)"));
    List(*window, QStringLiteral("ADC Conversion Rate:"))->setCurrentText(QStringLiteral("7.51Hz (7)"));
    List(*window, QStringLiteral("Number of ADC Channels:"))->setCurrentText(QStringLiteral("64"));
    ASSERT_EQ(List(*window, QStringLiteral("ADC Mode:"))->currentIndex(), -1);
    ClearList();
    ClickAndSettle(*window, QStringLiteral("Write"));
    // The fourth byte is the sub-index (03 range, 02 rate, 01 channels) and the fifth is the
    // value: the bracketed index 3 or 7, or 64 channels written as 0x40.
    EXPECT_EQ(RequestsSent(),
              (QStringList{"605 0 8 2f 00 21 03 03 00 00 00", "605 0 8 2f 00 21 02 07 00 00 00",
                           "605 0 8 2f 00 21 01 40 00 00 00"}));
    EXPECT_TRUE(app.prompter.prompts.empty());

    // Mode reads back as "Bipolar (0)" because the simulated node's Mode was never written.
    ClickAndSettle(*window, QStringLiteral("Read"));
    EXPECT_EQ(List(*window, QStringLiteral("ADC Range:"))->currentText(), QStringLiteral("1V (3)"));
    EXPECT_EQ(List(*window, QStringLiteral("ADC Conversion Rate:"))->currentText(),
              QStringLiteral("7.51Hz (7)"));
    EXPECT_EQ(List(*window, QStringLiteral("ADC Mode:"))->currentText(), QStringLiteral("Bipolar (0)"));
    EXPECT_EQ(List(*window, QStringLiteral("Number of ADC Channels:"))->currentText(), QStringLiteral("64"));

    // Nobody answers node 9: each write says so, in the window's order.
    NodeField(*window)->setText(QStringLiteral("9"));
    // With Mode now chosen, four writes go to node 9 and each fails with its own box.
    List(*window, QStringLiteral("ADC Mode:"))->setCurrentText(QStringLiteral("Unipolar (1)"));
    ClearList();
    ClickAndSettle(*window, QStringLiteral("Write"));
    QStringList errors;
    for (const Prompt& prompt : app.prompter.prompts) errors.append(prompt.caption + ": " + prompt.text);
    EXPECT_EQ(errors, (QStringList{"Error: Range not set", "Error: Rate not set", "Error: Mode not set",
                                   "Error: Channels not set"}));
}

// Each radio button restores ("load", 0x1011) and stores ("save", 0x1010) at its own sub-index;
// the delta-change and limit groups restore all parameters.
TEST_F(AdcConfigWindowTest, InvalidateAndSaveForEachGroup)
{
    QWidget* window = OpenFor(QStringLiteral("5"));
    ASSERT_NE(window, nullptr);
    // Without this read the two store-only radio buttons stay disabled and Choose could not select
    // them.
    ClickAndSettle(*window, QStringLiteral("Read"));  // version 42 offers every group
    struct Row {
        QString group;
        QString restore;
        QString store;
    };
    // For the last two groups the restore sub-index is 01 and only the store sub-index is their
    // own (04, 05).
    for (const Row& r :
         {Row{"All parameters", "01", "01"}, Row{"Communication parameters", "02", "02"},
          Row{"Application parameters", "03", "03"}, Row{"Delta-change parameters", "01", "04"},
          Row{"ADC upper/lower limit parameters", "01", "05"}}) {
        SCOPED_TRACE(r.group.toStdString());
        Choose(*window, r.group);
        ASSERT_TRUE(FindRadio(*window, r.group)->isChecked());
        ClearList();
        ClickAndSettle(*window, QStringLiteral("Invalidate"));
        ClickAndSettle(*window, QStringLiteral("Save"));
        EXPECT_EQ(RequestsSent(), (QStringList{"605 0 8 23 11 10 " + r.restore + " 6c 6f 61 64",
                                               "605 0 8 23 10 10 " + r.store + " 73 61 76 65"}));
        // Invalidate and Save each show exactly one box, owned by the window, unlike the read's
        // owner-less worker boxes.
        ASSERT_EQ(app.prompter.prompts.size(), 2u);
        EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Success"));
        EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Default configuration loaded successfully"));
        EXPECT_EQ(app.prompter.prompts[0].owner, window);
        EXPECT_EQ(app.prompter.prompts[1].caption, QStringLiteral("Success"));
        EXPECT_EQ(app.prompter.prompts[1].text, QStringLiteral("Configuration saved successfully"));
        EXPECT_EQ(app.prompter.prompts[1].owner, window);
    }

    // Node 9 does not answer, so both buttons report failure instead of success.
    NodeField(*window)->setText(QStringLiteral("9"));
    ClearList();
    ClickAndSettle(*window, QStringLiteral("Invalidate"));
    ClickAndSettle(*window, QStringLiteral("Save"));
    ASSERT_EQ(app.prompter.prompts.size(), 2u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Failure"));
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Default configuration load failure"));
    EXPECT_EQ(app.prompter.prompts[1].caption, QStringLiteral("Failure"));
    EXPECT_EQ(app.prompter.prompts[1].text, QStringLiteral("Configuration save failure"));
}

TEST_F(AdcConfigWindowTest, NodeFieldIsCheckedByEveryButton)
{
    QWidget* window = Open();
    ASSERT_NE(window, nullptr);
    // A range is chosen before the loop so that Write has a value to send when the node check
    // runs.
    List(*window, QStringLiteral("ADC Range:"))->setCurrentIndex(0);
    struct Row {
        QString text;
        QString message;
    };
    ClearList();
    for (const Row& r : {Row{"", "A node ID must be given"}, Row{"128", "Node ID given is invalid"},
                         Row{"-1", "Node ID given is invalid"}}) {
        for (const QString& button : kStarters) {
            SCOPED_TRACE((r.text + " " + button).toStdString());
            // Only the boxes are cleared between clicks; the message list keeps everything from
            // all twelve clicks for the final check.
            app.prompter.prompts.clear();
            NodeField(*window)->setText(r.text);
            ClickAndSettle(*window, button);
            ASSERT_EQ(app.prompter.prompts.size(), 1u);
            EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Error"));
            EXPECT_EQ(app.prompter.prompts[0].text, r.message);
            EXPECT_EQ(app.prompter.prompts[0].owner, window);
        }
    }
    // A single SYNC marker covers all twelve clicks, so no frame reached the bus from any of them.
    EXPECT_TRUE(LinesBeforeMarker().isEmpty()) << "nothing was sent";
}

// Answers are waited for a long time here: a wait that did not end at once would show.
class AdcConfigSilentNodeTest : public AdcConfigWindowTest {
protected:
    // A 30 s SDO wait makes a close that waited for the timeout instead of ending the worker stand
    // out in the elapsed time.
    AdcConfigSilentNodeTest() : AdcConfigWindowTest(30s) {}
};

TEST_F(AdcConfigSilentNodeTest, WorkerKeepsTheOtherButtonsOffAndClosingThePortEndsItAtOnce)
{
    QWidget* window = OpenFor(QStringLiteral("9"));
    ASSERT_NE(window, nullptr);
    ClearList();
    Click(*window, QStringLiteral("Read"));
    // The first request to node 9 on the bus shows that the worker is running and still waiting
    // when the buttons are checked.
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 609 0 8 40 00 21 03")));
    for (const QString& button : kStarters) {
        EXPECT_FALSE(FindButton(*window, button)->isEnabled()) << button.toStdString();
    }
    EXPECT_TRUE(FindButton(*window, QStringLiteral("Close"))->isEnabled());

    // Closing the window only hides it; the read goes on until its port goes.
    Click(*window, QStringLiteral("Close"));
    EXPECT_FALSE(window->isVisible());
    // QPointer becomes null once the window is deleted, which shows that closing the port destroys
    // the hidden config window.
    QPointer<QWidget> gone = window;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(app.selection->ClosePort("11", false));
    // The port window is gone now, so the pointer must not be used again.
    port = nullptr;
    // Below 30000 ms means the worker's pending wait ended with the port, not when its SDO wait
    // ran out.
    EXPECT_LT(timer.elapsed(), 30000) << "the wait ran out instead of ending";
    EXPECT_EQ(gone, nullptr);
    DeliverPosted();  // the port's workers are joined: a late report would be in now
    // The aborted read shows no error box, even after every posted report has been delivered.
    EXPECT_TRUE(app.prompter.prompts.empty());
}

}  // namespace
}  // namespace orvane::test
