// The installation check against the substitute receiver, through the whole
// program: Connect, the bouquets loaded, "Check installation", the report.
// The substitute's dish is put on its peak; its skew and LNB faults decide
// what the four quarters show.
#include "app/application.h"
#include "app/installationcheck.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/installationreporttext.h"
#include "measure/receiverreport.h"
#include "receiver/curltransfer.h"
#include "simfixture.h"
#include "tests/common/windowdriving.h"
#include "ui/channeltreemodel.h"
#include "ui/installationprogressdialog.h"
#include "ui/installationreportpdf.h"
#include "ui/installationreportwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowmanager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantora;
using vantora::testing::SimReceiver;

Q_DECLARE_METATYPE(::receiversim::LnbFault)
Q_DECLARE_METATYPE(vantora::QuarterVerdict)
Q_DECLARE_METATYPE(std::vector<vantora::Diagnosis>)

namespace {

constexpr int Slow = 60000;
// The receiver's password; the report handed over must not carry it.
constexpr char Password[] = "Sesame-4711";

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<QuarterVerdict> Verdicts(const InstallationReport& report)
{
    std::vector<QuarterVerdict> verdicts;
    for (const QuarterResult& result : report.Quarters)
        verdicts.push_back(Judge(result.Measured));
    return verdicts;
}

bool HasFinding(const InstallationReport& report, Finding finding)
{
    return std::any_of(report.Findings.begin(), report.Findings.end(),
        [finding](const Diagnosis& diagnosis) { return diagnosis.What == finding; });
}

// The zaps the receiver was asked for, in order.
QStringList Zaps(SimReceiver& sim)
{
    QStringList zaps;
    for (const receiversim::LoggedRequest& request : sim->ReceiverRequests()) {
        if (request.Path.find("web/zap") != std::string::npos)
            zaps.append(QString::fromStdString(request.Target));
    }
    return zaps;
}

} // namespace

class TestInstallationCheck final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A test that shut the program down ended every transfer.
        ResumeTransfers();
        LoadTexts(QStringLiteral("English"));
        m_sim = std::make_unique<SimReceiver>();
        QVERIFY(m_sim->IsRunning());
        const receiversim::DishModel dish = (*m_sim)->Dish();
        (*m_sim)->SetDishPosition(dish.PeakAzimuth(), dish.PeakElevation());
        const QString path = m_dir.filePath(QStringLiteral("Vantora.ini"));
        const QByteArray content
            = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\n"
              "VLC-Path = \nReceiver = 0\n[0]\nName = Roof\nAddress = 127.0.0.1\nUser = root\nPass = "
            + QByteArray(Password) + "\nWebPort = " + QByteArray::number(m_sim->Port())
            + "\nVlcPort = " + QByteArray::number((*m_sim)->StreamPort()) + "\nHTTPS = 0\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        Shared().MeasureStop.store(0);
        Shared().MeasureRunning.store(0);
        m_app = std::make_unique<Application>(path);
        QVERIFY(m_app->Start());
    }
    void cleanup()
    {
        m_app.reset();
        m_sim.reset();
    }

    // The whole check on a dish that is well aligned, one with its LNB
    // turned 20° and one whose LNB does not switch to the high band.
    void Check_data()
    {
        QTest::addColumn<double>("skew");
        QTest::addColumn<receiversim::LnbFault>("fault");
        QTest::addColumn<int>("passing"); // quarters that pass at least
        QTest::addColumn<int>("finding"); // -1: none
        QTest::newRow("well aligned") << 0.0 << receiversim::LnbFault::None << 4 << -1;
        QTest::newRow("skew 20°") << 20.0 << receiversim::LnbFault::None << 0
                                  << int(Finding::HorizontalWeaker);
        QTest::newRow("high band dead")
            << 0.0 << receiversim::LnbFault::HighBandDead << 0 << int(Finding::HighBandSwitching);
    }
    void Check()
    {
        QFETCH(double, skew);
        QFETCH(receiversim::LnbFault, fault);
        QFETCH(int, passing);
        QFETCH(int, finding);
        (*m_sim)->SetLnbSkewError(skew);
        (*m_sim)->SetLnbFault(fault);
        ConnectAndLoad();
        const std::string before = (*m_sim)->CurrentServiceReference();
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy finished(&check, &InstallationCheck::finished);
        QSignalSpy quarters(&check, &InstallationCheck::quarterDone);
        // The test channels' readings are the report's alone: no best, no
        // graph, no "new best" from them.
        const std::uint64_t bestsBefore = m_app->Alignment().BestCount();
        std::optional<std::uint64_t> bestsAtTheEnd;
        connect(&check, &InstallationCheck::finished, this, [&] {
            QVERIFY(m_app->Alignment().Paused());
            bestsAtTheEnd = m_app->Alignment().BestCount();
        });
        QElapsedTimer took;
        took.start();
        emit m_app->installationCheckRequested();
        QVERIFY(check.IsRunning());
        QVERIFY(m_app->Alignment().Paused());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Slow);
        qInfo("whole check: %lld ms", qint64(took.elapsed()));
        const InstallationReport report = finished.at(0).at(0).value<InstallationReport>();
        QCOMPARE(bestsAtTheEnd, std::optional(bestsBefore));
        QTRY_VERIFY(!m_app->Alignment().Paused());
        QVERIFY(!report.StillOn);
        QCOMPARE(report.ReceiverName, QStringLiteral("Roof"));
        QCOMPARE(report.Satellite, std::optional(OrbitalPosition { 192 }));
        QVERIFY(!report.Cancelled);
        QCOMPARE(int(report.Quarters.size()), 4);
        QCOMPARE(quarters.size(), 4);
        const std::vector<QuarterVerdict> verdicts = Verdicts(report);
        QVERIFY(std::count(verdicts.begin(), verdicts.end(), QuarterVerdict::Pass) >= passing);
        for (const QuarterResult& result : report.Quarters) {
            QVERIFY(result.Transponder);
            QVERIFY(result.Measured.ThresholdDb);
        }
        if (finding < 0) {
            QCOMPARE(verdicts, std::vector<QuarterVerdict>(4, QuarterVerdict::Pass));
            QVERIFY(report.Findings.empty());
        } else {
            QVERIFY2(HasFinding(report, Finding(finding)), "the diagnosis misses the cause");
        }
        if (fault == receiversim::LnbFault::HighBandDead) {
            QVERIFY(report.Quarters[0].Measured.Locked);
            QVERIFY(!report.Quarters[2].Measured.Locked);
            QVERIFY(!report.Quarters[3].Measured.Locked);
        }
        // Four zaps and one back, to the service tuned before.
        const QStringList zaps = Zaps(*m_sim);
        QCOMPARE(zaps.size(), 5);
        QTRY_COMPARE((*m_sim)->CurrentServiceReference(), before);
        QTRY_VERIFY(m_app->Windows()->InstallationReportWin() != nullptr);

        // The report as handed over: one page, the table, no secrets.
        const QString pdf = m_dir.filePath(QStringLiteral("check.pdf"));
        QCOMPARE(WriteInstallationReportPdf(
                     m_app->Windows()->InstallationReportWin()->Report(), pdf, QStringLiteral("English")),
            QString());
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        QVERIFY2(
            !pdfinfo.isEmpty() && !pdftotext.isEmpty(), "poppler-utils (scripts/install-deps.sh) is needed");
        QVERIFY(Run(pdfinfo, { pdf }).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        const QString text = Run(pdftotext, { QStringLiteral("-raw"), pdf, QStringLiteral("-") });
        QVERIFY(text.contains(QStringLiteral("Roof")));
        // A cell's text may wrap: compared without the blanks.
        const auto flat
            = [](QString words) { return words.remove(QRegularExpression(QStringLiteral("\\s"))); };
        for (const QuarterResult& result : report.Quarters)
            QVERIFY2(flat(text).contains(flat(result.Transponder->Channel)),
                qPrintable(result.Transponder->Channel));
        for (const QString& row :
            { QStringLiteral("Low band horizontal"), QStringLiteral("High band vertical") })
            QVERIFY2(flat(text).contains(flat(row)), qPrintable(row));
        QVERIFY(!text.contains(QLatin1String(Password)));
        QVERIFY(!text.contains(QStringLiteral("127.0.0.1")));
        QVERIFY(!text.contains(QString::number(m_sim->Port())));
    }

    // A recording holds the receiver's one tuner on the transponder tuned
    // now: every zap elsewhere gets that transponder's signal and stream.
    // Strong readings or not, those quarters fail on the stream's identity,
    // the diagnosis says why instead of blaming the dish, and the receiver
    // goes back to its service.
    void RecordingHoldsTheTuner()
    {
        ConnectAndLoad();
        const std::string before = (*m_sim)->CurrentServiceReference();
        (*m_sim)->SetRecording(before);
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy finished(&check, &InstallationCheck::finished);
        emit m_app->installationCheckRequested();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Slow);
        const InstallationReport report = finished.at(0).at(0).value<InstallationReport>();
        QCOMPARE(int(report.Quarters.size()), 4);
        int elsewhere = 0;
        for (const QuarterResult& result : report.Quarters) {
            QVERIFY(result.Transponder);
            // Transport stream, network and namespace: the same transponder.
            const bool recorded = result.Transponder->Reference.section(':', 4, 6)
                == QString::fromStdString(before).section(':', 4, 6);
            if (recorded)
                continue;
            ++elsewhere;
            QVERIFY(result.Measured.Locked);
            QVERIFY2(
                !result.Measured.RightStream, "a quarter took the recorded transponder's stream as its own");
            QCOMPARE(Judge(result.Measured), QuarterVerdict::Fail);
        }
        QVERIFY(elsewhere >= 3);
        QVERIFY(HasFinding(report, Finding::WrongStream));
        QVERIFY(!HasFinding(report, Finding::AlignmentOrDishSize));
        QVERIFY(!HasFinding(report, Finding::HighBandSwitching));
        QTRY_COMPARE((*m_sim)->CurrentServiceReference(), before);
    }

    // Cancel after the first quarter: what was measured is reported, the
    // rest is not, and the receiver is back on its service.
    void CancelZapsBack()
    {
        ConnectAndLoad();
        const std::string before = (*m_sim)->CurrentServiceReference();
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy finished(&check, &InstallationCheck::finished);
        QSignalSpy quarters(&check, &InstallationCheck::quarterDone);
        emit m_app->installationCheckRequested();
        QTRY_COMPARE_WITH_TIMEOUT(quarters.size(), 1, Slow);
        QVERIFY((*m_sim)->CurrentServiceReference() != before);
        QVERIFY(m_app->InstallationProgress()->Dialog());
        auto* cancel = m_app->InstallationProgress()->Dialog()->findChild<QPushButton*>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Slow);
        const InstallationReport report = finished.at(0).at(0).value<InstallationReport>();
        QVERIFY(report.Cancelled);
        QVERIFY(report.Quarters.size() < 4);
        QVERIFY(report.Findings.empty());
        QTRY_COMPARE((*m_sim)->CurrentServiceReference(), before);
        QTRY_VERIFY(!check.IsRunning());
        QVERIFY(!m_app->InstallationProgress()->Dialog());
    }

    // A receiver that keeps its channel list to itself, or stops sending it:
    // a message that says which, and the receiver stays where it is.
    void ChannelListRefused_data()
    {
        QTest::addColumn<bool>("stalls");
        QTest::addColumn<int>("text");
        QTest::newRow("refused") << false << int(TextCheckNeedsChannelList);
        QTest::newRow("stops sending") << true << int(TextCheckChannelListTimedOut);
    }
    void ChannelListRefused()
    {
        QFETCH(bool, stalls);
        QFETCH(int, text);
        if (stalls) {
            receiversim::Fault stall;
            stall.Mode = receiversim::FaultMode::Stall;
            stall.PathPrefix = "file";
            (*m_sim)->SetFault(stall);
        } else {
            (*m_sim)->SetLamedbRefused(true);
        }
        ConnectAndLoad();
        ExpectRefusal(TextKey(text));
    }

    // A zap that fails leaves the receiver on the user's channel: nothing is
    // measured there and nothing passes, whatever the readings say.
    void ZapFailures_data()
    {
        QTest::addColumn<int>("fault"); // FaultMode on web/zap; -1: every zap declined; -2: held on screen
        QTest::addColumn<int>("failure"); // ZapFailure of every quarter
        QTest::newRow("refused with 500") << int(receiversim::FaultMode::Status) << int(ZapFailure::Refused);
        QTest::newRow("declined: e2state False") << -1 << int(ZapFailure::NotSwitched);
        // Answered True, yet the receiver still shows the user's channel.
        QTest::newRow("accepted, not switched") << -2 << int(ZapFailure::OtherService);
        QTest::newRow("connection closed") << int(receiversim::FaultMode::Close) << int(ZapFailure::NoAnswer);
    }
    void ZapFailures()
    {
        QFETCH(int, fault);
        QFETCH(int, failure);
        ConnectAndLoad();
        const std::string before = (*m_sim)->CurrentServiceReference();
        if (fault == -1) {
            (*m_sim)->SetZapDenied(true);
        } else if (fault == -2) {
            (*m_sim)->SetZapIgnored(true);
        } else {
            receiversim::Fault zapFault;
            zapFault.Mode = receiversim::FaultMode(fault);
            zapFault.PathPrefix = "web/zap";
            (*m_sim)->SetFault(zapFault);
        }
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy finished(&check, &InstallationCheck::finished);
        QSignalSpy quarters(&check, &InstallationCheck::quarterDone);
        emit m_app->installationCheckRequested();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Slow);
        const InstallationReport report = finished.at(0).at(0).value<InstallationReport>();
        QCOMPARE(int(report.Quarters.size()), 4);
        int checked = 0;
        for (const QuarterResult& result : report.Quarters) {
            // Held on screen, the receiver still shows the user's service:
            // a quarter that chose that very service is rightly measured.
            if (fault == -2 && result.Transponder
                && SameService(result.Transponder->Reference, QString::fromStdString(before)))
                continue;
            ++checked;
            QCOMPARE(int(result.Measured.Zap), failure);
            QCOMPARE(Judge(result.Measured), QuarterVerdict::NotChecked);
            QVERIFY(!result.Measured.Db);
        }
        QVERIFY(checked >= 3);
        if (fault != -2) {
            for (const QList<QVariant>& said : quarters) {
                const QuarterResult result = said.at(0).value<QuarterResult>();
                QVERIFY(OutcomeOf(&result) != QuarterOutcome::Pass);
            }
        }
        QVERIFY(HasFinding(report, Finding::ZapFailed));
        const QStringList diagnosis = InstallationReportDiagnosis(report, QStringLiteral("English"));
        QVERIFY(!diagnosis.contains(Text(TextCheckAllPass, QStringLiteral("English"))));
        // The receiver never left: nothing to report as left behind.
        QVERIFY(!report.StillOn);
        QCOMPARE((*m_sim)->CurrentServiceReference(), before);
    }

    // The zap back fails: the report and the status bar say where the
    // receiver was left.
    void ZapBackFails()
    {
        ConnectAndLoad();
        receiversim::Fault zapBack;
        zapBack.Mode = receiversim::FaultMode::Status;
        zapBack.PathPrefix = "web/zap";
        zapBack.After = 4;
        (*m_sim)->SetFault(zapBack);
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy finished(&check, &InstallationCheck::finished);
        // Read as the report arrives: the satellite check speaks later.
        QString statusAtTheEnd;
        connect(&check, &InstallationCheck::finished, this,
            [&] { statusAtTheEnd = m_app->Main()->StatusText(); });
        emit m_app->installationCheckRequested();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Slow);
        const InstallationReport report = finished.at(0).at(0).value<InstallationReport>();
        QVERIFY(report.StillOn);
        QCOMPARE(*report.StillOn, report.Quarters.back().Transponder->Channel);
        const QString said = Text(TextCheckStillOn).arg(PlainName(*report.StillOn));
        QVERIFY(InstallationReportDiagnosis(report, QStringLiteral("English")).contains(said));
        QCOMPARE(statusAtTheEnd.trimmed(), said);
    }

    // Closing the program in the middle of a check zaps back first.
    void CloseDuringCheckZapsBack()
    {
        ConnectAndLoad();
        const std::string before = (*m_sim)->CurrentServiceReference();
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy quarters(&check, &InstallationCheck::quarterDone);
        emit m_app->installationCheckRequested();
        QTRY_COMPARE_WITH_TIMEOUT(quarters.size(), 1, Slow);
        QVERIFY((*m_sim)->CurrentServiceReference() != before);
        m_app->Shutdown();
        QCOMPARE((*m_sim)->CurrentServiceReference(), before);
    }

    // Check installation pressed again while a cancelled check still zaps
    // back says so instead of doing nothing.
    void StartWhileZappingBack()
    {
        ConnectAndLoad();
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy quarters(&check, &InstallationCheck::quarterDone);
        QSignalSpy refused(&check, &InstallationCheck::refused);
        emit m_app->installationCheckRequested();
        QTRY_COMPARE_WITH_TIMEOUT(quarters.size(), 1, Slow);
        QString shown;
        testing::OnNextMessageBox(this, [&shown](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        check.Cancel();
        emit m_app->installationCheckRequested();
        QCOMPARE(refused.size(), 1);
        QTRY_COMPARE(shown, Text(TextCheckStillEnding));
        QTRY_VERIFY_WITH_TIMEOUT(!check.IsRunning(), Slow);
    }

    // What cannot be checked is refused before any zap: a recording played,
    // the program streaming to the player.
    void RefusedBeforeAnyZap_data()
    {
        QTest::addColumn<bool>("playback");
        QTest::addColumn<int>("message");
        QTest::newRow("recording played") << true << int(TextCheckNoSatelliteChannel);
        QTest::newRow("streaming to the player") << false << int(TextCheckWhileStreaming);
    }
    void RefusedBeforeAnyZap()
    {
        QFETCH(bool, playback);
        QFETCH(int, message);
        ConnectAndLoad();
        if (playback)
            (*m_sim)->SetPlayback(true);
        else
            m_app->InstallationChecker()->SetStreamingState([] { return true; });
        ExpectRefusal(TextKey(message));
    }

    // A receiver whose dB is a copy of its %: locked quarters have an
    // unknown margin, said once, and are no weakness of the dish.
    void ReceiverWithoutDbFigure()
    {
        ConnectAndLoad();
        (*m_sim)->SetSignalTexts(std::array<std::string, 4> { "76 dB", "76 %", "0", "80 %" });
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy finished(&check, &InstallationCheck::finished);
        emit m_app->installationCheckRequested();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Slow);
        const InstallationReport report = finished.at(0).at(0).value<InstallationReport>();
        for (const QuarterResult& result : report.Quarters)
            QCOMPARE(Judge(result.Measured), QuarterVerdict::MarginUnknown);
        QVERIFY(HasFinding(report, Finding::NoDbFigure));
        QVERIFY(!HasFinding(report, Finding::AlignmentOrDishSize));
    }

    // Without a measurement running nothing is asked of the receiver.
    void NeedsConnectedReceiver()
    {
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy refused(&check, &InstallationCheck::refused);
        QString shown;
        testing::OnNextMessageBox(this, [&shown](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        emit m_app->installationCheckRequested();
        QTRY_COMPARE(refused.size(), 1);
        QTRY_COMPARE(shown, Text(TextCheckNeedsReceiver));
        QVERIFY(!check.IsRunning());
        QVERIFY(Zaps(*m_sim).isEmpty());
    }

private:
    // Check installation is refused with `message` and nothing is zapped.
    void ExpectRefusal(TextKey message)
    {
        InstallationCheck& check = *m_app->InstallationChecker();
        QSignalSpy refused(&check, &InstallationCheck::refused);
        QSignalSpy finished(&check, &InstallationCheck::finished);
        QString shown;
        testing::OnNextMessageBox(this, [&shown](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        emit m_app->installationCheckRequested();
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, Slow);
        QTRY_COMPARE(shown, Text(message));
        QTRY_VERIFY(!check.IsRunning());
        QCOMPARE(finished.size(), 0);
        QVERIFY(Zaps(*m_sim).isEmpty());
    }

    void ConnectAndLoad()
    {
        QTest::mouseClick(m_app->Main()->ConnectButton(), Qt::LeftButton);
        QVERIFY(testing::WaitForRequests(*m_app));
        ChannelTreeModel& tree = *m_app->Main()->ChannelItems();
        QTRY_VERIFY_WITH_TIMEOUT(tree.rowCount() > 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 1, 15000);
        // A reading has reached the check: it knows the receiver is measured.
        QSignalSpy shown(m_app->Main(), &MainWindow::signalReadingShown);
        QVERIFY(shown.wait(15000));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SimReceiver> m_sim;
    std::unique_ptr<Application> m_app;
};

QTEST_MAIN(TestInstallationCheck)
#include "test_installationcheck.moc"
