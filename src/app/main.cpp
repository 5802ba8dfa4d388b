// Orvane+: the start window and its message loop. "--help" and "--version" answer on standard
// output without a display.
#include <QApplication>
#include <QString>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "app/AppIcon.h"
#include "app/InterfaceSelection.h"
#include "app/KeyTable.h"
#include "app/StartFaults.h"
#include "app/logic/DisplayFallback.h"
#include "app/logic/TimeZonePin.h"
#include "dictionary/EdsFolder.h"
#include "setup/ComponentSetup.h"
#include "ui/MessageBoxPrompter.h"
#include "ui/QtFileDialogs.h"

namespace {

constexpr const char* kHelp =
    "Usage: orvane [--help] [--version]\n"
    "\n"
    "Orvane+ watches a CAN bus, acts as its CANopen master and configures TOVA analog I/O nodes,\n"
    "in windows: the \"Interface selection\" window opens a port of a card family, and the port's\n"
    "window shows its traffic and leads to the node windows.\n"
    "\n"
    "Options:\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "The card families and their servers are set in the settings file\n"
    "(~/.config/orvane.conf). The program needs a display; orvane-cli does the same on the\n"
    "command line.\n";

// --help or --version: answered at once, true. Anything else is left to the toolkit.
bool AnswerOption(int argc, char** argv)
{
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kHelp, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("orvane (Orvane+) %s\n", ORVANE_VERSION);
        return true;
    }
    return false;
}

std::optional<std::string> Environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// The folder the settings name, else the default one under the user's data folder; empty without
// either.
std::string EdsFolderInForce(const orvane::Settings& settings)
{
    if (!settings.edsFolder.empty()) return settings.edsFolder;
    return orvane::dictionary::DefaultEdsFolder(Environment("XDG_DATA_HOME"), Environment("HOME"))
        .value_or("");
}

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
    if (AnswerOption(argc, argv)) return 0;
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
    orvane::AppServices services{setup.registry, setup.settings.passwordSha256, &prompter, &fileDialogs};
    services.identifying = {setup.settings.identifyNodes, EdsFolderInForce(setup.settings)};
    services.sdoMaxTransferSize = setup.settings.sdo.maxTransferSize;
    services.traceBudgetBytes = std::uint64_t{setup.settings.traceBudgetMib} * 1024 * 1024;
    services.sdoBlockThreshold = setup.settings.sdo.blockThreshold;
    services.edsFolder = services.identifying.edsFolder;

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
