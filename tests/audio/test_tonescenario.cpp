// The tone through the whole program: the application measures the substitute
// receiver, F7's menu entry switches the tone on, and a PulseAudio server of
// the test's own records what is played. Speech stays off, so that only the
// tone is heard.
#include "app/application.h"
#include "app/audiofeedback.h"
#include "app/moduleloader.h"
#include "app/satelliteverdictdisplay.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "receiver/curltransfer.h"
#include "simfixture.h"
#include "tests/audio/pulseserver.h"
#include "tests/audio/toneanalysis.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace vantora;
using namespace vantora::toneanalysis;
using vantora::testing::SimReceiver;

Q_DECLARE_METATYPE(ToneMode)

namespace {

constexpr int Rate = MonitorRecording::Rate;

// One dish position and what is to be heard there: the pitch, and the beeps
// per second (0 for a continuous tone).
struct Heard
{
    double Angle = 0.0;
    int SnrHundredths = 0;
    double Hz = 0.0;
    double BeepsPerSecond = 0.0;
};

} // namespace

Q_DECLARE_METATYPE(QList<Heard>)

class TestToneScenario final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void toneFollowsTheDish_data();
    void toneFollowsTheDish();
    void silentWhileTheToneIsOff();
    void wrongSatelliteHeard();

private:
    void StartApplication();
    void WaitForSnr(int hundredths);
    // Waits until the given seconds after sample `from` have been recorded.
    std::vector<std::int16_t> Recorded(std::size_t from, double seconds);
    // Whether the last 1.5 s recorded, all after sample `from`, sound as
    // `position` should; otherwise `heard` says what they sound like.
    bool SoundsLike(const Heard& position, std::size_t from, QString* heard) const;

    std::unique_ptr<PulseServer> m_server;
    std::unique_ptr<MonitorRecording> m_recording;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SimReceiver> m_sim;
    std::unique_ptr<Application> m_app;
};

void TestToneScenario::initTestCase()
{
    ModuleLoader::SetModuleDirectory(QStringLiteral(VANTORA_TEST_MODULE_DIR));
    if (!PulseServer::Installed())
        QSKIP("pulseaudio and parec are not installed (scripts/install-deps.sh installs them)");
    m_server = std::make_unique<PulseServer>();
    QString error;
    QVERIFY2(m_server->Start(&error), qPrintable(error));
    // Before Qt Multimedia first connects, so that it finds this server only.
    qputenv("PULSE_SERVER", m_server->Address().toLocal8Bit());
    m_recording = std::make_unique<MonitorRecording>(*m_server);
    QVERIFY(m_recording->IsRunning());
    QTRY_VERIFY_WITH_TIMEOUT(m_recording->SampleCount() > 0, 20000);
}

void TestToneScenario::init()
{
    ResumeTransfers();
    Shared().MeasureStop.store(0);
    Shared().MeasureRunning.store(0);
    Shared().SpeechMuted.store(0);
    m_dir = std::make_unique<QTemporaryDir>();
    m_sim = std::make_unique<SimReceiver>();
    QVERIFY(m_sim->IsRunning());
    (*m_sim)->SetDishAngle(0.0);
}

void TestToneScenario::cleanup()
{
    if (m_app && Shared().MeasureRunning.load()) {
        StopMeasuring(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(Shared().MeasureRunning.load(), 0, 30000);
    }
    m_app.reset();
    m_sim.reset();
}

void TestToneScenario::cleanupTestCase()
{
    m_recording.reset();
    m_server.reset();
}

void TestToneScenario::StartApplication()
{
    LoadTexts(QStringLiteral("English"));
    const QString path = m_dir->filePath(QStringLiteral("Vantora.ini"));
    const QByteArray content
        = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nTimeout = 3\nSpeakAuto = 0\nSpeakTime = 3\n"
          "VLC-Path = \nReceiver = 0\n[0]\nName = Roof\nAddress = 127.0.0.1\nUser = \nPass = \nWebPort = "
        + QByteArray::number(m_sim->Port()) + "\nVlcPort = " + QByteArray::number(m_sim->StreamPort())
        + "\nHTTPS = 0\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    m_app = std::make_unique<Application>(path);
    QVERIFY(m_app->Start());
    QTest::mouseClick(m_app->Main()->ConnectButton(), Qt::LeftButton);
}

void TestToneScenario::WaitForSnr(int hundredths)
{
    const AlignmentTracker& tracker = m_app->Alignment();
    QTRY_VERIFY_WITH_TIMEOUT(tracker.CurrentSnr() && tracker.CurrentSnr()->Hundredths == hundredths, 20000);
}

std::vector<std::int16_t> TestToneScenario::Recorded(std::size_t from, double seconds)
{
    const auto to = from + std::size_t(seconds * Rate);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(m_recording->SampleCount() >= to, int(seconds * 1000) + 20000); }();
    return m_recording->Samples(from, to);
}

void TestToneScenario::toneFollowsTheDish_data()
{
    QTest::addColumn<ToneMode>("mode");
    QTest::addColumn<QList<Heard>>("positions");

    // 12.50 dB at the peak, 10.51 dB half a degree off, 6.81 dB a degree off.
    QTest::newRow("pitch") << ToneMode::Pitch
                           << QList<Heard> { { 0.0, 1250, 300.0 + 1200.0 * 12.50 / 16, 0.0 },
                                  { 1.0, 681, 300.0 + 1200.0 * 6.81 / 16, 0.0 },
                                  { 0.5, 1051, 300.0 + 1200.0 * 10.51 / 16, 0.0 } };
    // The best stays at 12.50 dB: a degree off is more than the 5 dB span
    // below it, half a degree 1.99 dB below.
    const double closeness = 1.0 - 1.99 / 5.0;
    QTest::newRow("hotter/colder") << ToneMode::HotterColder
                                   << QList<Heard> { { 0.0, 1250, 1200.0, 1 / 0.12 },
                                          { 1.0, 681, 400.0, 2.0 },
                                          { 0.5, 1051, 400.0 + 800.0 * closeness,
                                              1 / (0.5 - 0.38 * closeness) } };
}

void TestToneScenario::toneFollowsTheDish()
{
    QFETCH(ToneMode, mode);
    QFETCH(QList<Heard>, positions);
    StartApplication();
    MainWindow& main = *m_app->Main();
    main.ToneModeAction(mode)->trigger();
    main.ToneAction()->trigger();
    QVERIFY(main.ToneAction()->isChecked());
    QVERIFY(m_app->Audio()->TonePlaying());

    for (const Heard& position : positions) {
        (*m_sim)->SetDishAngle(position.Angle);
        WaitForSnr(position.SnrHundredths);
        // Past what was already on its way to the sink. A stretch spoiled by
        // a busy machine (a gap in the sound) is followed by the next one.
        const std::size_t from = m_recording->SampleCount() + Rate * 4 / 10;
        QString heard;
        QVERIFY2(QTest::qWaitFor([&] { return SoundsLike(position, from, &heard); }, 30000),
            qPrintable(QStringLiteral("at %1 degrees: %2").arg(position.Angle).arg(heard)));
    }
}

bool TestToneScenario::SoundsLike(const Heard& position, std::size_t from, QString* heard) const
{
    const std::size_t length = Rate * 3 / 2;
    const std::size_t end = m_recording->SampleCount();
    if (end < from + length) {
        *heard = QStringLiteral("nothing recorded yet");
        return false;
    }
    const auto pcm = m_recording->Samples(end - length, end);
    const auto bursts = Bursts(pcm, Rate);
    const double hz = BurstFrequencyHz(pcm, Rate, bursts);
    const double rate = BeepsPerSecond(bursts, Rate);
    *heard = QStringLiteral("%1 Hz in %2 bursts, %3 beeps/s; expected %4 Hz, %5 beeps/s")
                 .arg(hz)
                 .arg(bursts.size())
                 .arg(rate)
                 .arg(position.Hz)
                 .arg(position.BeepsPerSecond);
    if (bursts.empty() || std::abs(hz - position.Hz) >= position.Hz * 0.03)
        return false;
    if (position.BeepsPerSecond == 0.0)
        return bursts.size() == 1; // one continuous tone
    return std::abs(rate - position.BeepsPerSecond) < position.BeepsPerSecond * 0.1;
}

// Measuring with the tone off plays nothing; F7 on and off again stops it.
void TestToneScenario::silentWhileTheToneIsOff()
{
    StartApplication();
    MainWindow& main = *m_app->Main();
    WaitForSnr(1250);
    QVERIFY(!main.ToneAction()->isChecked());
    QVERIFY2(Bursts(Recorded(m_recording->SampleCount(), 1.0), Rate).empty(), "a tone before F7");

    main.ToneAction()->trigger();
    const std::size_t on = m_recording->SampleCount();
    QTRY_VERIFY_WITH_TIMEOUT(
        !Bursts(m_recording->Samples(on, m_recording->SampleCount()), Rate).empty(), 20000);
    main.ToneAction()->trigger();
    QVERIFY(!m_app->Audio()->TonePlaying());
    const auto after = Recorded(m_recording->SampleCount() + Rate * 3 / 10, 1.0);
    QVERIFY2(Bursts(after, Rate).empty(), "a tone after F7 switched it off");
}

// The satellite check's "wrong satellite" reaches the speaker as the low
// falling pair instead of the beeps; cleared, the beeps are back.
void TestToneScenario::wrongSatelliteHeard()
{
    StartApplication();
    MainWindow& main = *m_app->Main();
    main.ToneModeAction(ToneMode::HotterColder)->trigger();
    main.ToneAction()->trigger();
    WaitForSnr(1250);
    const Heard atTheBest { 0.0, 1250, 1200.0, 1 / 0.12 };
    QString heard;
    std::size_t from = m_recording->SampleCount() + Rate * 4 / 10;
    QVERIFY2(QTest::qWaitFor([&] { return SoundsLike(atTheBest, from, &heard); }, 30000), qPrintable(heard));

    SatelliteVerdict wrong;
    wrong.Kind = SatelliteVerdictKind::Wrong;
    wrong.Reason = NotCheckedReason::None;
    m_app->SatelliteDisplay()->Show(wrong);
    from = m_recording->SampleCount() + Rate * 4 / 10;
    // In the last 2.2 s: only long low tones, 300 Hz followed by 200 Hz.
    const auto pairHeard = [&] {
        const std::size_t length = Rate * 22 / 10;
        const std::size_t end = m_recording->SampleCount();
        if (end < from + length)
            return false;
        const auto pcm = m_recording->Samples(end - length, end);
        const auto bursts = Bursts(pcm, Rate);
        int pairs = 0;
        heard.clear();
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            const Burst& b = bursts[i];
            const std::size_t mid = (b.Begin + b.End) / 2;
            const double hz = FrequencyHz(std::span(pcm).subspan(mid, b.End - mid), Rate);
            const double seconds = double(b.End - b.Begin) / Rate;
            heard += QStringLiteral("%1 Hz %2 s; ").arg(hz).arg(seconds);
            const bool first = std::abs(hz - 300.0) < 10.0;
            const bool second = std::abs(hz - 200.0) < 8.0;
            // A tone cut by the stretch's edges may be short.
            const bool edge = i == 0 || i + 1 == bursts.size();
            if ((!first && !second) || (seconds < 0.12 && !edge))
                return false;
            if (second && i > 0) {
                const Burst& a = bursts[i - 1];
                const std::size_t aMid = (a.Begin + a.End) / 2;
                if (std::abs(FrequencyHz(std::span(pcm).subspan(aMid, a.End - aMid), Rate) - 300.0) < 10.0)
                    ++pairs;
            }
        }
        return pairs >= 2;
    };
    QVERIFY2(QTest::qWaitFor(pairHeard, 30000), qPrintable(heard));

    m_app->SatelliteDisplay()->Show(SatelliteVerdict {});
    from = m_recording->SampleCount() + Rate * 4 / 10;
    QVERIFY2(QTest::qWaitFor([&] { return SoundsLike(atTheBest, from, &heard); }, 30000), qPrintable(heard));
}

QTEST_MAIN(TestToneScenario)
#include "test_tonescenario.moc"
