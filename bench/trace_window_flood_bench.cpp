// The Trace window under a flooded bus: one port flooded by a second simulated server writing
// frames back to back (pacing off), its Trace window open and following. The first third shows
// every entry, the second a filter (node 1 in PDO 1, on every other frame), the last a "Find" for a
// text no row holds, over all rows. Measures the lateness of a 10 ms timer on the window thread
// (max and p99) and the rows and entries at the end.
//
// Runs on the offscreen platform. Usage: trace_window_flood_bench [seconds]
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchWindowServices.h"
#include "BusFlooder.h"
#include "FloodedPorts.h"
#include "LatenessProbe.h"
#include "app/InterfaceSelection.h"
#include "windows/trace/TraceWindow.h"

namespace {

using orvane::bench::BusFlooder;
using orvane::bench::FloodFrame;
using orvane::bench::RssKiB;

// PDO 1 frames of nodes 1 and 2, by turns (8 bytes).
std::vector<FloodFrame> PdoCycle()
{
    std::vector<FloodFrame> cycle;
    for (int i = 0; i < 256; ++i)
        cycle.push_back({static_cast<std::uint16_t>(0x181 + (i % 2)),
                         8,
                         {static_cast<std::uint8_t>(i), 0, 0x12, 0x34, 0, 0, 0, 0}});
    return cycle;
}

void Press(QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == text) button->click();
    }
}

void SetField(QWidget& window, const QString& tipStart, const QString& text)
{
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        if (field->toolTip().startsWith(tipStart)) field->setText(text);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 12;
    QApplication app(argc, argv);

    orvane::bench::FloodedProgram program(true);
    orvane::PortWindow* port = program.OpenShownPort("0");
    if (port == nullptr) return 1;
    port->OpenChild(orvane::ChildWindow::Trace);
    auto* trace = port->findChild<orvane::TraceWindow*>();
    if (trace == nullptr) return 1;
    BusFlooder flooder("KVPortal+:0", PdoCycle());
    if (!flooder.Ok()) return 1;

    // One probe per third: all rows, filtered, find running.
    orvane::bench::LatenessProbe phases[3];
    phases[0].Start();
    const int third = seconds * 1000 / 3;
    std::uint64_t filteredRows = 0;
    QTimer::singleShot(third, trace, [&] {
        phases[0].Stop();
        phases[1].Start();
        SetField(*trace, QStringLiteral("Node IDs"), QStringLiteral("1"));
        Press(*trace, QStringLiteral("Apply"));
    });
    QTimer::singleShot(2 * third, trace, [&] {
        phases[1].Stop();
        phases[2].Start();
        filteredRows = trace->Model().Rows();
        for (QLineEdit* field : trace->findChildren<QLineEdit*>()) {
            if (field->maxLength() == 256 && field->toolTip().isEmpty())
                field->setText(QStringLiteral("no such row"));
        }
        Press(*trace, QStringLiteral("Next"));
    });
    QTimer::singleShot(seconds * 1000, &app, [] { QApplication::exit(0); });
    QApplication::exec();
    const double elapsed = phases[0].Seconds();
    const long long sent = flooder.Sent();
    const std::uint64_t rows = trace->Model().Rows();
    const orvane::FrameStore& store = port->Connection().Trace();
    const std::uint64_t appended = store.Appended();
    const std::uint64_t held = store.Snapshot().Size();
    const std::uint64_t bytes = store.BytesHeld();
    program.Selection().CloseAllPorts();

    std::printf("trace_window_flood_bench: one port flooded for %.1f s, its Trace window open\n", elapsed);
    std::printf("  frames written by the flooder: %lld (%.0f frames/s)\n", sent, sent / elapsed);
    std::printf("  trace: %llu entries appended, %llu held in %.1f MiB (%.1f bytes each)\n",
                static_cast<unsigned long long>(appended), static_cast<unsigned long long>(held),
                bytes / 1048576.0, held == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(held));
    std::printf("  rows: %llu filtered to node 1 at two thirds, %llu at the end (filtered, find running)\n",
                static_cast<unsigned long long>(filteredRows), static_cast<unsigned long long>(rows));
    const char* names[3] = {"all rows", "filter applied, matching", "find running"};
    double worst = 0;
    for (int i = 0; i < 3; ++i) {
        std::printf("  %-26s 10 ms timer ticks: %zu, lateness p99 %.2f ms, max %.2f ms (target < 50 ms)\n",
                    names[i], phases[i].Ticks(), phases[i].P99Ms(), phases[i].MaxMs());
        worst = std::max(worst, phases[i].MaxMs());
    }
    std::printf("  RSS at the end: %ld KiB\n", RssKiB());
    return worst < 50.0 ? 0 : 2;
}
