#include "app/application.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/speechloop.h"
#include "receiver/curltransfer.h"
#include "simfixture.h"
#include "simpages.h"
#include "tests/common/fakeview.h"
#include "tests/common/speechdoubles.h"
#include "tests/common/windowdriving.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace vantora;
using vantora::testing::WaitForRequests;
using namespace std::chrono_literals;
using vantora::testing::PauseGate;
using vantora::testing::SimReceiver;
using vantora::testing::SpeechRecorder;

namespace { } // namespace

// The spoken signal driven through the measuring window against the
// substitute receiver, with the speech program recorded instead of started.
class TestSpeech final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void speakBeforeConnectGreetsOnce();
    void connectWithAutostartSpeaksTheValue();
    void endingTheSpeech_data();
    void endingTheSpeech();
    void pauseBoxAppliesToTheNextPause();
    void connectWithoutAutostartSpeaksNothing();

private:
    void StartApplication(bool autostart);
    MainWindow& Main() { return *m_app->Main(); }
    void PressKey(Qt::Key key);
    void ClickConnect()
    {
        QTest::mouseClick(Main().ConnectButton(), Qt::LeftButton);
        QVERIFY(WaitForRequests(*m_app));
    }
    // Waits until `count` texts were spoken and the loop sits in its pause.
    void WaitSpoken(int count);
    QStringList Spoken() const;

    QTemporaryDir m_bin;
    QByteArray m_savedPath;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_sim;
    std::unique_ptr<SpeechRecorder> m_starter;
    std::unique_ptr<PauseGate> m_gate;
    std::unique_ptr<Application> m_app;
};

void TestSpeech::initTestCase()
{
    // A stand-in speech program along the path, found on any machine and never
    // started: the recorder takes its place.
    QVERIFY(m_bin.isValid());
    QVERIFY(vantora::testing::WriteStandInProgram(m_bin.filePath(QStringLiteral("espeak-ng"))));
    m_savedPath = qgetenv("PATH");
    qputenv("PATH", m_bin.path().toLocal8Bit());
}

void TestSpeech::init()
{
    ResumeTransfers(); // closing the program stopped every request of the process
    Shared().MeasureStop.store(0);
    Shared().MeasureRunning.store(0);
    Shared().SpeechMuted.store(0);
    Shared().SpeechRunning.store(0);
    Shared().SnrPercent.store(0);
    m_dir = std::make_unique<QTemporaryDir>();
    m_sim = std::make_unique<SimReceiver>();
    QVERIFY(m_sim->IsRunning());
    (*m_sim)->SetDishAngle(0.0);
    m_starter = std::make_unique<SpeechRecorder>();
    m_gate = std::make_unique<PauseGate>();
}

void TestSpeech::cleanup()
{
    if (m_app) {
        StopMeasuring(nullptr);
        m_gate->Open();
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 30000);
    }
    m_app.reset();
    QCOMPARE(Shared().SpeechRunning.load(), 0);
    m_gate.reset();
    m_starter.reset();
    m_sim.reset();
}

void TestSpeech::StartApplication(bool autostart)
{
    LoadTexts(QStringLiteral("English"));
    const QString path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    const QByteArray content = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = "
        + QByteArray(autostart ? "1" : "0")
        + "\nSpeakTime = 4\nVLC-Path = \nReceiver = 0\n"
          "[0]\nName = Roof\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = "
        + QByteArray::number(m_sim->Port()) + "\nVlcPort = 8001\nHTTPS = 0\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_app = std::make_unique<Application>(path);
    QVERIFY(m_app->Start());
    m_app->Speech()->SetPauseFunction([gate = m_gate.get()](auto pause) { gate->Pass(pause); });
}

void TestSpeech::PressKey(Qt::Key key)
{
    Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Main()));
    QTest::keyClick(&Main(), key);
}

void TestSpeech::WaitSpoken(int count)
{
    QTRY_COMPARE(Spoken().size(), count);
    QTRY_COMPARE(m_gate->Waiting(), 1);
}

QStringList TestSpeech::Spoken() const
{
    QStringList spoken;
    for (platform::Command command : m_starter->Started()) {
        command.arguments.removeOne(QStringLiteral("--"));
        if (command.program == m_bin.filePath(QStringLiteral("espeak-ng")))
            spoken << command.arguments.join(u' ');
    }
    return spoken;
}

void TestSpeech::speakBeforeConnectGreetsOnce()
{
    StartApplication(false);
    PressKey(Qt::Key_F9);
    QTRY_COMPARE(Spoken(), QStringList { SpeechGreeting() });
    QTRY_COMPARE(Shared().SpeechRunning.load(), 0);
    QVERIFY(m_gate->Asked().empty());
    // And again on the next "Speak": the greeting loop has ended.
    PressKey(Qt::Key_F9);
    QTRY_COMPARE(Spoken().size(), 2);
    QVERIFY((*m_sim)->ReceiverRequests().empty());
}

void TestSpeech::connectWithAutostartSpeaksTheValue()
{
    Shared().SpeechMuted.store(1); // Connect with autostart switches speech on
    StartApplication(true);
    ClickConnect();
    WaitSpoken(1);
    const QString value = QString::number(receiversim::SignalAt(0.0).SnrPercent);
    // Spoken at once, before or after the first measurement came in.
    QVERIFY2(Spoken().first() == value || Spoken().first() == u"0", qPrintable(Spoken().first()));
    QTRY_COMPARE(Shared().SnrPercent.load(), receiversim::SignalAt(0.0).SnrPercent);
    m_gate->LetPass();
    WaitSpoken(2);
    QCOMPARE(Spoken().last(), value);
    QCOMPARE(m_gate->Asked(), (std::vector<std::chrono::milliseconds>(2, 4s)));
}

void TestSpeech::endingTheSpeech_data()
{
    QTest::addColumn<QString>("how");
    // The value still being spoken is ended too; on closing at once, since
    // the program is about to end.
    QTest::addColumn<bool>("endedAtOnce");
    QTest::newRow("Mute (F10)") << "mute" << false;
    QTest::newRow("Stop button") << "stop" << false;
    QTest::newRow("failed request") << "fail" << false;
    QTest::newRow("closing the program") << "close" << true;
}

void TestSpeech::endingTheSpeech()
{
    QFETCH(QString, how);
    QFETCH(bool, endedAtOnce);
    m_starter->HoldUtterances(true);
    StartApplication(true);
    ClickConnect();
    WaitSpoken(1);
    if (how == QLatin1String("mute")) {
        PressKey(Qt::Key_F10);
    } else if (how == QLatin1String("stop")) {
        ClickConnect();
    } else if (how == QLatin1String("close")) {
        m_app->Shutdown();
    } else {
        m_sim.reset(); // the receiver is gone: the next request fails
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureStop.load(), 1, 30000);
    }
    QCOMPARE(m_starter->EndedByProgram(0), endedAtOnce);
    m_gate->LetPass();
    QTRY_COMPARE(Shared().SpeechRunning.load(), 0);
    QCOMPARE(Spoken().size(), 1);
    QVERIFY(m_starter->EndedByProgram(0));
}

void TestSpeech::pauseBoxAppliesToTheNextPause()
{
    StartApplication(true);
    ClickConnect();
    WaitSpoken(1);
    m_app->DeviceListWin()->SpeakPauseBox()->setValue(9);
    m_gate->LetPass();
    WaitSpoken(2);
    QCOMPARE(m_gate->Asked(), (std::vector<std::chrono::milliseconds> { 4s, 9s }));
}

void TestSpeech::connectWithoutAutostartSpeaksNothing()
{
    StartApplication(false);
    ClickConnect();
    QTRY_COMPARE(Main().ConnectButton()->text(), Text(TextStop));
    QTRY_COMPARE(Shared().SnrPercent.load(), receiversim::SignalAt(0.0).SnrPercent);
    QVERIFY(Spoken().isEmpty());
    // "Speak" now joins the measurement: the value, no greeting.
    PressKey(Qt::Key_F9);
    WaitSpoken(1);
    QCOMPARE(Spoken(), QStringList { QString::number(receiversim::SignalAt(0.0).SnrPercent) });
}

QTEST_MAIN(TestSpeech)
#include "test_speech.moc"
