// Orvane+: the start window and its message loop. "--render-windows <dir>" saves every window as
// a PNG instead (offscreen, on a simulated port).
#include <QApplication>
#include <QString>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/AppIcon.h"
#include "app/ComponentSetup.h"
#include "app/InterfaceSelection.h"
#include "app/KeyTable.h"
#include "app/StartFaults.h"
#include "app/logic/DisplayFallback.h"
#include "app/logic/TimeZonePin.h"
#include "ui/MessageBoxPrompter.h"
#include "ui/QtFileDialogs.h"

namespace {

// Picks the platform before the QApplication exists. False when there is nowhere to show windows.
bool ChoosePlatform()
{
    if (orvane::LacksDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                             std::getenv("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr, "%s\n", orvane::kNoDisplayMessage);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    orvane::PinLocalTimeZone();
    // A file size limit makes a write fail with "File too large" instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!ChoosePlatform()) return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane+"));
    QApplication::setWindowIcon(orvane::AppIcon());
    QApplication::setQuitOnLastWindowClosed(false);

    const orvane::ComponentSetup setup = orvane::LoadComponents();
    orvane::MessageBoxPrompter prompter;
    orvane::QtFileDialogs fileDialogs;
    const orvane::AppServices services{setup.registry, setup.settings.passwordSha256, &prompter,
                                       &fileDialogs};

    orvane::InterfaceSelection selection(services);
    orvane::KeyTable keys([&selection] { selection.PostExpertAccessRequest(); });
    app.installEventFilter(&keys);
    QObject::connect(&selection, &orvane::InterfaceSelection::exitConfirmed, &app,
                     [] { QApplication::exit(0); });
    selection.show();
    QTimer::singleShot(0, &selection,
                       [&] { orvane::ReportStartFaults(setup.errors, prompter, &selection, stderr); });
    const int code = QApplication::exec();
    app.removeEventFilter(&keys);
    selection.CloseAllPorts();
    return code;
}
