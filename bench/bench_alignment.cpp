// The alignment tracker's cost per reading, against copying the reading (what
// handing it to the UI thread costs anyway), and the alignment view's repaint
// with a full ten-minute history, against filling the same image; with the
// share of one core the view takes at three repaints a second.
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "tests/common/fakeview.h"
#include "ui/alignmentwindow.h"
#include "ui/snrgraph.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

using namespace vantora;
using Clock = AlignmentTracker::Clock;
using namespace std::chrono_literals;

namespace {

// Readings as the dish is swept through the peak, three a second.
std::vector<SignalReading> SweepReadings(std::size_t count)
{
    std::vector<SignalReading> readings;
    readings.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = std::fmod(double(i) / 90.0, 4.0) - 2.0;
        const double quality = std::exp(-angle * angle);
        const double db = 3.5 + 9.0 * quality;
        SignalReading reading = ParseSignalAnswer(
            QStringLiteral("<e2frontendstatus><e2snrdb>%1 dB</e2snrdb><e2snr>%2 %</e2snr><e2ber>0</e2ber>"
                           "<e2acg>80 %</e2acg></e2frontendstatus>")
                .arg(db, 0, 'f', 2)
                .arg(int(28 + 47 * quality)));
        reading.Time = Clock::time_point {} + 1h + i * 333ms;
        readings.push_back(reading);
    }
    return readings;
}

void CopyReading(benchmark::State& state)
{
    const std::vector<SignalReading> readings = SweepReadings(1800);
    std::size_t i = 0;
    for (auto _ : state) {
        SignalReading copy = readings[i++ % readings.size()];
        benchmark::DoNotOptimize(copy);
    }
}

void TrackerUpdate(benchmark::State& state)
{
    const std::vector<SignalReading> readings = SweepReadings(1800);
    AlignmentTracker tracker;
    std::size_t i = 0;
    Clock::duration shift {};
    for (auto _ : state) {
        // Times go on rising after the sweep starts over, as they do in a run.
        SignalReading reading = readings[i % readings.size()];
        reading.Time += shift;
        tracker.Update(reading, std::int64_t(i) * 333);
        if (++i % readings.size() == 0)
            shift += readings.size() * 333ms;
    }
    benchmark::DoNotOptimize(tracker.HistorySize());
}

struct ViewSetup
{
    AlignmentTracker tracker;
    testing::FakeView view;
    AlignmentWindow window { tracker, view };
    Clock::time_point last;

    ViewSetup()
    {
        const std::vector<SignalReading> readings = SweepReadings(1800); // ten minutes
        for (std::size_t i = 0; i < readings.size(); ++i) {
            tracker.Update(readings[i], std::int64_t(i) * 333);
            if (i % 200 == 0)
                tracker.SetMarker();
        }
        last = readings.back().Time;
        window.resize(1000, 680);
    }
};

ViewSetup* g_view = nullptr;

void FillImage(benchmark::State& state)
{
    QImage image(g_view->window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
    }
}

void ViewRepaint(benchmark::State& state)
{
    QImage image(g_view->window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        g_view->window.Refresh(g_view->last);
        g_view->window.render(&image);
    }
}

void GraphRepaint(benchmark::State& state)
{
    SnrGraph* graph = g_view->window.Graph();
    QImage image(graph->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        graph->ShowUntil(g_view->last);
        graph->render(&image);
    }
}

BENCHMARK(CopyReading);
BENCHMARK(TrackerUpdate);
BENCHMARK(FillImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ViewRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(GraphRepaint)->Unit(benchmark::kMicrosecond);

class CpuReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.run_name.function_name]
                    = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    LoadTexts(QStringLiteral("English"));
    ViewSetup setup;
    g_view = &setup;
    setup.window.show();
    QApplication::processEvents();

    CpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto cpu = [&](const char* name) { return reporter.seconds.count(name) ? reporter.seconds[name] : 0.0; };
    if (cpu("TrackerUpdate") > 0)
        std::printf("tracker update: %.3f us per reading (aim: <= 2 us), %.1f x copying the reading\n",
            cpu("TrackerUpdate") * 1e6,
            cpu("CopyReading") > 0 ? cpu("TrackerUpdate") / cpu("CopyReading") : 0.0);
    if (cpu("ViewRepaint") > 0)
        std::printf("view repaint: %.3f ms CPU, %.2f %% of one core at 3 a second (aim: <= 1 %%), "
                    "%.1f x filling the image; graph alone %.3f ms\n",
            cpu("ViewRepaint") * 1e3, cpu("ViewRepaint") * 3 * 100,
            cpu("FillImage") > 0 ? cpu("ViewRepaint") / cpu("FillImage") : 0.0, cpu("GraphRepaint") * 1e3);
    return 0;
}
