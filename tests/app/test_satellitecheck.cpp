// The satellite check against the substitute receiver: its demo dish on the
// wanted satellite and on the neighbour, a stream refused or without tables,
// and checks ended by a change of receiver, a Stop and Escape.
#include "app/application.h"
#include "app/satellitecheck.h"
#include "core/orbitalposition.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/signalreading.h"
#include "receiver/curltransfer.h"
#include "receiver/lamedb.h"
#include "receiver/receiverstream.h"
#include "simfixture.h"
#include "support/uithreadqueue.h"
#include "tests/common/windowdriving.h"
#include "ui/channeltreemodel.h"
#include "ui/mainwindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

using namespace vantora;
using vantora::testing::SimReceiver;

namespace {

SignalReading Reading(bool locked)
{
    return ParseSignalAnswer(locked ? QStringLiteral("<e2snrdb>12.50 dB</e2snrdb><e2snr>75 %</e2snr>"
                                                     "<e2ber>0</e2ber><e2acg>80 %</e2acg>")
                                    : QStringLiteral("<e2snrdb>0.00 dB</e2snrdb><e2snr>0 %</e2snr>"
                                                     "<e2ber>0</e2ber><e2acg>20 %</e2acg>"));
}

// Asks a control path of the substitute receiver.
bool Control(SimReceiver& sim, const QString& target)
{
    TransferRequest request;
    request.Url = QByteArray::fromStdString(sim->Url()) + target.toLatin1();
    const TransferResult result = PerformTransfer(request);
    return result.CurlCode == CurlOk && result.HttpStatus == 200;
}

void PointAt(SimReceiver& sim, bool neighbour)
{
    const receiversim::DishModel dish = sim->Dish();
    if (neighbour)
        sim->SetDishPosition(dish.NeighbourAzimuth(), dish.NeighbourElevation());
    else
        sim->SetDishPosition(dish.PeakAzimuth(), dish.PeakElevation());
}

RequestContext ContextOf(SimReceiver& sim)
{
    RequestContext context = sim.Context();
    context.Profile->VlcPort = QString::number(sim->StreamPort());
    return context;
}

} // namespace

class TestSatelliteCheck final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ResumeTransfers();
        m_roof = std::make_unique<SimReceiver>();
        m_garden = std::make_unique<SimReceiver>();
        QVERIFY(m_roof->IsRunning());
        QVERIFY(m_garden->IsRunning());
        m_target = ContextOf(*m_roof);
        m_check = std::make_unique<SatelliteCheck>([this] { return m_target; });
    }
    void cleanup()
    {
        m_check.reset();
        m_roof.reset();
        m_garden.reset();
    }

    // The demo dish on either peak: a lock both times, and the stream says
    // which satellite it is.
    void DishOnAPeak_data()
    {
        QTest::addColumn<bool>("neighbour");
        QTest::addColumn<bool>("sdt");
        QTest::newRow("wanted peak") << false << false;
        QTest::newRow("neighbour's peak") << true << false;
        QTest::newRow("neighbour's peak, SDT streamed") << true << true;
    }
    void DishOnAPeak()
    {
        QFETCH(bool, neighbour);
        QFETCH(bool, sdt);
        QVERIFY(Control(*m_roof,
            sdt ? QStringLiteral("sim/stream?mode=normal&sdt=1")
                : QStringLiteral("sim/stream?mode=normal&sdt=0")));
        PointAt(*m_roof, neighbour);
        QSignalSpy services(m_check.get(), &SatelliteCheck::currentServiceRead);
        m_check->FollowReading(Reading(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_check->Verdict().Reason != NotCheckedReason::NotYet, 10000);
        const SatelliteVerdict& verdict = m_check->Verdict();
        QCOMPARE(verdict.Wanted, std::optional(OrbitalPosition { 192 }));
        if (!neighbour) {
            QCOMPARE(verdict.Kind, SatelliteVerdictKind::Right);
        } else {
            QCOMPARE(verdict.Kind, SatelliteVerdictKind::Wrong);
            QCOMPARE(verdict.Received, std::optional(OrbitalPosition { 235 }));
            QVERIFY(verdict.TurnEast);
            QCOMPARE(qRound(*verdict.TurnEast * 10), -43); // 4.3° west
        }
        QCOMPARE(services.size(), 1);
        QVERIFY(
            services.at(0).at(0).value<CurrentService>().Reference.contains(QLatin1StringView(":C00000:")));
        QVERIFY(!m_check->IsRunning());
    }

    // What the stream port does decides the reason; never a satellite.
    void StreamFaults_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<NotCheckedReason>("reason");
        QTest::newRow("refused") << "sim/stream?mode=refused" << NotCheckedReason::StreamRefused;
        QTest::newRow("no PAT") << "sim/stream?mode=nopat" << NotCheckedReason::NoPat;
    }
    void StreamFaults()
    {
        QFETCH(QString, control);
        QFETCH(NotCheckedReason, reason);
        QVERIFY(Control(*m_roof, control));
        PointAt(*m_roof, false);
        m_check->SetStreamLimits(StreamLimits { std::chrono::milliseconds(1500), qsizetype(4) << 20 });
        m_check->FollowReading(Reading(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_check->Verdict().Reason != NotCheckedReason::NotYet, 10000);
        QCOMPARE(m_check->Verdict().Kind, SatelliteVerdictKind::NotChecked);
        QCOMPARE(m_check->Verdict().Reason, reason);
    }

    // Without EIT or SDT only the PAT's transport stream id comes, and that
    // repeats across satellites: no verdict either way, on either peak.
    void PatAlone_data()
    {
        QTest::addColumn<bool>("neighbour");
        QTest::newRow("wanted peak") << false;
        QTest::newRow("neighbour's peak") << true;
    }
    void PatAlone()
    {
        QFETCH(bool, neighbour);
        QVERIFY(Control(*m_roof, QStringLiteral("sim/stream?mode=noeit&sdt=0")));
        PointAt(*m_roof, neighbour);
        m_check->SetStreamLimits(StreamLimits { std::chrono::milliseconds(1500), qsizetype(4) << 20 });
        m_check->FollowReading(Reading(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_check->Verdict().Reason != NotCheckedReason::NotYet, 10000);
        QCOMPARE(m_check->Verdict().Kind, SatelliteVerdictKind::NotChecked);
        QCOMPARE(m_check->Verdict().Reason, NotCheckedReason::NoNetworkId);
        QVERIFY(m_check->Verdict().Stream.PatTransportStreamId);
        QCOMPARE(m_check->Verdict().Stream.OriginalNetworkId, std::nullopt);
    }

    // A stretch without usable readings (no answer, an empty answer, values
    // out of range) ends the verdict as a lost lock does: the dish may have
    // moved meanwhile. The first locked reading afterwards checks again.
    void GapEndsTheVerdict_data()
    {
        QTest::addColumn<QString>("answer"); // "failed": the request failed
        QTest::newRow("no answer") << "failed";
        QTest::newRow("empty answer") << "";
        QTest::newRow("values out of range")
            << "<e2snrdb>99999999 dB</e2snrdb><e2snr>999999 %</e2snr><e2ber>0</e2ber><e2acg>80 %</e2acg>";
    }
    void GapEndsTheVerdict()
    {
        QFETCH(QString, answer);
        PointAt(*m_roof, false);
        m_check->FollowReading(Reading(true));
        QTRY_COMPARE_WITH_TIMEOUT(m_check->Verdict().Kind, SatelliteVerdictKind::Right, 10000);
        SignalReading gap = ParseSignalAnswer(answer == u"failed" ? QString() : answer);
        if (answer == u"failed")
            gap.Form = AnswerForm::Failed;
        m_check->FollowReading(gap);
        QCOMPARE(m_check->Verdict().Kind, SatelliteVerdictKind::NotChecked);
        // Meanwhile the dish was turned to the neighbour: the next lock says so.
        PointAt(*m_roof, true);
        m_check->FollowReading(Reading(true));
        QTRY_COMPARE_WITH_TIMEOUT(m_check->Verdict().Kind, SatelliteVerdictKind::Wrong, 10000);
    }

    // A receiver that refuses its channel database is checked all the same;
    // a wrong satellite then has no name.
    void ChannelListRefused()
    {
        QVERIFY(Control(*m_roof, QStringLiteral("sim/lamedb?refuse=1")));
        PointAt(*m_roof, true);
        m_check->FollowReading(Reading(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_check->Verdict().Reason != NotCheckedReason::NotYet, 10000);
        QCOMPARE(m_check->Verdict().Kind, SatelliteVerdictKind::Wrong);
        QCOMPARE(m_check->Verdict().Received, std::nullopt);
    }

    // Only the step from no lock to lock starts a check; a lock lost clears
    // the verdict.
    void LockTransitions()
    {
        PointAt(*m_roof, true);
        QSignalSpy verdicts(m_check.get(), &SatelliteCheck::verdictChanged);
        m_check->FollowReading(Reading(true));
        QTRY_COMPARE_WITH_TIMEOUT(m_check->Verdict().Kind, SatelliteVerdictKind::Wrong, 10000);
        (*m_roof)->ClearLog();
        m_check->FollowReading(Reading(true));
        m_check->FollowReading(Reading(true));
        QVERIFY(!m_check->IsRunning());
        m_check->FollowReading(Reading(false));
        QCOMPARE(m_check->Verdict().Kind, SatelliteVerdictKind::NotChecked);
        QCOMPARE(m_check->Verdict().Reason, NotCheckedReason::NoLock);
        QVERIFY(!m_roof->RequestedTargets().contains(QStringLiteral("web/getcurrent")));
        // The channel database was read once for this receiver.
        m_check->FollowReading(Reading(true));
        QTRY_COMPARE_WITH_TIMEOUT(m_check->Verdict().Kind, SatelliteVerdictKind::Wrong, 10000);
        QCOMPARE(m_roof->RequestedTargets().count(QString(LamedbPath)), 0);
        QVERIFY(m_roof->RequestedTargets().contains(QStringLiteral("web/getcurrent")));
    }

    // A change of receiver while a check waits for the previous receiver:
    // nothing of it arrives, and the new receiver is asked nothing by it.
    void ChangeOfReceiverEndsTheCheck()
    {
        PointAt(*m_roof, true);
        PointAt(*m_garden, false);
        receiversim::Fault hold;
        hold.Mode = receiversim::FaultMode::Hold;
        hold.PathPrefix = "web/getcurrent";
        (*m_roof)->SetFault(hold);
        QSignalSpy verdicts(m_check.get(), &SatelliteCheck::verdictChanged);
        QSignalSpy services(m_check.get(), &SatelliteCheck::currentServiceRead);
        m_check->FollowReading(Reading(true));
        QTRY_COMPARE_WITH_TIMEOUT((*m_roof)->HeldCount(), 1, 10000);
        QVERIFY(m_check->IsRunning());

        m_target = ContextOf(*m_garden);
        m_check->ReceiverChanged();
        QVERIFY(!m_check->IsRunning());
        QCOMPARE(m_check->Verdict().Reason, NotCheckedReason::NotYet);
        verdicts.clear();
        (*m_roof)->ClearFault();
        (*m_roof)->ReleaseHeld();
        // The roof's check has ended once the roof saw no more of it.
        QTRY_COMPARE_WITH_TIMEOUT((*m_roof)->HeldCount(), 0, 10000);
        QVERIFY(m_garden->RequestedTargets().isEmpty());

        // The new receiver's lock checks the new receiver (on the wanted
        // satellite); the roof's verdict (the neighbour) never shows.
        m_check->FollowReading(Reading(true));
        QTRY_COMPARE_WITH_TIMEOUT(m_check->Verdict().Kind, SatelliteVerdictKind::Right, 10000);
        for (const QList<QVariant>& emitted : verdicts) {
            const auto verdict = emitted.at(0).value<SatelliteVerdict>();
            QVERIFY(
                verdict.Kind == SatelliteVerdictKind::Right || verdict.Reason == NotCheckedReason::NotYet);
        }
        QCOMPARE(services.size(), 1);
        QVERIFY(!(*m_roof)->ReceiverRequests().empty());
    }

    // A check that finished while the UI thread was busy: a change of
    // receiver before the UI thread gets to its verdict drops the verdict.
    void EndedCheckHandsNothingOver()
    {
        PointAt(*m_roof, true);
        QSignalSpy verdicts(m_check.get(), &SatelliteCheck::verdictChanged);
        QSignalSpy services(m_check.get(), &SatelliteCheck::currentServiceRead);
        m_check->FollowReading(Reading(true));
        verdicts.clear();
        // The service read, the verdict and the end of the run wait for the
        // UI thread, which does not run them yet.
        QElapsedTimer waited;
        waited.start();
        while (ApplicationUiQueue().PendingCount() < 3 && waited.elapsed() < 20000)
            std::this_thread::yield();
        QCOMPARE(ApplicationUiQueue().PendingCount(), std::size_t(3));
        m_target = ContextOf(*m_garden);
        m_check->ReceiverChanged();
        QCoreApplication::processEvents();
        QTRY_COMPARE(ApplicationUiQueue().PendingCount(), std::size_t(0));
        QCOMPARE(services.size(), 0);
        QCOMPARE(verdicts.size(), 0);
        QCOMPARE(m_check->Verdict().Reason, NotCheckedReason::NotYet);
    }

    // Stop and Escape end a check in the middle of its look at the stream.
    void StopAndEscape_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Stop") << false;
        QTest::newRow("Escape") << true;
    }
    void StopAndEscape()
    {
        QFETCH(bool, escape);
        // A stream without tables keeps the look open until its limit.
        QVERIFY(Control(*m_roof, QStringLiteral("sim/stream?mode=nopat")));
        m_check->SetStreamLimits(StreamLimits { std::chrono::milliseconds(20000), qsizetype(64) << 20 });
        PointAt(*m_roof, false);
        m_check->FollowReading(Reading(true));
        QTRY_VERIFY_WITH_TIMEOUT(StreamRequested(*m_roof), 10000);
        QSignalSpy verdicts(m_check.get(), &SatelliteCheck::verdictChanged);
        if (escape)
            m_check->Cancel();
        else
            m_check->MeasuringStopped();
        QVERIFY(!m_check->IsRunning());
        QCOMPARE(m_check->Verdict().Reason, escape ? NotCheckedReason::Cancelled : NotCheckedReason::NotYet);
        // A running check already shows "not yet"; Escape says it was ended.
        QCOMPARE(verdicts.size(), escape ? 1 : 0);
        // The stream is closed long before its limit: a new look can open.
        QVERIFY(Control(*m_roof, QStringLiteral("sim/stream?mode=normal")));
        m_check->SetStreamLimits(StreamLimits {});
        m_check->FollowReading(Reading(false));
        m_check->FollowReading(Reading(true));
        QTRY_COMPARE_WITH_TIMEOUT(m_check->Verdict().Kind, SatelliteVerdictKind::Right, 5000);
    }

    // While the program streams to the player the tuner is not looked at.
    void NeverWhileStreaming()
    {
        bool streaming = true;
        m_check->SetStreamingState([&streaming] { return streaming; });
        PointAt(*m_roof, false);
        m_check->FollowReading(Reading(true));
        QCOMPARE(m_check->Verdict().Reason, NotCheckedReason::Streaming);
        QVERIFY(!m_check->IsRunning());
        m_check->CheckNow();
        QCOMPARE(m_check->Verdict().Reason, NotCheckedReason::Streaming);
        QVERIFY(!StreamRequested(*m_roof));
        streaming = false;
        m_check->CheckNow();
        QTRY_COMPARE_WITH_TIMEOUT(m_check->Verdict().Kind, SatelliteVerdictKind::Right, 10000);
    }

    // The program itself: Connect on the neighbour's peak says which
    // satellite it is, another receiver on the wanted peak is right, Stop
    // clears the verdict.
    void ApplicationChecksOnLock()
    {
        PointAt(*m_roof, true);
        PointAt(*m_garden, false);
        QTemporaryDir dir;
        LoadTexts(QStringLiteral("English"));
        const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
        QByteArray content
            = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\n"
              "VLC-Path = \nReceiver = 0\n";
        int index = 0;
        for (SimReceiver* sim : { m_roof.get(), m_garden.get() }) {
            const QByteArray number = QByteArray::number(index++);
            content += "[" + number + "]\nName = R" + number
                + "\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = " + QByteArray::number(sim->Port())
                + "\nVlcPort = " + QByteArray::number((*sim)->StreamPort()) + "\nHTTPS = 0\n";
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        Shared().MeasureStop.store(0);
        Shared().MeasureRunning.store(0);
        auto app = std::make_unique<Application>(path);
        QVERIFY(app->Start());
        SatelliteCheck& check = *app->SatelliteChecker();
        QSignalSpy services(&check, &SatelliteCheck::currentServiceRead);

        QTest::mouseClick(app->Main()->ConnectButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(check.Verdict().Kind, SatelliteVerdictKind::Wrong, 15000);
        QCOMPARE(check.Verdict().Received, std::optional(OrbitalPosition { 235 }));
        QVERIFY(!services.isEmpty());

        // A zap: the verdict was the channel before's; the next locked
        // reading checks the new one.
        QVERIFY(testing::WaitForRequests(*app));
        ChannelTreeModel& tree = *app->Main()->ChannelItems();
        QTRY_VERIFY(tree.rowCount() > 0);
        app->Main()->ZapOption()->setChecked(true);
        QSignalSpy verdicts(&check, &SatelliteCheck::verdictChanged);
        emit app->Main()->channelClicked(*tree.EntryAt(tree.index(0, 0, tree.index(0, 0))));
        QTRY_VERIFY_WITH_TIMEOUT(verdicts.size() >= 2, 15000);
        QCOMPARE(verdicts.at(0).at(0).value<SatelliteVerdict>().Reason, NotCheckedReason::NotYet);
        QTRY_COMPARE_WITH_TIMEOUT(check.Verdict().Kind, SatelliteVerdictKind::Wrong, 15000);
        QVERIFY((*m_roof)->ReceiverRequests().size() > 0);

        app->Main()->ReceiverSelector()->setCurrentIndex(1);
        emit app->Main()->ReceiverSelector()->activated(1);
        QTRY_COMPARE_WITH_TIMEOUT(check.Verdict().Kind, SatelliteVerdictKind::Right, 15000);

        QTest::mouseClick(app->Main()->ConnectButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 15000);
        QCOMPARE(check.Verdict().Kind, SatelliteVerdictKind::NotChecked);
        QCOMPARE(check.Verdict().Reason, NotCheckedReason::NotYet);
        app.reset();
    }

private:
    static bool StreamRequested(SimReceiver& sim)
    {
        // The stream port logs its requests with the reference as target.
        for (const QString& target : sim.RequestedTargets()) {
            if (target.startsWith(QLatin1StringView("1:0:")) || target.startsWith(QLatin1StringView("1%3A0")))
                return true;
        }
        return false;
    }

    std::unique_ptr<SimReceiver> m_roof;
    std::unique_ptr<SimReceiver> m_garden;
    RequestContext m_target;
    std::unique_ptr<SatelliteCheck> m_check;
};

QTEST_MAIN(TestSatelliteCheck)
#include "test_satellitecheck.moc"
