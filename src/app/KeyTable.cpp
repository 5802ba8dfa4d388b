#include "app/KeyTable.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "app/InterfaceSelection.h"
#include "app/PortWindow.h"
#include "ui/ChildDialog.h"

namespace orvane {

namespace {

constexpr Qt::KeyboardModifiers kAllThree = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;

// The modifiers that count: the keypad flag does not make Enter a different key.
Qt::KeyboardModifiers Modifiers(const QKeyEvent& key)
{
    return key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

}  // namespace

KeyTable::KeyTable(std::function<void()> expertAccessRequest, QObject* parent)
    : QObject(parent), expertAccessRequest_(std::move(expertAccessRequest))
{
}

bool KeyTable::Translate(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = Modifiers(key);
    if (modifiers == Qt::NoModifier) {
        return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Tab;
    }
    if (modifiers != kAllThree) return false;
    switch (key.key()) {
        case Qt::Key_P:
            if (expertAccessRequest_) expertAccessRequest_();
            return true;
        case Qt::Key_D:
        case Qt::Key_T:
            return true;
        default:
            return false;
    }
}

bool KeyTable::AppliesTo(const QWidget& widget)
{
    const QWidget* window = widget.window();
    return dynamic_cast<const InterfaceSelection*>(window) != nullptr ||
           dynamic_cast<const PortWindow*>(window) != nullptr ||
           dynamic_cast<const ChildDialog*>(window) != nullptr;
}

bool KeyTable::eventFilter(QObject* watched, QEvent* event)
{
    // Only the press carries the command; the widget-to-parent propagation of an unhandled press
    // passes through here again, but a translated press never gets that far.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        AppliesTo(*static_cast<QWidget*>(watched))) {
        return Translate(*static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orvane
