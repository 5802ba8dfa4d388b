// The program's receive road as the peer benchmark measures it: one port window (offscreen) on a
// QtSerialBus bus, "TOVA" display format, logging to a file. Runs until the log file has stopped
// growing for IDLE_MS after the first frame, then prints the lines it logged and its CPU time.
//
// With TRACE_RECORD=FILE in the environment the port's Trace window is open too, following the
// newest entry and recording to FILE (a pcapng capture for a .pcapng name, else a candump log).
// With IDLE_SECONDS=N in the environment it measures an open port without traffic instead: the CPU
// the whole process takes over N seconds, printed as a share of one core.
//
// Usage: peer_receiver PLUGIN DEVICE_PATTERN PORT LOGFILE [IDLE_MS]
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "BenchWindowServices.h"
#include "app/PortWindow.h"
#include "app/logic/TimeZonePin.h"
#include "setup/ComponentSetup.h"
#include "setup/ProgramSettings.h"
#include "ui/FileDialogs.h"
#include "ui/Prompter.h"

namespace {

constexpr int kSettleMs = 1000;

using orvane::bench::NoFileDialogs;
using orvane::bench::SilentPrompter;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long Lines(const std::string& path)
{
    std::ifstream file(path);
    long lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    return lines;
}

std::uintmax_t SizeOf(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

QAction* MenuAction(QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

QPushButton* Button(QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// "Data" > "Trace...", then "Record..." (the file from $TRACE_RECORD), as a user would.
bool OpenRecordingTrace(QWidget& portWindow)
{
    QAction* trace = MenuAction(portWindow, QStringLiteral("Trace..."));
    if (trace == nullptr) return false;
    trace->trigger();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->windowTitle().startsWith(QStringLiteral("Trace - "))) continue;
        QPushButton* record = Button(*top, QStringLiteral("Record..."));
        if (record == nullptr) return false;
        record->click();
        return Button(*top, QStringLiteral("Stop Recording")) != nullptr;
    }
    std::fprintf(stderr, "no Trace window opened\n");
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    orvane::PinLocalTimeZone();  // as the program does
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PLUGIN DEVICE_PATTERN PORT LOGFILE [IDLE_MS]\n", argv[0]);
        return 2;
    }
    const std::string logFile = argv[4];
    const int idleMs = argc > 5 ? std::atoi(argv[5]) : 3000;

    orvane::Settings settings = orvane::DefaultSettings();
    orvane::ServerBinding& binding = settings.bindings["NIPortal+"];
    binding.kind = orvane::ServerBinding::Kind::QtSerialBus;
    binding.plugin = argv[1];
    binding.devicePattern = argv[2];
    SilentPrompter prompter;
    NoFileDialogs dialogs;
    const orvane::AppServices services{orvane::BuildRegistry(settings), settings.passwordSha256, &prompter,
                                       &dialogs};
    // Without an owner the window deletes itself when closed.
    QPointer<orvane::PortWindow> window = new orvane::PortWindow(services, nullptr, argv[3]);
    std::optional<bool> opened;
    window->OpenPort(1, argv[3], "125000", [&](bool ok) { opened = ok; });
    while (!opened) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!*opened) return 1;
    window->show();
    window->Connection().SetDisplayFormat(2);  // "TOVA"
    window->Log().SetLogFile(true, logFile);
    window->Log().SetShowOutgoing(false);
    if (!qEnvironmentVariable("TRACE_RECORD").isEmpty() && !OpenRecordingTrace(*window)) return 1;

    // The window's first layout and paint (fonts, glyph caches) are its start, not the receive road:
    // the count begins once they are done.
    {
        QEventLoop settle;
        QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const double cpuAtStart = CpuSeconds();
    // The flood may start now (the VM run waits for this file: starting a window there takes seconds).
    if (const QString ready = qEnvironmentVariable("READY_FILE"); !ready.isEmpty())
        std::ofstream(ready.toStdString());
    if (const int idleSeconds = qEnvironmentVariableIntValue("IDLE_SECONDS"); idleSeconds > 0) {
        QEventLoop quiet;
        QTimer::singleShot(idleSeconds * 1000, &quiet, &QEventLoop::quit);
        quiet.exec();
        const double cpu = CpuSeconds() - cpuAtStart;
        std::printf("idle %d s cpu %.3f s, %.3f %% of a core\n", idleSeconds, cpu, cpu * 100.0 / idleSeconds);
        window->ClosePortConnection();
        delete window;
        return 0;
    }
    // A loop of our own: quitting the application would close (and so delete) the window first.
    QEventLoop loop;
    QElapsedTimer idle;
    std::uintmax_t seen = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const std::uintmax_t now = SizeOf(logFile);
        if (now != seen) {
            seen = now;
            idle.restart();
        }
        if (window == nullptr || (seen > 0 && idle.elapsed() > idleMs)) loop.quit();
    });
    poll.start(200);
    loop.exec();
    if (window == nullptr) {
        std::fprintf(stderr, "the port window closed itself\n");
        return 1;
    }
    window->Log().FlushLogFile();
    const double cpu = CpuSeconds() - cpuAtStart;
    window->ClosePortConnection();
    delete window;
    std::printf("logged %ld cpu %.3f\n", Lines(logFile), cpu);
    return 0;
}
