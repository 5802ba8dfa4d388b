// The program's Prompter: a modal QMessageBox.
//
// Thread rule: window thread only (see Prompter).
#pragma once

#include "ui/Prompter.h"

namespace orvane {

class MessageBoxPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString& caption, const QString& text, PromptButtons buttons,
                     QWidget* owner) override;
};

}  // namespace orvane
