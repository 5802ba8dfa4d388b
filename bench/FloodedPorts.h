// The set-up of the benchmarks that flood the program's windows: the start window on simulated
// buses without pacing, and a port window opened on it and shown.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchWindowServices.h"
#include "app/AppServices.h"
#include "app/InterfaceSelection.h"
#include "app/PortWindow.h"
#include "setup/ComponentSetup.h"
#include "setup/ProgramSettings.h"

namespace orvane::bench {

// The program's start window on the default settings, the "KVPortal+" buses unpaced and, with
// withNodes false, without simulated nodes (the flooder is then the only sender).
class FloodedProgram {
public:
    explicit FloodedProgram(bool withNodes) : settings_(Unpaced(withNodes)), selection_(Services())
    {
        selection_.show();
    }

    InterfaceSelection& Selection() { return selection_; }

    // Opens "KVPortal+" port and waits (at most 5 s) until its window shows; null, with a line on
    // standard error, when it does not.
    PortWindow* OpenShownPort(const std::string& port)
    {
        QElapsedTimer waited;
        waited.start();
        const bool started = selection_.OpenPort(0, port);
        while (started && selection_.FindPort(port) != nullptr && !selection_.FindPort(port)->isVisible() &&
               waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        PortWindow* window = selection_.FindPort(port);
        if (window == nullptr || !window->isVisible()) {
            std::fprintf(stderr, "port %s did not open\n", port.c_str());
            return nullptr;
        }
        return window;
    }

private:
    static Settings Unpaced(bool withNodes)
    {
        Settings settings = DefaultSettings();
        settings.bindings["KVPortal+"].pacing = false;
        if (!withNodes) settings.bindings["KVPortal+"].nodes.clear();
        return settings;
    }
    AppServices Services()
    {
        return {BuildRegistry(settings_), settings_.passwordSha256, &prompter_, &files_};
    }

    Settings settings_;
    SilentPrompter prompter_;
    NoFileDialogs files_;
    InterfaceSelection selection_;
};

}  // namespace orvane::bench
