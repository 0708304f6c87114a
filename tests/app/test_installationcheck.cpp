// The installation check against the substitute receiver, through the whole
// program: Connect, the bouquets loaded, "Check installation", the report.
// The substitute's dish is put on its peak; its skew and LNB faults decide
// what the four quarters show.
#include "app/application.h"
#include "app/installationcheck.h"
#include "ui/installationprogressdialog.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "simfixture.h"
#include "tests/common/windowdriving.h"
#include "ui/channeltreemodel.h"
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
#include <QStandardPaths>
#include <QSignalSpy>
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
        LoadTexts(QStringLiteral("English"));
        m_sim = std::make_unique<SimReceiver>();
        QVERIFY(m_sim->IsRunning());
        const receiversim::DishModel dish = (*m_sim)->Dish();
        (*m_sim)->SetDishPosition(dish.PeakAzimuth(), dish.PeakElevation());
        const QString path = m_dir.filePath(QStringLiteral("Vantora.ini"));
        const QByteArray content
            = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\n"
              "VLC-Path = \nReceiver = 0\n[0]\nName = Roof\nAddress = 127.0.0.1\nUser = root\nPass = "
              + QByteArray(Password) + "\nWebPort = "
            + QByteArray::number(m_sim->Port()) + "\nVlcPort = " + QByteArray::number((*m_sim)->StreamPort())
            + "\nHTTPS = 0\n";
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
        QElapsedTimer took;
        took.start();
        emit m_app->installationCheckRequested();
        QVERIFY(check.IsRunning());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, Slow);
        qInfo("whole check: %lld ms", qint64(took.elapsed()));
        const InstallationReport report = finished.at(0).at(0).value<InstallationReport>();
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
        QVERIFY2(!pdfinfo.isEmpty() && !pdftotext.isEmpty(), "poppler-utils (scripts/install-deps.sh) is needed");
        QVERIFY(Run(pdfinfo, { pdf }).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        const QString text = Run(pdftotext, { QStringLiteral("-raw"), pdf, QStringLiteral("-") });
        QVERIFY(text.contains(QStringLiteral("Roof")));
        // A cell's text may wrap: compared without the blanks.
        const auto flat = [](QString words) { return words.remove(QRegularExpression(QStringLiteral("\\s"))); };
        for (const QuarterResult& result : report.Quarters)
            QVERIFY2(flat(text).contains(flat(result.Transponder->Channel)), qPrintable(result.Transponder->Channel));
        for (const QString& row : { QStringLiteral("Low band horizontal"), QStringLiteral("High band vertical") })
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
            QVERIFY2(!result.Measured.RightStream, "a quarter took the recorded transponder's stream as its own");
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
        QTRY_COMPARE(shown, Text(TextKey(text)));
        QTRY_VERIFY(!check.IsRunning());
        QCOMPARE(finished.size(), 0);
        QVERIFY(Zaps(*m_sim).isEmpty());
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
