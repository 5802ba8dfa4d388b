// The program-wide key table, applied to every key press before it reaches one of the program's
// own windows (start window, port windows, their child windows):
//   Ctrl+Shift+Alt+P   expert-access request (handed to the callback, which posts it on)
//   Enter, Tab         consumed (no default-button activation, no focus stepping)
//   Ctrl+Shift+Alt+D   consumed
//   Ctrl+Shift+Alt+T   consumed
// Message boxes, file dialogs and menus keep their standard keys. Installed as an
// application-wide event filter.
//
// Thread rule: window thread only.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace orvane {

class KeyTable : public QObject {
    Q_OBJECT
public:
    explicit KeyTable(std::function<void()> expertAccessRequest, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Whether the table takes this key press (and runs its command).
    bool Translate(const QKeyEvent& key);
    // Whether the table applies to key presses for this widget: one of the program's own windows.
    static bool AppliesTo(const QWidget& widget);

private:
    std::function<void()> expertAccessRequest_;
};

}  // namespace orvane
