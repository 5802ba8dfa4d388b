// The "Object Dictionary" window driven by its texts against the simulated TOVA nodes 5 and 6:
// the node's EDS matched from an EDS folder, "Read All", edits refused or written, the DCF export
// read back, and one window per node.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/AppTestSupport.h"
#include "canopen/ObjectDictionaryRows.h"
#include "dictionary/EdsReader.h"

namespace orvane::test {
namespace {

// Read All goes through every object of the node's dictionary, so its wait is two minutes (120000
// ms) rather than the shared kWaitMs used for other clicks.
constexpr int kReadAllWaitMs = 120000;

// Starts from the default settings and changes only the EDS folder, so the window looks for a
// matching EDS in the test's own temporary directory.
Settings WithEdsFolder(const QString& folder)
{
    Settings settings = DefaultSettings();
    settings.edsFolder = folder.toStdString();
    return settings;
}

// Each test gets a fresh temporary EDS folder holding one copy of the TOVA EDS and a harness with
// simulated port "7" open. Tests open windows through the port window's menu and find their
// controls by visible text.
class ObjectDictionaryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A temporary directory that could not be created would leave the harness's EDS folder
        // pointing nowhere, so the test stops here.
        ASSERT_TRUE(folder.isValid());
        // The EDS is copied under the plain name tova.eds, which is the name the "EDS:" label is
        // expected to show once the node's EDS has been matched from the folder.
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(ORVANE_TOVA_EDS), folder.filePath(QStringLiteral("tova.eds"))));
        port = app.OpenSimulatedPort("7");
        ASSERT_NE(port, nullptr);
    }

    // Puts the node into the port window's "Node IDs:" box before triggering the menu entry,
    // because the window opened is the one for that node. Returns null when no window with the
    // expected title exists.
    QWidget* OpenFor(const QString& node)
    {
        ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"))->setEditText(node);
        Trigger(*port, {"Node", "Object Dictionary..."});
        return FindWindow(QStringLiteral("Object Dictionary - Node ") + node);
    }

    static QTreeWidgetItem* Row(QWidget& window, const QString& index)
    {
        // The search is exact and recursive in the index column, so sub-index rows under an object
        // are searched too. For duplicates, the first match is returned.
        const QList<QTreeWidgetItem*> found = window.findChild<QTreeWidget*>()->findItems(
            index, Qt::MatchExactly | Qt::MatchRecursive, kOdIndexColumn);
        return found.isEmpty() ? nullptr : found.front();
    }

    static QString Eds(QWidget& window)
    {
        // The text of the label that follows "EDS:", which names the description in use: the
        // built-in "CiA 301 communication objects" or the matched file name.
        return ControlAfterLabel<QLabel>(window, QStringLiteral("EDS:"))->text();
    }

    // Clicks a button whose work runs on the worker and waits until the window takes it back.
    static void ClickAndWait(QWidget& window, const QString& text, int waitMs = kWaitMs)
    {
        // A missing button ends the calling test through ASSERT_NE before anything is clicked.
        QPushButton* button = FindButton(window, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        // Cancel is looked up after the click and polled until it is disabled again. That point is
        // when the worker's run has ended and the window has its results.
        QPushButton* cancel = FindButton(window, QStringLiteral("Cancel"));
        ASSERT_TRUE(QTest::qWaitFor([cancel] { return !cancel->isEnabled(); }, waitMs)) << text.toStdString();
    }

    void Edit(QWidget& window, const QString& index, const QString& text)
    {
        // The row must exist, because setText on a null item would crash rather than fail the
        // test.
        QTreeWidgetItem* row = Row(window, index);
        ASSERT_NE(row, nullptr) << index.toStdString();
        row->setText(kOdValueColumn, text);
        // Making the edited row current is what lets a following "Write" act on this row.
        window.findChild<QTreeWidget*>()->setCurrentItem(row);
    }

    // Declared before app so that, by member initialisation order, folder.path() already names the
    // created directory when the harness is built from it.
    QTemporaryDir folder;
    AppHarness app{WithEdsFolder(folder.path())};
    // Set in SetUp and cleared by a test that closes port "7", since the port window no longer
    // exists after that.
    PortWindow* port = nullptr;
};

TEST_F(ObjectDictionaryWindowTest, LoadMatchesEdsThenReadsWritesAndExports)
{
    QWidget* window = OpenFor(QStringLiteral("5"));
    ASSERT_NE(window, nullptr);
    // Before Load no EDS has been matched, so the window describes the node with the built-in CiA
    // 301 objects only.
    EXPECT_EQ(Eds(*window), QStringLiteral("CiA 301 communication objects"));
    ClickAndWait(*window, QStringLiteral("Load"));
    EXPECT_TRUE(app.prompter.prompts.empty());
    EXPECT_EQ(Eds(*window), QStringLiteral("tova.eds"));
    // 0x6424 exists only in the device profile part of tova.eds, so finding it proves that the
    // matched file, not the built-in description, fills the tree.
    ASSERT_NE(Row(*window, QStringLiteral("0x6424")), nullptr);  // an object of the device profile

    ClickAndWait(*window, QStringLiteral("Read All"), kReadAllWaitMs);
    EXPECT_TRUE(app.prompter.prompts.empty());
    EXPECT_EQ(Row(*window, QStringLiteral("0x1008"))->text(kOdValueColumn),
              QStringLiteral("TOVA analog I/O node"));
    // The value is read from simulated node 5 as a decimal text: heartbeat time 0.
    EXPECT_EQ(Row(*window, QStringLiteral("0x1017"))->text(kOdValueColumn), QStringLiteral("0"));

    // Refused with the reason, and nothing goes on the bus.
    ClearPortList(*port, app.prompter);
    // 70000 does not fit the 16-bit heartbeat time, so the window must refuse it before any
    // request is sent.
    Edit(*window, QStringLiteral("0x1017"), QStringLiteral("70000"));
    Click(*window, QStringLiteral("Write"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);
    EXPECT_EQ(app.prompter.prompts[0].caption, QStringLiteral("Object Dictionary"));
    EXPECT_TRUE(
        app.prompter.prompts[0].text.startsWith(QStringLiteral("0x1017 sub 0x00 of node 5 is not written: ")))
        << app.prompter.prompts[0].text.toStdString();
    EXPECT_TRUE(app.prompter.prompts[0].text.contains(QStringLiteral("70000")));
    // Any line with " 605 " would be a request to node 5's SDO server (0x600 + 5). None may appear
    // before the sync marker, which proves the refused edit stayed off the bus.
    for (const QString& line : LinesBeforeSyncMarker(*port))
        EXPECT_FALSE(line.contains(QStringLiteral(" 605 ")));

    // A valid value reaches the node and is shown as written, in bold: it differs from the default.
    ClearPortList(*port, app.prompter);
    Edit(*window, QStringLiteral("0x1017"), QStringLiteral("1000"));
    ClickAndWait(*window, QStringLiteral("Write"));
    EXPECT_TRUE(app.prompter.prompts.empty());
    // The expedited CiA 301 SDO download for two bytes: command 0x2b, index 0x1017 little-endian
    // as 17 10, sub-index 00, then 1000 = 0x03E8 as e8 03, padded with two zero bytes.
    EXPECT_TRUE(WaitForLine(*port, QStringLiteral(" 605 0 8 2b 17 10 00 e8 03 00 00")));
    QTreeWidgetItem* heartbeat = Row(*window, QStringLiteral("0x1017"));
    EXPECT_EQ(heartbeat->text(kOdValueColumn), QStringLiteral("1000"));
    EXPECT_TRUE(heartbeat->font(kOdValueColumn).bold());

    // The export reads back with the node's values.
    app.files.dcfChosen = folder.filePath(QStringLiteral("out/node5.dcf"));
    // The chosen export path sits in a subfolder, so that folder is made first. The prompts are
    // then checked for any "could not" message from the export.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("out")));
    ClickAndWait(*window, QStringLiteral("Export DCF..."));
    // The file dialog is offered a name built from the node number: node 5 gives node5.dcf.
    EXPECT_EQ(app.files.suggested, QStringLiteral("node5.dcf"));
    for (const Prompt& prompt : app.prompter.prompts)
        EXPECT_FALSE(prompt.text.contains(QStringLiteral("could not")));
    // Reading the export back with the EDS reader checks the DCF as a file, not the window's
    // memory. The values read from the node and the written heartbeat must appear as parameter
    // values, and the commissioning section must carry node ID 5.
    const dictionary::EdsRead read = dictionary::ReadEdsFile(app.files.dcfChosen.toStdString());
    ASSERT_TRUE(read.Ok()) << read.fault;
    const dictionary::Entry* name = read.description->Find(0x1008, 0);
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->parameterValue.has_value());
    EXPECT_EQ(name->parameterValue->text, "TOVA analog I/O node");
    const dictionary::Entry* time = read.description->Find(0x1017, 0);
    ASSERT_TRUE(time != nullptr && time->parameterValue.has_value());
    EXPECT_EQ(time->parameterValue->number, 1000u);
    ASSERT_TRUE(read.description->commissioning.has_value());
    EXPECT_EQ(read.description->commissioning->nodeId, 5);
}

TEST_F(ObjectDictionaryWindowTest, OneWindowPerNode)
{
    QWidget* five = OpenFor(QStringLiteral("5"));
    QWidget* six = OpenFor(QStringLiteral("6"));
    ASSERT_NE(five, nullptr);
    ASSERT_NE(six, nullptr);
    EXPECT_NE(five, six);
    // Asking again for node 5 brings back the existing window instead of creating a second one.
    EXPECT_EQ(OpenFor(QStringLiteral("5")), five);

    // The window of node 6 loading node 5 shows node 5's window and keeps its own node.
    ControlAfterLabel<QLineEdit>(*six, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("5"));
    // A plain Click is used because no worker run starts: the load is redirected to node 5's
    // existing window.
    Click(*six, QStringLiteral("Load"));
    EXPECT_EQ(six->windowTitle(), QStringLiteral("Object Dictionary - Node 6"));
    EXPECT_EQ(ControlAfterLabel<QLineEdit>(*six, QStringLiteral("Node ID (dec.):"))->text(),
              QStringLiteral("6"));

    // Loading a node no window has moves the window there; its old node gets a new window.
    ControlAfterLabel<QLineEdit>(*six, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("7"));
    // Node 7 has no window yet, so this load does run on the worker, and the window itself is
    // retitled to node 7.
    ClickAndWait(*six, QStringLiteral("Load"));
    EXPECT_EQ(six->windowTitle(), QStringLiteral("Object Dictionary - Node 7"));
    ASSERT_EQ(app.prompter.prompts.size(), 1u);  // node 7 is not on the bus
    EXPECT_TRUE(app.prompter.prompts[0].text.startsWith(
        QStringLiteral("Node 7 did not give its identity (0x1018): ")))
        << app.prompter.prompts[0].text.toStdString();
    // Without an identity from node 7 no EDS can be matched, so the window falls back to the
    // built-in CiA 301 objects.
    EXPECT_EQ(Eds(*six), QStringLiteral("CiA 301 communication objects"));
    // The window that moved to node 7 no longer counts as node 6's, so opening node 6 must create
    // a new window.
    QWidget* sixAgain = OpenFor(QStringLiteral("6"));
    EXPECT_NE(sixAgain, nullptr);
    EXPECT_NE(sixAgain, six);

    // They close with their port.
    const QPointer<QWidget> windows[] = {five, six, sixAgain};
    EXPECT_TRUE(app.selection->ClosePort("7", false));
    // The PortWindow is gone after ClosePort, so the fixture pointer is cleared rather than left
    // dangling.
    port = nullptr;
    for (const QPointer<QWidget>& window : windows) EXPECT_TRUE(window.isNull());
}

TEST_F(ObjectDictionaryWindowTest, SelectedEdsFileAndReadOfASelection)
{
    QWidget* window = OpenFor(QStringLiteral("6"));
    ASSERT_NE(window, nullptr);
    // The file dialog's answer is preset to the copied EDS, so "Select EDS file" loads it without
    // user input.
    app.files.edsChosen = folder.filePath(QStringLiteral("tova.eds"));
    ClickAndWait(*window, QStringLiteral("Select EDS file"));
    EXPECT_EQ(Eds(*window), QStringLiteral("tova.eds"));

    auto* tree = window->findChild<QTreeWidget*>();
    QTreeWidgetItem* identity = Row(*window, QStringLiteral("0x1018"));
    ASSERT_NE(identity, nullptr);
    // Only 0x1018 stays selected, so "Read" may read that object alone. 0x1008 keeps an empty
    // value as proof that unselected objects are not read.
    tree->clearSelection();
    identity->setSelected(true);
    ClickAndWait(*window, QStringLiteral("Read"));
    EXPECT_TRUE(app.prompter.prompts.empty());
    // child(1) is the second sub-index row of the identity object. The vendor ID is shown in
    // decimal, as QString::number formats it.
    EXPECT_EQ(identity->child(1)->text(kOdValueColumn), QString::number(0x3A7));          // vendor ID
    EXPECT_TRUE(Row(*window, QStringLiteral("0x1008"))->text(kOdValueColumn).isEmpty());  // not selected

    // The search shows the objects whose index or name matches.
    auto* search = window->findChild<QLineEdit*>(QString(), Qt::FindChildrenRecursively);
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->placeholderText() == QStringLiteral("Search by name or index")) search = field;
    }
    // The filter applies as soon as the text changes: "identity" matches an object name, and a
    // typed index such as "0x1008" matches by index.
    search->setText(QStringLiteral("identity"));
    EXPECT_FALSE(identity->isHidden());
    EXPECT_TRUE(Row(*window, QStringLiteral("0x1008"))->isHidden());
    search->setText(QStringLiteral("0x1008"));
    EXPECT_TRUE(identity->isHidden());
    EXPECT_FALSE(Row(*window, QStringLiteral("0x1008"))->isHidden());
}

}  // namespace
}  // namespace orvane::test
