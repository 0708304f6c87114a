// What the phone page is made of: the embedded page with its words, and the
// reading and history events written from the alignment tracker.
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/signalreading.h"
#include "phoneview/phonefeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using namespace vantora;
using namespace std::chrono_literals;
using Clock = AlignmentTracker::Clock;

namespace {

// A fixed time point well past the clock's epoch; each test offsets from it so ages come out
// exact. For example, the best reading at Start + 1s, seen at Start + 5s, has a bestAge of 4000
// ms.
const Clock::time_point Start = Clock::time_point {} + 1000h;

// Builds a reading the way one arrives from the receiver, by parsing a frontend status answer.
// Only the dB and percent texts vary; the other fields are fixed.
SignalReading Answer(const QString& db, const QString& percent, Clock::time_point time)
{
    SignalReading reading
        = ParseSignalAnswer(QStringLiteral("<e2frontendstatus>\n\t<e2snrdb>%1 dB</e2snrdb>\n\t"
                                           "<e2snr>%2 %</e2snr>\n\t<e2ber>0</e2ber>\n\t"
                                           "<e2acg>80 %</e2acg>\n</e2frontendstatus>\n")
                                .arg(db, percent));
    // The time is set afterwards, so the tracker sees only the times the test chooses.
    reading.Time = time;
    return reading;
}

// Renders the tracker's state at `now` and parses it. On a failed check inside the lambda, only
// the test is marked failed: QVERIFY's early return would not compile in a function that returns a
// value. Unparsable JSON yields an empty object, so every later lookup fails its comparison.
QJsonObject Event(const AlignmentTracker& tracker, Clock::time_point now)
{
    const QByteArray json = PhoneReadingEvent(tracker, now);
    // One line: a line break would end the event's data.
    [&] { QVERIFY(!json.contains('\n')); }();
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestPhoneFeed final : public QObject
{
    Q_OBJECT

private slots:
    void pageIsSelfContained();
    void wordsCannotBreakOutOfThePage();
    void readingEventFollowsTheTracker();
    void historyHoldsTheLastTwoMinutes();
    void pointingGoesAlongOnceAPlaceIsSet();
    void absurdValuesReachNoEvent_data();
    void absurdValuesReachNoEvent();
    void satelliteLineInTheProgramsLanguage();
};

// The page is built for German with one word. The word map must appear as compact JSON in place of
// the placeholder, and the page must load no outside resource.
void TestPhoneFeed::pageIsSelfContained()
{
    const QByteArray page
        = PhonePage(QStringLiteral("de"), { { QStringLiteral("title"), QStringLiteral("Handyansicht") } });
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.contains("<html lang=\"de\">"));
    // The words are embedded as compact JSON, with no spaces between key and value.
    QVERIFY(page.contains("{\"title\":\"Handyansicht\"}"));
    // The placeholder is gone, so the substitution was made.
    QVERIFY(!page.contains("__WORDS__"));
    // Nothing that makes the browser fetch anything but the event stream.
    for (const char* fetch :
        { "src=", "href=", "@import", "url(", "http:", "https:", "//cdn", "fetch(", "XMLHttpRequest" })
        QVERIFY2(!page.contains(fetch), fetch);
    // A relative URL, so the browser opens the stream against the path the page came from.
    QVERIFY(page.contains("new EventSource(\"events\")"));
}

// Both the language and a word carry markup meant to close the attribute or the script.
void TestPhoneFeed::wordsCannotBreakOutOfThePage()
{
    const QByteArray page = PhonePage(QStringLiteral("\"><script>"),
        { { QStringLiteral("title"), QStringLiteral("</script><script>alert(1)</script>") } });
    // Only the page's own closing script tag may remain. The one inside the title must be escaped
    // in the embedded JSON.
    QCOMPARE(page.count("</script>"), 1);
    QVERIFY(!page.contains("<html lang=\"\">"));
    // The language lands in the attribute as HTML entities, so the attribute cannot close early.
    QVERIFY(page.contains("lang=\"&quot;&gt;&lt;script&gt;\""));
}

void TestPhoneFeed::readingEventFollowsTheTracker()
{
    // A fresh tracker has no readings. `current` and `best` must be JSON null, because a missing
    // key would read as undefined and fail isNull.
    AlignmentTracker tracker;
    QJsonObject event = Event(tracker, Start);
    QCOMPARE(event.value("state").toString(), QStringLiteral("idle"));
    QVERIFY(event.value("current").isNull());
    QVERIFY(event.value("best").isNull());

    // Three readings: 11.50, 12.30 and 11.80 dB at 0, 1 and 2 s. The latest is shown trimmed to
    // "11.8" and the best is "12.3". The distance is 11.8 − 12.3 = −0.5, written with the Unicode
    // minus sign.
    tracker.Update(Answer("11.50", "70", Start), 0);
    tracker.Update(Answer("12.30", "72", Start + 1s), 0);
    tracker.Update(Answer("11.80", "71", Start + 2s), 0);
    event = Event(tracker, Start + 5s);
    QCOMPARE(event.value("state").toString(), QStringLiteral("locked"));
    QCOMPARE(event.value("current").toString(), QStringLiteral("11.8"));
    QCOMPARE(event.value("unit").toString(), QStringLiteral("dB"));
    QCOMPARE(event.value("value").toDouble(), 11.8);
    QCOMPARE(event.value("distance").toString(), QStringLiteral("\u22120.5"));
    QCOMPARE(event.value("best").toString(), QStringLiteral("12.3"));
    QCOMPARE(event.value("bestValue").toDouble(), 12.3);
    QCOMPARE(event.value("bestAge").toDouble(), 4000.0);
    // Kept so the check below can show that a new best moves it.
    const double bestAt = event.value("bestAt").toDouble();

    // 13.00 beats 12.3, so the current reading is itself the best and the distance is 0.0.
    tracker.Update(Answer("13.00", "75", Start + 6s), 0);
    event = Event(tracker, Start + 6s);
    QCOMPARE(event.value("distance").toString(), QStringLiteral("0.0"));
    QVERIFY(event.value("bestAt").toDouble() != bestAt);

    // A zero answer gives "nolock". There is no distance without a locked value, and the best of
    // 13.0 survives.
    tracker.Update(Answer("0", "0", Start + 7s), 0);
    event = Event(tracker, Start + 7s);
    QCOMPARE(event.value("state").toString(), QStringLiteral("nolock"));
    QVERIFY(event.value("distance").isNull());
    QCOMPARE(event.value("best").toString(), QStringLiteral("13.0"));

    // Every field is empty: the state is "noservice" and carries no value at all.
    SignalReading none = ParseSignalAnswer(QStringLiteral(
        "<e2frontendstatus>\n\t<e2snrdb> dB</e2snrdb>\n\t<e2snr></e2snr>\n\t<e2ber></e2ber>\n\t"
        "<e2acg></e2acg>\n</e2frontendstatus>\n"));
    none.Time = Start + 8s;
    tracker.Update(none, 0);
    event = Event(tracker, Start + 8s);
    QCOMPARE(event.value("state").toString(), QStringLiteral("noservice"));
    QVERIFY(event.value("current").isNull());
    QVERIFY(event.value("value").isNull());

    // A driver without dB: the view counts in percent.
    AlignmentTracker percent;
    // With dB and percent both "76", the tracker reports "dbna". The figure is shown as a whole
    // percent with "%" as its unit.
    percent.Update(Answer("76", "76", Start), 0);
    event = Event(percent, Start);
    QCOMPARE(event.value("state").toString(), QStringLiteral("dbna"));
    QCOMPARE(event.value("current").toString(), QStringLiteral("76"));
    QCOMPARE(event.value("unit").toString(), QStringLiteral("%"));
}

// The history event lists each reading as [age in ms, value]. A reading without a value gives
// null.
void TestPhoneFeed::historyHoldsTheLastTwoMinutes()
{
    AlignmentTracker tracker;
    QCOMPARE(PhoneHistoryEvent(tracker, Start), QByteArray("[]"));
    // Readings at 0, 30, 60 and 90 s, viewed at 150 s. The one aged 150 s falls out, while the one
    // aged exactly 120 s stays in. The zero reading at 60 s becomes null. The values keep the
    // receiver's two decimals ("11.00").
    tracker.Update(Answer("10.00", "60", Start), 0);
    tracker.Update(Answer("11.00", "65", Start + 30s), 0);
    tracker.Update(Answer("0", "0", Start + 60s), 0);
    tracker.Update(Answer("12.25", "70", Start + 90s), 0);
    const QByteArray history = PhoneHistoryEvent(tracker, Start + 150s);
    QCOMPARE(history, QByteArray("[[120000,11.00],[90000,null],[60000,12.25]]"));
    // The literal must also be valid JSON for the page to read it.
    QVERIFY(QJsonDocument::fromJson(history).isArray());
}

// The phone shows no number the receiver could not have meant: after a
// locked reading, an absurd one is "no answer" without a value, the best and
// the history keep to the sound readings.
void TestPhoneFeed::absurdValuesReachNoEvent_data()
{
    // Each row follows a sound 12.30 dB reading with one the receiver cannot have meant.
    QTest::addColumn<QString>("db");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("best"); // with 12.30 dB before

    QTest::newRow("ten million dB") << "10000000"
                                    << "70"
                                    << "12.3";
    QTest::newRow("1e17 dB") << "100000000000000000.5"
                             << "70"
                             << "12.3";
    QTest::newRow("many-digit negative dB") << "-99999999999999999999.5"
                                            << "0"
                                            << "12.3";
    QTest::newRow("without dB: many-digit %") << "99999999999999999999"
                                              << "99999999999999999999"
                                              << "12.3";
}

// After a locked 12.30, the absurd answer turns the state to "noanswer" and carries no number. The
// best stays 12.3. The history holds the sound reading at 1000 ms and the absurd one as null at
// age 0.
void TestPhoneFeed::absurdValuesReachNoEvent()
{
    QFETCH(QString, db);
    QFETCH(QString, percent);
    QFETCH(QString, best);
    AlignmentTracker tracker;
    tracker.Update(Answer("12.30", "72", Start), 0);
    tracker.Update(Answer(db, percent, Start + 1s), 0);
    const QJsonObject event = Event(tracker, Start + 1s);
    QCOMPARE(event.value("state").toString(), QStringLiteral("noanswer"));
    QVERIFY(event.value("current").isNull());
    QVERIFY(event.value("value").isNull());
    QVERIFY(event.value("distance").isNull());
    QCOMPARE(event.value("best").toString(), best);
    QCOMPARE(event.value("bestValue").toDouble(), 12.3);
    QCOMPARE(PhoneHistoryEvent(tracker, Start + 1s), QByteArray("[[1000,12.30],[0,null]]"));
}

// The satellite check's line goes to the phone as the program words it, in
// its language, and as data only: the page puts it in as text.
void TestPhoneFeed::satelliteLineInTheProgramsLanguage()
{
    // Without a verdict, both satellite keys read as empty strings, whether present or absent.
    AlignmentTracker tracker;
    tracker.Update(Answer("12.50", "70", Start), 0);
    QJsonObject event = Event(tracker, Start);
    QCOMPARE(event.value("satellite").toString(), QString());
    QCOMPARE(event.value("satelliteState").toString(), QString());

    // Positions are in tenths of a degree east: 235 is shown as 23.5°E and 192 as 19.2°E. A
    // TurnEast of −4.3 is worded as turning 4.3° to the west.
    SatelliteVerdict wrong;
    wrong.Kind = SatelliteVerdictKind::Wrong;
    wrong.Reason = NotCheckedReason::None;
    wrong.Received = OrbitalPosition { 235 };
    wrong.Wanted = OrbitalPosition { 192 };
    wrong.TurnEast = -4.3;
    tracker.SetSatelliteVerdict(wrong);
    // The line is worded when the event is built, in the texts loaded at that moment. English is
    // restored right after, so the later checks and tests see English.
    LoadTexts(QStringLiteral("Spanish"));
    event = Event(tracker, Start);
    LoadTexts(QStringLiteral("English"));
    QCOMPARE(event.value("satellite").toString(),
        QStringLiteral(
            "Satélite equivocado: este es 23.5°E – gire hacia el oeste, 19.2°E está 4.3° más al oeste: visto "
            "desde detrás: a la derecha al norte del ecuador, a la izquierda al sur"));
    QCOMPARE(event.value("satelliteState").toString(), QStringLiteral("wrong"));

    // Only a reason is set. The state becomes "notchecked" and the line is in English again.
    SatelliteVerdict refused;
    refused.Reason = NotCheckedReason::StreamRefused;
    tracker.SetSatelliteVerdict(refused);
    event = Event(tracker, Start);
    QCOMPARE(event.value("satellite").toString(),
        QStringLiteral("Satellite not checked: the receiver refused the stream"));
    QCOMPARE(event.value("satelliteState").toString(), QStringLiteral("notchecked"));

    // A default verdict clears the line.
    tracker.SetSatelliteVerdict(SatelliteVerdict {});
    QCOMPARE(Event(tracker, Start).value("satellite").toString(), QString());

    // The page sets the line as text, never as markup.
    const QByteArray page = PhonePage(QStringLiteral("en"), {});
    // The status element starts empty and is filled only through textContent.
    QVERIFY(page.contains("<div id=\"satellite\" role=\"status\"></div>"));
    QVERIFY(page.contains("satellite.textContent = reading.satellite"));
    QVERIFY(!page.contains("innerHTML"));
    QVERIFY(!page.contains("insertAdjacentHTML"));
}

void TestPhoneFeed::pointingGoesAlongOnceAPlaceIsSet()
{
    // The titles and row labels below are compared in English.
    LoadTexts(QStringLiteral("English"));
    // A fixed place, time zone and noon, so the computed angles are repeatable.
    const QTimeZone zone("Europe/Berlin");
    const QDateTime day(QDate(2026, 12, 13), QTime(12, 0), zone);
    AlignmentTracker tracker;
    PointingInput input;
    input.Satellite = OrbitalPosition { 192 };
    // No place: no section, and the reading says nothing of it.
    QVERIFY(PhonePointing(input, day, zone).isNull());
    QVERIFY(!QJsonDocument::fromJson(PhoneReadingEvent(tracker, Start, PhonePointing(input, day, zone)))
                 .object()
                 .contains("pointing"));

    // Berlin's coordinates and a declination of 4.5°. The compass bearing is the true azimuth less
    // the declination: 172.7 − 4.5 = 168.2.
    input.Place = GeoPlace { 52.52, 13.405 };
    input.Declination = 4.5;
    const QByteArray json = PhoneReadingEvent(tracker, Start, PhonePointing(input, day, zone));
    QVERIFY(!json.contains('\n'));
    const QJsonObject pointing = QJsonDocument::fromJson(json).object().value("pointing").toObject();
    QCOMPARE(pointing.value("title").toString(), QStringLiteral("Pointing"));
    const QJsonArray rows = pointing.value("rows").toArray();
    // Six rows: row 0 is the azimuth, row 2 the skew and row 3 the compass bearing.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(0).toArray(), (QJsonArray { "Azimuth (true)", "172.7°" }));
    QCOMPARE(rows.at(2).toArray(),
        (QJsonArray { "LNB skew", "4.4° – turn anticlockwise, seen from behind the dish" }));
    QCOMPARE(rows.at(3).toArray(), (QJsonArray { "Compass bearing (magnetic)", "168.2°" }));

    // Below the horizon: the words instead of the figures.
    input.Satellite = OrbitalPosition { -1010 };
    const QJsonArray below = PhonePointing(input, day, zone).toObject().value("rows").toArray();
    QCOMPARE(below.size(), 1);
    QCOMPARE(below.at(0).toArray().at(1).toString(), Text(TextPointingBelowHorizon));
}

QTEST_GUILESS_MAIN(TestPhoneFeed)
#include "test_phonefeed.moc"
