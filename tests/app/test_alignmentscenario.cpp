// The alignment view against the substitute receiver: the dish moves, the view
// follows with current, best, distance and verdict.
#include "app/application.h"
#include "app/installationcheck.h"
#include "app/satellitecheck.h"
#include "app/satelliteverdictdisplay.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/measurementlog.h"
#include "receiver/curltransfer.h"
#include "simfixture.h"
#include "tests/common/windowdriving.h"
#include "ui/alignmentwindow.h"
#include "ui/controls.h"
#include "ui/mainwindow.h"
#include "ui/snrgraph.h"
#include "ui/windowmanager.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vantora;
using vantora::testing::SimReceiver;
using vantora::testing::WaitForRequests;

class TestAlignmentScenario final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void viewFollowsTheDish();
    void absurdValuesAreShownButNotUsed();
    void satelliteVerdictShownEverywhereOnce();

private:
    void StartApplication();
    void ClickConnect()
    {
        QTest::mouseClick(m_app->Main()->ConnectButton(), Qt::LeftButton);
        QVERIFY(WaitForRequests(*m_app));
    }
    // Waits until the view shows `current` with `distance` beside it and `verdict`.
    void VerifyView(const QString& current, const QString& distance, const QString& verdict);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_roof;
    std::unique_ptr<SimReceiver> m_garden;
    std::unique_ptr<Application> m_app;
    AlignmentWindow* m_view = nullptr;
};

void TestAlignmentScenario::init()
{
    ResumeTransfers();
    Shared().MeasureStop.store(0);
    Shared().MeasureRunning.store(0);
    m_dir = std::make_unique<QTemporaryDir>();
    m_roof = std::make_unique<SimReceiver>();
    m_garden = std::make_unique<SimReceiver>();
    QVERIFY(m_roof->IsRunning());
    QVERIFY(m_garden->IsRunning());
    (*m_roof)->SetDishAngle(0.0);
    (*m_garden)->SetDishAngle(1.2);
}

void TestAlignmentScenario::cleanup()
{
    if (m_app && Shared().MeasureRunning.load()) {
        StopMeasuring(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 30000);
    }
    m_app.reset();
    m_roof.reset();
    m_garden.reset();
}

void TestAlignmentScenario::StartApplication()
{
    LoadTexts(QStringLiteral("English"));
    const QString path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    QByteArray content
        = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\n"
          "VLC-Path = \nReceiver = 0\n";
    content += "[0]\nName = Roof\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = "
        + QByteArray::number(m_roof->Port()) + "\nVlcPort = " + QByteArray::number(m_roof->StreamPort())
        + "\nHTTPS = 0\n";
    content += "[1]\nName = Garden\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = "
        + QByteArray::number(m_garden->Port()) + "\nVlcPort = " + QByteArray::number(m_garden->StreamPort())
        + "\nHTTPS = 0\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_app = std::make_unique<Application>(path);
    QVERIFY(m_app->Start());
}

void TestAlignmentScenario::VerifyView(
    const QString& current, const QString& distance, const QString& verdict)
{
    QTRY_COMPARE(m_view->CurrentValue()->text(), current);
    QTRY_COMPARE(m_view->Distance()->text(), distance);
    QTRY_COMPARE(m_view->VerdictText()->text(), verdict);
}

void TestAlignmentScenario::viewFollowsTheDish()
{
    StartApplication();
    MainWindow& main = *m_app->Main();
    main.menuBar()->findChild<QAction*>(MenuItemName(104))->trigger();
    m_view = m_app->Windows()->Alignment();
    QVERIFY(m_view && m_view->isVisible());
    QCOMPARE(m_view->VerdictText()->text(), QStringLiteral("Not measuring \u2013 press Connect"));

    ClickConnect();
    const QString locked = QStringLiteral("Locked");
    VerifyView(QStringLiteral("12.5"), QStringLiteral("0.0"), locked);
    QVERIFY(m_view->BestValue()->text().startsWith(QStringLiteral("Best: 12.5 dB (")));

    (*m_roof)->SetDishAngle(1.0); // 6.81 dB
    VerifyView(QStringLiteral("6.8"), QStringLiteral("\u22125.7"), locked);
    (*m_roof)->SetDishAngle(0.5); // 10.51 dB
    VerifyView(QStringLiteral("10.5"), QStringLiteral("\u22122.0"), locked);
    QVERIFY(m_view->BestValue()->text().startsWith(QStringLiteral("Best: 12.5 dB (")));

    (*m_roof)->SetDishAngle(2.5);
    VerifyView(QStringLiteral("0.0"), QString(), QStringLiteral("No lock"));
    (*m_roof)->SetServiceRunning(false);
    VerifyView(QStringLiteral("\u2013"), QString(),
        QStringLiteral("No service (standby, playback or nothing tuned)"));
    (*m_roof)->SetServiceRunning(true);

    // Stop and Connect again: the best of this receiver stays.
    ClickConnect();
    VerifyView(QStringLiteral("\u2013"), QString(), QStringLiteral("Not measuring \u2013 press Connect"));
    QTRY_COMPARE(Shared().MeasureRunning.load(), 0);
    QVERIFY(m_view->BestValue()->text().startsWith(QStringLiteral("Best: 12.5 dB (")));
    (*m_roof)->SetDishAngle(0.3); // 11.73 dB
    ClickConnect();
    VerifyView(QStringLiteral("11.7"), QStringLiteral("\u22120.8"), locked);
    QVERIFY(m_view->BestValue()->text().startsWith(QStringLiteral("Best: 12.5 dB (")));

    // Another receiver: its own best from its first reading on.
    main.ReceiverSelector()->setCurrentIndex(1);
    emit main.ReceiverSelector()->activated(1);
    QVERIFY(m_view->windowTitle().endsWith(QStringLiteral(" \u2013 Garden")));
    VerifyView(QStringLiteral("5.6"), QStringLiteral("0.0"), locked);
    QVERIFY(m_view->BestValue()->text().startsWith(QStringLiteral("Best: 5.6 dB (")));

    // Every reading went into the log, also while the view showed something else.
    QSet<int> verdicts;
    for (const LogEntry& entry : m_app->Alignment().Log().Entries())
        verdicts.insert(int(entry.Judged));
    QCOMPARE(verdicts, (QSet<int> { int(Verdict::Locked), int(Verdict::NoLock), int(Verdict::NoService) }));
}

// A receiver that sends absurd numbers: the main window shows them as sent,
// the status bar says once that they are not evaluated, and the view, best,
// graph, speech and log carry none of them; the next sound answer counts.
void TestAlignmentScenario::absurdValuesAreShownButNotUsed()
{
    StartApplication();
    MainWindow& main = *m_app->Main();
    main.menuBar()->findChild<QAction*>(MenuItemName(104))->trigger();
    m_view = m_app->Windows()->Alignment();
    QVERIFY(m_view && m_view->isVisible());
    ClickConnect();
    VerifyView(QStringLiteral("12.5"), QStringLiteral("0.0"), QStringLiteral("Locked"));

    (*m_roof)->SetSignalTexts(
        std::array<std::string, 4> { "10000000 dB", "10000000 %", "99999999999999999999", "80 %" });
    QTRY_COMPARE(main.SignalValue(1)->text(), QStringLiteral("10000000"));
    QCOMPARE(main.SignalValue(0)->text(), QStringLiteral("10000000%"));
    QCOMPARE(main.SignalValue(2)->text(), QStringLiteral("99999999999999999999"));
    QTRY_COMPARE(main.StatusText(), QStringLiteral("  ") + Text(TextValuesOutOfRange));
    VerifyView(QStringLiteral("\u2013"), QString(), QStringLiteral("No answer from the receiver"));
    QCOMPARE(Shared().SnrPercent.load(), 0);
    QVERIFY(m_view->BestValue()->text().startsWith(QStringLiteral("Best: 12.5 dB (")));
    QVERIFY2(m_view->Graph()->AxisHigh() <= 61, qPrintable(QString::number(m_view->Graph()->AxisHigh())));

    // Said once: further absurd answers leave the status bar alone.
    main.SetStatusText(QStringLiteral("other"));
    const std::size_t readings = m_app->Alignment().Log().Entries().size();
    QTRY_VERIFY(m_app->Alignment().Log().Entries().size() >= readings + 2);
    QCOMPARE(main.StatusText(), QStringLiteral("  other"));
    const QByteArray csv = MeasurementCsv(m_app->Alignment().Log());
    QVERIFY(!csv.contains("10000000"));
    QVERIFY(!csv.contains("99999999999999999999"));
    QVERIFY(csv.contains(",,,80,no answer,"));

    (*m_roof)->SetSignalTexts(std::nullopt);
    VerifyView(QStringLiteral("12.5"), QStringLiteral("0.0"), QStringLiteral("Locked"));
    QTRY_VERIFY(Shared().SnrPercent.load() > 0);
}

// One verdict given to the application's display: the view's line, the status
// bar once, the log's next rows; the view's button reaches the application;
// another receiver takes the verdict back.
void TestAlignmentScenario::satelliteVerdictShownEverywhereOnce()
{
    StartApplication();
    MainWindow& main = *m_app->Main();
    main.menuBar()->findChild<QAction*>(MenuItemName(104))->trigger();
    m_view = m_app->Windows()->Alignment();
    QVERIFY(m_view && m_view->isVisible());
    ClickConnect();
    VerifyView(QStringLiteral("12.5"), QStringLiteral("0.0"), QStringLiteral("Locked"));
    // The lock brought the check, which reads the substitute receiver's stream.
    const QString right = QStringLiteral("Right satellite: 19.2°E");
    QTRY_COMPARE(m_view->SatelliteText()->text(), right);

    QSignalSpy check(m_app.get(), &Application::satelliteCheckRequested);
    QTest::mouseClick(m_view->CheckSatelliteButton(), Qt::LeftButton);
    QCOMPARE(check.count(), 1);
    QVERIFY(m_app->SatelliteChecker()->IsRunning());
    QTRY_VERIFY(!m_app->SatelliteChecker()->IsRunning());
    QCOMPARE(m_view->SatelliteText()->text(), right);
    // "Check installation" reaches the application from the view's button
    // and from the Commands menu alike.
    QSignalSpy installation(m_app.get(), &Application::installationCheckRequested);
    QTest::mouseClick(m_view->CheckInstallationButton(), Qt::LeftButton);
    main.menuBar()->findChild<QAction*>(MenuItemName(MainWindow::CheckInstallationEntry))->trigger();
    QCOMPARE(installation.count(), 2);
    QCOMPARE(check.count(), 1);
    // Its test channels would keep the log waiting: it is ended here.
    m_app->InstallationChecker()->Cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!m_app->InstallationChecker()->IsRunning(), 20000);
    QTRY_VERIFY(!m_app->Alignment().Paused());
    // Back on the user's channel its lock is checked afresh.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->SatelliteText()->text(), right, 15000);
    QTRY_VERIFY(!m_app->SatelliteChecker()->IsRunning());

    SatelliteVerdict wrong;
    wrong.Kind = SatelliteVerdictKind::Wrong;
    wrong.Reason = NotCheckedReason::None;
    wrong.Received = OrbitalPosition { 235 };
    wrong.Wanted = OrbitalPosition { 192 };
    wrong.TurnEast = -4.3;
    wrong.Stream.PatTransportStreamId = 1077;
    wrong.Stream.TransportStreamId = 1077;
    wrong.Stream.OriginalNetworkId = 133;
    const QString line = QStringLiteral(
        "Wrong satellite: this is 23.5°E \u2013 turn west, 19.2°E lies 4.3° further west: seen "
        "from behind: right north of the equator, left south of it");
    const std::size_t before = m_app->Alignment().Log().Entries().size();
    m_app->SatelliteDisplay()->Show(wrong);
    QCOMPARE(m_view->SatelliteText()->text(), line);
    QCOMPARE(main.StatusText().trimmed(), line);
    // The same verdict again (a check repeated) is not news for the status bar.
    main.SetStatusText(QStringLiteral("other"));
    m_app->SatelliteDisplay()->Show(wrong);
    QCOMPARE(main.StatusText().trimmed(), QStringLiteral("other"));
    QTRY_VERIFY(m_app->Alignment().Log().Entries().size() >= before + 2);
    const LogEntry& logged = m_app->Alignment().Log().Entries().back();
    QCOMPARE(logged.Satellite, SatelliteVerdictKind::Wrong);
    QCOMPARE(logged.ReceivedTsid, std::optional<std::uint16_t>(1077));
    QCOMPARE(logged.ReceivedOnid, std::optional<std::uint16_t>(133));

    // With the place the pointing window knows, the move is the hands' own,
    // in the view and in the status bar alike.
    Options berlin = main.CurrentOptions();
    berlin.Latitude = 52.52;
    berlin.Longitude = 13.405;
    main.SetOptions(berlin);
    m_app->SatelliteDisplay()->Show(wrong);
    const QString hands
        = QStringLiteral("Wrong satellite: this is 23.5°E \u2013 towards 19.2°E, seen from behind "
                         "the dish: turn right by about 5°, tilt up by about 0.5°");
    QCOMPARE(m_view->SatelliteText()->text(), hands);
    QCOMPARE(main.StatusText().trimmed(), hands);

    // Another receiver: the verdict was about the previous one's dish.
    const std::size_t atSwitch = m_app->Alignment().Log().Entries().size();
    main.ReceiverSelector()->setCurrentIndex(1);
    emit main.ReceiverSelector()->activated(1);
    QCOMPARE(m_view->SatelliteText()->text(), QString());
    QCOMPARE(m_app->SatelliteDisplay()->Shown(), SatelliteVerdict {});
    VerifyView(QStringLiteral("5.6"), QStringLiteral("0.0"), QStringLiteral("Locked"));
    // Its first reading carries no verdict; its own lock brings its own check.
    QTRY_COMPARE(m_view->SatelliteText()->text(), right);
    QVERIFY(m_app->Alignment().Log().Entries().size() > atSwitch);
    QCOMPARE(m_app->Alignment().Log().Entries()[atSwitch].Satellite, SatelliteVerdictKind::NotChecked);
    QVERIFY(!m_app->Alignment().Log().Entries()[atSwitch].ReceivedTsid);
}

QTEST_MAIN(TestAlignmentScenario)
#include "test_alignmentscenario.moc"
