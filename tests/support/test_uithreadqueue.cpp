#include "support/uithreadqueue.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <thread>

using namespace vantora;

class TestUiThreadQueue final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ApplicationUiQueue(); }
    void waitingWorkLooksAtTheCancelOnTheUiThread_data();
    void waitingWorkLooksAtTheCancelOnTheUiThread();
};

void TestUiThreadQueue::waitingWorkLooksAtTheCancelOnTheUiThread_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("not cancelled: runs") << false;
    QTest::newRow("cancelled on the UI thread after the hand-over: never runs") << true;
}

// A worker hands work over while the UI thread is busy; the UI thread then
// cancels (a Stop, another receiver) before it gets round to the work. The
// worker's own look at the cancel comes only every few milliseconds, so
// without the UI thread's look the work would run.
void TestUiThreadQueue::waitingWorkLooksAtTheCancelOnTheUiThread()
{
    QFETCH(bool, cancelled);
    std::atomic<bool> cancel { false };
    std::atomic<bool> ran { false };
    std::atomic<int> result { -1 };
    std::thread worker([&] {
        const bool done = RunOnUiThreadAndWait([&] { ran.store(true); }, &cancel);
        result.store(done ? 1 : 0);
    });
    // Busy: the UI thread runs no event until the work is queued.
    while (ApplicationUiQueue().PendingCount() == 0)
        std::this_thread::yield();
    if (cancelled)
        cancel.store(true);
    QCoreApplication::sendPostedEvents();
    QTRY_VERIFY(result.load() != -1);
    worker.join();
    QCOMPARE(ran.load(), !cancelled);
    QCOMPARE(result.load(), cancelled ? 0 : 1);
    QCOMPARE(ApplicationUiQueue().PendingCount(), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestUiThreadQueue)
#include "test_uithreadqueue.moc"
