// A whole installation check against the in-process substitute receiver, its
// dish on the wanted peak, with the check's real timings (lock wait up to
// 8 s, 3 s of readings per quarter, the stream's identity): the wall time of
// each run, the process's CPU time over it, and the goal of 40 s.
//
// Readings reach the check as they reach it in the program: a measuring pass
// every 330 ms asks web/signal and hands the reading over on the UI thread.
// Not a Google Benchmark: one check takes seconds of receiver time, so the
// program runs a few and prints their figures.
#include "app/installationcheck.h"
#include "measure/signalreading.h"
#include "receiver/network.h"
#include "receiver/receiverclient.h"
#include "receiversim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr double GoalSeconds = 40.0;

double CpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop (sleeping while nothing comes) until `done` or `ms` have passed.
template <typename Done>
void WaitUntil(Done done, qint64 ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    vantora::InitializeNetwork();
    int runs = 3;
    if (argc > 1)
        runs = std::max(1, std::atoi(argv[1]));

    receiversim::ReceiverSim sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "the substitute receiver did not start\n");
        return 1;
    }
    const receiversim::DishModel dish = sim.Dish();
    sim.SetDishPosition(dish.PeakAzimuth(), dish.PeakElevation());

    vantora::RequestContext context;
    vantora::DeviceProfile profile;
    profile.Name = QStringLiteral("bench");
    profile.Address = QStringLiteral("127.0.0.1");
    profile.WebPort = QString::number(sim.Port());
    profile.VlcPort = QString::number(sim.StreamPort());
    context.Profile = profile;
    context.TimeoutSeconds = 5;

    vantora::InstallationCheck check(
        [&context] { return context; }, [] { return std::optional<std::pair<double, double>>(); });

    // The measuring loop's part: one pass after the other on a thread of its
    // own, each reading handed to the check on the UI thread.
    std::atomic<bool> stop { false };
    std::thread measuring([&] {
        while (!stop.load()) {
            const vantora::ReceiverReply reply = vantora::RequestReceiver(context, QStringLiteral("web/signal"));
            const vantora::SignalReading reading = vantora::ParseSignalAnswer(reply.Text());
            QMetaObject::invokeMethod(
                &check, [&check, reading] { check.FollowReading(reading); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(330));
        }
    });

    std::vector<double> walls;
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer wall;
        const double cpuBefore = CpuSeconds();
        bool finished = false;
        int passed = 0;
        const QMetaObject::Connection done = QObject::connect(
            &check, &vantora::InstallationCheck::finished, [&](const vantora::InstallationReport& report) {
                finished = true;
                for (const vantora::QuarterResult& quarter : report.Quarters)
                    passed += vantora::Judge(quarter.Measured) == vantora::QuarterVerdict::Pass ? 1 : 0;
            });
        const QMetaObject::Connection refused
            = QObject::connect(&check, &vantora::InstallationCheck::refused, [&](const QString& why) {
                  std::fprintf(stderr, "refused: %s\n", qPrintable(why));
                  finished = true;
              });
        // A reading first: the check starts only on a receiver being measured.
        WaitUntil([] { return false; }, 1000);
        wall.start();
        check.Start();
        WaitUntil([&] { return finished; }, 120000);
        WaitUntil([&] { return !check.IsRunning(); }, 120000);
        const double seconds = double(wall.elapsed()) / 1000.0;
        const double cpu = CpuSeconds() - cpuBefore;
        QObject::disconnect(done);
        QObject::disconnect(refused);
        if (!finished || passed != 4)
            ++failures;
        walls.push_back(seconds);
        std::printf("check %d: %.1f s wall, %.2f s CPU (the whole process: check, measuring passes and substitute receiver), %d of 4 pass\n",
            run + 1, seconds, cpu, passed);
    }
    stop.store(true);
    measuring.join();

    std::sort(walls.begin(), walls.end());
    const double median = walls[walls.size() / 2];
    std::printf("median %.1f s for a whole check; goal under %.0f s: %s\n", median, GoalSeconds,
        median < GoalSeconds ? "met" : "missed");
    vantora::ReleaseNetwork();
    return failures == 0 ? 0 : 1;
}
