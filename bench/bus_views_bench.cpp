// Window thread under a flooded bus with the bus views open: two port windows on simulated buses,
// each flooded (pacing off) by a second simulated server with the analog PDO 3 frames of node 5 on
// all 64 channels, a heartbeat of node 5 and an emergency of node 7 among them. Each port shows its
// status line, its "Node Overview" window and its "Plot Channels" window with all 64 channels of
// node 5 in µV over 10 minutes. Measures the lateness of a 10 ms timer on the window thread (max
// and p99) and the process RSS each second.
//
// Runs on the offscreen platform. Usage: bus_views_bench [seconds]; NO_PLOT=1 or NO_OVERVIEW=1 in
// the environment leave that window closed, for comparison.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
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
#include "setup/ComponentSetup.h"
#include "setup/ProgramSettings.h"
#include "windows/tova/PlotChannelsDialog.h"

namespace {

using orvane::bench::BusFlooder;
using orvane::bench::FloodFrame;
using orvane::bench::RssKiB;

// Node 5's 64 channels in µV, its heartbeat, and one emergency of node 7.
std::vector<FloodFrame> ViewsCycle()
{
    std::vector<FloodFrame> cycle;
    for (int round = 0; round < 4; ++round) {
        for (int channel = 0; channel < 64; ++channel) {
            const auto level = static_cast<std::uint8_t>(channel * 4 + round);
            cycle.push_back({0x385, 6, {static_cast<std::uint8_t>(channel), 0, level, 0x10, 0, 0}});
        }
    }
    cycle.push_back({0x705, 1, {0x05}});
    cycle.push_back({0x087, 8, {0x10, 0x23, 0x03, 0, 0, 0, 0, 0}});
    return cycle;
}

QPushButton* Button(QWidget& window, const QString& text)
{
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// Opens the overview and the plot of node 5, all channels in µV over 10 minutes.
bool OpenViews(orvane::PortWindow& port)
{
    if (qEnvironmentVariableIsSet("NO_OVERVIEW") == false) port.OpenChild(orvane::ChildWindow::NodeOverview);
    if (qEnvironmentVariableIsSet("NO_PLOT")) return true;
    port.OpenChild(orvane::ChildWindow::PlotChannels);
    auto* plot = port.findChild<orvane::PlotChannelsDialog*>();
    if (plot == nullptr || Button(*plot, QStringLiteral("All")) == nullptr) return false;
    for (QComboBox* box : plot->findChildren<QComboBox*>()) {
        if (box->findText(QStringLiteral("10 min")) >= 0)
            box->setCurrentIndex(box->findText(QStringLiteral("10 min")));
        if (box->count() == 2) box->setCurrentIndex(1);
    }
    Button(*plot, QStringLiteral("All"))->click();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QApplication app(argc, argv);

    orvane::bench::FloodedProgram program(false);
    orvane::InterfaceSelection& selection = program.Selection();
    const std::vector<std::string> ports = {"0", "1"};
    std::vector<std::unique_ptr<BusFlooder>> flooders;
    for (const std::string& port : ports) {
        orvane::PortWindow* window = program.OpenShownPort(port);
        if (window == nullptr) return 1;
        if (!OpenViews(*window)) return 1;
        flooders.push_back(std::make_unique<BusFlooder>("KVPortal+:" + port, ViewsCycle()));
        if (!flooders.back()->Ok()) return 1;
    }

    std::vector<long> rssKiB{RssKiB()};
    orvane::bench::LatenessProbe lateness;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { rssKiB.push_back(RssKiB()); });
    lateness.Start();
    sampler.start(1000);
    QTimer::singleShot(seconds * 1000, &app, [] { QApplication::exit(0); });
    QApplication::exec();
    const double elapsed = lateness.Seconds();

    long long sent = 0;
    for (const auto& flooder : flooders) sent += flooder->Sent();
    flooders.clear();
    std::size_t held = 0;
    unsigned long long leftOut = 0;
    for (const std::string& port : ports) {
        const auto* plot = selection.FindPort(port)->findChild<orvane::PlotChannelsDialog*>();
        if (plot == nullptr) continue;
        held += plot->Traces().TotalSamples();
        leftOut += plot->Traces().Dropped();
    }
    selection.CloseAllPorts();

    const auto [minRss, maxRss] = std::minmax_element(rssKiB.begin(), rssKiB.end());
    std::printf("bus_views_bench: %d ports flooded for %.1f s, overview and 64-channel plot open on each\n",
                static_cast<int>(ports.size()), elapsed);
    std::printf("  frames written by the flooders: %lld (%.0f frames/s)\n", sent, sent / elapsed);
    std::printf("  10 ms timer ticks: %zu, lateness p99 %.2f ms, max %.2f ms (target p99 < 50 ms)\n",
                lateness.Ticks(), lateness.P99Ms(), lateness.MaxMs());
    std::printf(
        "  samples held by the two plots at the end: %zu (budget %zu each); left out by the recorders: "
        "%llu\n",
        held, orvane::PlotTraces::kSampleBudget, leftOut);
    std::printf("  RSS: first %ld KiB, last %ld KiB, min %ld KiB, max %ld KiB\n", rssKiB.front(),
                rssKiB.back(), *minRss, *maxRss);
    std::printf("  RSS per second (KiB):");
    for (const long rss : rssKiB) std::printf(" %ld", rss);
    std::printf("\n");
    return lateness.P99Ms() < 50.0 ? 0 : 2;
}
