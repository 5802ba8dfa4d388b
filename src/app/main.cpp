// Orvane+: the start window and its message loop. "--render-windows <dir>" saves every window as
// a PNG instead (offscreen, on a simulated port).
#include <QApplication>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/AppIcon.h"
#include "app/ComponentSetup.h"
#include "app/InterfaceSelection.h"
#include "app/KeyTable.h"
#include "app/WindowRenderer.h"
#include "app/logic/DisplayFallback.h"
#include "ui/MessageBoxPrompter.h"
#include "ui/QtFileDialogs.h"

namespace {

std::optional<QString> RenderFolder(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--render-windows") == 0) return QString::fromLocal8Bit(argv[i + 1]);
    }
    return std::nullopt;
}

// Picks the platform before the QApplication exists. False when there is nowhere to show windows.
bool ChoosePlatform(bool rendering)
{
    if (rendering) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    if (orvane::LacksDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                             std::getenv("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr, "%s\n", orvane::kNoDisplayMessage);
        return false;
    }
    return true;
}

QString JoinedErrors(const std::vector<std::string>& errors)
{
    QString text;
    for (const std::string& error : errors) text += QString::fromStdString(error) + QLatin1Char('\n');
    return text.trimmed();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<QString> renderFolder = RenderFolder(argc, argv);
    if (!ChoosePlatform(renderFolder.has_value())) return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane+"));
    QApplication::setWindowIcon(orvane::AppIcon());
    QApplication::setQuitOnLastWindowClosed(false);

    if (renderFolder) return orvane::RenderWindows(*renderFolder) ? 0 : 1;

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
    if (!setup.errors.empty()) {
        QTimer::singleShot(0, &selection, [&] {
            prompter.Ask(QStringLiteral("Warning"), JoinedErrors(setup.errors), orvane::PromptButtons::Ok,
                         &selection);
        });
    }
    const int code = QApplication::exec();
    app.removeEventFilter(&keys);
    selection.CloseAllPorts();
    return code;
}
