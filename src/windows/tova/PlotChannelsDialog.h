// The "Plot Channels" window of a port: a live plot of chosen analog channels of one TOVA node,
// counts from its PDO 2 or µV from its PDO 3, over a chosen time span (10 s to 10 min), with pause,
// zoom (drag a rectangle; right click zooms out) and the export of the visible samples to a CSV file.
// The data and the drawing rules are PlotTraces' and ChannelRecorder's; this window only shows them.
//
// Thread rule: window thread only. The recorder is a tap on the port's received frames and runs on
// the CAN server's callback threads; twenty times a second this window takes its batch (merged
// refresh), adds it to the traces and redraws a slice of the curves, each from at most two points
// per bucket of two pixels (fewer with many curves), however many samples the span holds. The recorder is
// shared with the port's tap list, so a delivery under way when this window goes still has it. The
// CSV file is written on a worker of its own (csvWriter_, last member) from the text made on the
// window thread; "Export CSV..." stays disabled until the write has ended.
#pragma once

#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "device/ChannelRecorder.h"
#include "device/PlotTraces.h"
#include "ui/ChildDialog.h"
#include "ui/WindowWorker.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QListWidget;
class QPushButton;
class QSpinBox;
class QValueAxis;

namespace orvane {

class FileDialogs;
class PortSession;
class Prompter;

class PlotChannelsDialog : public ChildDialog {
    Q_OBJECT
public:
    // Each tick takes the recorder's batch and redraws one of kSlices slices of the curves.
    static constexpr int kRefreshMilliseconds = 50;
    static constexpr int kSlices = 5;

    PlotChannelsDialog(QWidget* owner, PortSession& session, Prompter& prompter, FileDialogs& files);
    ~PlotChannelsDialog() override;

    // The node field from the port window's node proposal when it names a node.
    void LoadState() override;
    // Takes the recorder's batch and redraws (the timer's work, also for tests).
    void Refresh();
    const PlotTraces& Traces() const { return traces_; }
    // The time range on show, in seconds since the window was made.
    PlotRange VisibleRange() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* BuildControls();
    QWidget* BuildChannelList();
    QWidget* BuildChart();
    TovaSampleSource Source() const;
    // Node, source and channels from the controls: the recorder and the traces start afresh.
    void ApplySelection();
    void SetAllChannels(bool checked);
    void RebuildSeries();
    int Buckets() const;
    // Curves first to end - 1 of series_ for range.
    void DrawCurves(std::size_t first, std::size_t end, PlotRange range);
    // Lowest and highest value drawn.
    std::optional<std::pair<double, double>> ValueRange() const;
    // Every curve and the axes at once (a new choice, pause, zoom).
    void Redraw();
    void RedrawSlice();
    void SetAxes(PlotRange range, std::optional<std::pair<double, double>> values);
    void OnRangeChanged();
    void SetPaused(bool paused);
    void ResetZoom();
    void ExportCsv();
    void ShowStatus();

    PortSession& session_;
    Prompter& prompter_;
    FileDialogs& files_;
    const std::shared_ptr<ChannelRecorder> recorder_;
    PlotTraces traces_;

    QSpinBox* node_ = nullptr;
    QComboBox* source_ = nullptr;
    QComboBox* span_ = nullptr;
    QListWidget* channels_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* resetZoom_ = nullptr;
    QPushButton* export_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QValueAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    QLabel* status_ = nullptr;
    std::vector<std::pair<int, QLineSeries*>> series_;
    // Lowest and highest value of each curve as last drawn.
    std::vector<std::optional<std::pair<double, double>>> valueRanges_;
    int slice_ = 0;
    PlotRange sliceRange_;
    QTimer refreshTimer_;

    // The end of the range on show while paused; none while live.
    std::optional<double> frozenAt_;
    // The range the user zoomed to; none for the whole span.
    std::optional<PlotRange> zoom_;
    // Set while this window sets the axes itself, so that only the user's zoom counts as one.
    bool settingAxes_ = false;
    QString lastExport_;
    WindowWorker csvWriter_;  // last: joined before the fields above go
};

}  // namespace orvane
