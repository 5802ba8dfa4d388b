// orvane-render-windows FOLDER: saves every window of the program as a PNG file in FOLDER, on
// Qt's offscreen platform unless another one is chosen.
#include <QApplication>
#include <QString>
#include <cstdio>

#include "app/AppIcon.h"
#include "tools/render/WindowRenderer.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane+"));
    QApplication::setWindowIcon(orvane::AppIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    return orvane::RenderWindows(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
