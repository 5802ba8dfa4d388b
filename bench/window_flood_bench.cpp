// Window thread under a flooded bus: two port windows on simulated buses, each flooded by a second
// simulated server writing frames back to back (pacing off). Measures the lateness of a 10 ms
// timer on the window thread (max and p99) and the process RSS over about 10 s.
//
// Runs on the offscreen platform. Usage: window_flood_bench [seconds]
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchWindowServices.h"
#include "BusFlooder.h"
#include "FloodedPorts.h"
#include "LatenessProbe.h"
#include "app/InterfaceSelection.h"
#include "canserver/ICanCallBack.h"
#include "setup/ComponentSetup.h"
#include "setup/ProgramSettings.h"
#include "sim/SimServer.h"

namespace {

using orvane::bench::BusFlooder;
using orvane::bench::FloodFrame;
using orvane::bench::RssKiB;

// PDO frames of node 1 (8 bytes).
std::vector<FloodFrame> PdoCycle()
{
    // Each cycle holds 256 frames on identifier 0x181 whose first data byte runs 0 to 255, so
    // frames in a row differ while bytes 2 and 3 stay 0x12 0x34.
    std::vector<FloodFrame> cycle;
    for (int i = 0; i < 256; ++i)
        cycle.push_back({0x181, 8, {static_cast<std::uint8_t>(i), 0, 0x12, 0x34, 0, 0, 0, 0}});
    return cycle;
}

// One RSS reading taken before the event loop starts, then one per sampler tick each second.
struct Figures {
    std::vector<long> rssKiB;
};

}  // namespace

int main(int argc, char** argv)
{
    // The platform has to be chosen before QApplication is built; a platform already named in the
    // environment is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A missing argument gives 10 s; zero, negative or non-numeric text is raised to 1 s.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QApplication app(argc, argv);

    orvane::bench::FloodedProgram program(true);
    orvane::InterfaceSelection& selection = program.Selection();
    const std::vector<std::string> ports = {"0", "1"};
    std::vector<std::unique_ptr<BusFlooder>> flooders;
    // Each port's window is opened and shown before its bus is flooded, e.g. port "0" gets a
    // flooder on "KVPortal+:0"; either step failing ends the run with code 1.
    for (const std::string& port : ports) {
        orvane::PortWindow* window = program.OpenShownPort(port);
        if (window == nullptr) return 1;
        flooders.push_back(std::make_unique<BusFlooder>("KVPortal+:" + port, PdoCycle()));
        if (!flooders.back()->Ok()) return 1;
    }

    Figures figures;
    orvane::bench::LatenessProbe lateness;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { figures.rssKiB.push_back(RssKiB()); });
    // This first reading keeps the list non-empty, so front, back and minmax_element below always
    // have an element to read.
    figures.rssKiB.push_back(RssKiB());
    lateness.Start();
    sampler.start(1000);
    QTimer::singleShot(seconds * 1000, &app, [] { QApplication::exit(0); });
    QApplication::exec();
    const double elapsed = lateness.Seconds();

    long long sent = 0;
    for (const auto& flooder : flooders) sent += flooder->Sent();
    // The flooders go once their sent totals are summed, before the lists are counted and the
    // ports closed.
    flooders.clear();
    int shown = 0;
    for (const std::string& port : ports)
        shown += selection.FindPort(port)->findChild<QListWidget*>()->count();
    selection.CloseAllPorts();

    const double p99 = lateness.P99Ms();
    const double maxLate = lateness.MaxMs();
    const auto [minRss, maxRss] = std::minmax_element(figures.rssKiB.begin(), figures.rssKiB.end());
    std::printf("window_flood_bench: %d ports flooded for %.1f s\n", static_cast<int>(ports.size()), elapsed);
    std::printf("  frames written by the flooders: %lld (%.0f frames/s)\n", sent, sent / elapsed);
    std::printf("  10 ms timer ticks: %zu, lateness p99 %.2f ms, max %.2f ms (target < 50 ms)\n",
                lateness.Ticks(), p99, maxLate);
    std::printf("  RSS: first %ld KiB, last %ld KiB, min %ld KiB, max %ld KiB\n", figures.rssKiB.front(),
                figures.rssKiB.back(), *minRss, *maxRss);
    std::printf("  RSS per second (KiB):");
    for (const long rss : figures.rssKiB) std::printf(" %ld", rss);
    std::printf("\n");
    std::printf("  lines in the two lists at the end: %d\n", shown);
    // Exit code 2 when the worst lateness reached 50 ms, so a script can tell a missed target from
    // a setup failure (1).
    return maxLate < 50.0 ? 0 : 2;
}
