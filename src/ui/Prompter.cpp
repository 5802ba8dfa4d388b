/*
 * Posts an OK prompt to the application object's event queue, so any thread can show a box without
 * waiting.
 */
#include "ui/Prompter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvane {

void PostPrompt(Prompter& prompter, const QString& caption, const QString& text)
{
    // Caption and text are captured by value for the queued call, but the prompter is captured by
    // reference.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&prompter, caption, text] { prompter.Ask(caption, text, PromptButtons::Ok, nullptr); },
        Qt::QueuedConnection);
}

}  // namespace orvane
