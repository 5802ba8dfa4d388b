// "TOVA" > "Export Node Configuration..." and "Import Node Configuration..." driven by their texts
// against a simulated TOVA node 5: the file written, the differences listed, the exact frames of
// an import, and a faulty file that writes nothing.
#include <sys/stat.h>
#include <QCheckBox>
#include <QTableWidget>

#include <fstream>

#include "app/AppTestSupport.h"
#include "device/SimulatedTova.h"
#include "support/FileSizeCap.h"
#include "support/TempFolder.h"

namespace orvane::test {
namespace {

class NodeConfigWindowTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // A recording simulated server for node 5 with no faults. The test keeps it to read back
        // the frames the port sent.
        server = std::make_shared<RecordingSimServer>(5, sim::TovaFaults{});
        auto registry = std::make_shared<ComponentRegistry>();
        // The factory returns the same shared server every time, so the port talks to the instance
        // the test inspects.
        registry->Bind("KVPortal+", ServerFactory{[s = server] { return s; }, {}});
        app = std::make_unique<AppHarness>(DefaultSettings(), registry);
        // The static counter gives each SetUp in the process a bus name not used before, for
        // example "node-config-1" and then "node-config-2".
        static int buses = 0;
        const std::string name = "node-config-" + std::to_string(++buses);
        ASSERT_TRUE(app->OpenPortAndWait(0, name));
        port = app->selection->FindPort(name);
        ASSERT_NE(port, nullptr);
        // Waits for node 5's boot-up message (COB-ID 0x700 plus the node ID, data byte 00) before
        // anything is sent to it.
        ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 705 0 1 00")));
        // Makes node 5 the port's node, the node that the TOVA menu entries act on.
        ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"))->setEditText(QStringLiteral("5"));
        file = Path("node5.toml");
        // This is the name the harness's file dialog returns for both export and import.
        app->files.configFile = QString::fromStdString(file);
    }
    // Tears down in order: the harness with its port goes first, then the server it used, and the
    // temporary folder last.
    void TearDown() override
    {
        app.reset();
        server.reset();
        TempFolderTest::TearDown();
    }

    std::vector<Prompt>& Prompts() { return app->prompter.prompts; }
    // Waits for the count-th box since the start.
    bool WaitPrompts(std::size_t count)
    {
        // Counts every box since the last clear of the prompts. It returns false once kWaitMs has
        // passed without reaching count.
        return QTest::qWaitFor([&] { return Prompts().size() >= count; }, kWaitMs);
    }
    // Download requests (0x20..0x3F) to node 5 since the last call.
    std::vector<Frame> TakeDownloads()
    {
        std::vector<Frame> downloads;
        for (const Frame& frame : server->TakeSent(0x605)) {
            // Keeps only frames to 0x605 whose top three bits are 001. For example, 0x2F, 0x22 and
            // 0x23 pass, while an upload request 0x40 is dropped.
            if ((frame[0] & 0xE0) == 0x20) downloads.push_back(frame);
        }
        return downloads;
    }
    void Export()
    {
        Trigger(*port, {"TOVA", "Export Node Configuration..."});
        ASSERT_TRUE(WaitPrompts(1));
        // Export clears the prompts after checking them, so later WaitPrompts calls count from
        // zero.
        ASSERT_EQ(Prompts()[0].caption, "Success") << Prompts()[0].text.toStdString();
        Prompts().clear();
    }
    void Change(const std::string& from, const std::string& to)
    {
        std::string text = Read(file);
        // Replaces the first occurrence only. The assertion makes a missing text fail loudly.
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(file) << text;
    }
    QTableWidget* Table()
    {
        // Looks the window up afresh on each call instead of keeping a pointer.
        return FindWindow(QStringLiteral("Node Configuration"))->findChild<QTableWidget*>();
    }

    std::shared_ptr<RecordingSimServer> server;
    std::unique_ptr<AppHarness> app;
    PortWindow* port = nullptr;
    std::string file;
};

TEST_F(NodeConfigWindowTest, ExportWritesTheNodesFileUnderTheOfferedName)
{
    Export();
    EXPECT_EQ(app->files.suggested, "node5.toml");
    const std::string text = Read(file);
    EXPECT_NE(text.find("firmware = 'V142-0123'"), std::string::npos) << text;
    EXPECT_NE(text.find("[upper-limit]"), std::string::npos);
    // Exporting only reads from the node, so no downloads were sent.
    EXPECT_TRUE(TakeDownloads().empty());
}

TEST_F(NodeConfigWindowTest, ImportListsTheDifferencesWritesVerifiesAndStoresThem)
{
    Export();
    Change("ch05 = 100000", "ch05 = 2500");
    Change("debounce-timer = 5", "debounce-timer = 20");
    Change("mode = 0", "mode = 1");
    // Drains everything sent before the import, so the comparison below sees only the import's
    // frames.
    TakeDownloads();

    Trigger(*port, {"TOVA", "Import Node Configuration..."});
    // The question, the report, the store question and its outcome.
    ASSERT_TRUE(WaitPrompts(4));
    EXPECT_EQ(Prompts()[0].caption, "Question");
    EXPECT_EQ(Prompts()[0].text,
              "3 entries of node 5 differ from the file (see the list)\n"
              "Write the values of the file to the node?");
    EXPECT_EQ(Prompts()[1].caption, "Success");
    EXPECT_EQ(Prompts()[1].text, "Node 5: 3 of 3 entries written and verified");
    EXPECT_EQ(Prompts()[2].caption, "Question");
    EXPECT_EQ(Prompts()[3].text, "Configuration saved successfully");

    // The three differing entries are written, and then 0x1010 sub-index 1 is written for the
    // store. Only the store uses the four-byte command 0x23.
    EXPECT_EQ(TakeDownloads(), (std::vector<Frame>{
                                   Request(0x2F, 0x2100, 4, 1),
                                   Request(0x22, 0x6426, 6, 2500),
                                   Request(0x22, 0x2200, 0, 20),
                                   Request(0x23, 0x1010, 1, 0x65766173),
                               }));
    QTableWidget* table = Table();
    ASSERT_EQ(table->rowCount(), 3);
    // The columns are entry name, node value, file value and status. Row 1 is ch05: 100000 on the
    // node, 2500 in the file.
    EXPECT_EQ(table->item(1, 0)->text(), "delta.ch05");
    EXPECT_EQ(table->item(1, 1)->text(), "100000");
    EXPECT_EQ(table->item(1, 2)->text(), "2500");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(table->item(row, 3)->text(), "verified");
}

TEST_F(NodeConfigWindowTest, NoAtTheQuestionWritesNothing)
{
    Export();
    Change("ch05 = 100000", "ch05 = 2500");
    TakeDownloads();
    // The first box, the question, is answered No.
    app->prompter.answers = {PromptAnswer::No};
    Trigger(*port, {"TOVA", "Import Node Configuration..."});
    ASSERT_TRUE(WaitPrompts(2));
    EXPECT_EQ(Prompts()[1].caption, "Cancelled");
    EXPECT_EQ(Prompts()[1].text, "Operation cancelled by user request");
    // The list still shows the one difference, even though nothing was written.
    EXPECT_EQ(Table()->rowCount(), 1);
    EXPECT_TRUE(TakeDownloads().empty());
}

TEST_F(NodeConfigWindowTest, CalibrationConstantsNeedExpertAccessAndTheStrongWarning)
{
    Trigger(*port, {"TOVA", "Export Node Configuration..."});
    QWidget* window = FindWindow(QStringLiteral("Node Configuration"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitPrompts(1));
    Prompts().clear();
    QCheckBox* include = nullptr;
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        if (box->text() == "Include calibration constants (expert access)") include = box;
    }
    ASSERT_NE(include, nullptr);
    include->setChecked(true);

    // Locked: refused before anything is read.
    server->TakeSent(0x605);
    Click(*window, QStringLiteral("Export..."));
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0].caption, "Error");
    EXPECT_TRUE(server->TakeSent(0x605).empty());
    Prompts().clear();

    // Releases expert access directly through the session, without the password window.
    port->Session().Expert().Release();
    Click(*window, QStringLiteral("Export..."));
    ASSERT_TRUE(WaitPrompts(1));
    Prompts().clear();
    const std::string text = Read(file);
    const std::size_t at = text.find("'1V #3' = ");
    ASSERT_NE(at, std::string::npos) << text;
    // Replaces the whole "'1V #3'" line, whatever value it held, with -77.
    Change(text.substr(at, text.find('\n', at) - at), "'1V #3' = -77");
    TakeDownloads();

    // The answers are Yes to the question, Yes to the strong warning and No to the store.
    app->prompter.answers = {PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::No};
    Click(*window, QStringLiteral("Import..."));
    ASSERT_TRUE(WaitPrompts(4));
    EXPECT_EQ(Prompts()[0].caption, "Question");
    EXPECT_EQ(Prompts()[1].caption, "!!!VERY STRONG WARNING!!!");
    EXPECT_EQ(Prompts()[2].text, "Node 5: 1 of 1 entries written and verified");
    EXPECT_EQ(Prompts()[3].caption, "Question");  // the store, answered No
    // The constant write is preceded by a 0x2D00 write. Then -77 is sent as its 32-bit two's
    // complement: 2^32 − 77 = 0xFFFFFFB3.
    EXPECT_EQ(TakeDownloads(),
              (std::vector<Frame>{Request(0x22, 0x2D00, 0, 0xA5), Request(0x22, 0x2B03, 3, 0xFFFFFFB3)}));
}

TEST_F(NodeConfigWindowTest, AFaultyFileWritesNothingAndNamesTheLine)
{
    std::ofstream(file) << "format-version = 1\n[delta]\nch05 = 2500\nch06 = 5000001\n";
    Trigger(*port, {"TOVA", "Import Node Configuration..."});
    ASSERT_TRUE(WaitPrompts(1));
    EXPECT_EQ(Prompts()[0].caption, "Error");
    EXPECT_EQ(Prompts()[0].text.toStdString(),
              "The file cannot be imported; nothing was written to the node:\n" + file +
                  ":4: 'delta.ch06' = 5000001 is outside 0..5000000");
    EXPECT_TRUE(server->TakeSent(0x605).empty());
}

// A file nested tens of thousands of levels deep is refused with its line before it reaches the
// TOML parser, whose stack it would overflow, taking the whole program with it.
TEST_F(NodeConfigWindowTest, ADeeplyNestedFileIsRefusedWithItsLine)
{
    std::string key = "a";
    for (int i = 0; i < 30000; ++i) key += ".a";
    std::ofstream(file) << "format-version = 1\n[" << key << "]\n";
    Trigger(*port, {"TOVA", "Import Node Configuration..."});
    ASSERT_TRUE(WaitPrompts(1));
    EXPECT_EQ(Prompts()[0].caption, "Error");
    EXPECT_EQ(Prompts()[0].text.toStdString(),
              "The file cannot be imported; nothing was written to the node:\n" + file +
                  ":2: a key of more than 16 dotted parts");
    EXPECT_TRUE(TakeDownloads().empty());
}

// An export onto a FIFO fails at once with the reason (its open would wait for a reader for ever
// and the export with it); an export that fails leaves the old file as it was.
TEST_F(NodeConfigWindowTest, AnExportThatCannotBeWrittenSaysWhyAndKeepsTheOldFile)
{
    const std::string fifo = Path("fifo.toml");
    // Creates a named pipe in the temporary folder. The export has to refuse it as not a regular
    // file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    app->files.configFile = QString::fromStdString(fifo);
    Trigger(*port, {"TOVA", "Export Node Configuration..."});
    ASSERT_TRUE(WaitPrompts(1));
    EXPECT_EQ(Prompts()[0].caption, "Failure");
    EXPECT_EQ(Prompts()[0].text.toStdString(),
              fifo + ": could not be opened for writing: not a regular file");
    Prompts().clear();

    std::ofstream(file) << "old";
    app->files.configFile = QString::fromStdString(file);
    {
        // The cap is in scope only until the box arrives, so only this export runs under the
        // 100-byte limit.
        const FileSizeCap cap(100);
        ASSERT_TRUE(cap.Ok());
        Click(*FindWindow(QStringLiteral("Node Configuration")), QStringLiteral("Export..."));
        ASSERT_TRUE(WaitPrompts(1));
    }
    EXPECT_EQ(Prompts()[0].caption, "Failure");
    EXPECT_EQ(Prompts()[0].text.toStdString(), file + ": could not be written: File too large");
    // The failed export left the old content "old" in place.
    EXPECT_EQ(Read(file), "old");
}

}  // namespace
}  // namespace orvane::test
