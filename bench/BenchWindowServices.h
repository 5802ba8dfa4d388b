// Stand-ins for the boxes and file dialogs of the benchmarks that drive the windows: boxes are
// printed on standard error and answered OK; no file is ever chosen.
#pragma once

#include <QString>
#include <cstdio>

#include "ui/FileDialogs.h"
#include "ui/Prompter.h"

namespace orvane::bench {

class SilentPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString& caption, const QString& text, PromptButtons, QWidget*) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(text));
        return PromptAnswer::Ok;
    }
};

class NoFileDialogs : public FileDialogs {
public:
    QString ChooseLogFile(QWidget*) override { return {}; }
    QString ChooseCalibrationFile(QWidget*, CalibrationFileUse) override { return {}; }
    QString ChooseCsvFile(QWidget*) override { return {}; }
    // The recording of a Trace window goes to $TRACE_RECORD.
    QString ChooseTraceFileToSave(QWidget*) override { return qEnvironmentVariable("TRACE_RECORD"); }
};

}  // namespace orvane::bench
