#include "core/sharedstate.h"
#include "measure/speechloop.h"
#include "platform/platform.h"
#include "tests/common/fakeview.h"
#include "tests/common/speechdoubles.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace vantora;
using namespace std::chrono_literals;
using vantora::testing::PauseGate;
using vantora::testing::SpeechRecorder;

namespace {

// The playing time of a PCM WAV file; nullopt when it is none.
std::optional<double> WaveSeconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray wave = file.readAll();
    if (wave.size() < 12 || !wave.startsWith("RIFF") || wave.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 bytesPerSecond = 0;
    for (qsizetype at = 12; at + 8 <= wave.size();) {
        const QByteArray id = wave.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wave.constData() + at + 4);
        if (id == "fmt " && at + 16 <= wave.size())
            bytesPerSecond = qFromLittleEndian<quint32>(wave.constData() + at + 16);
        if (id == "data" && bytesPerSecond > 0)
            return double(std::min<qsizetype>(size, wave.size() - at - 8)) / bytesPerSecond;
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// What espeak-ng, given `arguments` and told to write `wave`, renders.
std::optional<double> RenderedSeconds(
    const QString& espeak, const QString& wave, const QStringList& arguments)
{
    QProcess process;
    process.start(espeak, QStringList { QStringLiteral("-w"), wave } + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return WaveSeconds(wave);
}

QStringList Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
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
    void valueWaitsForThePreviousUtterance_data();
    void valueWaitsForThePreviousUtterance();
    void greetingKeepsTheVoice_data();
    void greetingKeepsTheVoice();
    void closingEndsTheUtteranceItself();
    void realPauseEndsAtOnce_data();
    void realPauseEndsAtOnce();
    void concurrentSpeakAndMute();
    void standInProgramSpeaksOneValueAtATime();
    void speechProgramSpeaksTheWholeText_data();
    void speechProgramSpeaksTheWholeText();
    void eventsTakeTurnsWithTheValues();
    void eventWithoutTheLoop_data();
    void eventWithoutTheLoop();

private:
    // A loop paused by the gate, as if measuring ran (no greeting).
    SpeechLoop& MeasuringLoop(int pauseSeconds = 5);
    // Waits until the loop has spoken `count` times and sits in its pause.
    void WaitSpoken(int count);
    QStringList Spoken() const;

    QTemporaryDir m_bin;
    QByteArray m_savedPath;
    std::unique_ptr<SpeechRecorder> m_starter;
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
    m_starter = std::make_unique<SpeechRecorder>();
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
    for (platform::Command command : m_starter->Started()) {
        command.arguments.removeOne(QStringLiteral("--"));
        spoken << command.arguments.join(u' ');
    }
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
    QTest::addColumn<QString>("language"); // of the voice asked for
    QTest::addColumn<QString>("expected"); // empty: none
    QTest::addColumn<QStringList>("voice"); // the options that choose it
    QTest::newRow("espeak-ng first") << QStringList { "espeak-ng", "spd-say" } << QString() << "espeak-ng"
                                     << QStringList {};
    QTest::newRow("spd-say without espeak-ng")
        << QStringList { "spd-say" } << QString() << "spd-say" << QStringList {};
    QTest::newRow("none") << QStringList {} << "de" << QString() << QStringList {};
    QTest::newRow("not executable") << QStringList { "!espeak-ng" } << QString() << QString()
                                    << QStringList {};
    QTest::newRow("espeak-ng, German voice") << QStringList { "espeak-ng", "spd-say" } << "de"
                                             << "espeak-ng" << QStringList { "-v", "de" };
    QTest::newRow("spd-say, Turkish") << QStringList { "spd-say" } << "tr"
                                      << "spd-say" << QStringList { "-l", "tr" };
}

void TestSpeechLoop::speechProgramAlongThePath()
{
    QFETCH(QStringList, programs);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QFETCH(QStringList, voice);
    QTemporaryDir bin;
    for (QString name : programs) {
        const bool executable = !name.startsWith(u'!');
        name.remove(u'!');
        QVERIFY(vantora::testing::WriteStandInProgram(bin.filePath(name), executable));
    }
    qputenv("PATH", bin.path().toLocal8Bit());

    // A text that looks like an option stays text.
    const QString text = QStringLiteral("-v tr ") + SpeechGreeting();
    const auto command = platform::SpeechCommand(text, language);
    if (expected.isEmpty()) {
        QVERIFY(!command);
        return;
    }
    QVERIFY(command);
    QCOMPARE(command->program, bin.filePath(expected));
    // The whole text as one argument, after the end of the options.
    QCOMPARE(command->arguments, (voice + QStringList { QStringLiteral("--"), text }));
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
    // Never a word that could be taken for an option, never more than all.
    QTest::newRow("negative value") << true << 0 << 0 << -4 << QStringList { "0" } << true;
    QTest::newRow("above 100") << true << 100 << 0 << 101 << QStringList { "100" } << true;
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

void TestSpeechLoop::valueWaitsForThePreviousUtterance_data()
{
    QTest::addColumn<QString>("then"); // while the next value waits for the first
    QTest::addColumn<int>("spoken");
    QTest::addColumn<int>("speaking"); // at the end
    QTest::addColumn<bool>("ended"); // the first was ended rather than let finish

    QTest::newRow("it finishes") << "finish" << 2 << 1 << false;
    QTest::newRow("it outlasts the limit") << "limit" << 2 << 1 << true;
    QTest::newRow("Mute") << "mute" << 1 << 0 << true;
    QTest::newRow("Stop") << "stop" << 1 << 0 << true;
    QTest::newRow("closing the program") << "close" << 1 << 0 << true;
}

void TestSpeechLoop::valueWaitsForThePreviousUtterance()
{
    QFETCH(QString, then);
    QFETCH(int, spoken);
    QFETCH(int, speaking);
    QFETCH(bool, ended);
    m_starter->HoldUtterances(true);
    SpeechLoop& loop = MeasuringLoop();
    loop.SetUtteranceLimit(then == QLatin1String("limit") ? 1ms : std::chrono::milliseconds(1h));
    QVERIFY(loop.Start());
    WaitSpoken(1);
    m_gate->LetPass();
    QTRY_VERIFY(m_starter->Awaited(0));
    if (then == QLatin1String("finish"))
        m_starter->Finish(0);
    else if (then == QLatin1String("mute"))
        MuteSpeech();
    else if (then == QLatin1String("stop"))
        StopMeasuring(nullptr);
    else if (then == QLatin1String("close"))
        loop.Close();
    QTRY_COMPARE(Spoken().size(), spoken);
    QTRY_COMPARE(m_starter->Speaking(), speaking);
    QCOMPARE(m_starter->EndedByProgram(0), ended);
    QCOMPARE(m_starter->MostSpeaking(), 1);
}

void TestSpeechLoop::greetingKeepsTheVoice_data()
{
    QTest::addColumn<QString>("then"); // while the greeting speaks
    QTest::addColumn<QStringList>("spoken");
    QTest::addColumn<bool>("ended"); // the greeting was ended rather than let finish
    QTest::addColumn<bool>("goesOn"); // the loop speaks on

    const QString greeting = SpeechGreeting();
    QTest::newRow("it finishes") << "finish" << QStringList { greeting } << false << false;
    QTest::newRow("Mute") << "mute" << QStringList { greeting } << true << false;
    QTest::newRow("Stop leaves it") << "stop" << QStringList { greeting } << false << false;
    QTest::newRow("measuring starts") << "measure" << QStringList { greeting, "73" } << false << true;
}

void TestSpeechLoop::greetingKeepsTheVoice()
{
    QFETCH(QString, then);
    QFETCH(QStringList, spoken);
    QFETCH(bool, ended);
    QFETCH(bool, goesOn);
    m_starter->HoldUtterances(true);
    Shared().SnrPercent.store(73);
    m_loop = std::make_unique<SpeechLoop>([gate = m_gate.get()](auto pause) { gate->Pass(pause); });
    m_loop->SetUtteranceLimit(1h);
    QVERIFY(m_loop->Start());
    QTRY_COMPARE(Spoken(), QStringList { SpeechGreeting() });
    QVERIFY(!m_loop->Start()); // a second "Speak" meanwhile
    if (then == QLatin1String("mute")) {
        MuteSpeech();
    } else if (then == QLatin1String("stop")) {
        StopMeasuring(nullptr);
        QTRY_VERIFY(m_starter->Awaited(0));
        m_starter->Finish(0);
    } else {
        // Connect meanwhile found the guard taken: the values follow the greeting.
        m_loop->Snapshot().ButtonShowsStop.store(then == QLatin1String("measure"));
        m_starter->Finish(0);
    }
    if (goesOn)
        QTRY_COMPARE(m_gate->Waiting(), 1);
    else
        QTRY_COMPARE(Shared().SpeechRunning.load(), 0);
    QCOMPARE(Spoken(), spoken);
    QCOMPARE(m_starter->EndedByProgram(0), ended);
    QCOMPARE(m_starter->MostSpeaking(), 1);
}

void TestSpeechLoop::closingEndsTheUtteranceItself()
{
    // The program ends right after Close, maybe before the loop's thread runs
    // again: the utterance must not wait for it.
    m_starter->HoldUtterances(true);
    SpeechLoop& loop = MeasuringLoop();
    QVERIFY(loop.Start());
    WaitSpoken(1);
    loop.Close();
    QVERIFY(m_starter->EndedByProgram(0));
    QCOMPARE(m_gate->Waiting(), 1);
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
    m_starter->HoldUtterances(true);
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
    // The value still being spoken is cut off too.
    QTRY_VERIFY(m_starter->EndedByProgram(0));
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

void TestSpeechLoop::standInProgramSpeaksOneValueAtATime()
{
    // A speech program that speaks until it is ended, writing down what it
    // was given and when it ends.
    QTemporaryDir bin;
    const QString log = bin.filePath(QStringLiteral("spoken.log"));
    QFile script(bin.filePath(QStringLiteral("espeak-ng")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "PATH=/usr/bin:/bin\n"
                 "sleep 600 &\n"
                 "sleeper=$!\n"
                 "trap 'echo \"ended $*\" >> \"$LOG\"; kill $sleeper; exit 0' TERM\n"
                 "echo \"spoke $*\" >> \"$LOG\"\n"
                 "wait $sleeper\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", bin.path().toLocal8Bit());
    qputenv("LOG", log.toLocal8Bit());
    m_starter.reset(); // the real program, really started

    // A pause that Mute ends at once, as the real one, and the test when it
    // sets `next`.
    std::atomic<bool> next { false };
    auto self = std::make_shared<SpeechLoop*>(nullptr);
    m_loop = std::make_unique<SpeechLoop>([self, &next](auto) {
        PauseUntil(std::chrono::hours(1), [&] { return (*self)->Ending() || next.exchange(false); });
    });
    *self = m_loop.get();
    m_loop->Snapshot().ButtonShowsStop.store(true);
    m_loop->SetUtteranceLimit(100ms);
    Shared().SnrPercent.store(-4);
    QVERIFY(m_loop->Start());
    QTRY_COMPARE(Lines(log), QStringList { "spoke -- 0" });

    Shared().SnrPercent.store(250);
    next.store(true);
    WakeLoopPauses();
    // The first never ends by itself: at the limit it is ended, and only then
    // the next value is spoken.
    QTRY_COMPARE(Lines(log), (QStringList { "spoke -- 0", "ended -- 0", "spoke -- 100" }));

    MuteSpeech();
    QTRY_COMPARE(Lines(log), (QStringList { "spoke -- 0", "ended -- 0", "spoke -- 100", "ended -- 100" }));
    QTRY_COMPARE(Shared().SpeechRunning.load(), 0);
    m_loop.reset();
    qunsetenv("LOG");
}

void TestSpeechLoop::speechProgramSpeaksTheWholeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part"); // heard for clearly less than half as long

    QTest::newRow("greeting") << SpeechGreeting() << "Vantora,";
    QTest::newRow("value") << "73"
                           << "";
}

void TestSpeechLoop::speechProgramSpeaksTheWholeText()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    qputenv("PATH", m_savedPath);
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (espeak.isEmpty())
        QSKIP("espeak-ng is not installed; what it speaks cannot be checked on this machine");
    const auto command = platform::SpeechCommand(text);
    QVERIFY(command);
    QCOMPARE(command->program, espeak);
    QTemporaryDir dir;
    // The command as the loop builds it, with only the file output added.
    const auto heard = RenderedSeconds(espeak, dir.filePath(QStringLiteral("heard.wav")), command->arguments);
    const auto whole = RenderedSeconds(espeak, dir.filePath(QStringLiteral("whole.wav")), { text });
    const auto partOnly = RenderedSeconds(espeak, dir.filePath(QStringLiteral("part.wav")), { part });
    QVERIFY(heard && whole && partOnly);
    QVERIFY2(qAbs(*heard - *whole) <= 0.05 * *whole,
        qPrintable(QStringLiteral("%1 s heard, %2 s for the whole text").arg(*heard).arg(*whole)));
    QVERIFY2(*heard > 2 * *partOnly,
        qPrintable(QStringLiteral("%1 s heard, %2 s for \"%3\" alone").arg(*heard).arg(*partOnly).arg(part)));
}

// An event due while a value speaks waits for it, and the next value waits
// for the event: one voice at a time, the event in its language's voice.
void TestSpeechLoop::eventsTakeTurnsWithTheValues()
{
    m_starter->HoldUtterances(true);
    Shared().SnrPercent.store(61);
    SpeechLoop& loop = MeasuringLoop();
    QVERIFY(loop.Start());
    WaitSpoken(1);
    loop.SayEvent(QStringLiteral("New best 11.8"), QStringLiteral("en"));
    QTRY_VERIFY(m_starter->Awaited(0));
    QCOMPARE(Spoken(), QStringList { "61" });
    m_starter->Finish(0);
    QTRY_COMPARE(Spoken(), (QStringList { "61", "-v en New best 11.8" }));

    m_gate->LetPass();
    QTRY_VERIFY(m_starter->Awaited(1));
    QCOMPARE(Spoken().size(), 2);
    m_starter->Finish(1);
    QTRY_COMPARE(Spoken(), (QStringList { "61", "-v en New best 11.8", "61" }));
    QCOMPARE(m_starter->MostSpeaking(), 1);
    QVERIFY(!m_starter->EndedByProgram(0));
    QVERIFY(!m_starter->EndedByProgram(1));
}

void TestSpeechLoop::eventWithoutTheLoop_data()
{
    QTest::addColumn<QString>("then"); // while the first event speaks
    QTest::addColumn<QStringList>("spoken");
    QTest::addColumn<bool>("ended"); // the first event was ended rather than let finish

    QTest::newRow("it finishes, the newest waiting event follows")
        << "finish" << QStringList { "-v de Signal verloren", "-v de Neuer Bestwert 9,1" } << false;
    QTest::newRow("Mute ends it and the waiting ones")
        << "mute" << QStringList { "-v de Signal verloren" } << true;
    QTest::newRow("Close ends it") << "close" << QStringList { "-v de Signal verloren" } << true;
    QTest::newRow("muted before: nothing") << "muted" << QStringList {} << false;
}

// Events speak without a loop running for the values, and Mute silences them.
void TestSpeechLoop::eventWithoutTheLoop()
{
    QFETCH(QString, then);
    QFETCH(QStringList, spoken);
    QFETCH(bool, ended);
    m_starter->HoldUtterances(true);
    m_loop = std::make_unique<SpeechLoop>();
    const QString de = QStringLiteral("de");
    if (then == QLatin1String("muted"))
        MuteSpeech();
    m_loop->SayEvent(QStringLiteral("Signal verloren"), de);
    if (then != QLatin1String("muted")) {
        QTRY_COMPARE(m_starter->Speaking(), 1);
        m_loop->SayEvent(QStringLiteral("Neuer Bestwert 9,0"), de);
        m_loop->SayEvent(QStringLiteral("Neuer Bestwert 9,1"), de);
        QTRY_VERIFY(m_starter->Awaited(0));
    }
    if (then == QLatin1String("finish")) {
        m_starter->Finish(0);
        QTRY_COMPARE(Spoken().size(), 2);
        m_starter->Finish(1);
    } else if (then == QLatin1String("mute")) {
        MuteSpeech();
    } else if (then == QLatin1String("close")) {
        m_loop->Close();
    }
    QTRY_COMPARE(m_starter->Speaking(), 0);
    m_loop.reset(); // waits for the event thread: nothing more starts
    QCOMPARE(Spoken(), spoken);
    QCOMPARE(m_starter->EndedByProgram(0), ended);
    QCOMPARE(m_starter->MostSpeaking(), then == QLatin1String("muted") ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestSpeechLoop)
#include "test_speechloop.moc"
