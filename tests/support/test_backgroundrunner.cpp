#include "support/backgroundrunner.h"
#include "support/uithreadqueue.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace vantora;

namespace {

// Waits until `go` is set or the run is cancelled; bounded, so that a runner
// that joined a waiting run shows as a failed comparison, not a hang.
void WaitFor(const std::atomic<bool>& go, const BackgroundRunner::Run& run)
{
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!go.load() && !run.Cancelled() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WaitForHandovers(std::size_t count)
{
    while (ApplicationUiQueue().PendingCount() < count)
        std::this_thread::yield();
}

} // namespace

class TestBackgroundRunner final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ApplicationUiQueue(); }
    void cancel_data();
    void cancel();
    void destructionDuringARunWaitsForItAndDropsItsResults();
    void waitingRunsAreNotJoinedByTheNextStart();
    void manyRunsEachEndOnce();
    void waitForEnd();
};

void TestBackgroundRunner::cancel_data()
{
    QTest::addColumn<bool>("beforeHandover");
    QTest::addColumn<bool>("afterHandover");
    QTest::newRow("not cancelled: everything lands, in order") << false << false;
    QTest::newRow("cancelled before the hand-over") << true << false;
    QTest::newRow("cancelled after the hand-over, before the UI thread got to it") << false << true;
}

void TestBackgroundRunner::cancel()
{
    QFETCH(bool, beforeHandover);
    QFETCH(bool, afterHandover);
    BackgroundRunner runner;
    std::atomic<bool> go { false };
    std::vector<int> landed;
    const BackgroundRunner::RunPtr run = runner.Start(
        [&](const BackgroundRunner::Run& running) {
            WaitFor(go, running);
            running.Hand([&] { landed.push_back(1); });
            running.Hand([&] { landed.push_back(2); });
        },
        [&](const BackgroundRunner::Run&) { landed.push_back(3); });
    QVERIFY(run->CancelFlag());
    if (beforeHandover)
        runner.Cancel(run);
    go.store(true);
    // The UI thread is busy: nothing runs until the run has handed over all.
    if (!beforeHandover)
        WaitForHandovers(3);
    QVERIFY(runner.WaitForEnd(run, std::chrono::seconds(20)));
    if (afterHandover)
        runner.Cancel(run);
    QCOMPARE(run->Cancelled(), beforeHandover || afterHandover);
    QCoreApplication::sendPostedEvents();
    QTRY_COMPARE(ApplicationUiQueue().PendingCount(), std::size_t(0));
    QCOMPARE(landed, beforeHandover || afterHandover ? std::vector<int>() : std::vector<int>({ 1, 2, 3 }));
}

void TestBackgroundRunner::destructionDuringARunWaitsForItAndDropsItsResults()
{
    std::atomic<bool> never { false };
    std::atomic<bool> ended { false };
    std::atomic<bool> started { false };
    bool landed = false;
    std::shared_ptr<std::atomic<bool>> cancel;
    {
        BackgroundRunner runner;
        const BackgroundRunner::RunPtr run = runner.Start(
            [&](const BackgroundRunner::Run& running) {
                started.store(true);
                WaitFor(never, running);
                running.Hand([&] { landed = true; });
                ended.store(true);
            },
            [&](const BackgroundRunner::Run&) { landed = true; });
        cancel = run->CancelFlag();
        while (!started.load())
            std::this_thread::yield();
    }
    // The runner's end cancelled the waiting run and joined its thread.
    QVERIFY(cancel->load());
    QVERIFY(ended.load());
    QCoreApplication::sendPostedEvents();
    QTRY_COMPARE(ApplicationUiQueue().PendingCount(), std::size_t(0));
    QVERIFY(!landed);
}

void TestBackgroundRunner::waitingRunsAreNotJoinedByTheNextStart()
{
    BackgroundRunner runner;
    std::atomic<bool> go { false };
    std::atomic<bool> firstEnded { false };
    const BackgroundRunner::RunPtr first = runner.Start([&](const BackgroundRunner::Run& running) {
        WaitFor(go, running);
        firstEnded.store(true);
    });
    // The first run still waits (for the network, say): starting another one
    // must not wait for it.
    std::atomic<bool> secondRan { false };
    const BackgroundRunner::RunPtr second
        = runner.Start([&](const BackgroundRunner::Run&) { secondRan.store(true); });
    QVERIFY(!firstEnded.load());
    QVERIFY(runner.WaitForEnd(second, std::chrono::seconds(20)));
    QVERIFY(secondRan.load());
    QVERIFY(!first->Cancelled());
    go.store(true);
    QVERIFY(runner.WaitForEnd(first, std::chrono::seconds(20)));
    QVERIFY(firstEnded.load());
}

void TestBackgroundRunner::manyRunsEachEndOnce()
{
    constexpr int Runs = 200;
    BackgroundRunner runner;
    std::vector<int> ends(Runs, 0);
    std::vector<BackgroundRunner::RunPtr> runs;
    for (int i = 0; i < Runs; ++i) {
        runs.push_back(runner.Start([](const BackgroundRunner::Run&) {},
            [&ends, i](const BackgroundRunner::Run&) { ++ends[std::size_t(i)]; }));
        // Every third one is cancelled: its end is dropped.
        if (i % 3 == 0)
            runner.Cancel(runs.back());
        // Ended threads are joined as new runs start.
        QCoreApplication::processEvents();
    }
    for (const BackgroundRunner::RunPtr& run : runs)
        QVERIFY(runner.WaitForEnd(run, std::chrono::seconds(20)));
    QCoreApplication::sendPostedEvents();
    QTRY_COMPARE(ApplicationUiQueue().PendingCount(), std::size_t(0));
    for (int i = 0; i < Runs; ++i)
        QCOMPARE(ends[std::size_t(i)], i % 3 == 0 ? 0 : 1);
}

void TestBackgroundRunner::waitForEnd()
{
    BackgroundRunner runner;
    std::atomic<bool> go { false };
    const BackgroundRunner::RunPtr run
        = runner.Start([&](const BackgroundRunner::Run& running) { WaitFor(go, running); });
    // Still waiting: the wait gives up.
    QVERIFY(!runner.WaitForEnd(run, std::chrono::milliseconds(1)));
    go.store(true);
    QVERIFY(runner.WaitForEnd(run, std::chrono::seconds(20)));
}

QTEST_GUILESS_MAIN(TestBackgroundRunner)
#include "test_backgroundrunner.moc"
