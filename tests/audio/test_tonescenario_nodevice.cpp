// The program on a machine without sound (PULSE_SERVER points at nothing):
// switching the tone on says so once in the status bar, and measuring goes on.
#include "app/application.h"
#include "app/audiofeedback.h"
#include "app/moduleloader.h"
#include "app/satelliteverdictdisplay.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "receiver/curltransfer.h"
#include "simfixture.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vantora;
using vantora::testing::SimReceiver;

class TestToneScenarioNoDevice final : public QObject
{
    Q_OBJECT

private slots:
    void toneUnavailableIsSaidOnce()
    {
        ModuleLoader::SetModuleDirectory(QStringLiteral(VANTORA_TEST_MODULE_DIR));
        ResumeTransfers();
        SimReceiver sim;
        QVERIFY(sim.IsRunning());
        sim->SetDishAngle(0.0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The tone was on when the program last ended.
        file.write("\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\n"
                   "VLC-Path = \nReceiver = 0\n[0]\nName = Roof\nAddress = 127.0.0.1\nUser = \nPass = \n"
                   "WebPort = "
            + QByteArray::number(sim.Port()) + "\nVlcPort = " + QByteArray::number(sim.StreamPort())
            + "\nHTTPS = 0\n[Options]\nReconnect = 0\nPhonePort = 8099\nTone = 1\n"
              "ToneMode = HotterColder\nSpeakEvents = 0\n");
        file.close();
        LoadTexts(QStringLiteral("English"));
        Application app(path);
        QVERIFY(app.Start());
        MainWindow& main = *app.Main();
        const QString unavailable = QStringLiteral("  No audio device \u2013 the tone is unavailable");
        QTRY_COMPARE(main.StatusText(), unavailable);
        QVERIFY(main.ToneAction()->isChecked()); // the choice is kept for a machine with sound
        QVERIFY(!app.Audio()->TonePlaying());

        QTest::mouseClick(main.ConnectButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            app.Alignment().CurrentSnr() && app.Alignment().CurrentSnr()->Hundredths == 1250, 20000);
        // The lock's satellite check says its verdict in the status bar once.
        QTRY_COMPARE_WITH_TIMEOUT(app.SatelliteDisplay()->Shown().Kind, SatelliteVerdictKind::Right, 20000);
        main.SetStatusText(QStringLiteral("measuring"));
        main.ToneAction()->trigger();
        main.ToneAction()->trigger();
        QVERIFY(main.ToneAction()->isChecked());
        QTRY_COMPARE(main.StatusText(), QStringLiteral("  measuring"));
        sim->SetDishAngle(1.0);
        QTRY_VERIFY_WITH_TIMEOUT(
            app.Alignment().CurrentSnr() && app.Alignment().CurrentSnr()->Hundredths == 681, 20000);
        QCOMPARE(main.StatusText(), QStringLiteral("  measuring"));

        StopMeasuring(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 30000);
    }
};

QTEST_MAIN(TestToneScenarioNoDevice)
#include "test_tonescenario_nodevice.moc"
