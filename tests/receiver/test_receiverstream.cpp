// A look at a receiver's live stream through the request layer, against the
// substitute receiver's web port standing in for the stream port: a page
// that never ends is the stream.
#include "receiver/curltransfer.h"
#include "receiver/network.h"
#include "receiver/receiverstream.h"
#include "simfixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace vantora;
using vantora::testing::SimReceiver;

namespace {

// The signal page as "stream": the reference is one path segment, which the
// receiver decodes back to "web/signal".
const QString Reference = QStringLiteral("web/signal");

RequestContext StreamContext(SimReceiver& sim, std::shared_ptr<std::atomic<bool>> cancel = nullptr)
{
    RequestContext context = sim.Context();
    context.Profile->VlcPort = QString::number(sim.Port());
    context.Cancel = cancel ? cancel : std::make_shared<std::atomic<bool>>(false);
    return context;
}

void Fault(SimReceiver& sim, receiversim::FaultMode mode)
{
    receiversim::Fault fault;
    fault.Mode = mode;
    fault.PathPrefix = "web/signal";
    sim->SetFault(fault);
}

} // namespace

class TestReceiverStream final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitializeNetwork(); }
    void init()
    {
        ResumeTransfers();
        m_sim = std::make_unique<SimReceiver>();
        QVERIFY(m_sim->IsRunning());
    }
    void cleanup() { m_sim.reset(); }

    // The sink decides when it has enough; the limits end the rest.
    void Limits()
    {
        Fault(*m_sim, receiversim::FaultMode::Endless);
        qsizetype seen = 0;
        StreamRead read = ReadReceiverStream(StreamContext(*m_sim), Reference, [&seen](QByteArrayView bytes) {
            seen += bytes.size();
            return seen < 1000;
        });
        QCOMPARE(read.End, StreamEnd::Enough);
        QCOMPARE(read.Bytes, seen);
        QCOMPARE(read.HttpStatus, 200);

        seen = 0;
        read = ReadReceiverStream(
            StreamContext(*m_sim), Reference,
            [&seen](QByteArrayView bytes) {
                seen += bytes.size();
                return true;
            },
            StreamLimits { std::chrono::milliseconds(20000), 300000 });
        QCOMPARE(read.End, StreamEnd::LimitReached);
        QCOMPARE(read.Bytes, 300000);
        QCOMPARE(seen, 300000);

        // A stream that stops sending: the time limit ends the look.
        Fault(*m_sim, receiversim::FaultMode::Stall);
        QElapsedTimer timer;
        timer.start();
        read = ReadReceiverStream(
            StreamContext(*m_sim), Reference, [](QByteArrayView) { return true; },
            StreamLimits { std::chrono::milliseconds(400), 300000 });
        QCOMPARE(read.End, StreamEnd::LimitReached);
        QVERIFY(read.Bytes > 0);
        QVERIFY2(timer.elapsed() >= 350, qPrintable(QString::number(timer.elapsed())));
    }

    // A refusal or an error page is said as such and never reaches the sink.
    void Refusals_data()
    {
        QTest::addColumn<int>("mode"); // 0: forbidden, 1: 404, 2: basic without credentials
        QTest::addColumn<StreamEnd>("end");
        QTest::newRow("forbidden") << 0 << StreamEnd::Refused;
        QTest::newRow("not found") << 1 << StreamEnd::HttpError;
        QTest::newRow("credentials wanted") << 2 << StreamEnd::Refused;
    }
    void Refusals()
    {
        QFETCH(int, mode);
        QFETCH(StreamEnd, end);
        QString reference = Reference;
        if (mode == 0)
            (*m_sim)->SetAuth(receiversim::AuthMode::Forbidden);
        else if (mode == 1)
            reference = QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:");
        else
            (*m_sim)->SetAuth(receiversim::AuthMode::Basic, "root", "secret");
        qsizetype seen = 0;
        const StreamRead read
            = ReadReceiverStream(StreamContext(*m_sim), reference, [&seen](QByteArrayView bytes) {
                  seen += bytes.size();
                  return true;
              });
        QCOMPARE(read.End, end);
        QCOMPARE(seen, 0);
        QCOMPARE(read.Bytes, 0);
    }

    // With the receiver's credentials the stream is read like every request.
    void Credentials()
    {
        // Basic: the stand-in path is encoded, which a Digest check would take for another one.
        (*m_sim)->SetAuth(receiversim::AuthMode::Basic, "root", "secret");
        RequestContext context = StreamContext(*m_sim);
        context.Profile->User = QStringLiteral("root");
        context.Profile->Pass = QStringLiteral("secret");
        const StreamRead read = ReadReceiverStream(context, Reference, [](QByteArrayView) { return false; });
        QCOMPARE(read.End, StreamEnd::Enough);
    }

    // A cancel ends the look at once, also long before its limit.
    void Cancel()
    {
        Fault(*m_sim, receiversim::FaultMode::Endless);
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        std::atomic<bool> flowing { false };
        QElapsedTimer timer;
        timer.start();
        std::thread canceller([&] {
            while (!flowing.load())
                std::this_thread::yield();
            cancel->store(true);
            WakeTransfers();
        });
        const StreamRead read = ReadReceiverStream(
            StreamContext(*m_sim, cancel), Reference,
            [&flowing](QByteArrayView) {
                flowing.store(true);
                return true;
            },
            StreamLimits { std::chrono::milliseconds(20000), qsizetype(1) << 40 });
        canceller.join();
        QCOMPARE(read.End, StreamEnd::Cancelled);
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    }

    // Never two streams at once: a second look gets its first bytes only
    // after the first look had its last.
    void OneAtATime()
    {
        using Clock = std::chrono::steady_clock;
        Fault(*m_sim, receiversim::FaultMode::Endless);
        Clock::time_point firstLast;
        Clock::time_point secondFirst;
        std::atomic<bool> firstFlowing { false };
        std::thread first([&] {
            ReadReceiverStream(
                StreamContext(*m_sim), Reference,
                [&](QByteArrayView) {
                    firstLast = Clock::now();
                    firstFlowing.store(true);
                    return true;
                },
                StreamLimits { std::chrono::milliseconds(600), qsizetype(1) << 40 });
        });
        while (!firstFlowing.load())
            std::this_thread::yield();
        std::thread second([&] {
            ReadReceiverStream(
                StreamContext(*m_sim), Reference,
                [&](QByteArrayView) {
                    if (secondFirst == Clock::time_point {})
                        secondFirst = Clock::now();
                    return true;
                },
                StreamLimits { std::chrono::milliseconds(300), qsizetype(1) << 40 });
        });
        first.join();
        second.join();
        QVERIFY(secondFirst != Clock::time_point {});
        QVERIFY(secondFirst >= firstLast);
    }

    void NoAddress()
    {
        RequestContext context = StreamContext(*m_sim);
        context.Profile->VlcPort = QStringLiteral("x");
        QCOMPARE(ReadReceiverStream(context, Reference, [](QByteArrayView) { return true; }).End,
            StreamEnd::AddressInvalid);
        QVERIFY(m_sim->RequestedTargets().isEmpty());
    }

private:
    std::unique_ptr<SimReceiver> m_sim;
};

QTEST_GUILESS_MAIN(TestReceiverStream)
#include "test_receiverstream.moc"
