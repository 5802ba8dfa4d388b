// The program-wide key table.
#include "app/KeyTable.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "ui/ChildDialog.h"

namespace orvane {
namespace {

// All three modifiers together, the combination the table needs for its letter keys.
constexpr Qt::KeyboardModifiers kAllThree = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

TEST(KeyTable, TranslatesExactlyItsKeys)
{
    int requests = 0;
    // The callback only counts how many expert requests Translate makes.
    KeyTable table([&requests] { ++requests; });
    // Each case gives a key, its modifiers, whether Translate consumes it, and how often the
    // callback fires. Only Ctrl+Shift+Alt+P fires it. D and T with all three modifiers, and
    // Return, keypad Enter and Tab without modifiers, are consumed silently. Any other modifier
    // set passes through.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
        int requests;
    } cases[] = {
        {Qt::Key_P, kAllThree, true, 1},
        {Qt::Key_Return, Qt::NoModifier, true, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, true, 0},
        {Qt::Key_Tab, Qt::NoModifier, true, 0},
        {Qt::Key_D, kAllThree, true, 0},
        {Qt::Key_T, kAllThree, true, 0},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, false, 0},
        {Qt::Key_P, Qt::NoModifier, false, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, false, 0},
        {Qt::Key_Return, Qt::ControlModifier, false, 0},
        {Qt::Key_X, kAllThree, false, 0},
        {Qt::Key_A, Qt::NoModifier, false, 0},
    };
    for (const auto& c : cases) {
        requests = 0;
        const QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(table.Translate(key), c.consumed) << c.key;
        EXPECT_EQ(requests, c.requests) << c.key;
    }
}

TEST(KeyTable, AsApplicationFilterKeepsKeysFromTheProgramsOwnWindows)
{
    KeyTable table([] {});
    // Installed as the application-wide filter, so it sees the key events of every window.
    qApp->installEventFilter(&table);
    ChildDialog window(nullptr);
    auto* field = new QLineEdit(&window);
    window.show();
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&returns] { ++returns; });
    QTest::keyClicks(field, QStringLiteral("ab"));
    QTest::keyClick(field, Qt::Key_Return);
    // Letters pass through, but Return is eaten, so returnPressed never fires while the filter is
    // installed.
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(returns, 0);
    qApp->removeEventFilter(&table);
    // Once the filter is removed, the same Return reaches the field.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
}

TEST(KeyTable, MessageBoxesAndOtherDialogsKeepEnter)
{
    KeyTable table([] {});
    qApp->installEventFilter(&table);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Sure?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.show();
    QTest::keyClick(&box, Qt::Key_Return);
    // A QMessageBox still gets Return, so its default button answers it.
    EXPECT_EQ(box.clickedButton(), box.button(QMessageBox::Yes)) << "Enter confirms a box";

    QDialog dialog;  // e.g. the file dialog: not one of the program's windows
    auto* name = new QLineEdit(&dialog);
    dialog.show();
    int returns = 0;
    QObject::connect(name, &QLineEdit::returnPressed, [&returns] { ++returns; });
    QTest::keyClick(name, Qt::Key_Return);
    // A plain QDialog is outside the table's scope too, so its fields still receive Return.
    EXPECT_EQ(returns, 1) << "a typed file name is accepted with Enter";
    qApp->removeEventFilter(&table);
}

}  // namespace
}  // namespace orvane
