#include "receiver/curltransfer.h"
#include "receiver/lamedb.h"
#include "simfixture.h"
#include "simlamedb.h"

#include <QTest>

using namespace vantora;
using receiversim::Fault;
using receiversim::FaultMode;
using vantora::testing::SimReceiver;

Q_DECLARE_METATYPE(receiversim::FaultMode)

// The channel list comes as a file of a few MiB: over a slow link it takes
// longer than any page, and it has to arrive all the same while its bytes
// keep coming.
class TestLamedbFetch : public QObject
{
    Q_OBJECT

private slots:
    void Pace_data()
    {
        QTest::addColumn<FaultMode>("fault");
        QTest::addColumn<int>("seconds"); // Slow: how long the list takes to arrive
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("timedOut");
        QTest::newRow("at once") << FaultMode::None << 0 << true << false;
        QTest::newRow("slower than the time-out, steadily") << FaultMode::Slow << 5 << true << false;
        QTest::newRow("stops halfway") << FaultMode::Stall << 0 << false << true;
        QTest::newRow("never answers") << FaultMode::Never << 0 << false << true;
        QTest::newRow("broken off") << FaultMode::Reset << 0 << false << false;
    }
    void Pace()
    {
        QFETCH(FaultMode, fault);
        QFETCH(int, seconds);
        QFETCH(bool, read);
        QFETCH(bool, timedOut);
        SimReceiver sim;
        QVERIFY(sim.IsRunning());
        Fault slow;
        slow.Mode = fault;
        slow.PathPrefix = "file";
        if (seconds > 0)
            slow.BytesPerSecond = receiversim::LamedbFile().size() / std::size_t(seconds);
        sim->SetFault(slow);
        const LamedbFetch fetch = FetchLamedb(sim.Context(nullptr, {}, {}, 3));
        QCOMPARE(fetch.Database.has_value(), read);
        QCOMPARE(fetch.TimedOut, timedOut);
        if (read)
            QCOMPARE(
                fetch.Database->Transponders.size(), qsizetype(receiversim::LamedbTransponders().size()));
        if (timedOut)
            QCOMPARE(fetch.Reply.CurlCode, CurlTimedOut);
        QVERIFY(fetch.Reply.Body.isEmpty());
    }

    // A refusal is no time-out.
    void Refused()
    {
        SimReceiver sim;
        QVERIFY(sim.IsRunning());
        sim->SetLamedbRefused(true);
        const LamedbFetch fetch = FetchLamedb(sim.Context());
        QVERIFY(!fetch.Database);
        QVERIFY(!fetch.TimedOut);
        QCOMPARE(fetch.Reply.Kind, ReplyKind::Refused);
    }
};

QTEST_GUILESS_MAIN(TestLamedbFetch)
#include "test_lamedbfetch.moc"
