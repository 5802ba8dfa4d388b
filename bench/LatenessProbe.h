// How late a 10 ms timer on the window thread fires: a window thread held up by anything (a flood,
// a wait on the bus) shows here. Start it, run the window thread, then read the figures.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace orvane::bench {

class LatenessProbe {
public:
    static constexpr int kTickMs = 10;

    LatenessProbe()
    {
        tick_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            lateMs_.push_back(std::max(0.0, (now - last_) / 1e6 - kTickMs));
            last_ = now;
        });
    }

    void Start()
    {
        clock_.start();
        last_ = clock_.nsecsElapsed();
        tick_.start(kTickMs);
    }
    void Stop() { tick_.stop(); }

    double Seconds() const { return clock_.elapsed() / 1000.0; }
    std::size_t Ticks() const { return lateMs_.size(); }
    double MaxMs() const { return lateMs_.empty() ? 0.0 : *std::max_element(lateMs_.begin(), lateMs_.end()); }
    double P99Ms() const
    {
        if (lateMs_.empty()) return 0.0;
        std::vector<double> sorted = lateMs_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    }

private:
    QElapsedTimer clock_;
    qint64 last_ = 0;
    QTimer tick_;
    std::vector<double> lateMs_;
};

}  // namespace orvane::bench
