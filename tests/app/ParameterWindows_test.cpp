// The TOVA parameter windows ("Delta Values", "Window Upper and Lower Limit Values", "Values held in
// EEPROM") driven by their texts against a simulated TOVA node 5, with the exact frames the port
// sends read back from the server (a full read does not fit the 100-line message list).
#include <QCheckBox>
#include <QPointer>

#include "app/AppTestSupport.h"
#include "device/SimulatedTova.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// An SDO abort code the simulated node sends for the faulted entries. The tests only need the
// window to take it as a failed transfer.
constexpr std::uint32_t kAbort = 0x08000020;

// The exact text of the warning a partly failed read shows. It is compared whole, line break
// included.
const QString kReadWarning =
    QStringLiteral("Not all values could be read\nThese fields have been left blank");
// The exact text of the warning a partly failed write shows. It is compared whole, including its
// line breaks.
const QString kWriteWarning = QStringLiteral(
    "Not all values could be written\nYou may try again (only those unsuccessful will be attempted) or you "
    "may "
    "click\n'Refresh Fields from Cache' to highlight the unsuccessful channels (they will be blank)");

// The fixture builds its own harness per test around a RecordingSimServer for node 5. That way a
// test can choose faults and the SDO timeout before anything opens, and can read back every frame
// the port sent to 0x605.
class ParameterWindowTest : public ::testing::Test {
protected:
    // sdoTimeout: the windows' wait for an answer (short where a test lets requests go unanswered).
    void Start(sim::TovaFaults faults = {}, std::chrono::milliseconds sdoTimeout = kSdoTimeout)
    {
        // The server is created with the test's faults and shared with the registry's factory, so
        // the harness's port talks to the very server the test later inspects.
        server = std::make_shared<RecordingSimServer>(5, faults);
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+", ServerFactory{[s = server] { return s; }, {}});
        app = std::make_unique<AppHarness>(DefaultSettings(), registry, sdoTimeout);
        // The counter lives for the whole test process, so each test opens a port with a new name,
        // e.g. "parameters-1", then "parameters-2".
        static int buses = 0;
        portName = "parameters-" + std::to_string(++buses);
        ASSERT_TRUE(app->OpenPortAndWait(0, portName));
        port = app->selection->FindPort(portName);
        ASSERT_NE(port, nullptr);
        // " 705 0 1 00" is node 5's boot-up message (0x700 + 5, one data byte 00). Waiting for it
        // means the simulated node is up before any window sends requests.
        ASSERT_TRUE(WaitForLine(*port, QStringLiteral(" 705 0 1 00")));
        // The TOVA menu windows take their node from the port window's "Node IDs:" box, so it is
        // set to 5 once for every test.
        ControlAfterLabel<QComboBox>(*port, QStringLiteral("Node IDs:"))->setEditText(QStringLiteral("5"));
    }
    void TearDown() override
    {
        // The harness, with its ports and workers, goes first, while the server the test holds is
        // still alive.
        app.reset();
        server.reset();
    }

    QWidget* Open(const QString& entry, const QString& title)
    {
        Trigger(*port, {"TOVA", entry});
        return FindWindow(title);
    }
    // Takes and forgets the frames sent to 0x605, i.e. node 5's SDO requests, so each check sees
    // only what was sent since the previous call.
    std::vector<Frame> Sent() { return server->TakeSent(0x605); }
    std::vector<Prompt>& Prompts() { return app->prompter.prompts; }

    // The lowest button with this text (the window's own row, below any small one of the same name).
    static void Press(QWidget& window, const QString& text)
    {
        QPushButton* button = MainButton(window, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Waits until neither a read nor a write runs.
    static bool WaitIdle(QWidget& window)
    {
        // Both main buttons are looked up anew on each poll and must exist and be enabled, which
        // is the window's idle state after a run.
        return QTest::qWaitFor(
            [&] {
                QPushButton* read = MainButton(window, QStringLiteral("Read"));
                QPushButton* write = MainButton(window, QStringLiteral("Write"));
                return read != nullptr && write != nullptr && read->isEnabled() && write->isEnabled();
            },
            kWaitMs);
    }
    // Presses a run button and waits for the run's end.
    static void Run(QWidget& window, const QString& text)
    {
        Press(window, text);
        ASSERT_TRUE(WaitIdle(window)) << text.toStdString();
    }
    // The edit fields of the grid headed by this label, column by column, top to bottom.
    static std::vector<QLineEdit*> GridFields(QWidget& window, const QString& firstHeader)
    {
        // When several labels carry the header text, the last one found wins. Its parent widget is
        // taken as the grid.
        QLabel* header = nullptr;
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text() == firstHeader) header = label;
        }
        if (header == nullptr) return {};
        QList<QLineEdit*> found = header->parentWidget()->findChildren<QLineEdit*>();
        std::vector<QLineEdit*> fields(found.begin(), found.end());
        // Sorting by x first and then y puts the fields column by column, top to bottom. For the
        // 8-row delta grid, index 10 is column 1, row 2, i.e. channel 10.
        std::sort(fields.begin(), fields.end(), [](QLineEdit* a, QLineEdit* b) {
            return std::pair(a->pos().x(), a->pos().y()) < std::pair(b->pos().x(), b->pos().y());
        });
        return fields;
    }
    static QCheckBox* Box(QWidget& window, const QString& text)
    {
        // Returns the first check box with exactly this text, or null.
        for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
            if (box->text() == text) return box;
        }
        return nullptr;
    }
    static QLineEdit* Field(QWidget& window, const QString& label)
    {
        return ControlAfterLabel<QLineEdit>(window, label);
    }
    // Waits for the flags the window reads at opening, one request each, until it shows them (the
    // simulated node holds every flag set), and forgets the requests.
    void SettleOpening(QWidget& window, std::size_t requests)
    {
        // Both counts must reach the number of opening requests. Then the flags have been asked
        // for and shown. With zero requests the condition holds at once.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto boxes = window.findChildren<QCheckBox*>();
                const auto shown = std::count_if(boxes.begin(), boxes.end(), [](QCheckBox* box) {
                    return box->checkState() == Qt::Checked;
                });
                return server->TakeSentCopy(0x605).size() >= requests &&
                       static_cast<std::size_t>(shown) >= requests;
            },
            kWaitMs));
        // The opening requests are dropped so later Sent() checks see only the test's own frames.
        Sent();
    }
    // Waits for the next box shown off the window thread's button handler.
    bool WaitPrompts(std::size_t count)
    {
        // Waits until at least this many prompts have been recorded.
        return QTest::qWaitFor([&] { return Prompts().size() >= count; }, kWaitMs);
    }
    // The two "Set" buttons of the window limits window, upper first.
    static std::vector<QPushButton*> SetButtons(QWidget& window)
    {
        // The "Set" buttons are sorted by y, so the upper-limit row, which lies higher in the
        // window, comes first.
        std::vector<QPushButton*> sets;
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Set")) sets.push_back(button);
        }
        std::sort(sets.begin(), sets.end(), [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
        return sets;
    }
    // The exceed counter's own "Read" and "Write", left to right.
    static std::vector<QPushButton*> ExceedButtons(QWidget& window, QLineEdit& exceed)
    {
        std::vector<QPushButton*> small;
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            // A button counts as the counter's own when its vertical centre is within 10 pixels of
            // the field's centre and it lies to the field's right. Sorting by x then gives Read
            // before Write.
            if (std::abs(button->geometry().center().y() - exceed.geometry().center().y()) < 10 &&
                button->x() > exceed.x()) {
                small.push_back(button);
            }
        }
        std::sort(small.begin(), small.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        return small;
    }
    void ExpectOnePrompt(const QString& caption, const QString& text, QWidget* owner)
    {
        // The prompt is checked by caption, text and owner window, where null means a box without
        // owner. The list is then cleared so the next check starts from zero.
        ASSERT_EQ(Prompts().size(), 1u) << text.toStdString();
        EXPECT_EQ(Prompts()[0].caption, caption);
        EXPECT_EQ(Prompts()[0].text, text);
        EXPECT_EQ(Prompts()[0].owner, owner);
        Prompts().clear();
    }

    std::shared_ptr<RecordingSimServer> server;
    std::unique_ptr<AppHarness> app;
    std::string portName;
    PortWindow* port = nullptr;
};

using DeltaValuesWindowTest = ParameterWindowTest;

TEST_F(DeltaValuesWindowTest, ReadsAllWritesOnlyChangesAndNeverSendsBadText)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QWidget* window = Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Field(*window, QStringLiteral("Node ID (dec.):"))->text(), QStringLiteral("5"));
    // The flags are read at opening and only shown.
    QCheckBox* mode = Box(*window, QStringLiteral("Delta change mode enabled?"));
    ASSERT_NE(mode, nullptr);
    // The simulated node holds every flag set, so both boxes end checked once the opening reads
    // are answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mode->checkState() == Qt::Checked; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Box(*window, QStringLiteral("Global analog input interrupt enabled?"))->checkState() ==
                   Qt::Checked;
        },
        kWaitMs));
    // 0x40 is the SDO upload request. The window reads exactly two flags at opening, the mode flag
    // 0x2130 and the interrupt flag 0x6423, and nothing else.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x40, 0x2130, 0), Request(0x40, 0x6423, 0)}));

    const std::vector<QLineEdit*> channels = GridFields(*window, QStringLiteral("Ch. 0-7"));
    ASSERT_EQ(channels.size(), 64u);
    Run(*window, QStringLiteral("Read"));
    ExpectOnePrompt(QStringLiteral("Success"),
                    QStringLiteral("All delta values have been successfully read from the TOVA"), nullptr);
    std::vector<Frame> reads = Sent();
    // One read per channel, with sub-index = channel + 1: channel 63 is sub-index 64.
    ASSERT_EQ(reads.size(), 64u);
    EXPECT_EQ(reads[63], Request(0x40, 0x6426, 64));
    for (QLineEdit* field : channels) EXPECT_EQ(field->text(), QStringLiteral("100000"));

    // Channel 3 changed, channel 10 holds text that is no number, channel 20 a number out of range.
    channels[3]->setText(QStringLiteral("250"));
    channels[10]->setText(QStringLiteral("12abc"));
    channels[20]->setText(QStringLiteral("5000001"));
    Run(*window, QStringLiteral("Write"));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[0].caption, QStringLiteral("Question"));
    EXPECT_EQ(
        Prompts()[0].text,
        QStringLiteral("This will replace the deltas for all values changed\nDo you wish to continue?"));
    Prompts().erase(Prompts().begin());
    ExpectOnePrompt(QStringLiteral("Warning"), kWriteWarning, nullptr);
    // Only channel 3 is sent, as sub-index 4. "12abc" and 5000001 are never sent, and their
    // failure is what brings the warning.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x22, 0x6426, 4, 250)}));
    EXPECT_EQ(channels[10]->text(), QStringLiteral("12abc")) << "the fields keep what was typed";

    Click(*window, QStringLiteral("Refresh Fields from Cache"));
    EXPECT_EQ(channels[3]->text(), QStringLiteral("250"));
    // Refresh fills the fields from the cache. The two channels that were not written are blanked,
    // as the warning announces, while untouched channel 11 keeps the read value.
    EXPECT_TRUE(channels[10]->text().isEmpty());
    EXPECT_TRUE(channels[20]->text().isEmpty());
    EXPECT_EQ(channels[11]->text(), QStringLiteral("100000"));

    // No at the question: nothing is written.
    channels[0]->setText(QStringLiteral("7"));
    // The preset answer makes the question return No. The window then shows its "Cancelled" box
    // and sends nothing.
    app->prompter.answers = {PromptAnswer::No};
    Press(*window, QStringLiteral("Write"));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[1].caption, QStringLiteral("Cancelled"));
    EXPECT_EQ(Prompts()[1].text, QStringLiteral("Operation cancelled by user request"));
    Prompts().clear();

    Click(*window, QStringLiteral("Clear All Text Fields"));
    for (QLineEdit* field : channels) EXPECT_TRUE(field->text().isEmpty());
    // The short wait gives any request queued by the cancelled write or by the clear a chance to
    // reach the server before the check.
    QTest::qWait(20);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DeltaValuesWindowTest, SetSaveAndTheNodeField)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QWidget* window = Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(SettleOpening(*window, 2));
    QLineEdit* setAll = Field(*window, QStringLiteral("Set all channels to:"));
    const std::vector<QLineEdit*> channels = GridFields(*window, QStringLiteral("Ch. 0-7"));
    ASSERT_NE(setAll, nullptr);

    // Text that is no value in range never sets 64 channels.
    for (const char* text : {"abc", "12abc", "5000001", "-1"}) {
        setAll->setText(QString::fromLatin1(text));
        Click(*window, QStringLiteral("Set"));
        ExpectOnePrompt(QStringLiteral("Invalid Value"),
                        QStringLiteral("Value given is invalid\nValid range is from 0 to 5000000"), window);
    }
    // An empty "Set all" field is ignored without a box and without a request: the following check
    // finds no prompts and only the 300 frame.
    setAll->clear();
    Click(*window, QStringLiteral("Set"));
    setAll->setText(QStringLiteral("300"));
    Click(*window, QStringLiteral("Set"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->TakeSentCopy(0x605).empty(); }, kWaitMs));
    QTest::qWait(50);
    EXPECT_TRUE(Prompts().empty());
    // One request with sub-index 0xFF carries the value for all channels at once.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x22, 0x6426, 0xFF, 300)}));
    // The field stays blank because the opening left the fields empty. Only the refresh shows that
    // the cache took 300 for every channel.
    EXPECT_TRUE(channels[5]->text().isEmpty()) << "fields keep their texts until refreshed";
    Click(*window, QStringLiteral("Refresh Fields from Cache"));
    EXPECT_EQ(channels[5]->text(), QStringLiteral("300"));

    // Save: the node field's messages, the question, then "save" to 0x1010 sub 4.
    QLineEdit* node = Field(*window, QStringLiteral("Node ID (dec.):"));
    struct Row {
        QString node;
        QString caption;
        QString text;
    };
    // An empty node ID and one that is out of range or not a number each get their own box from
    // Save.
    for (const Row& r : {Row{"", "Empty Node ID", "A node ID must be entered"},
                         Row{"128", "Invalid Node ID", "A valid node ID must be given"},
                         Row{"12abc", "Invalid Node ID", "A valid node ID must be given"}}) {
        node->setText(r.node);
        Click(*window, QStringLiteral("Save"));
        ExpectOnePrompt(r.caption, r.text, window);
        // Read, Write and Set stay silent.
        for (const QString& button : {QStringLiteral("Read"), QStringLiteral("Write"), QStringLiteral("Set")})
            Click(*window, button);
        EXPECT_TRUE(Prompts().empty()) << r.node.toStdString();
    }
    node->setText(QStringLiteral("5"));
    app->prompter.answers = {PromptAnswer::No};
    Click(*window, QStringLiteral("Save"));
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0].text,
              QStringLiteral("This will save ALL delta values currently set in the TOVA to the "
                             "EEPROM\nDo you wish to continue?"));
    Prompts().clear();
    // If the No had queued a request, it would show up here, ahead of the next Save's frame.
    EXPECT_TRUE(Sent().empty());  // a request queued by the No would come before the next Save's
    Click(*window, QStringLiteral("Save"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Prompts().size() == 2; }, kWaitMs));
    EXPECT_EQ(Prompts()[1].caption, QStringLiteral("Success"));
    EXPECT_EQ(Prompts()[1].text, QStringLiteral("Delta values saved successfully"));
    // 0x23 is a four-byte download, and Save writes to 0x1010 sub-index 4 for the delta values.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x23, 0x1010, 4, 0x65766173)}));
}

TEST_F(DeltaValuesWindowTest, PartlyFailingReadLeavesExactlyThoseFieldsBlank)
{
    sim::TovaFaults faults;
    // Sub-indices 3 and 40 are channels 2 and 39, which must come back blank. The abort on 0x2130
    // fails the mode flag read made at opening.
    faults.abortOn[{0x6426, 3}] = kAbort;
    faults.abortOn[{0x6426, 40}] = kAbort;
    faults.abortOn[{0x2130, 0}] = kAbort;
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    QWidget* window = Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    const std::vector<QLineEdit*> channels = GridFields(*window, QStringLiteral("Ch. 0-7"));
    // Every field starts with "x", so a blank afterwards proves the read emptied it rather than
    // left it untouched.
    for (QLineEdit* field : channels) field->setText(QStringLiteral("x"));
    Run(*window, QStringLiteral("Read"));
    ExpectOnePrompt(QStringLiteral("Warning"), kReadWarning, nullptr);
    for (int channel = 0; channel < 64; ++channel) {
        EXPECT_EQ(channels[channel]->text(),
                  channel == 2 || channel == 39 ? QString() : QStringLiteral("100000"))
            << channel;
    }
    // The failed flag read is shown as partly checked, neither set nor cleared.
    EXPECT_EQ(Box(*window, QStringLiteral("Delta change mode enabled?"))->checkState(), Qt::PartiallyChecked);
}

// "Cancel" ends a read at once: the fields are as they were, no box, and the cache holds what was
// read before; closing the window during a read ends it too.
TEST_F(DeltaValuesWindowTest, CancelAndCloseDuringARead)
{
    sim::TovaFaults faults;
    // Each answer takes 15 ms, so the 64 reads last long enough to press Cancel while item 4 is
    // under way.
    faults.answerLatency = std::chrono::milliseconds(15);
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    QWidget* window = Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    const std::vector<QLineEdit*> channels = GridFields(*window, QStringLiteral("Ch. 0-7"));
    channels[0]->setText(QStringLiteral("typed"));
    Press(*window, QStringLiteral("Read"));
    QLabel* progress = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (label->text() == QStringLiteral("Reading item 4 of 64")) progress = label;
            }
            return progress != nullptr;
        },
        kWaitMs));
    // During a read the fields and Write are disabled, while Save stays usable.
    EXPECT_FALSE(channels[0]->isEnabled());
    EXPECT_FALSE(MainButton(*window, QStringLiteral("Write"))->isEnabled());
    EXPECT_TRUE(MainButton(*window, QStringLiteral("Save"))->isEnabled());
    Press(*window, QStringLiteral("Cancel"));
    // Right after Cancel the window is idle again and its progress label is empty, without waiting
    // for the node.
    EXPECT_TRUE(channels[0]->isEnabled());
    EXPECT_TRUE(MainButton(*window, QStringLiteral("Read"))->isEnabled());
    EXPECT_TRUE(progress->text().isEmpty());
    QTest::qWait(100);
    EXPECT_TRUE(Prompts().empty());
    EXPECT_EQ(channels[0]->text(), QStringLiteral("typed"));
    Click(*window, QStringLiteral("Refresh Fields from Cache"));
    // The cache kept the reads finished before the cancel: channel 0 has a value, while channel 63
    // was never reached.
    EXPECT_EQ(channels[0]->text(), QStringLiteral("100000"));
    EXPECT_TRUE(channels[63]->text().isEmpty());

    Press(*window, QStringLiteral("Read"));
    // Close during a running read only hides the window. Reopening returns the same widget, so the
    // channel pointers taken earlier still belong to it.
    Press(*window, QStringLiteral("Close"));
    EXPECT_FALSE(window->isVisible());
    QTest::qWait(100);
    EXPECT_TRUE(Prompts().empty());
    EXPECT_EQ(Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values")), window);
    // The reopened window must not still be in the closed window's read. The fields are then
    // filled from the cache.
    EXPECT_TRUE(WaitIdle(*window));
    EXPECT_EQ(channels[0]->text(), QStringLiteral("100000")) << "reopened from the cache";
}

// A threshold the node gives above 5000000 is shown as given; writes leave it alone: a write that
// changes another channel sends only that one and succeeds, and the next write sends nothing.
TEST_F(DeltaValuesWindowTest, ThresholdReadBeyondTheRangeIsShownAndLeftAlone)
{
    sim::TovaFaults faults;
    // The simulated node answers channel 3 (sub-index 4) with 6000000, above the 5000000 the
    // window accepts from a user.
    faults.answerOn[{0x6426, 4}] = {6000000, 4};
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    QWidget* window = Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(SettleOpening(*window, 2));
    const std::vector<QLineEdit*> channels = GridFields(*window, QStringLiteral("Ch. 0-7"));
    Run(*window, QStringLiteral("Read"));
    ExpectOnePrompt(QStringLiteral("Success"),
                    QStringLiteral("All delta values have been successfully read from the TOVA"), nullptr);
    Sent();
    EXPECT_EQ(channels[3]->text(), QStringLiteral("6000000"));

    channels[0]->setText(QStringLiteral("250"));
    Run(*window, QStringLiteral("Write"));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[1].caption, QStringLiteral("Success"));
    EXPECT_EQ(Prompts()[1].text,
              QStringLiteral("All delta values have successfully been written to the TOVA"));
    Prompts().clear();
    // Channel 0 is sent as sub-index 1, and the out-of-range channel 3 is not sent again. So the
    // write succeeds with no warning.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x22, 0x6426, 1, 250)}));

    Run(*window, QStringLiteral("Write"));
    // Nothing differs from the cache any more, so the second write sends no frame. After the
    // question it shows no box at all.
    ASSERT_EQ(Prompts().size(), 1u) << "only the question";
    Prompts().clear();
    EXPECT_TRUE(Sent().empty());
    Click(*window, QStringLiteral("Refresh Fields from Cache"));
    EXPECT_EQ(channels[3]->text(), QStringLiteral("6000000"));
    EXPECT_EQ(channels[0]->text(), QStringLiteral("250"));
}

// "Cancel" while the node has not answered a write: the window is idle at once and says nothing,
// the channel cut short is unset (blank after a refresh) while the one written before keeps its
// value, and the next write sends only the channel cut short.
TEST_F(DeltaValuesWindowTest, CancelDuringAWriteLeavesTheChannelCutShortUnset)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QWidget* window = Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(SettleOpening(*window, 2));
    const std::vector<QLineEdit*> channels = GridFields(*window, QStringLiteral("Ch. 0-7"));
    Run(*window, QStringLiteral("Read"));
    Prompts().clear();
    Sent();

    channels[2]->setText(QStringLiteral("250"));
    channels[5]->setText(QStringLiteral("260"));
    // The server holds back its answer to sub-index 6, which is channel 5, so the write hangs
    // there after channel 2 (sub-index 3) is answered.
    server->Withhold(0x605, 0x6426, 6);  // channel 5 is never answered
    Press(*window, QStringLiteral("Write"));
    // Two frames sent means the window is waiting on channel 5's unanswered request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->TakeSentCopy(0x605).size() == 2; }, kWaitMs));
    ASSERT_NE(MainButton(*window, QStringLiteral("Cancel")), nullptr);
    Press(*window, QStringLiteral("Cancel"));
    EXPECT_TRUE(MainButton(*window, QStringLiteral("Write"))->isEnabled());
    EXPECT_TRUE(MainButton(*window, QStringLiteral("Read"))->isEnabled());
    EXPECT_TRUE(channels[5]->isEnabled());
    // The held answer now arrives after the cancel. The 100 ms wait shows it brings no box and
    // changes no state.
    server->Release();
    QTest::qWait(100);
    ASSERT_EQ(Prompts().size(), 1u) << "the question only";
    Prompts().clear();
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x22, 0x6426, 3, 250), Request(0x22, 0x6426, 6, 260)}));
    EXPECT_EQ(channels[5]->text(), QStringLiteral("260")) << "the fields keep what was typed";

    Click(*window, QStringLiteral("Refresh Fields from Cache"));
    EXPECT_EQ(channels[2]->text(), QStringLiteral("250"));
    // Channel 2 was answered, so the cache holds 250. The cancelled channel 5 counts as unset and
    // is blank after the refresh.
    EXPECT_TRUE(channels[5]->text().isEmpty());
    EXPECT_EQ(channels[6]->text(), QStringLiteral("100000"));

    // The refresh blanked channel 5, so it is typed again. It differs from the unset cache and is
    // the only channel the next write sends.
    channels[5]->setText(QStringLiteral("260"));
    Run(*window, QStringLiteral("Write"));
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x22, 0x6426, 6, 260)}));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[1].caption, QStringLiteral("Success"));
}

// A "Set" the node refuses says so in the window's own box and leaves every cached threshold as it
// was.
TEST_F(DeltaValuesWindowTest, FailedSetSaysSoAndKeepsTheCache)
{
    sim::TovaFaults faults;
    // Only the set-all request, sub-index 0xFF, is refused. The 64 single-channel reads still
    // succeed.
    faults.abortOn[{0x6426, 0xFF}] = kAbort;
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    QWidget* window = Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(SettleOpening(*window, 2));
    const std::vector<QLineEdit*> channels = GridFields(*window, QStringLiteral("Ch. 0-7"));
    Run(*window, QStringLiteral("Read"));
    Prompts().clear();
    Sent();

    Field(*window, QStringLiteral("Set all channels to:"))->setText(QStringLiteral("300"));
    Click(*window, QStringLiteral("Set"));
    ASSERT_TRUE(WaitPrompts(1));
    ExpectOnePrompt(QStringLiteral("Error"),
                    QStringLiteral("An error occurred attempting to write all input to same value"), window);
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x22, 0x6426, 0xFF, 300)}));
    Click(*window, QStringLiteral("Refresh Fields from Cache"));
    // A refused set-all must not be taken as applied: every channel still shows the 100000 read
    // before.
    for (QLineEdit* field : channels) EXPECT_EQ(field->text(), QStringLiteral("100000"));
}

// The port window goes while the write question is open: nothing is written and nothing freed is
// touched.
TEST_F(DeltaValuesWindowTest, PortClosedWhileTheWriteQuestionIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QWidget* window = Open(QStringLiteral("Delta Values..."), QStringLiteral("Delta Values"));
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(SettleOpening(*window, 2));
    GridFields(*window, QStringLiteral("Ch. 0-7"))[0]->setText(QStringLiteral("5"));
    QPointer<QWidget> gone = window;
    // The prompter runs this hook while the question box is open. Closing the port there destroys
    // the window while its button handler is still on the stack.
    app->prompter.whileOpen = [&] { EXPECT_TRUE(app->selection->ClosePort(portName, false)); };
    // click() calls the handler directly, so the question and the port's closing both happen
    // inside this call.
    MainButton(*window, QStringLiteral("Write"))->click();
    port = nullptr;
    // QPointer turns null once the window is deleted. The port pointer is cleared first because
    // the PortWindow is gone as well.
    EXPECT_EQ(gone, nullptr);
    DeliverPosted();  // the port's workers are joined: anything they reported is in
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0].caption, QStringLiteral("Question"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ParameterWindowTest, WindowLimitsReadWriteSetAndExceedCounter)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QWidget* window =
        Open(QStringLiteral("Window values..."), QStringLiteral("Window Upper and Lower Limit Values"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Box(*window, QStringLiteral("Window mode enabled?"))->checkState() == Qt::Checked; },
        kWaitMs));
    // The window-limits window reads at opening its own mode flag 0x2140 and the interrupt flag
    // 0x6423.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x40, 0x2140, 0), Request(0x40, 0x6423, 0)}));

    const std::vector<QLineEdit*> limits = GridFields(*window, QStringLiteral("Ch. 0-3"));
    ASSERT_EQ(limits.size(), 128u);  // upper, lower of channel 0, upper, lower of channel 1, ...
    Run(*window, QStringLiteral("Read"));
    ExpectOnePrompt(QStringLiteral("Success"),
                    QStringLiteral("All window values have been successfully read from the TOVA"), nullptr);
    const std::vector<Frame> reads = Sent();
    // Two reads per channel, upper limit from 0x6424 and lower from 0x6425, both at sub-index
    // channel + 1, in turns: channel 0's upper, then its lower, then channel 1's.
    ASSERT_EQ(reads.size(), 128u);
    EXPECT_EQ(reads[0], Request(0x40, 0x6424, 1));
    EXPECT_EQ(reads[1], Request(0x40, 0x6425, 1));
    EXPECT_EQ(limits[126]->text(), QStringLiteral("5000000"));
    // Index 126 and 127 are channel 63's upper and lower limit: the node answers 5000000 and
    // -5000000.
    EXPECT_EQ(limits[127]->text(), QStringLiteral("-5000000"));

    limits[3]->setText(QStringLiteral("-1000"));  // lower limit of channel 1
    // Index 4 is channel 2's upper limit, and 5000001 is beyond the range. That failed field is
    // why a Warning follows the question.
    limits[4]->setText(QStringLiteral("5000001"));
    Run(*window, QStringLiteral("Write"));
    // The negative lower limit is sent as its 32-bit two's complement, so -1000 goes as
    // 0xFFFFFC18.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x23, 0x6425, 2, static_cast<std::uint32_t>(-1000))}));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[1].caption, QStringLiteral("Warning"));
    Prompts().clear();

    // The two set-all rows.
    const std::vector<QPushButton*> sets = SetButtons(*window);
    ASSERT_EQ(sets.size(), 2u);
    Field(*window, QStringLiteral("Set upper limit for all channels to:"))
        ->setText(QStringLiteral("-5000000"));
    Field(*window, QStringLiteral("Set lower limit for all channels to:"))->setText(QStringLiteral("1.5"));
    // The lower row's "1.5" is no whole number, so it gets the range box and sends nothing. The
    // upper row's -5000000 sits at the edge of the range and is sent.
    QTest::mouseClick(sets[1], Qt::LeftButton);
    ExpectOnePrompt(QStringLiteral("Invalid Value"),
                    QStringLiteral("Value given is invalid\nValid range is from -5000000 to 5000000"),
                    window);
    QTest::mouseClick(sets[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->TakeSentCopy(0x605).empty(); }, kWaitMs));
    EXPECT_EQ(Sent(),
              (std::vector<Frame>{Request(0x23, 0x6424, 0xFF, static_cast<std::uint32_t>(-5000000))}));

    // The exceed counter: its own Read and Write beside its field.
    QLineEdit* exceed = Field(*window, QStringLiteral("Exceed Counter:"));
    ASSERT_NE(exceed, nullptr);
    const std::vector<QPushButton*> small = ExceedButtons(*window, *exceed);
    ASSERT_EQ(small.size(), 2u);
    ASSERT_EQ(small[0]->text(), QStringLiteral("Read"));
    // "x" is set first, so a number in the field proves the counter read replaced it.
    exceed->setText(QStringLiteral("x"));
    QTest::mouseClick(small[0], Qt::LeftButton);
    // The node may already have counted channels leaving the window just set: any count it holds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bool number = false;
            const int count = exceed->text().toInt(&number);
            return number && count >= 0 && count <= 255;
        },
        kWaitMs))
        << exceed->text().toStdString();
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x40, 0x2150, 0)}));
    // 300 is above 255, and "12abc" and -1 are not in range. Each gets the window's range box and
    // sends nothing.
    for (const char* text : {"300", "12abc", "-1"}) {
        exceed->setText(QString::fromLatin1(text));
        QTest::mouseClick(small[1], Qt::LeftButton);
        ExpectOnePrompt(QStringLiteral("Invalid Value"),
                        QStringLiteral("Value given is invalid\nValid range is from 0 to 255"), window);
    }
    // Unlike "Set all", an empty counter field is written, as the value 0.
    exceed->clear();
    QTest::mouseClick(small[1], Qt::LeftButton);
    exceed->setText(QStringLiteral("7"));
    QTest::mouseClick(small[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->TakeSentCopy(0x605).size() == 2; }, kWaitMs));
    // 0x2F is a one-byte download, and both counter writes go to 0x2150 sub-index 0.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x2F, 0x2150, 0, 0), Request(0x2F, 0x2150, 0, 7)}));

    Click(*window, QStringLiteral("Save"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Prompts().size() == 2; }, kWaitMs));
    EXPECT_EQ(Prompts()[1].text, QStringLiteral("Window limit values saved successfully"));
    // The window-limits Save writes to 0x1010 sub-index 5.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x23, 0x1010, 5, 0x65766173)}));
}

// Each "Set" of the window limits window and both exceed counter buttons say in their own box when
// the node refuses them; a failed counter read empties the field.
TEST_F(ParameterWindowTest, WindowLimitsFailuresOfSetAndTheExceedCounter)
{
    sim::TovaFaults faults;
    // Both set-all requests and the counter object are refused, while the per-channel entries
    // still answer.
    faults.abortOn[{0x6424, 0xFF}] = kAbort;
    faults.abortOn[{0x6425, 0xFF}] = kAbort;
    faults.abortOn[{0x2150, 0}] = kAbort;
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    QWidget* window =
        Open(QStringLiteral("Window values..."), QStringLiteral("Window Upper and Lower Limit Values"));
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(SettleOpening(*window, 2));
    const std::vector<QPushButton*> sets = SetButtons(*window);
    ASSERT_EQ(sets.size(), 2u);
    Field(*window, QStringLiteral("Set upper limit for all channels to:"))->setText(QStringLiteral("1000"));
    Field(*window, QStringLiteral("Set lower limit for all channels to:"))->setText(QStringLiteral("-1000"));

    QTest::mouseClick(sets[0], Qt::LeftButton);
    ASSERT_TRUE(WaitPrompts(1));
    ExpectOnePrompt(QStringLiteral("Error"),
                    QStringLiteral("An error occurred attempting to write all upper limits to same value"),
                    window);
    QTest::mouseClick(sets[1], Qt::LeftButton);
    ASSERT_TRUE(WaitPrompts(1));
    ExpectOnePrompt(QStringLiteral("Error"),
                    QStringLiteral("An error occurred attempting to write all lower limits to same value"),
                    window);
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x23, 0x6424, 0xFF, 1000),
                                          Request(0x23, 0x6425, 0xFF, static_cast<std::uint32_t>(-1000))}));
    Click(*window, QStringLiteral("Refresh Fields from Cache"));
    // No read has been made and both sets failed, so the cache holds nothing and every limit field
    // is blank.
    for (QLineEdit* field : GridFields(*window, QStringLiteral("Ch. 0-3")))
        EXPECT_TRUE(field->text().isEmpty()) << "nothing is taken as set";

    QLineEdit* exceed = Field(*window, QStringLiteral("Exceed Counter:"));
    ASSERT_NE(exceed, nullptr);
    const std::vector<QPushButton*> counter = ExceedButtons(*window, *exceed);
    ASSERT_EQ(counter.size(), 2u);
    exceed->setText(QStringLiteral("17"));
    QTest::mouseClick(counter[0], Qt::LeftButton);
    ASSERT_TRUE(WaitPrompts(1));
    ExpectOnePrompt(QStringLiteral("Error"),
                    QStringLiteral("An error occurred attempting to read the exceed counter"), window);
    // A failed counter read empties the field, while a failed counter write leaves the typed 17 in
    // place.
    EXPECT_TRUE(exceed->text().isEmpty());
    exceed->setText(QStringLiteral("17"));
    QTest::mouseClick(counter[1], Qt::LeftButton);
    ASSERT_TRUE(WaitPrompts(1));
    ExpectOnePrompt(QStringLiteral("Error"),
                    QStringLiteral("An error occurred attempting to write the exceed counter"), window);
    EXPECT_EQ(exceed->text(), QStringLiteral("17"));
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x40, 0x2150, 0), Request(0x2F, 0x2150, 0, 17)}));
}

// "Save" in each of the three windows: "save" to its sub-index of 0x1010, then its own success box;
// on a node ID with nobody behind it, its own failure box after the time-out.
TEST_F(ParameterWindowTest, SaveSaysWhetherTheNodeStoredInEachWindow)
{
    // The 500 ms SDO wait keeps the wait for node 20 short in each of the three windows.
    ASSERT_NO_FATAL_FAILURE(Start({}, 500ms));
    struct Row {
        QString entry;
        QString title;
        // How many requests the window makes at opening: two flags for the delta and limits
        // windows, none for the EEPROM window.
        std::size_t openingRequests;
        std::uint8_t sub;
        QString success;
        QString failure;
    };
    const Row rows[] = {
        {"Delta Values...", "Delta Values", 2, 4, "Delta values saved successfully",
         "Delta values save failure"},
        {"Window values...", "Window Upper and Lower Limit Values", 2, 5,
         "Window limit values saved successfully", "Window limit values save failure"},
        {"Values in EEPROM...", "Values held in EEPROM", 0, 1, "Configuration saved successfully",
         "Configuration save failure"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title.toStdString());
        QWidget* window = Open(r.entry, r.title);
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(SettleOpening(*window, r.openingRequests));
        QLineEdit* node = Field(*window, QStringLiteral("Node ID (dec.):"));
        node->setText(QStringLiteral("5"));
        Click(*window, QStringLiteral("Save"));
        // Two prompts come from each Save: the question and then the result box owned by the
        // window.
        ASSERT_TRUE(WaitPrompts(2));
        EXPECT_EQ(Prompts()[0].caption, QStringLiteral("Question"));
        Prompts().erase(Prompts().begin());
        ExpectOnePrompt(QStringLiteral("Success"), r.success, window);
        EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x23, 0x1010, r.sub, 0x65766173)}));

        node->setText(QStringLiteral("20"));  // nobody answers
        Click(*window, QStringLiteral("Save"));
        ASSERT_TRUE(WaitPrompts(2));
        Prompts().erase(Prompts().begin());
        ExpectOnePrompt(QStringLiteral("Failure"), r.failure, window);
        // Node 20's requests go to 0x600 + 20 = 0x614, where nobody answers, so the Failure box
        // comes after the time-out.
        EXPECT_EQ(server->TakeSent(0x614), (std::vector<Frame>{Request(0x23, 0x1010, r.sub, 0x65766173)}));
        // Closing each window before the next row keeps the prompts and frames of one window from
        // reaching the next.
        Click(*window, QStringLiteral("Close"));
    }
}

using EepromValuesWindowTest = ParameterWindowTest;

TEST_F(EepromValuesWindowTest, ReadWriteAndTheWholeNumberRule)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QWidget* window = Open(QStringLiteral("Values in EEPROM..."), QStringLiteral("Values held in EEPROM"));
    ASSERT_NE(window, nullptr);
    QTest::qWait(20);
    EXPECT_TRUE(Sent().empty()) << "no read at opening";

    Run(*window, QStringLiteral("Read"));
    ExpectOnePrompt(QStringLiteral("Success"),
                    QStringLiteral("All  values have been successfully read from the TOVA"), nullptr);
    // A full read of the EEPROM window is 22 requests.
    EXPECT_EQ(Sent().size(), 22u);
    QLineEdit* debounce = Field(*window, QStringLiteral("Debounce Timer:"));
    QLineEdit* lifetime = Field(*window, QStringLiteral("Lifetime Factor:"));
    QLineEdit* heartbeat = Field(*window, QStringLiteral("Producer Heartbeat Time:"));
    ASSERT_NE(debounce, nullptr);
    EXPECT_FALSE(debounce->text().isEmpty());
    EXPECT_EQ(ControlAfterLabel<QLabel>(*window, QStringLiteral("Number of DAC Channels:"))->text(),
              QStringLiteral("4"));
    EXPECT_TRUE(
        ControlAfterLabel<QCheckBox>(*window, QStringLiteral("DAC Type: (true = MAX525)"))->isChecked());

    debounce->setText(QStringLiteral("20"));
    Run(*window, QStringLiteral("Write"));
    // 20 goes as 0x14 to 0x2200 sub-index 0, and no other entry is written because none differs
    // from the cache.
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x22, 0x2200, 0, 0x14)}));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[1].text, QStringLiteral("All values have successfully been written to the TOVA"));
    Prompts().clear();

    // 300 is no 8-bit value: never sent as 0x2C; the heartbeat goes as two bytes.
    lifetime->setText(QStringLiteral("300"));
    heartbeat->setText(QStringLiteral("1000"));
    Run(*window, QStringLiteral("Write"));
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x22, 0x1017, 0, 0x03E8)}));
    ASSERT_EQ(Prompts().size(), 2u);
    EXPECT_EQ(Prompts()[1].caption, QStringLiteral("Warning"));
    Prompts().clear();
    Click(*window, QStringLiteral("Refresh Fields from Cache"));
    // The unsent lifetime factor counts as unset and is blank after the refresh, while the written
    // heartbeat time keeps 1000.
    EXPECT_TRUE(lifetime->text().isEmpty());
    EXPECT_EQ(heartbeat->text(), QStringLiteral("1000"));

    // Clear All Fields: edit fields empty, check boxes as they were.
    Click(*window, QStringLiteral("Clear All Fields"));
    EXPECT_TRUE(heartbeat->text().isEmpty());
    EXPECT_TRUE(
        ControlAfterLabel<QCheckBox>(*window, QStringLiteral("DAC Type: (true = MAX525)"))->isChecked());

    // The node field is checked with a box by Read, Write and Save.
    QLineEdit* node = Field(*window, QStringLiteral("Node ID (dec.):"));
    node->setText(QStringLiteral("12abc"));
    // Unlike the delta window, here each of Read, Write and Save answers a bad node ID with its
    // own box.
    for (const QString& button : {QStringLiteral("Read"), QStringLiteral("Write"), QStringLiteral("Save")}) {
        Press(*window, button);
        ExpectOnePrompt(QStringLiteral("Invalid Node ID"), QStringLiteral("A valid node ID must be given"),
                        window);
    }
    node->setText(QStringLiteral("5"));
    Click(*window, QStringLiteral("Save"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Prompts().size() == 2; }, kWaitMs));
    EXPECT_EQ(Prompts()[1].text, QStringLiteral("Configuration saved successfully"));
    EXPECT_EQ(Sent(), (std::vector<Frame>{Request(0x23, 0x1010, 1, 0x65766173)}));
}

// Closing the window leaves a write going: every changed item is still sent and its summary shows
// without owner window. Closing the whole port during a read on a node that does not answer ends
// it at once.
TEST_F(EepromValuesWindowTest, CloseLeavesAWriteGoingAndThePortWindowEndsAReadAtOnce)
{
    sim::TovaFaults faults;
    faults.answerLatency = std::chrono::milliseconds(15);
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    QWidget* window = Open(QStringLiteral("Values in EEPROM..."), QStringLiteral("Values held in EEPROM"));
    ASSERT_NE(window, nullptr);
    // The TPDO1 grid holds six fields, each set to "1" before any read, so every one differs from
    // an empty cache.
    const std::vector<QLineEdit*> pdos = GridFields(*window, QStringLiteral("TPDO1"));
    ASSERT_EQ(pdos.size(), 6u);
    for (QLineEdit* field : pdos) field->setText(QStringLiteral("1"));
    Press(*window, QStringLiteral("Write"));
    // Close right after Write only hides the window. The write keeps running and reports without
    // owner window.
    Press(*window, QStringLiteral("Close"));
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Prompts().size() == 2; }, kWaitMs));
    EXPECT_EQ(Prompts()[1].caption, QStringLiteral("Success"));
    EXPECT_EQ(Prompts()[1].owner, nullptr);
    // With nothing cached, each non-empty field and every check box is written: 6 + 5 = 11
    // requests.
    EXPECT_EQ(Sent().size(), 6u + 5u) << "before any read: every non-empty field and every check box";
    Prompts().clear();

    // Open brings back the same hidden window, so the earlier pointer is used for its node field.
    Open(QStringLiteral("Values in EEPROM..."), QStringLiteral("Values held in EEPROM"));
    Field(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("20"));  // nobody answers
    Press(*window, QStringLiteral("Read"));
    // The first request to 0x614, node 20, means the read is waiting on a node that never answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->TakeSentCopy(0x614).empty(); }, kWaitMs));
    QPointer<PortWindow> gone = port;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(app->selection->ClosePort(portName, false));
    port = nullptr;
    EXPECT_EQ(gone, nullptr);
    // Closing the port must not wait out the SDO time-out of the pending read: it has to end in
    // under 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
    // Once the workers are joined, every result they posted has been delivered. The ended read
    // must have shown no box.
    DeliverPosted();  // the port's workers are joined: anything they reported is in
    EXPECT_TRUE(Prompts().empty());
}

}  // namespace
}  // namespace orvane::test
