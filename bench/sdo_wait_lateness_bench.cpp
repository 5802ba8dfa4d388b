// The window thread while the SDO Client waits for a node that never answers: a port window on a
// simulated bus, its "SDO Client" window reading from node 20 (nobody there) again and again, each
// read waiting out the whole SDO time-out. Measures the lateness of a 10 ms timer on the window
// thread over the waits (max and p99) and counts the reads that came back with their message.
//
// Runs on the offscreen platform. Usage: sdo_wait_lateness_bench [reads]
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "LatenessProbe.h"
#include "app/AppTestSupport.h"

namespace {

using orvane::test::AppHarness;
using orvane::test::Click;
using orvane::test::ControlAfterLabel;
using orvane::test::FindButton;
using orvane::test::FindWindow;

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QApplication app(argc, argv);

    AppHarness harness;
    orvane::PortWindow* port = harness.OpenSimulatedPort("0");
    if (port == nullptr) {
        std::fprintf(stderr, "port 0 did not open\n");
        return 1;
    }
    port->OpenChild(orvane::ChildWindow::SdoClient);
    QWidget* window = FindWindow(QStringLiteral("SDO Client"));
    if (window == nullptr) {
        std::fprintf(stderr, "no SDO Client window\n");
        return 1;
    }
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("Node ID (dec.):"))->setText(QStringLiteral("20"));
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("OD Index (hex.):"))
        ->setText(QStringLiteral("1000"));
    ControlAfterLabel<QLineEdit>(*window, QStringLiteral("OD Sub-index (hex.):"))
        ->setText(QStringLiteral("0"));
    QPushButton* read = FindButton(*window, QStringLiteral("Read"));

    orvane::bench::LatenessProbe lateness;
    lateness.Start();
    int answered = 0;
    for (int i = 0; i < reads; ++i) {
        const std::size_t promptsBefore = harness.prompter.prompts.size();
        Click(*window, QStringLiteral("Read"));
        QElapsedTimer waited;
        waited.start();
        while (harness.prompter.prompts.size() == promptsBefore && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        answered += harness.prompter.prompts.size() > promptsBefore && read->isEnabled();
    }
    lateness.Stop();
    const double seconds = lateness.Seconds();
    std::printf("reads from a silent node: %d, answered with their message: %d, over %.1f s\n", reads,
                answered, seconds);
    std::printf("window-thread timer (10 ms) late by: max %.1f ms, p99 %.1f ms, over %zu ticks\n",
                lateness.MaxMs(), lateness.P99Ms(), lateness.Ticks());
    if (!harness.prompter.prompts.empty())
        std::printf("message: [%s] %s\n", qPrintable(harness.prompter.prompts.back().caption),
                    qPrintable(harness.prompter.prompts.back().text));
    return answered == reads ? 0 : 1;
}
