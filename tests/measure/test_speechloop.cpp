#include "core/sharedstate.h"
#include "measure/speechloop.h"
#include "platform/platform.h"
#include "tests/common/fakeview.h"
#include "tests/common/speechdoubles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vantora;
using namespace std::chrono_literals;
using vantora::testing::PauseGate;
using vantora::testing::RecordingStarter;

namespace {

QStringList Words(const QString& text)
{
    return text.split(u' ');
}

} // namespace

class TestSpeechLoop final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pauseIsKeptInRange_data();
    void pauseIsKeptInRange();
    void speechProgramAlongThePath_data();
    void speechProgramAlongThePath();
    void greetingOrValues_data();
    void greetingOrValues();
    void valueAtOnceThenAfterEachPause();
    void changedPauseAppliesToTheNextPause();
    void muteStopsWithinOnePause();
    void muteThenSpeakWithinAPauseKeepsOneVoice();
    void secondStartWhileSpeakingStartsNoVoice();
    void realPauseEndsAtOnce_data();
    void realPauseEndsAtOnce();
    void concurrentSpeakAndMute();
    void speechProgramWritesAWave();

private:
    // A loop paused by the gate, as if measuring ran (no greeting).
    SpeechLoop& MeasuringLoop(int pauseSeconds = 5);
    // Waits until the loop has spoken `count` times and sits in its pause.
    void WaitSpoken(int count);
    QStringList Spoken() const;

    QTemporaryDir m_bin;
    QByteArray m_savedPath;
    std::unique_ptr<RecordingStarter> m_starter;
    std::unique_ptr<PauseGate> m_gate;
    std::unique_ptr<SpeechLoop> m_loop;
};

void TestSpeechLoop::initTestCase()
{
    // A stand-in speech program along the path, so that the command is found on
    // any machine; the recorder keeps it from ever being started.
    QVERIFY(m_bin.isValid());
    QVERIFY(vantora::testing::WriteStandInProgram(m_bin.filePath(QStringLiteral("espeak-ng"))));
    m_savedPath = qgetenv("PATH");
}

void TestSpeechLoop::init()
{
    qputenv("PATH", m_bin.path().toLocal8Bit());
    Shared().MeasureStop.store(0);
    Shared().SpeechMuted.store(0);
    Shared().SpeechRunning.store(0);
    Shared().SnrPercent.store(0);
    m_starter = std::make_unique<RecordingStarter>();
    m_gate = std::make_unique<PauseGate>();
}

void TestSpeechLoop::cleanup()
{
    // The loop ends before the gate and the recorder it uses go.
    MuteSpeech();
    if (m_gate)
        m_gate->Open();
    m_loop.reset();
    m_gate.reset();
    m_starter.reset();
    qputenv("PATH", m_savedPath);
    QCOMPARE(Shared().SpeechRunning.load(), 0);
}

SpeechLoop& TestSpeechLoop::MeasuringLoop(int pauseSeconds)
{
    m_loop = std::make_unique<SpeechLoop>([gate = m_gate.get()](auto pause) { gate->Pass(pause); });
    m_loop->Snapshot().ButtonShowsStop.store(true);
    m_loop->Snapshot().PauseSeconds.store(pauseSeconds);
    return *m_loop;
}

void TestSpeechLoop::WaitSpoken(int count)
{
    QTRY_COMPARE(Spoken().size(), count);
    QTRY_COMPARE(m_gate->Waiting(), 1);
}

QStringList TestSpeechLoop::Spoken() const
{
    QStringList spoken;
    for (const platform::Command& command : m_starter->Started())
        spoken << command.arguments.join(u' ');
    return spoken;
}

void TestSpeechLoop::pauseIsKeptInRange_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing setting") << 0 << 3;
    QTest::newRow("negative") << -7 << 3;
    QTest::newRow("smallest") << 3 << 3;
    QTest::newRow("inside") << 7 << 7;
    QTest::newRow("largest") << 10 << 10;
    QTest::newRow("above") << 11 << 10;
    QTest::newRow("huge") << std::numeric_limits<int>::max() << 10;
    QTest::newRow("most negative") << std::numeric_limits<int>::min() << 3;
}

void TestSpeechLoop::pauseIsKeptInRange()
{
    QFETCH(int, seconds);
    QFETCH(int, expected);
    QCOMPARE(SpeechPause(seconds), std::chrono::milliseconds(expected * 1000));
}

void TestSpeechLoop::speechProgramAlongThePath_data()
{
    QTest::addColumn<QStringList>("programs"); // stand-ins put along the path
    QTest::addColumn<QString>("expected"); // empty: none
    QTest::newRow("espeak-ng first") << QStringList { "espeak-ng", "spd-say" } << "espeak-ng";
    QTest::newRow("spd-say without espeak-ng") << QStringList { "spd-say" } << "spd-say";
    QTest::newRow("none") << QStringList {} << QString();
    QTest::newRow("not executable") << QStringList { "!espeak-ng" } << QString();
}

void TestSpeechLoop::speechProgramAlongThePath()
{
    QFETCH(QStringList, programs);
    QFETCH(QString, expected);
    QTemporaryDir bin;
    for (QString name : programs) {
        const bool executable = !name.startsWith(u'!');
        name.remove(u'!');
        QVERIFY(vantora::testing::WriteStandInProgram(bin.filePath(name), executable));
    }
    qputenv("PATH", bin.path().toLocal8Bit());

    const QString text = SpeechGreeting();
    const auto command = platform::SpeechCommand(text);
    if (expected.isEmpty()) {
        QVERIFY(!command);
        return;
    }
    QVERIFY(command);
    QCOMPARE(command->program, bin.filePath(expected));
    // One argument per word, no options: "-v" or the like would change the voice.
    QCOMPARE(command->arguments, Words(text));
}

void TestSpeechLoop::greetingOrValues_data()
{
    QTest::addColumn<bool>("buttonShowsStop");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("measureStop");
    QTest::addColumn<int>("snr");
    QTest::addColumn<QStringList>("spoken"); // before the first pause, or in all
    QTest::addColumn<bool>("speaking"); // goes on after that

    const QStringList greeting { SpeechGreeting() };
    QTest::newRow("before any Connect") << false << 0 << 0 << 0 << greeting << false;
    QTest::newRow("after Stop") << false << 0 << 1 << 0 << greeting << false;
    QTest::newRow("measuring, value 0") << true << 0 << 0 << 0 << QStringList { "0" } << true;
    QTest::newRow("measuring") << true << 73 << 0 << 73 << QStringList { "73" } << true;
    QTest::newRow("negative value") << true << 0 << 0 << -4 << QStringList { "-4" } << true;
    QTest::newRow("stopping, bar not yet cleared") << false << 40 << 1 << 40 << QStringList {} << false;
    QTest::newRow("Stop shown but stopped") << true << 40 << 1 << 40 << QStringList {} << false;
}

void TestSpeechLoop::greetingOrValues()
{
    QFETCH(bool, buttonShowsStop);
    QFETCH(int, bar);
    QFETCH(int, measureStop);
    QFETCH(int, snr);
    QFETCH(QStringList, spoken);
    QFETCH(bool, speaking);
    Shared().MeasureStop.store(measureStop);
    Shared().SnrPercent.store(snr);
    SpeechLoop& loop = MeasuringLoop();
    loop.Snapshot().ButtonShowsStop.store(buttonShowsStop);
    loop.Snapshot().SnrBarValue.store(bar);

    QVERIFY(loop.Start());
    if (speaking) {
        WaitSpoken(1);
        QCOMPARE(Shared().SpeechRunning.load(), 1);
    } else {
        QTRY_COMPARE(Shared().SpeechRunning.load(), 0);
        // The guard is free again: a later start is not refused.
        QVERIFY(m_gate->Asked().empty());
    }
    QCOMPARE(Spoken(), spoken);
}

void TestSpeechLoop::valueAtOnceThenAfterEachPause()
{
    Shared().SnrPercent.store(61);
    SpeechLoop& loop = MeasuringLoop();
    QVERIFY(loop.Start());
    WaitSpoken(1);
    Shared().SnrPercent.store(64);
    m_gate->LetPass();
    WaitSpoken(2);
    m_gate->LetPass(); // an unchanged value is spoken again
    WaitSpoken(3);
    QCOMPARE(Spoken(), (QStringList { "61", "64", "64" }));
    QCOMPARE(m_gate->Asked(), (std::vector<std::chrono::milliseconds>(3, 5s)));
}

void TestSpeechLoop::changedPauseAppliesToTheNextPause()
{
    SpeechLoop& loop = MeasuringLoop(3);
    QVERIFY(loop.Start());
    WaitSpoken(1);
    loop.Snapshot().PauseSeconds.store(10);
    m_gate->LetPass();
    WaitSpoken(2);
    loop.Snapshot().PauseSeconds.store(0); // never below the range
    m_gate->LetPass();
    WaitSpoken(3);
    QCOMPARE(m_gate->Asked(), (std::vector<std::chrono::milliseconds> { 3s, 10s, 3s }));
}

void TestSpeechLoop::muteStopsWithinOnePause()
{
    SpeechLoop& loop = MeasuringLoop();
    QVERIFY(loop.Start());
    WaitSpoken(1);
    MuteSpeech();
    m_gate->LetPass();
    QTRY_COMPARE(Shared().SpeechRunning.load(), 0);
    QCOMPARE(Spoken().size(), 1);

    // Stopping the measurement ends it the same way.
    Shared().SpeechMuted.store(0);
    QVERIFY(loop.Start());
    WaitSpoken(2);
    StopMeasuring(nullptr);
    m_gate->LetPass();
    QTRY_COMPARE(Shared().SpeechRunning.load(), 0);
    QCOMPARE(Spoken().size(), 2);
}

void TestSpeechLoop::muteThenSpeakWithinAPauseKeepsOneVoice()
{
    SpeechLoop& loop = MeasuringLoop();
    QVERIFY(loop.Start());
    WaitSpoken(1);
    MuteSpeech();
    Shared().SpeechMuted.store(0); // "Speak"
    QVERIFY(!loop.Start());
    m_gate->LetPass();
    WaitSpoken(2);
    QCOMPARE(Shared().SpeechRunning.load(), 1);
    QCOMPARE(m_gate->MostWaiting(), 1);
}

void TestSpeechLoop::secondStartWhileSpeakingStartsNoVoice()
{
    SpeechLoop& loop = MeasuringLoop();
    QVERIFY(loop.Start());
    WaitSpoken(1);
    SpeechLoop other([gate = m_gate.get()](auto pause) { gate->Pass(pause); });
    other.Snapshot().ButtonShowsStop.store(true);
    QVERIFY(!loop.Start());
    QVERIFY(!other.Start());
    m_gate->LetPass();
    WaitSpoken(2);
    QCOMPARE(m_gate->MostWaiting(), 1);
}

void TestSpeechLoop::realPauseEndsAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Mute") << "mute";
    QTest::newRow("Stop") << "stop";
    QTest::newRow("closing the program") << "close";
}

void TestSpeechLoop::realPauseEndsAtOnce()
{
    QFETCH(QString, how);
    // The real pause, made an hour long: only a wake-up can end it in time.
    auto self = std::make_shared<SpeechLoop*>(nullptr);
    m_loop = std::make_unique<SpeechLoop>(
        [self](auto) { PauseUntil(std::chrono::hours(1), [self] { return (*self)->Ending(); }); });
    *self = m_loop.get();
    m_loop->Snapshot().ButtonShowsStop.store(true);
    QVERIFY(m_loop->Start());
    QTRY_COMPARE(Spoken().size(), 1);
    if (how == QLatin1String("mute"))
        MuteSpeech();
    else if (how == QLatin1String("stop"))
        StopMeasuring(nullptr);
    else
        m_loop.reset();
    QTRY_COMPARE_WITH_TIMEOUT(Shared().SpeechRunning.load(), 0, 60000);
    QCOMPARE(Spoken().size(), 1);
}

void TestSpeechLoop::concurrentSpeakAndMute()
{
    SpeechLoop& loop = MeasuringLoop();
    // Short real pauses, counting how many loops pause at the same time.
    std::atomic<int> pausing { 0 };
    std::atomic<int> mostPausing { 0 };
    loop.SetPauseFunction([&](auto) {
        const int now = ++pausing;
        int most = mostPausing.load();
        while (now > most && !mostPausing.compare_exchange_weak(most, now)) { }
        PauseUntil(1ms, [&] { return loop.Ending(); });
        --pausing;
    });

    std::vector<std::thread> users;
    for (int user = 0; user < 4; ++user)
        users.emplace_back([&loop, user] {
            for (int i = 0; i < 300; ++i) {
                if ((i + user) % 3 == 0) {
                    MuteSpeech();
                } else {
                    Shared().SpeechMuted.store(0);
                    loop.Start();
                }
            }
        });
    for (std::thread& user : users)
        user.join();

    // The last word is "Speak": it is never lost to a loop that was ending.
    Shared().SpeechMuted.store(0);
    loop.Start();
    const int before = int(m_starter->Started().size());
    QTRY_VERIFY(m_starter->Started().size() > before + 2);
    QCOMPARE(Shared().SpeechRunning.load(), 1);
    MuteSpeech();
    QTRY_COMPARE(Shared().SpeechRunning.load(), 0);
    QCOMPARE(mostPausing.load(), 1);
}

void TestSpeechLoop::speechProgramWritesAWave()
{
    qputenv("PATH", m_savedPath);
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (espeak.isEmpty())
        QSKIP("espeak-ng is not installed; the spoken value cannot be checked on this machine");
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("73.wav"));
    // The command as the loop builds it, with only the file output added.
    const auto command = platform::SpeechCommand(QStringLiteral("73"));
    QVERIFY(command);
    QCOMPARE(command->program, espeak);
    QProcess process;
    process.start(command->program, QStringList { QStringLiteral("-w"), wave } + command->arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(QFileInfo(wave).size() > 44); // more than a bare WAV header
}

QTEST_GUILESS_MAIN(TestSpeechLoop)
#include "test_speechloop.moc"
