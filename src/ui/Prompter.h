// Message boxes of the program go through a Prompter: the program shows QMessageBoxes, the tests
// script the answers.
//
// Thread rule: Ask runs on the window thread only. Workers use PostPrompt, which hands the box to
// the window thread and returns at once; such boxes have no owner window.
#pragma once

#include <QString>

class QWidget;

namespace orvane {

// YesNoDefaultNo: Yes and No with No the default button (the irreversible questions).
enum class PromptButtons { Ok, YesNo, YesNoDefaultNo };
enum class PromptAnswer { Ok, Yes, No };

class Prompter {
public:
    virtual ~Prompter() = default;
    // Window thread. A modal box with caption, text and buttons; owner null gives a box without
    // owner window. Returns the button pressed (No when a Yes/No box is closed otherwise).
    virtual PromptAnswer Ask(const QString& caption, const QString& text, PromptButtons buttons,
                             QWidget* owner) = 0;
};

// Any thread. Shows an "OK" box without owner on the window thread; never waits. The prompter
// must live until the application's event loop ends.
void PostPrompt(Prompter& prompter, const QString& caption, const QString& text);

}  // namespace orvane
