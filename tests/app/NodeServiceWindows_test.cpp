// The "SDO Client" and "Write PDO" windows driven by their texts against the simulated TOVA nodes
// 5 and 6; the frames they send are read back from the port's message list ("CAN Layer 2").
#include "app/AppTestSupport.h"

namespace orvane::test {
namespace {

// Fixture for the node service windows: each test gets its own harness and simulated port "7".
class NodeServiceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = app.OpenSimulatedPort("7");
        ASSERT_NE(port, nullptr);
    }

    // Opens an entry from the port window's "Node" menu and finds the window by its title.
    QWidget* Open(const QString& entry, const QString& title)
    {
        Trigger(*port, {"Node", entry});
        return FindWindow(title);
    }

    // Sets the port window's node. The node service windows read it when they open.
    void SetPortNode(const QString& text)
    {
        ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"))->setEditText(text);
    }

    static QLineEdit* Field(QWidget& window, const QString& label)
    {
        return ControlAfterLabel<QLineEdit>(window, label);
    }

    // What the port sent or received since the last ClearList, up to a SYNC sent now.
    QStringList LinesBeforeMarker() { return LinesBeforeSyncMarker(*port); }

    // Clears the port's list, so later WaitForLine and LinesBeforeMarker calls see only new
    // traffic.
    void ClearList() { ClearPortList(*port, app.prompter); }

    AppHarness app;
    PortWindow* port = nullptr;
};

using SdoClientWindowTest = NodeServiceWindowTest;

TEST_F(SdoClientWindowTest, OpensWithPortNodeAndEightBitSigned)
{
    SetPortNode(QStringLiteral("6"));
    QWidget* window = Open(QStringLiteral("SDO Client..."), QStringLiteral("SDO Client"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Field(*window, QStringLiteral("Node ID (dec.):"))->text(), QStringLiteral("6"));
    // Defaults are 8-bit and Signed, with only the first of the four byte fields enabled.
    EXPECT_TRUE(FindRadio(*window, QStringLiteral("8-bit"))->isChecked());
    EXPECT_TRUE(FindRadio(*window, QStringLiteral("Signed"))->isChecked());
    const std::vector<QLineEdit*> data = ByteFields(*window);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_TRUE(data[0]->isEnabled());
    EXPECT_FALSE(data[1]->isEnabled());

    // Size choices re-apply the table at once; the byte fields take two hex digits as typed.
    Choose(*window, QStringLiteral("32-bit"));
    for (QLineEdit* field : data) EXPECT_TRUE(field->isEnabled());
    // "z" is not taken, so "1fz" shows "1f".
    QTest::keyClicks(data[3], QStringLiteral("1fz"));
    EXPECT_EQ(data[3]->text(), QStringLiteral("1f"));
    // Switching down to 16-bit disables the fourth byte field and clears it.
    Choose(*window, QStringLiteral("16-bit"));
    EXPECT_TRUE(data[1]->isEnabled());
    EXPECT_FALSE(data[3]->isEnabled());
    EXPECT_TRUE(data[3]->text().isEmpty());

    // A port node outside 0..127 leaves the field empty on the next opening; one window per port.
    Click(*window, QStringLiteral("Close"));
    // 200 is outside 0..127, so the window's node field comes up empty.
    SetPortNode(QStringLiteral("200"));
    // The same window object comes back: one window per port.
    EXPECT_EQ(Open(QStringLiteral("SDO Client..."), QStringLiteral("SDO Client")), window);
    EXPECT_TRUE(Field(*window, QStringLiteral("Node ID (dec.):"))->text().isEmpty());
    // After Close the size choice is back at 8-bit.
    EXPECT_TRUE(FindRadio(*window, QStringLiteral("8-bit"))->isChecked());
}

TEST_F(SdoClientWindowTest, WritesHeartbeatWithAndWithoutSize)
{
    QWidget* window = Open(QStringLiteral("SDO Client..."), QStringLiteral("SDO Client"));
    ASSERT_NE(window, nullptr);
    Field(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("5"));
    Field(*window, QStringLiteral("OD Index (hex.):"))->setText(QStringLiteral("1017"));
    Field(*window, QStringLiteral("OD Sub-index (hex.):"))->setText(QStringLiteral("0"));
    Choose(*window, QStringLiteral("16-bit"));
    const std::vector<QLineEdit*> data = ByteFields(*window);
    // 1000 = 0x03E8, entered low byte first as "e8" "03".
    data[0]->setText(QStringLiteral("e8"));
    data[1]->setText(QStringLiteral("03"));

    struct Row {
        QString type;
        QString request;
    };
    // For index 0x1017 the request carries the index low byte first ("17 10"). Signed sends
    // command 0x2b and Unsigned sends 0x22, with the same data. The node answers 0x60 on 0x585
    // both times.
    for (const Row& r : {Row{"Signed", " 605 0 8 2b 17 10 00 e8 03 00 00"},
                         Row{"Unsigned", " 605 0 8 22 17 10 00 e8 03 00 00"}}) {
        ClearList();
        Choose(*window, r.type);
        ClickAndSettle(*window, QStringLiteral("Write"));
        EXPECT_TRUE(WaitForLine(*port, r.request)) << r.type.toStdString();
        EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 585 0 8 60 17 10 00"))) << r.type.toStdString();
        ASSERT_EQ(app.prompter.prompts.size(), 1u);
        EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Success"));
        EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Writing SDO 0x1017, 0 successful"));
        // The success box belongs to the SDO window.
        EXPECT_EQ(app.prompter.prompts[0].owner, window);
    }

    // Read back: 16-bit, "e8" "03".
    Choose(*window, QStringLiteral("32-bit"));
    ClickAndSettle(*window, QStringLiteral("Read"));
    EXPECT_TRUE(FindRadio(*window, QStringLiteral("16-bit"))->isChecked());
    EXPECT_EQ(data[0]->text(), QStringLiteral("e8"));
    EXPECT_EQ(data[1]->text(), QStringLiteral("03"));
}

TEST_F(SdoClientWindowTest, ReadSwitchesTheSizeToTheAnswer)
{
    QWidget* window = Open(QStringLiteral("SDO Client..."), QStringLiteral("SDO Client"));
    ASSERT_NE(window, nullptr);
    Field(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("6"));
    const std::vector<QLineEdit*> data = ByteFields(*window);
    struct Row {
        QString index;
        QString sub;
        QString size;
        QStringList shown;
    };
    // Read answers of 1, 4 and 2 bytes set the size and fill that many fields. The index is taken
    // with or without a "0x" prefix. The heartbeat reads "00" "00" because this test starts with a
    // fresh node.
    for (const Row& r : {Row{"2100", "1", "8-bit", {"08", "", "", ""}},
                         Row{"0x1000", "0", "32-bit", {"91", "01", "03", "00"}},
                         Row{"1017", "0", "16-bit", {"00", "00", "", ""}}}) {
        // Start from the other sizes with text in every field.
        Choose(*window,
               r.size == QStringLiteral("32-bit") ? QStringLiteral("8-bit") : QStringLiteral("32-bit"));
        for (QLineEdit* field : data) field->setText(field->isEnabled() ? QStringLiteral("55") : QString());
        Field(*window, QStringLiteral("OD Index (hex.):"))->setText(r.index);
        Field(*window, QStringLiteral("OD Sub-index (hex.):"))->setText(r.sub);
        ClickAndSettle(*window, QStringLiteral("Read"));
        EXPECT_TRUE(app.prompter.prompts.empty()) << r.index.toStdString();
        EXPECT_TRUE(FindRadio(*window, r.size)->isChecked()) << r.index.toStdString();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(data[i]->text(), r.shown[i]) << r.index.toStdString() << " field " << i;
            EXPECT_EQ(data[i]->isEnabled(), !r.shown[i].isEmpty()) << r.index.toStdString() << " field " << i;
        }
    }

    // An entry the node does not have: the abort fails the read at once; the fields stay.
    Field(*window, QStringLiteral("OD Index (hex.):"))->setText(QStringLiteral("3333"));
    Field(*window, QStringLiteral("OD Sub-index (hex.):"))->setText(QStringLiteral("1a"));
    ClickAndSettle(*window, QStringLiteral("Read"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(app.prompter.prompts[0].text,
              QStringLiteral("Read of SDO 0x3333, 1a failed%1")
                  .arg(QStringLiteral("\nthe node aborted the transfer: 0x06020000: object does not exist in "
                                      "the object dictionary")));
    EXPECT_TRUE(FindRadio(*window, QStringLiteral("16-bit"))->isChecked());
    // After the abort, the 16-bit size and the data of the previous read stay.
    EXPECT_EQ(data[0]->text(), QStringLiteral("00"));
}

TEST_F(SdoClientWindowTest, NodeFieldIsChecked)
{
    QWidget* window = Open(QStringLiteral("SDO Client..."), QStringLiteral("SDO Client"));
    ASSERT_NE(window, nullptr);
    QLineEdit* node = Field(*window, QStringLiteral("Node ID (dec.):"));
    Field(*window, QStringLiteral("OD Index (hex.):"))->setText(QStringLiteral("1017"));
    struct Row {
        QString text;
        QString message;
    };
    // The list is cleared once, so the final check covers all ten refused attempts.
    ClearList();
    // The node field takes decimal numbers 0..127 only. Empty, 128, a sign, trailing letters and a
    // hex prefix are all refused before anything is sent.
    for (const Row& r : {Row{"", "A node ID must be given"}, Row{"128", "Node ID given is invalid"},
                         Row{"-1", "Node ID given is invalid"}, Row{"12abc", "Node ID given is invalid"},
                         Row{"0x10", "Node ID given is invalid"}}) {
        for (const QString& button : {QStringLiteral("Read"), QStringLiteral("Write")}) {
            app.prompter.prompts.clear();
            node->setText(r.text);
            ClickAndSettle(*window, button);
            ASSERT_EQ(app.prompter.prompts.size(), 1u) << r.text.toStdString();
            EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Error"));
            EXPECT_EQ(app.prompter.prompts[0].text, r.message);
        }
    }
    // Nothing was sent for any of them.
    EXPECT_TRUE(LinesBeforeMarker().isEmpty());
}

// What the user types is exactly what goes on the bus, or nothing: characters that cannot make up
// the field's number are not taken, and a number the field cannot hold is refused with a box.
TEST_F(SdoClientWindowTest, TypedTextIsExactlyWhatIsSent)
{
    QWidget* window = Open(QStringLiteral("SDO Client..."), QStringLiteral("SDO Client"));
    ASSERT_NE(window, nullptr);
    QLineEdit* node = Field(*window, QStringLiteral("Node ID (dec.):"));
    QLineEdit* index = Field(*window, QStringLiteral("OD Index (hex.):"));
    QLineEdit* sub = Field(*window, QStringLiteral("OD Sub-index (hex.):"));
    QLineEdit* byte0 = ByteFields(*window)[0];
    const struct {
        QString node, index, sub, byte;
        QString shownNode, shownIndex;
        QString frame;    // the request on the bus; empty: nothing sent
        QString message;  // the box
    } rows[] = {
        {"5", "10l7", "0", "2a", "5", "107", " 605 0 8 2f 07 01 00 2a 00 00 00",
         "Writing SDO 0x0107, 0 failed\nthe node aborted the transfer: 0x06020000: object does not exist in "
         "the object dictionary"},
        {"5x", "0x1017", "0", "2a", "5", "0x1017", " 605 0 8 2f 17 10 00 2a 00 00 00",
         "Writing SDO 0x1017, 0 failed\nthe node aborted the transfer: 0x06070010: data type does not match, "
         "length of service parameter does not match"},  // one byte for its 16-bit entry
        {"5", "12345", "0", "2a", "5", "12345", "", "Index given is invalid"},
        {"5", "-1", "0", "2a", "5", "1", " 605 0 8 2f 01 00 00 2a 00 00 00",
         "Writing SDO 0x0001, 0 failed\nthe node aborted the transfer: 0x06020000: object does not exist in "
         "the object dictionary"},
        {"5", "", "0", "2a", "5", "", "", "Index given is invalid"},
        {"0x10", "1017", "0", "2a", "010", "1017", " 60a 0 8 2f 17 10 00 2a 00 00 00",
         "Writing SDO 0x1017, 0 failed\nno answer within 2500 ms"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE((r.node + " / " + r.index).toStdString());
        // The fields are cleared first because keyClicks appends to the existing text.
        for (QLineEdit* field : {node, index, sub, byte0}) field->clear();
        QTest::keyClicks(node, r.node);
        QTest::keyClicks(index, r.index);
        QTest::keyClicks(sub, r.sub);
        QTest::keyClicks(byte0, r.byte);
        EXPECT_EQ(node->text(), r.shownNode);
        EXPECT_EQ(index->text(), r.shownIndex);
        ClearList();
        ClickAndSettle(*window, QStringLiteral("Write"));
        ASSERT_EQ(app.prompter.prompts.size(), 1u);
        EXPECT_EQ(app.prompter.prompts[0].text, r.message);
        const QStringList sent = LinesBeforeMarker();
        if (r.frame.isEmpty()) {
            EXPECT_TRUE(sent.isEmpty()) << sent.join('|').toStdString();
        } else {
            ASSERT_FALSE(sent.isEmpty());
            // Matched by containment, the same way WaitForLine matches lines.
            EXPECT_TRUE(sent[0].contains(r.frame)) << sent[0].toStdString();
        }
    }
}

// A transaction still waiting when its port window goes: the wait ends at once, nothing is shown
// and nothing freed is touched (the worker is joined before the session goes).
TEST_F(SdoClientWindowTest, ClosingThePortDuringATransactionEndsItCleanly)
{
    QWidget* window = Open(QStringLiteral("SDO Client..."), QStringLiteral("SDO Client"));
    ASSERT_NE(window, nullptr);
    // No simulated node answers for node 20, so the read is still waiting when the port closes.
    Field(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("20"));  // nobody answers
    Field(*window, QStringLiteral("OD Index (hex.):"))->setText(QStringLiteral("1000"));
    Field(*window, QStringLiteral("OD Sub-index (hex.):"))->setText(QStringLiteral("0"));
    ClearList();
    Click(*window, QStringLiteral("Read"));
    // The Read button stays disabled while its transaction is pending.
    EXPECT_FALSE(FindButton(*window, QStringLiteral("Read"))->isEnabled()) << "waiting";
    // The upload request reaches 0x614 (0x600 + 20).
    ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 614 0 8 40 00 10 00")));
    QPointer<PortWindow> gone = port;
    EXPECT_TRUE(app.selection->ClosePort("7", false));
    // Nulled so nothing later in the test uses the destroyed window.
    port = nullptr;
    EXPECT_EQ(gone, nullptr);
    DeliverPosted();  // the port's worker is joined: a late result would be in now
    EXPECT_TRUE(app.prompter.prompts.empty());
}

using WritePdoWindowTest = NodeServiceWindowTest;

TEST_F(WritePdoWindowTest, SendsToEveryBase)
{
    SetPortNode(QStringLiteral("5"));
    QWidget* window = Open(QStringLiteral("Write PDO..."), QStringLiteral("Write PDO"));
    ASSERT_NE(window, nullptr);
    QLineEdit* node = Field(*window, QStringLiteral("Node ID (dec.):"));
    QLineEdit* user = Field(*window, QStringLiteral("COB-ID (if hex, prefix with '0x'):"));
    EXPECT_EQ(node->text(), QStringLiteral("5"));
    EXPECT_TRUE(FindRadio(*window, QStringLiteral("PDO1-Tx (0x180)"))->isChecked());
    EXPECT_FALSE(user->isEnabled());
    // The backspace removes the initial "0", and then "2" is typed, so the DLC is 2.
    QTest::keyClicks(Field(*window, QStringLiteral("Data Bytes (DLC):")), QStringLiteral("\b2"));
    const std::vector<QLineEdit*> bytes = ByteFields(*window);
    ASSERT_EQ(bytes.size(), 8u);
    bytes[0]->setText(QStringLiteral("01"));
    bytes[1]->setText(QStringLiteral("ff"));

    struct Row {
        QString button;
        QString node;
        QString user;
        QString frame;
    };
    // The fixed choices add the node to their base: 0x180 + 5 = 0x185. "User Defined" adds the
    // node to the typed COB-ID, which is read as hex after "0x" and as decimal otherwise: 0x181 +
    // 2 = 0x183, and 640 = 0x280, plus 1 gives 0x281.
    for (const Row& r : {Row{"PDO1-Tx (0x180)", "5", "", " 185 0 2 01 ff"},
                         Row{"PDO2-Tx (0x280)", "5", "", " 285 0 2 01 ff"},
                         Row{"PDO3-Tx (0x380)", "5", "", " 385 0 2 01 ff"},
                         Row{"PDO1-Rx (0x200)", "5", "", " 205 0 2 01 ff"},
                         Row{"PDO2-Rx (0x300)", "5", "", " 305 0 2 01 ff"},
                         Row{"User Defined", "0", "0x181", " 181 0 2 01 ff"},
                         Row{"User Defined", "2", "0x181", " 183 0 2 01 ff"},
                         Row{"User Defined", "1", "640", " 281 0 2 01 ff"}}) {
        ClearList();
        Choose(*window, r.button);
        EXPECT_EQ(user->isEnabled(), r.button == QStringLiteral("User Defined"));
        node->setText(r.node);
        // The COB-ID field is enabled only for "User Defined", so it is typed into only then.
        if (user->isEnabled()) user->setText(r.user);
        Click(*window, QStringLiteral("Apply"));
        EXPECT_TRUE(WaitForLine(*port, r.frame)) << r.frame.toStdString();
        EXPECT_TRUE(window->isVisible());
    }
    // None of the sends showed a box.
    EXPECT_TRUE(app.prompter.prompts.empty());

    // "OK" sends and closes.
    ClearList();
    Choose(*window, QStringLiteral("PDO1-Rx (0x200)"));
    node->setText(QStringLiteral("6"));
    Click(*window, QStringLiteral("OK"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 206 0 2 01 ff")));
}

TEST_F(WritePdoWindowTest, DlcHoldsRangeAndEnablesByteFields)
{
    QWidget* window = Open(QStringLiteral("Write PDO..."), QStringLiteral("Write PDO"));
    ASSERT_NE(window, nullptr);
    QLineEdit* dlc = Field(*window, QStringLiteral("Data Bytes (DLC):"));
    EXPECT_EQ(dlc->text(), QStringLiteral("0"));
    const std::vector<QLineEdit*> bytes = ByteFields(*window);
    auto enabledCount = [&] {
        return std::count_if(bytes.begin(), bytes.end(), [](QLineEdit* f) { return f->isEnabled(); });
    };
    EXPECT_EQ(enabledCount(), 0);

    dlc->clear();
    // Typing "1" and then "2" would make 12, which is past the limit, so the field holds 8 and all
    // eight byte fields are enabled.
    QTest::keyClicks(dlc, QStringLiteral("12"));
    EXPECT_EQ(dlc->text(), QStringLiteral("8"));
    EXPECT_EQ(enabledCount(), 8);
    dlc->clear();
    // The minus sign is not taken, and 3 alone is not kept either; the field goes back to "0".
    QTest::keyClicks(dlc, QStringLiteral("-3"));
    EXPECT_EQ(dlc->text(), QStringLiteral("0"));

    dlc->setText(QStringLiteral("4"));
    for (int i = 0; i < 4; ++i) bytes[i]->setText(QStringLiteral("1%1").arg(i));
    // Going from 4 down to 2 keeps the first two bytes and clears the two that are now disabled.
    dlc->setText(QStringLiteral("2"));
    EXPECT_EQ(enabledCount(), 2);
    EXPECT_EQ(bytes[1]->text(), QStringLiteral("11"));
    EXPECT_TRUE(bytes[2]->text().isEmpty());
    EXPECT_TRUE(bytes[3]->text().isEmpty());

    // A byte field takes two hex digits as typed ("1ff" cannot be typed; the logic would keep ff).
    bytes[0]->clear();
    QTest::keyClicks(bytes[0], QStringLiteral("1ff"));
    EXPECT_EQ(bytes[0]->text(), QStringLiteral("1f"));

    // DLC 0 sends a frame without data bytes.
    ClearList();
    dlc->setText(QStringLiteral("0"));
    Field(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("5"));
    Click(*window, QStringLiteral("Apply"));
    // PDO1-Tx, the fresh default, for node 5 with no data bytes.
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 185 0 0")));
}

// Refused fields send nothing. "Apply" keeps the window open; "OK" shows the same box and then
// closes the window, and the next opening shows the fields as they were typed (the node field from
// the port window when it has a node), so nothing typed is lost.
TEST_F(WritePdoWindowTest, RefusedFieldsSendNothingAndOkClosesKeepingThem)
{
    // An empty port node leaves the window's node field empty when it opens.
    SetPortNode(QString());
    QWidget* window = Open(QStringLiteral("Write PDO..."), QStringLiteral("Write PDO"));
    ASSERT_NE(window, nullptr);
    QLineEdit* node = Field(*window, QStringLiteral("Node ID (dec.):"));
    QLineEdit* dlc = Field(*window, QStringLiteral("Data Bytes (DLC):"));
    QLineEdit* user = Field(*window, QStringLiteral("COB-ID (if hex, prefix with '0x'):"));
    const std::vector<QLineEdit*> bytes = ByteFields(*window);
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_TRUE(node->text().isEmpty());
    ClearList();
    node->setText(QStringLiteral("128"));
    Click(*window, QStringLiteral("Apply"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].text, QStringLiteral("Node ID given is invalid"));
    EXPECT_TRUE(window->isVisible());

    dlc->setText(QStringLiteral("2"));
    bytes[0]->setText(QStringLiteral("01"));
    bytes[1]->setText(QStringLiteral("ff"));
    Choose(*window, QStringLiteral("PDO2-Rx (0x300)"));
    struct Row {
        QString node;
        QString portNode;  // the port window's node when the window opens again
        QString text;
        QString reopenedNode;
    };
    // On reopening, the node field comes from the port's node when one is set (6). Otherwise it
    // keeps what was typed: empty or 128.
    for (const Row& r :
         {Row{"", "", "A node ID must be given", ""}, Row{"128", "", "Node ID given is invalid", "128"},
          Row{"-1", "6", "Node ID given is invalid", "6"}}) {
        SCOPED_TRACE(r.text.toStdString());
        app.prompter.prompts.clear();
        node->setText(r.node);
        Click(*window, QStringLiteral("OK"));
        ASSERT_EQ(app.prompter.prompts.size(), 1u);
        EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(app.prompter.prompts[0].text, r.text);
        EXPECT_EQ(app.prompter.prompts[0].owner, window);
        EXPECT_FALSE(window->isVisible()) << "\"OK\" closes after the box";

        // Sets the port's node before reopening, because the window reads it on opening.
        SetPortNode(r.portNode);
        ASSERT_EQ(Open(QStringLiteral("Write PDO..."), QStringLiteral("Write PDO")), window);
        EXPECT_EQ(node->text(), r.reopenedNode);
        EXPECT_EQ(dlc->text(), QStringLiteral("2"));
        EXPECT_EQ(bytes[0]->text(), QStringLiteral("01"));
        EXPECT_EQ(bytes[1]->text(), QStringLiteral("ff"));
        EXPECT_TRUE(bytes[1]->isEnabled());
        EXPECT_TRUE(FindRadio(*window, QStringLiteral("PDO2-Rx (0x300)"))->isChecked());
    }
    app.prompter.prompts.clear();
    // None of the refused attempts sent anything.
    EXPECT_TRUE(LinesBeforeMarker().isEmpty());

    // What was kept makes the frame.
    Click(*window, QStringLiteral("Apply"));
    // The kept values send PDO2-Rx for the port's node 6: 0x300 + 6 = 0x306.
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 306 0 2 01 ff")));

    // "User Defined" without a number refuses too, and "OK" closes after its box.
    ClearList();
    Choose(*window, QStringLiteral("User Defined"));
    Click(*window, QStringLiteral("Apply"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Invalid Value"));
    EXPECT_TRUE(window->isVisible());
    Click(*window, QStringLiteral("OK"));
    ASSERT_EQ(app.prompter.prompts.size(), 2u);
    EXPECT_EQ(app.prompter.prompts[1].caption, QStringLiteral("Invalid Value"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(LinesBeforeMarker().isEmpty());
    ASSERT_EQ(Open(QStringLiteral("Write PDO..."), QStringLiteral("Write PDO")), window);
    // "User Defined" was kept through the OK close, so the COB-ID field is enabled again.
    EXPECT_TRUE(user->isEnabled());

    // Closed by "Close", the window opens afresh.
    Click(*window, QStringLiteral("Close"));
    ASSERT_EQ(Open(QStringLiteral("Write PDO..."), QStringLiteral("Write PDO")), window);
    EXPECT_EQ(dlc->text(), QStringLiteral("0"));
    EXPECT_TRUE(bytes[0]->text().isEmpty());
    EXPECT_TRUE(FindRadio(*window, QStringLiteral("PDO1-Tx (0x180)"))->isChecked());
    // After "Close" the fields are back at their defaults. The node field still comes from the
    // port's node 6.
    EXPECT_EQ(node->text(), QStringLiteral("6"));
}

}  // namespace
}  // namespace orvane::test
