#include "i18n/texts.h"
#include "measure/alignmentevents.h"
#include "measure/alignmenttracker.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace vantora;
using Clock = AlignmentTracker::Clock;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(AlignmentEvent)
Q_DECLARE_METATYPE(ToneVerdict)

namespace {

SatelliteVerdict SatelliteOf(const QString& step)
{
    SatelliteVerdict verdict;
    if (step == u'N') {
        verdict.Reason = NotCheckedReason::NoLock;
        return verdict;
    }
    verdict.Reason = NotCheckedReason::None;
    verdict.Wanted = OrbitalPosition { 192 };
    verdict.Stream.PatTransportStreamId = 1019;
    if (step == u'G') {
        verdict.Kind = SatelliteVerdictKind::Right;
        return verdict;
    }
    verdict.Kind = SatelliteVerdictKind::Wrong;
    verdict.Received = OrbitalPosition { 235 };
    verdict.TurnEast = -4.3;
    return verdict;
}

const Clock::time_point Start = Clock::time_point {} + 1h;

// One step of a sequence, a second after the one before:
//   "12.34/70"  an answer of 12.34 dB and 70 %      "76/76"  a driver without dB
//   "-"         the empty answer form (no service)   "x" a failed request, "e" an empty answer
//   "R"         reset the best   "S" measuring stops   "C" another receiver   "M" a marker
//   "W"         the satellite check says: wrong satellite (23.5°E, turn west to 19.2°E)
//   "G"         the check says: right satellite   "N" its verdict cleared (lock lost)
//   "P"         the installation check's zaps begin   "U" they end, back on the user's channel
SignalReading ReadingOf(const QString& step, Clock::time_point time)
{
    SignalReading reading;
    if (step == u'x') {
        reading.Form = AnswerForm::Failed;
    } else if (step == u'e') {
        reading = ParseSignalAnswer(QString());
    } else if (step == u'-') {
        reading = ParseSignalAnswer(QStringLiteral(
            "<e2frontendstatus>\n\t<e2snrdb> dB</e2snrdb>\n\t<e2snr></e2snr>\n\t<e2ber></e2ber>\n\t"
            "<e2acg></e2acg>\n</e2frontendstatus>\n"));
    } else {
        const QStringList parts = step.split(u'/');
        reading
            = ParseSignalAnswer(QStringLiteral("<e2frontendstatus>\n\t<e2snrdb>%1 dB</e2snrdb>\n\t<e2snr>%2 "
                                               "%</e2snr>\n\t<e2ber>0</e2ber>\n\t<e2acg>80 %</e2acg>\n"
                                               "</e2frontendstatus>\n")
                                    .arg(parts.at(0), parts.at(1)));
    }
    reading.Time = time;
    return reading;
}

// Runs `steps`, `interval` apart, calling `after` with the time and number
// (from 1) of each; returns the time of the last one.
Clock::time_point Run(AlignmentTracker& tracker, const QString& steps, Clock::duration interval = 1s,
    const std::function<void(Clock::time_point, int)>& after = {})
{
    Clock::time_point time = Start;
    int number = 0;
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        time += interval;
        if (step == u'R')
            tracker.ResetBest();
        else if (step == u'S')
            tracker.StopMeasuring();
        else if (step == u'C')
            tracker.ChangeReceiver(time);
        else if (step == u'M')
            tracker.SetMarker();
        else if (step == u'P')
            tracker.Pause();
        else if (step == u'U')
            tracker.Resume(time);
        else if (step == u'W' || step == u'G' || step == u'N')
            tracker.SetSatelliteVerdict(SatelliteOf(step));
        else
            tracker.Update(ReadingOf(step, time), 0);
        if (after)
            after(time, ++number);
    }
    return time;
}

QString Shown(const std::optional<SnrValue>& value)
{
    if (!value)
        return QStringLiteral("none");
    return QString::number(value->Value(), 'f', 2) + (value->Unit == SnrUnit::Decibel ? " dB" : " %");
}

} // namespace

class TestAlignmentTracker final : public QObject
{
    Q_OBJECT

private slots:
    void judgesEachReading_data();
    void judgesEachReading();
    void judgesValuesOutOfRange_data();
    void judgesValuesOutOfRange();
    void sequences_data();
    void sequences();
    void markersNumberReadings();
    void historyKeepsTenMinutes();
    void ageOfTheCurrentReading();
    void spokenEvents_data();
    void spokenEvents();
    void eventWords_data();
    void eventWords();
    void toneInput_data();
    void toneInput();
};

void TestAlignmentTracker::judgesEachReading_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("snr");

    QTest::newRow("dB with fraction") << "12.34/70" << Verdict::Locked << "12.34 dB";
    QTest::newRow("dB with comma") << "9,5/60" << Verdict::Locked << "9.50 dB";
    QTest::newRow("whole dB unlike %") << "12/70" << Verdict::Locked << "12.00 dB";
    QTest::newRow("dB copies %") << "76/76" << Verdict::DbNotAvailable << "76.00 %";
    QTest::newRow("dB copies % with fraction") << "56.00/56" << Verdict::Locked << "56.00 dB";
    QTest::newRow("no dB text, % only") << "/64" << Verdict::DbNotAvailable << "64.00 %";
    QTest::newRow("0 dB and 0 %") << "0.00/0" << Verdict::NoLock << "0.00 dB";
    QTest::newRow("0 and 0 without dB") << "0/0" << Verdict::NoLock << "0.00 %";
    QTest::newRow("0 dB beside %") << "0.00/12" << Verdict::NoLock << "0.00 dB";
    QTest::newRow("empty form") << "-" << Verdict::NoService << "none";
    QTest::newRow("empty answer") << "e" << Verdict::NoAnswer << "none";
    QTest::newRow("failed") << "x" << Verdict::NoAnswer << "none";
}

// A value outside its range is no value: it never becomes locked, a best or a
// number to count with, and nothing overflows on the way (UBSan).
void TestAlignmentTracker::judgesValuesOutOfRange_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("snr");

    QTest::newRow("highest dB") << "60.00/99" << Verdict::Locked << "60.00 dB";
    QTest::newRow("lowest dB") << "-20.00/0" << Verdict::NoLock << "-20.00 dB";
    QTest::newRow("just above the dB range") << "60.01/99" << Verdict::NoAnswer << "none";
    QTest::newRow("just below the dB range") << "-20.01/0" << Verdict::NoAnswer << "none";
    QTest::newRow("ten million dB") << "10000000/70" << Verdict::NoAnswer << "none";
    QTest::newRow("1e17 dB") << "100000000000000000.5/70" << Verdict::NoAnswer << "none";
    QTest::newRow("many digits dB") << "123456789012345678901234567890.5/70" << Verdict::NoAnswer << "none";
    QTest::newRow("many negative digits dB")
        << "-123456789012345678901234567890.5/0" << Verdict::NoAnswer << "none";
    QTest::newRow("many leading zeros")
        << "00000000000000000000000012.50/70" << Verdict::Locked << "12.50 dB";
    QTest::newRow("dB in range, % not") << "12.34/1000" << Verdict::Locked << "12.34 dB";
    QTest::newRow("without dB: 100 %") << "100/100" << Verdict::DbNotAvailable << "100.00 %";
    QTest::newRow("without dB: 101 %") << "101/101" << Verdict::NoAnswer << "none";
    QTest::newRow("without dB: negative %") << "/-5" << Verdict::NoAnswer << "none";
    QTest::newRow("without dB: many digits %")
        << "99999999999999999999/99999999999999999999" << Verdict::NoAnswer << "none";
    QTest::newRow("without dB: lowest 64-bit %")
        << "-9223372036854775808/-9223372036854775808" << Verdict::NoAnswer << "none";
    QTest::newRow("NaN dB, % in range") << "nan/70" << Verdict::DbNotAvailable << "70.00 %";
    QTest::newRow("inf dB, % out of range") << "inf/100000000000000000000" << Verdict::NoAnswer << "none";
}

void TestAlignmentTracker::judgesValuesOutOfRange()
{
    QFETCH(QString, step);
    QFETCH(Verdict, verdict);
    QFETCH(QString, snr);
    const SignalReading reading = ReadingOf(step, Start);
    QCOMPARE(JudgeReading(reading), verdict);
    QCOMPARE(Shown(SnrOf(reading)), snr);
}

void TestAlignmentTracker::judgesEachReading()
{
    QFETCH(QString, step);
    QFETCH(Verdict, verdict);
    QFETCH(QString, snr);
    const SignalReading reading = ReadingOf(step, Start);
    QCOMPARE(JudgeReading(reading), verdict);
    QCOMPARE(Shown(SnrOf(reading)), snr);
}

void TestAlignmentTracker::sequences_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("best");
    QTest::addColumn<int>("bestStep"); // which step reached the best, from 1; 0 for none
    QTest::addColumn<QString>("distance"); // hundredths, or "none"
    QTest::addColumn<Verdict>("verdict");

    QTest::newRow("first lock is best") << "12.00/60"
                                        << "12.00 dB" << 1 << "0" << Verdict::Locked;
    QTest::newRow("climbing") << "10.00/50 11.00/55 12.50/62"
                              << "12.50 dB" << 3 << "0" << Verdict::Locked;
    QTest::newRow("falling away") << "12.50/62 12.10/60"
                                  << "12.50 dB" << 1 << "-40" << Verdict::Locked;
    QTest::newRow("noise below a step is no new best") << "12.00/60 12.05/60 12.09/61"
                                                       << "12.00 dB" << 1 << "9" << Verdict::Locked;
    QTest::newRow("exactly a step is a new best") << "12.00/60 12.05/60 12.10/61"
                                                  << "12.10 dB" << 3 << "0" << Verdict::Locked;
    QTest::newRow("no lock keeps best, no distance") << "12.00/60 0.00/0"
                                                     << "12.00 dB" << 1 << "none" << Verdict::NoLock;
    QTest::newRow("no lock first is no best") << "0.00/0"
                                              << "none" << 0 << "none" << Verdict::NoLock;
    QTest::newRow("no service keeps best") << "12.00/60 -"
                                           << "12.00 dB" << 1 << "none" << Verdict::NoService;
    QTest::newRow("no answer keeps best") << "12.00/60 x"
                                          << "12.00 dB" << 1 << "none" << Verdict::NoAnswer;
    QTest::newRow("empty answer keeps best") << "12.00/60 e"
                                             << "12.00 dB" << 1 << "none" << Verdict::NoAnswer;
    QTest::newRow("without dB: best in %") << "70/70 74/74 73/73"
                                           << "74.00 %" << 2 << "-100" << Verdict::DbNotAvailable;
    QTest::newRow("without dB: 1 % is a step") << "70/70 71/71"
                                               << "71.00 %" << 2 << "0" << Verdict::DbNotAvailable;
    QTest::newRow("driver changes unit: best starts anew") << "70/70 12.00/60"
                                                           << "12.00 dB" << 2 << "0" << Verdict::Locked;
    QTest::newRow("reset takes a locked current reading") << "12.50/62 12.10/60 R"
                                                          << "12.10 dB" << 2 << "0" << Verdict::Locked;
    QTest::newRow("reset without lock forgets") << "12.50/62 0.00/0 R"
                                                << "none" << 0 << "none" << Verdict::NoLock;
    QTest::newRow("reset, then the next lock is best") << "12.50/62 0.00/0 R 11.00/55"
                                                       << "11.00 dB" << 4 << "0" << Verdict::Locked;
    QTest::newRow("stop and connect keep best") << "12.50/62 S 12.00/60"
                                                << "12.50 dB" << 1 << "-50" << Verdict::Locked;
    QTest::newRow("stopped: no current reading") << "12.50/62 S"
                                                 << "12.50 dB" << 1 << "none" << Verdict::NoAnswer;
    QTest::newRow("other receiver forgets best") << "12.50/62 C 9.00/40"
                                                 << "9.00 dB" << 3 << "0" << Verdict::Locked;
    // W: the check says wrong satellite, G right, N not checked.
    QTest::newRow("a best on the wrong satellite is taken back")
        << "12.00/60 0.00/0 14.00/70 W"
        << "12.00 dB" << 1 << "200" << Verdict::Locked;
    QTest::newRow("no best while on the wrong satellite") << "0.00/0 14.00/70 W 15.00/75"
                                                          << "none" << 0 << "none" << Verdict::Locked;
    QTest::newRow("a reset on the wrong satellite takes none") << "14.00/70 W R 15.00/75"
                                                               << "none" << 0 << "none" << Verdict::Locked;
    QTest::newRow("back on the right satellite, its lock counts")
        << "12.00/60 0.00/0 14.00/70 W 0.00/0 N 11.00/55 13.00/65"
        << "13.00 dB" << 8 << "0" << Verdict::Locked;
    QTest::newRow("a lock judged wrong gives no best when the verdict clears")
        << "14.00/70 W N 15.00/75"
        << "none" << 0 << "none" << Verdict::Locked;
    QTest::newRow("a right verdict keeps the best") << "12.00/60 G 12.50/62"
                                                    << "12.50 dB" << 3 << "0" << Verdict::Locked;
    // The dish moved on within one lock: only what came after the right
    // verdict is taken back.
    QTest::newRow("a wrong verdict takes back only the bests after the right one")
        << "12.00/60 12.50/62 G 13.00/65 14.00/70 W"
        << "12.50 dB" << 2 << "150" << Verdict::Locked;
    // Another transponder's readings during the installation check are not
    // the dish's: back on the user's channel the best and distance are as before.
    QTest::newRow("readings while paused change nothing") << "11.40/57 P 12.50/62 0.00/0 12.40/61 U 11.40/57"
                                                          << "11.40 dB" << 1 << "0" << Verdict::Locked;
    QTest::newRow("paused: no current reading") << "11.40/57 P 12.50/62"
                                                << "11.40 dB" << 1 << "none" << Verdict::NoAnswer;
    QTest::newRow("absurd dB is no best") << "12.00/60 10000000/70"
                                          << "12.00 dB" << 1 << "none" << Verdict::NoAnswer;
    QTest::newRow("absurd dB first is no best") << "10000000/70"
                                                << "none" << 0 << "none" << Verdict::NoAnswer;
    QTest::newRow("after absurd dB, the next lock counts") << "10000000/70 12.00/60 11.50/58"
                                                           << "12.00 dB" << 2 << "-50" << Verdict::Locked;
    QTest::newRow("huge negative dB keeps best") << "12.00/60 -99999999999999999999.5/0"
                                                 << "12.00 dB" << 1 << "none" << Verdict::NoAnswer;
    QTest::newRow("without dB: absurd % is no best") << "70/70 99999999999999999999/99999999999999999999"
                                                     << "70.00 %" << 1 << "none" << Verdict::NoAnswer;
    QTest::newRow("absurd % is no best in %") << "99999999999999999999/99999999999999999999 70/70"
                                              << "70.00 %" << 2 << "0" << Verdict::DbNotAvailable;
}

void TestAlignmentTracker::sequences()
{
    QFETCH(QString, steps);
    QFETCH(QString, best);
    QFETCH(int, bestStep);
    QFETCH(QString, distance);
    QFETCH(Verdict, verdict);

    AlignmentTracker tracker;
    Run(tracker, steps);
    const auto& reached = tracker.BestSnr();
    QCOMPARE(Shown(reached ? std::optional(reached->Snr) : std::nullopt), best);
    if (reached)
        QCOMPARE(reached->Time, Start + std::chrono::seconds(bestStep));
    const auto away = tracker.DistanceFromBest();
    QCOMPARE(away ? QString::number(*away) : QStringLiteral("none"), distance);
    QCOMPARE(tracker.CurrentVerdict(), verdict);
    if (reached)
        QCOMPARE(tracker.DisplayUnit(), reached->Snr.Unit);
}

// A marker numbers the current reading once, in the tracker and in the log.
void TestAlignmentTracker::markersNumberReadings()
{
    AlignmentTracker tracker;
    QCOMPARE(tracker.SetMarker(), 0);
    Run(tracker, "10.00/50 M M 11.00/55 12.00/60 M S M");
    QCOMPARE(tracker.Markers().size(), std::size_t(2));
    QCOMPARE(tracker.Markers()[0].Number, 1);
    QCOMPARE(tracker.Markers()[0].Time, Start + 1s);
    QCOMPARE(Shown(tracker.Markers()[1].Snr), QStringLiteral("12.00 dB"));
    QList<int> logged;
    for (const LogEntry& entry : tracker.Log().Entries())
        logged << entry.Marker;
    QCOMPARE(logged, (QList<int> { 1, 0, 2 }));
}

void TestAlignmentTracker::historyKeepsTenMinutes()
{
    AlignmentTracker tracker;
    Clock::time_point time = Start;
    for (int i = 0; i < 3 * 15 * 60; ++i) { // fifteen minutes at three a second
        time += 333ms;
        tracker.Update(ReadingOf(i == 1 ? QStringLiteral("9.00/40") : QStringLiteral("12.00/60"), time), i);
        if (i == 1)
            tracker.SetMarker();
    }
    QVERIFY(tracker.HistorySize() > 0);
    QVERIFY(time - tracker.HistoryAt(0).Time <= AlignmentTracker::HistorySpan);
    QVERIFY(time - tracker.HistoryAt(0).Time > AlignmentTracker::HistorySpan - 1s);
    QCOMPARE(tracker.HistoryAt(tracker.HistorySize() - 1).Time, time);
    for (std::size_t i = 1; i < tracker.HistorySize(); ++i)
        QVERIFY(tracker.HistoryAt(i - 1).Time < tracker.HistoryAt(i).Time);
    QVERIFY(tracker.Markers().empty()); // set in the first minute
    QCOMPARE(tracker.Log().Entries().size(), std::size_t(3 * 15 * 60));

    // Readings far quicker than the loop's fill the ring and overwrite the oldest.
    AlignmentTracker quick;
    for (std::size_t i = 0; i < AlignmentTracker::HistoryCapacity + 10; ++i)
        quick.Update(ReadingOf(QStringLiteral("12.00/60"), Start + std::chrono::milliseconds(i)), 0);
    QCOMPARE(quick.HistorySize(), AlignmentTracker::HistoryCapacity);
    QCOMPARE(quick.HistoryAt(0).Time, Start + 10ms);
}

void TestAlignmentTracker::ageOfTheCurrentReading()
{
    AlignmentTracker tracker;
    QVERIFY(!tracker.Age(Start));
    const Clock::time_point last = Run(tracker, "12.00/60");
    QCOMPARE(*tracker.Age(last + 1500ms), Clock::duration(1500ms));
    // A reading of the previous receiver that arrives after the change is not this one's.
    tracker.ChangeReceiver(last + 2s);
    tracker.Update(ReadingOf(QStringLiteral("12.00/60"), last + 1s), 0);
    QVERIFY(!tracker.HasCurrent());
    QVERIFY(!tracker.BestSnr());
}

void TestAlignmentTracker::spokenEvents_data()
{
    QTest::addColumn<QString>("steps"); // half a second apart
    QTest::addColumn<QStringList>("spoken"); // "<step>: <event>"

    QTest::newRow("the first reading is silent, a new best is said")
        << "10.00/60 10.05/60 10.20/61 10.25/61" << QStringList { "3: best 10.20 dB" };
    QTest::newRow("one every 2 s, then the best of that moment")
        << "10.00/60 10.50/62 11.00/64 11.50/66 12.00/68 12.50/70 12.50/70"
        << QStringList { "2: best 10.50 dB", "6: best 12.50 dB" };
    QTest::newRow("lock lost and back")
        << "12.00/70 0/0 0/0 0/0 0/0 12.00/70" << QStringList { "2: lost", "6: back" };
    QTest::newRow("lost and back within the gap is not said")
        << "12.00/70 12.50/72 0/0 12.40/71 12.40/71 12.40/71 12.40/71" << QStringList { "2: best 12.50 dB" };
    QTest::newRow("back with a new best says the best")
        << "12.00/70 0/0 0/0 0/0 0/0 13.00/75" << QStringList { "2: lost", "6: best 13.00 dB" };
    QTest::newRow("no answer and no service say nothing of the lock")
        << "12.00/70 x - 0/0 e 12.00/70 12.00/70 12.00/70" << QStringList { "4: lost", "8: back" };
    QTest::newRow("a stop forgets: the next first reading is silent")
        << "12.00/70 S 0/0 13.00/75" << QStringList { "4: best 13.00 dB" };
    QTest::newRow("another receiver: its first reading is silent")
        << "12.00/70 C 8.00/50 8.50/52" << QStringList { "4: best 8.50 dB" };
    QTest::newRow("starting without lock, lock comes")
        << "0/0 0/0 9.00/55" << QStringList { "3: best 9.00 dB" };
    QTest::newRow("a driver without dB") << "76/76 80/80" << QStringList { "2: best 80.00 %" };
    QTest::newRow("absurd values say nothing")
        << "12.00/70 10000000/70 10000000/70 -10000000.5/0 -10000000.5/0 12.00/70 "
           "99999999999999999999/99999999999999999999"
        << QStringList {};
    QTest::newRow("wrong satellite said once, the same verdict again not")
        << "12.00/70 12.00/70 12.00/70 12.00/70 12.00/70 W 12.00/70 W 12.00/70 12.00/70 12.00/70"
        << QStringList { "6: wrong" };
    QTest::newRow("a verdict within the gap is said once it is over")
        << "12.00/70 12.50/72 W 12.50/72 12.50/72 12.50/72" << QStringList { "2: best 12.50 dB", "6: wrong" };
    QTest::newRow("a verdict cleared within the gap is not said")
        << "12.00/70 12.50/72 W N 12.50/72 12.50/72 12.50/72" << QStringList { "2: best 12.50 dB" };
    QTest::newRow("cleared and found again is said again")
        << "12.00/70 W 12.00/70 12.00/70 12.00/70 N 12.00/70 W" << QStringList { "2: wrong", "8: wrong" };
    QTest::newRow("wrong, then right")
        << "12.00/70 W 12.00/70 12.00/70 12.00/70 G" << QStringList { "2: wrong", "6: right" };
    QTest::newRow("no new best on the wrong satellite")
        << "12.00/70 W 12.00/70 12.00/70 13.00/75 13.00/75 13.00/75 13.00/75" << QStringList { "2: wrong" };
    QTest::newRow("right satellite, then the new best waiting")
        << "12.00/70 G 13.00/75 13.00/75 13.00/75 13.00/75 13.00/75"
        << QStringList { "2: right", "6: best 13.00 dB" };
    QTest::newRow("no verdict said without lock")
        << "12.00/70 0/0 W 0/0 0/0 0/0 0/0" << QStringList { "2: lost" };
}

void TestAlignmentTracker::spokenEvents()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, spoken);
    AlignmentTracker tracker;
    AlignmentEvents events;
    QStringList heard;
    Run(tracker, steps, 500ms, [&](Clock::time_point time, int number) {
        const auto event = events.Observe(tracker, time);
        if (!event)
            return;
        QString said;
        switch (event->What) {
        case AlignmentEvent::Kind::NewBest:
            said = QStringLiteral("best ") + Shown(event->Best);
            break;
        case AlignmentEvent::Kind::LockLost:
            said = QStringLiteral("lost");
            break;
        case AlignmentEvent::Kind::LockBack:
            said = QStringLiteral("back");
            break;
        case AlignmentEvent::Kind::RightSatellite:
            said = QStringLiteral("right");
            break;
        case AlignmentEvent::Kind::WrongSatellite:
            said = QStringLiteral("wrong");
            break;
        }
        heard << QStringLiteral("%1: %2").arg(number).arg(said);
    });
    QCOMPARE(heard, spoken);
}

void TestAlignmentTracker::eventWords_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<AlignmentEvent>("event");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("voice");

    const auto best = [](std::int64_t hundredths, SnrUnit unit) {
        return AlignmentEvent { AlignmentEvent::Kind::NewBest, { hundredths, unit } };
    };
    QTest::newRow("English dB") << "English" << best(1184, SnrUnit::Decibel) << "New best 11.8"
                                << "en";
    QTest::newRow("German dB") << "Deutsch" << best(1184, SnrUnit::Decibel) << "Neuer Bestwert 11,8"
                               << "de";
    QTest::newRow("Spanish dB") << "Spanish" << best(1176, SnrUnit::Decibel) << "Nuevo mejor valor 11,8"
                                << "es";
    QTest::newRow("Turkish dB") << "Turkish" << best(900, SnrUnit::Decibel)
                                << QStringLiteral("Yeni en iyi değer 9,0") << "tr";
    QTest::newRow("German %") << "Deutsch" << best(7600, SnrUnit::Percent) << "Neuer Bestwert 76"
                              << "de";
    QTest::newRow("German lock lost")
        << "Deutsch" << AlignmentEvent { AlignmentEvent::Kind::LockLost, {} } << "Signal verloren"
        << "de";
    QTest::newRow("Turkish lock back")
        << "Turkish" << AlignmentEvent { AlignmentEvent::Kind::LockBack, {} } << "Kilit geri geldi"
        << "tr";
    QTest::newRow("German wrong satellite")
        << "Deutsch"
        << AlignmentEvent { AlignmentEvent::Kind::WrongSatellite, {}, SatelliteOf(QStringLiteral("W")) }
        << "Falscher Satellit, nach Westen drehen, von hinten gesehen: nördlich des Äquators rechts, südlich "
           "links"
        << "de";
    QTest::newRow("Spanish right satellite")
        << "Spanish"
        << AlignmentEvent { AlignmentEvent::Kind::RightSatellite, {}, SatelliteOf(QStringLiteral("G")) }
        << QStringLiteral("Satélite correcto") << "es";
}

void TestAlignmentTracker::eventWords()
{
    QFETCH(QString, language);
    QFETCH(AlignmentEvent, event);
    QFETCH(QString, words);
    QFETCH(QString, voice);
    LoadTexts(language);
    QCOMPARE(AlignmentEventText(event), words);
    QCOMPARE(SpeechLanguage(), voice);
    LoadTexts(QStringLiteral("Deutsch"));
}

void TestAlignmentTracker::toneInput_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<ToneVerdict>("verdict");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("best");
    QTest::addColumn<bool>("db");
    QTest::addColumn<int>("bestCount");

    QTest::newRow("not measuring") << "" << ToneVerdict::NoAnswer << 0.0 << 0.0 << true << 0;
    QTest::newRow("below the best") << "10.00/60 12.50/70 11.00/64" << ToneVerdict::Locked << 11.0 << 12.5
                                    << true << 2;
    QTest::newRow("at a new best") << "10.00/60 12.50/70" << ToneVerdict::Locked << 12.5 << 12.5 << true << 2;
    QTest::newRow("no lock") << "12.50/70 0/0" << ToneVerdict::NoLock << 0.0 << 0.0 << true << 1;
    QTest::newRow("no service") << "12.50/70 -" << ToneVerdict::NoService << 0.0 << 0.0 << true << 1;
    QTest::newRow("no answer") << "12.50/70 x" << ToneVerdict::NoAnswer << 0.0 << 0.0 << true << 1;
    QTest::newRow("stopped") << "12.50/70 S" << ToneVerdict::NoAnswer << 0.0 << 0.0 << true << 1;
    QTest::newRow("without dB: %") << "80/80 76/76" << ToneVerdict::Locked << 76.0 << 80.0 << false << 1;
    QTest::newRow("absurd dB is silent")
        << "12.50/70 10000000/70" << ToneVerdict::NoAnswer << 0.0 << 0.0 << true << 1;
    QTest::newRow("back from absurd dB")
        << "12.50/70 10000000/70 12.00/68" << ToneVerdict::Locked << 12.0 << 12.5 << true << 1;
    QTest::newRow("on the wrong satellite")
        << "12.50/70 W" << ToneVerdict::Locked << 12.5 << 12.5 << true << 1;
    QTest::newRow("wrong satellite cleared")
        << "12.50/70 W 12.50/70 N" << ToneVerdict::Locked << 12.5 << 12.5 << true << 1;
    QTest::newRow("right satellite") << "12.50/70 G" << ToneVerdict::Locked << 12.5 << 12.5 << true << 1;
}

void TestAlignmentTracker::toneInput()
{
    QFETCH(QString, steps);
    QFETCH(ToneVerdict, verdict);
    QFETCH(double, current);
    QFETCH(double, best);
    QFETCH(bool, db);
    QFETCH(int, bestCount);
    AlignmentTracker tracker;
    Run(tracker, steps);
    const ToneInput input = ToneInputOf(tracker);
    QCOMPARE(input.Verdict, verdict);
    // The last verdict of the satellite check is what the tone hears.
    const QStringList checks = steps.split(u' ').filter(QRegularExpression(QStringLiteral("^[WGN]$")));
    QCOMPARE(input.WrongSatellite, !checks.isEmpty() && checks.last() == u'W');
    QCOMPARE(input.BestCount, std::uint64_t(bestCount));
    if (verdict != ToneVerdict::Locked)
        return; // the generator reads neither value then
    QCOMPARE(input.Current, current);
    QCOMPARE(input.Best, best);
    QCOMPARE(input.DbAvailable, db);
}

QTEST_GUILESS_MAIN(TestAlignmentTracker)
#include "test_alignmenttracker.moc"
