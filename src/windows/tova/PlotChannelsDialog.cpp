/*
 * Live plot window for one TOVA node's analog channels. A shared ChannelRecorder, registered as a
 * tap on the port connection, gathers samples for the chosen node and source. A timer takes the
 * recorder's batch, feeds it into traces_, and redraws one slice of the line series per tick. The
 * time axis follows the live span unless the view is paused (frozenAt_) or zoomed (zoom_).
 * settingAxes_ separates the window's own axis changes from the user's zoom, which arrive through
 * the time axis's rangeChanged signal. ApplySelection must run after any change of node, source or
 * channels, since it re-selects the recorder, resets the traces' channel set and rebuilds the
 * series. Export writes the visible samples as CSV on csvWriter_'s worker.
 */
#include "windows/tova/PlotChannelsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <chrono>

#include "canopen/PortSession.h"
#include "device/PlotCsv.h"
#include "protocol/TovaObjectMap.h"
#include "ui/FileDialogs.h"
#include "ui/Prompter.h"

namespace orvane {

namespace {

// One entry of the time span combo box: the shown text and the span in seconds that traces_ keeps
// on screen.
struct SpanEntry {
    const char* text;
    double seconds;
};
constexpr SpanEntry kSpans[] = {{"10 s", 10},   {"30 s", 30},   {"1 min", 60},
                                {"2 min", 120}, {"5 min", 300}, {"10 min", 600}};
// An index into kSpans: entry 2, the one-minute span.
constexpr int kDefaultSpan = 2;
constexpr int kDefaultNode = 5;
// Channels drawn at first.
constexpr int kFirstChannels = 4;
// Curves drawn with a legend at most; more would fill the window with it.
constexpr int kMaxLegendEntries = 16;
// Pixels per decimation bucket, and the bucket count's bounds.
constexpr int kPixelsPerBucket = 2;
constexpr int kMinBuckets = 50;
constexpr int kMaxBuckets = 1000;
// Points handed to the chart in all per redraw at most: with many curves each gets fewer buckets,
// as the chart's own work grows with the points it is given.
constexpr int kPointBudget = 8192;

// Seconds since the recorder's start, which is the window's construction time, so all plot times
// share one zero.
double Now(const ChannelRecorder& recorder)
{
    return recorder.Seconds(std::chrono::steady_clock::now());
}

}  // namespace

// The recorder's start time is taken here. LoadState may change node_'s value and so already
// trigger ApplySelection through valueChanged; the explicit ApplySelection afterwards covers the
// case where the proposal is out of range or equals the default.
PlotChannelsDialog::PlotChannelsDialog(QWidget* owner, PortSession& session, Prompter& prompter,
                                       FileDialogs& files)
    : ChildDialog(owner),
      session_(session),
      prompter_(prompter),
      files_(files),
      recorder_(std::make_shared<ChannelRecorder>(std::chrono::steady_clock::now())),
      csvWriter_(*this)
{
    setWindowTitle(QStringLiteral("Plot Channels"));
    auto* body = new QHBoxLayout;
    body->addWidget(BuildChannelList());
    body->addWidget(BuildChart(), 1);
    status_ = new QLabel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildControls());
    layout->addLayout(body, 1);
    layout->addWidget(status_);
    resize(1000, 560);

    refreshTimer_.setInterval(kRefreshMilliseconds);
    connect(&refreshTimer_, &QTimer::timeout, this, &PlotChannelsDialog::Refresh);
    session_.Connection().Taps().Add(recorder_);
    LoadState();
    ApplySelection();
}

// The tap is removed by raw pointer. The shared recorder itself lives on while a delivery still
// holds it.
PlotChannelsDialog::~PlotChannelsDialog()
{
    session_.Connection().Taps().Remove(recorder_.get());
    // The chart goes with the child widgets, after this object's members: nothing of it may call
    // back here then.
    disconnect(timeAxis_, nullptr, this, nullptr);
}

QWidget* PlotChannelsDialog::BuildControls()
{
    node_ = new QSpinBox;
    // CANopen node IDs run from 1 to 127; LoadState only takes a proposal within this range.
    node_->setRange(1, 127);
    node_->setValue(kDefaultNode);
    source_ = new QComboBox;
    source_->addItem(QStringLiteral("ADC counts (PDO 2)"));
    source_->addItem(QStringLiteral("Voltage in \u00b5V (PDO 3)"));
    span_ = new QComboBox;
    for (const SpanEntry& entry : kSpans) span_->addItem(QString::fromLatin1(entry.text));
    span_->setCurrentIndex(kDefaultSpan);
    pause_ = new QPushButton(QStringLiteral("Pause"));
    pause_->setCheckable(true);
    resetZoom_ = new QPushButton(QStringLiteral("Reset Zoom"));
    export_ = new QPushButton(QStringLiteral("Export CSV..."));

    connect(node_, &QSpinBox::valueChanged, this, &PlotChannelsDialog::ApplySelection);
    connect(source_, &QComboBox::currentIndexChanged, this, &PlotChannelsDialog::ApplySelection);
    // An index of -1, as when the combo box is emptied, changes nothing. A new span drops any
    // zoom, because the zoomed range belongs to the old span.
    connect(span_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        traces_.SetSpan(kSpans[index].seconds);
        zoom_.reset();
        Redraw();
    });
    connect(pause_, &QPushButton::toggled, this, &PlotChannelsDialog::SetPaused);
    connect(resetZoom_, &QPushButton::clicked, this, &PlotChannelsDialog::ResetZoom);
    connect(export_, &QPushButton::clicked, this, &PlotChannelsDialog::ExportCsv);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Node:")));
    layout->addWidget(node_);
    layout->addWidget(new QLabel(QStringLiteral("Values:")));
    layout->addWidget(source_);
    layout->addWidget(new QLabel(QStringLiteral("Time span:")));
    layout->addWidget(span_);
    layout->addStretch();
    layout->addWidget(pause_);
    layout->addWidget(resetZoom_);
    layout->addWidget(export_);
    return row;
}

QWidget* PlotChannelsDialog::BuildChannelList()
{
    channels_ = new QListWidget;
    for (int channel = 0; channel < tova::kChannels; ++channel) {
        auto* item = new QListWidgetItem(QStringLiteral("Channel %1").arg(channel), channels_);
        // Checkable but not selectable, so a click only toggles the check. Each toggle emits
        // itemChanged and so reapplies the selection.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(channel < kFirstChannels ? Qt::Checked : Qt::Unchecked);
    }
    channels_->setMaximumWidth(130);
    connect(channels_, &QListWidget::itemChanged, this, &PlotChannelsDialog::ApplySelection);
    auto* all = new QPushButton(QStringLiteral("All"));
    auto* none = new QPushButton(QStringLiteral("None"));
    connect(all, &QPushButton::clicked, this, [this] { SetAllChannels(true); });
    connect(none, &QPushButton::clicked, this, [this] { SetAllChannels(false); });

    auto* panel = new QWidget;
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Channels:")), 0, 0, 1, 2);
    layout->addWidget(channels_, 1, 0, 1, 2);
    layout->addWidget(all, 2, 0);
    layout->addWidget(none, 2, 1);
    return panel;
}

QWidget* PlotChannelsDialog::BuildChart()
{
    chart_ = new QChart;
    // Animation is off, as the series are replaced many times a second.
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->setAlignment(Qt::AlignRight);
    timeAxis_ = new QValueAxis;
    timeAxis_->setTitleText(QStringLiteral("Time (s)"));
    timeAxis_->setLabelFormat(QStringLiteral("%.1f"));
    valueAxis_ = new QValueAxis;
    valueAxis_->setLabelFormat(QStringLiteral("%.0f"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    // Every change of the time axis, by the user or by SetAxes, arrives at OnRangeChanged;
    // settingAxes_ filters out the window's own changes.
    connect(timeAxis_, &QValueAxis::rangeChanged, this, &PlotChannelsDialog::OnRangeChanged);
    view_ = new QChartView(chart_);
    view_->setRubberBand(QChartView::RectangleRubberBand);
    view_->setMinimumSize(500, 300);
    return view_;
}

void PlotChannelsDialog::LoadState()
{
    const int proposal = session_.NodeProposal();
    if (proposal >= node_->minimum() && proposal <= node_->maximum()) node_->setValue(proposal);
}

void PlotChannelsDialog::showEvent(QShowEvent* event)
{
    ChildDialog::showEvent(event);
    // Reselects the chosen node, undoing hideEvent's deselection, before the timer restarts.
    ApplySelection();
    refreshTimer_.start();
}

// A hidden window records nothing: what the recorder would gather meanwhile is of no use.
void PlotChannelsDialog::hideEvent(QHideEvent* event)
{
    refreshTimer_.stop();
    recorder_->Select(-1, Source());
    ChildDialog::hideEvent(event);
}

TovaSampleSource PlotChannelsDialog::Source() const
{
    // Index 1 means µV; any other index, including -1, means counts.
    return source_->currentIndex() == 1 ? TovaSampleSource::Microvolts : TovaSampleSource::Counts;
}

void PlotChannelsDialog::ApplySelection()
{
    // Channel i of the list is bit i, as the items were added in channel order.
    std::bitset<tova::kChannels> chosen;
    for (int channel = 0; channel < tova::kChannels; ++channel) {
        if (channels_->item(channel)->checkState() == Qt::Checked)
            chosen.set(static_cast<std::size_t>(channel));
    }
    recorder_->Select(node_->value(), Source());
    traces_.SetChannels(chosen);
    valueAxis_->setTitleText(Source() == TovaSampleSource::Counts ? QStringLiteral("Counts")
                                                                  : QStringLiteral("Voltage (\u00b5V)"));
    RebuildSeries();
    Redraw();
}

void PlotChannelsDialog::SetAllChannels(bool checked)
{
    {
        // Blocks itemChanged while every item changes, so the selection is applied once afterwards
        // and not once per channel.
        const QSignalBlocker quiet(channels_);
        for (int channel = 0; channel < tova::kChannels; ++channel)
            channels_->item(channel)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    ApplySelection();
}

void PlotChannelsDialog::RebuildSeries()
{
    // Attaching a series may move the axes: that is no zoom of the user's.
    const QScopedValueRollback quiet(settingAxes_, true);
    // Every old series is removed from the chart and deleted, even for channels that stay chosen.
    for (const auto& [channel, series] : series_) {
        chart_->removeSeries(series);
        delete series;
    }
    series_.clear();
    // A slice pass under way would now index series that no longer exist, so the next RedrawSlice
    // starts a new pass.
    slice_ = 0;
    for (int channel = 0; channel < tova::kChannels; ++channel) {
        if (!traces_.Channels().test(static_cast<std::size_t>(channel))) continue;
        auto* series = new QLineSeries;
        series->setName(QStringLiteral("Channel %1").arg(channel));
        chart_->addSeries(series);
        // The theme's colour, drawn thin: cheaper with many curves.
        QPen pen = series->pen();
        pen.setWidth(1);
        series->setPen(pen);
        series->attachAxis(timeAxis_);
        series->attachAxis(valueAxis_);
        series_.emplace_back(channel, series);
    }
    // valueRanges_ is index-aligned with series_, starting empty for each curve until DrawCurves
    // fills it.
    valueRanges_.assign(series_.size(), std::nullopt);
    // The legend is shown for 1 to kMaxLegendEntries curves, hidden for none or more.
    chart_->legend()->setVisible(!series_.empty() && series_.size() <= kMaxLegendEntries);
}

void PlotChannelsDialog::Refresh()
{
    const RecordedBatch batch = recorder_->Take();
    // Paused, the plot and its data stay as they are; what arrives meanwhile is not kept.
    if (!frozenAt_) {
        traces_.Add(batch, Now(*recorder_));
        RedrawSlice();
    }
    // The status is updated every tick, paused or not.
    ShowStatus();
}

PlotRange PlotChannelsDialog::VisibleRange() const
{
    // A zoom takes priority; otherwise the range ends at the pause time or now. With the
    // one-minute span at now = 90 s, this gives 30 to 90 s.
    if (zoom_) return *zoom_;
    const double end = frozenAt_.value_or(Now(*recorder_));
    return {end - traces_.Span(), end};
}

// For example, an 800-pixel plot with 4 curves gives min(400, 8192 / 8 = 1024) = 400 buckets. With
// 16 curves, 8192 / 32 = 256 wins. A 60-pixel plot gives 30, raised to kMinBuckets = 50. With no
// curves, the divisor counts as one.
int PlotChannelsDialog::Buckets() const
{
    const int width = static_cast<int>(chart_->plotArea().width());
    const int curves = std::max<int>(1, static_cast<int>(series_.size()));
    return std::clamp(std::min(width / kPixelsPerBucket, kPointBudget / (2 * curves)), kMinBuckets,
                      kMaxBuckets);
}

void PlotChannelsDialog::DrawCurves(std::size_t first, std::size_t end, PlotRange range)
{
    const int buckets = Buckets();
    // The i < series_.size() bound keeps a slice's end from running past the series.
    for (std::size_t i = first; i < end && i < series_.size(); ++i) {
        const std::vector<TracePoint> curve = traces_.Curve(series_[i].first, range, buckets);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(curve.size()));
        for (const TracePoint& point : curve) points.append(QPointF(point.time, point.value));
        series_[i].second->replace(points);
        // The range of this one curve only; ValueRange merges the curves' ranges.
        valueRanges_[i] = CurvesValueRange({curve});
    }
}

// Curves with no drawn range are skipped; when none has one, the result is empty and SetAxes
// leaves the value axis as it is.
std::optional<std::pair<double, double>> PlotChannelsDialog::ValueRange() const
{
    std::optional<std::pair<double, double>> all;
    for (const auto& range : valueRanges_) {
        if (!range) continue;
        if (!all) all = range;
        all->first = std::min(all->first, range->first);
        all->second = std::max(all->second, range->second);
    }
    return all;
}

void PlotChannelsDialog::Redraw()
{
    const PlotRange range = VisibleRange();
    DrawCurves(0, series_.size(), range);
    // A slice pass under way restarts, as every curve was just drawn for the current range.
    slice_ = 0;
    // A zoomed view keeps the values the user chose.
    SetAxes(range, zoom_ ? std::nullopt : ValueRange());
}

// One slice of the curves per tick, all of them once per kSlices ticks for the range taken at the
// first slice; the axes move with the last, so no tick does all the work.
void PlotChannelsDialog::RedrawSlice()
{
    if (slice_ == 0) sliceRange_ = VisibleRange();
    const std::size_t count = series_.size();
    const std::size_t slice = static_cast<std::size_t>(slice_);
    // With 7 curves, the five slices draw curves 0..1, 1..2, 2..4, 4..5 and 5..7, so each curve is
    // drawn once per pass. With fewer curves than slices, some slices draw nothing.
    DrawCurves(count * slice / kSlices, count * (slice + 1) / kSlices, sliceRange_);
    if (++slice_ < kSlices) return;
    slice_ = 0;
    SetAxes(sliceRange_, zoom_ ? std::nullopt : ValueRange());
}

// The flag stays set for this scope, so the rangeChanged that setRange emits is not taken for a
// zoom.
void PlotChannelsDialog::SetAxes(PlotRange range, std::optional<std::pair<double, double>> values)
{
    const QScopedValueRollback quiet(settingAxes_, true);
    timeAxis_->setRange(range.from, range.to);
    if (values) {
        // A 5% margin on each side, at least 1: values 100 to 300 give an axis of 90 to 310, and a
        // flat 5 gives 4 to 6, so the axis never collapses to zero height.
        const double margin = std::max(1.0, (values->second - values->first) * 0.05);
        valueAxis_->setRange(values->first - margin, values->second + margin);
    }
}

// The user zoomed (a dragged rectangle or a right click): the plot holds still on that range.
void PlotChannelsDialog::OnRangeChanged()
{
    if (settingAxes_) return;
    // Zoom is set before pausing, so the Redraw that SetPaused runs through the toggled signal
    // already draws the zoomed range. Pausing also freezes the live end, so releasing the zoom
    // returns to the range at that moment.
    zoom_ = PlotRange{timeAxis_->min(), timeAxis_->max()};
    if (!pause_->isChecked()) pause_->setChecked(true);
    Redraw();
}

void PlotChannelsDialog::SetPaused(bool paused)
{
    if (paused) {
        // A pause that is already set keeps its first freeze time.
        if (!frozenAt_) frozenAt_ = Now(*recorder_);
    } else {
        frozenAt_.reset();
        // Resuming also drops the zoom, so the view goes back to the live span.
        zoom_.reset();
    }
    Redraw();
    ShowStatus();
}

void PlotChannelsDialog::ResetZoom()
{
    zoom_.reset();
    Redraw();
}

void PlotChannelsDialog::ExportCsv()
{
    // Only one write at a time; the button is also disabled until the write has ended.
    if (csvWriter_.Busy()) return;
    const PlotRange range = VisibleRange();
    // The CSV text is made on the window thread before the file is chosen, from the range on show
    // at the click.
    std::string text = PlotCsv(traces_, range, Source());
    const QString path = files_.ChooseCsvFile(this);
    if (path.isEmpty()) return;
    export_->setEnabled(false);
    csvWriter_.Start<std::string>(
        [file = path.toStdString(), text = std::move(text)](std::stop_token) {
            return WriteTextFile(file, text);
        },
        [this, path](std::string error) {
            export_->setEnabled(true);
            // An empty error text means the file was written.
            if (!error.empty()) {
                prompter_.Ask(QStringLiteral("Error"),
                              QStringLiteral("The plot could not be saved to %1:\n%2")
                                  .arg(path, QString::fromStdString(error)),
                              PromptButtons::Ok, this);
                return;
            }
            lastExport_ = QStringLiteral("Saved to %1").arg(path);
            ShowStatus();
        });
}

void PlotChannelsDialog::ShowStatus()
{
    QString text = QStringLiteral("Samples held: %1").arg(traces_.TotalSamples());
    // Drop counts come from traces_ and are shown only when above zero.
    if (traces_.Dropped() > 0)
        text += QStringLiteral(", %1 left out (too many at once)").arg(traces_.Dropped());
    if (frozenAt_) text += QStringLiteral("   Paused");
    if (zoom_) text += QStringLiteral(", zoomed");
    if (!lastExport_.isEmpty()) text += QStringLiteral("   ") + lastExport_;
    status_->setText(text);
}

}  // namespace orvane
