// The window kit: boxes posted from workers, the child-window table, the dialog button row, the
// calibration file dialog's question before it replaces a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/ChildWindows.h"
#include "ui/DialogButtons.h"
#include "ui/Prompter.h"
#include "ui/QtFileDialogs.h"

namespace orvane {
namespace {

// Records every box and the thread it was shown on.
class RecordingPrompter : public Prompter {
public:
    // Stores the caption, text, owner and calling thread under the mutex and always answers Ok, so
    // no real box opens and the test can check where and in what order boxes were asked for.
    PromptAnswer Ask(const QString& caption, const QString& text, PromptButtons, QWidget* owner) override
    {
        std::lock_guard lock(mutex_);
        boxes_.push_back({caption, text, owner, QThread::currentThread()});
        return PromptAnswer::Ok;
    }
    struct Box {
        QString caption;
        QString text;
        QWidget* owner;
        QThread* thread;
    };
    // Hands out a copy taken under the lock, since the test thread polls it while the window
    // thread may still be appending.
    std::vector<Box> Boxes()
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }

private:
    std::mutex mutex_;
    std::vector<Box> boxes_;
};

TEST(WindowKit, BoxesPostedByWorkersAppearOnTheWindowThreadInOrderWithoutOwner)
{
    RecordingPrompter prompter;
    std::atomic<bool> returned{false};
    // The worker posts both boxes and returns without waiting for any answer.
    std::thread worker([&] {
        PostPrompt(prompter, QStringLiteral("Error"), QStringLiteral("first"));
        PostPrompt(prompter, QStringLiteral("Success"), QStringLiteral("second"));
        returned.store(true);
    });
    worker.join();
    // The worker never waited for a box: nothing has been shown before the window thread runs.
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(prompter.Boxes().empty());
    // qWaitFor runs the event loop for up to 5000 ms, which is what lets the posted boxes be shown
    // on the window thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.Boxes().size() == 2; }, 5000));
    const auto boxes = prompter.Boxes();
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("first"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("second"));
    for (const auto& box : boxes) {
        // Both boxes ran on the application's own thread, with no owner widget.
        EXPECT_EQ(box.thread, qApp->thread());
        EXPECT_EQ(box.owner, nullptr);
    }
}

// A child window that notes its making and its end.
class NotingDialog : public ChildDialog {
public:
    // Pushes its kind onto ended when destroyed and counts LoadState calls in loads, letting the
    // test see refills and teardown order.
    NotingDialog(int kind, std::vector<int>& ended, int& loads)
        : ChildDialog(nullptr), kind_(kind), ended_(ended), loads_(loads)
    {
    }
    ~NotingDialog() override { ended_.push_back(kind_); }
    void LoadState() override { ++loads_; }

private:
    int kind_;
    std::vector<int>& ended_;
    int& loads_;
};

TEST(WindowKit, ChildWindowsAreMadeOnceReopenedAndTornDownNewestFirst)
{
    std::vector<int> ended;
    int made = 0;
    int loads = 0;
    {
        ChildWindows children;
        for (int kind : {1, 2, 3}) {
            // Each factory bumps made, so the test can tell a new window from a reused one.
            children.Register(kind, [&, kind] {
                ++made;
                return std::make_unique<NotingDialog>(kind, ended, loads);
            });
        }
        EXPECT_EQ(children.Open(4), nullptr) << "a kind without a factory opens nothing";
        ChildDialog* second = children.Open(2);
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(second->isVisible());
        children.Open(3);
        children.Open(1);
        // Each of the three first opens loaded state once.
        EXPECT_EQ(loads, 3);
        EXPECT_EQ(children.Open(2), second) << "the same window again";
        EXPECT_EQ(loads, 3) << "a visible window keeps its fields";
        // Hiding and reopening keeps the same window but loads its state again, unlike reopening a
        // visible one.
        second->hide();
        children.Open(2);
        EXPECT_EQ(loads, 4) << "a hidden window is refilled on reopening";
        EXPECT_EQ(made, 3);
        EXPECT_EQ(children.Find(3), children.Open(3));
    }
    // Windows were made in the order 2, 3, 1 and are destroyed in reverse when children goes out
    // of scope.
    EXPECT_EQ(ended, (std::vector<int>{1, 3, 2}));
}

TEST(WindowKit, ButtonRowRunsTheActionThenClosesAsAsked)
{
    QDialog dialog;
    int applied = 0;
    // OK runs its action and then accepts, Apply only runs its action and leaves the dialog open,
    // and Cancel has no action and rejects.
    const DialogButtonRow row = MakeDialogButtonRow(
        dialog, {
                    {QStringLiteral("OK"), [&] { ++applied; }, DialogButton::Then::Accept},
                    {QStringLiteral("Apply"), [&] { ++applied; }},
                    {QStringLiteral("Cancel"), {}, DialogButton::Then::Reject},
                });
    auto* layout = new QHBoxLayout(&dialog);
    layout->addLayout(row.layout);
    ASSERT_EQ(row.buttons.size(), 3u);
    EXPECT_EQ(row.buttons[1]->text(), QStringLiteral("Apply"));

    dialog.show();
    row.buttons[1]->click();
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(dialog.isVisible());
    row.buttons[0]->click();
    EXPECT_EQ(applied, 2);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Shown again so the Cancel click has an open dialog to reject.
    dialog.show();
    row.buttons[2]->click();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Saving calibration constants over an existing file asks first, as the other save dialogs do;
// only Yes lets the dialog name the file.
TEST(WindowKit, CalibrationSaveDialogAsksBeforeReplacingAFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty file under the name the dialog will select, so saving would replace it.
    const QString existing = folder.filePath(QStringLiteral("node5.tcc"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // Runs once answering No and once answering Yes, each with a fresh dialog.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        const std::unique_ptr<QFileDialog> dialog =
            QtFileDialogs::MakeCalibrationFileDialog(nullptr, CalibrationFileUse::Save);
        dialog->setDirectory(folder.path());
        dialog->selectFile(existing);
        QString asked;
        // Every 10 ms while accept() waits on its question, the timer looks for the active modal
        // message box, records its text and clicks the chosen answer; ticks before the box appears
        // do nothing.
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            asked = box->text();
            box->button(answer)->click();
        });
        answerer.start(10);
        static_cast<QDialog&>(*dialog).accept();  // the "Save" button's work
        answerer.stop();
        EXPECT_TRUE(asked.contains(QStringLiteral("node5.tcc"))) << asked.toStdString();
        // No leaves the dialog rejected; only Yes lets it accept.
        EXPECT_EQ(dialog->result(), answer == QMessageBox::Yes ? QDialog::Accepted : QDialog::Rejected);
    }
}

}  // namespace
}  // namespace orvane
