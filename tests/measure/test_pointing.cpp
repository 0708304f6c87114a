#include "core/worldcities.h"
#include "i18n/texts.h"
#include "measure/pointing.h"
#include "measure/pointingsummary.h"
#include "measure/sunposition.h"

#include <QTest>

#include <cmath>

using namespace vantora;

class TestPointing final : public QObject
{
    Q_OBJECT

private slots:
    void dishPointing_data();
    void dishPointing();
    void belowTheHorizon_data();
    void belowTheHorizon();
    void compassAndPlate_data();
    void compassAndPlate();
    void sunMatchesThePublishedReference();
    void sunTime_data();
    void sunTime();
    void sunTimeOnThePlacesClock_data();
    void sunTimeOnThePlacesClock();
};

namespace {

OrbitalPosition Satellite(const char* text)
{
    const auto position = ParseOrbitalPosition(QString::fromLatin1(text));
    return position ? *position : OrbitalPosition {};
}

// Golden, Colorado, in the worked example of NREL's Solar Position Algorithm
// report (Reda and Andreas, NREL/TP-560-34302, table A5.1): 17 October 2003,
// 12:30:30 at UTC-7 gives the sun at azimuth 194.340241°, 39.872046°
// above the horizon without refraction, and sunrise at 06:12:43 local time
// (the centre 0.8333° below the horizon: refraction and the sun's radius).
constexpr GeoPlace Golden { 39.742476, -105.1786 };
const QTimeZone GoldenZone(-7 * 3600);
const QDate GoldenDay(2003, 10, 17);

QDateTime GoldenTime(int h, int m, int s)
{
    return QDateTime(GoldenDay, QTime(h, m, s), GoldenZone);
}

} // namespace

void TestPointing::dishPointing_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("satellite");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");
    // Positive: anticlockwise seen from behind the dish.
    QTest::addColumn<double>("skew");

    // Figures of the dish-pointing calculators, to 0.1°.
    QTest::newRow("Berlin, 19.2E") << 52.52 << 13.405 << "19.2E" << 172.7 << 29.7 << 4.4;
    QTest::newRow("London, 28.2E") << 51.507 << -0.128 << "28.2E" << 145.4 << 25.4 << 20.7;
    QTest::newRow("New York, 101W") << 40.713 << -74.006 << "101W" << 218.0 << 35.4 << -27.8;
    QTest::newRow("Sydney, 156E") << -33.869 << 151.209 << "156E" << 8.6 << 50.3 << -7.1;
    // South of the equator the dish looks north: azimuths either side of 0°,
    // never below 0 or from 360 on. Checked against the spherical formulas
    // (tan A = tan Δλ / sin φ), which agree with the ellipsoid to 0.05°.
    QTest::newRow("Johannesburg, 28.2E: just east of north")
        << -26.20 << 28.05 << "28.2E" << 0.3 << 59.4 << -0.3;
    QTest::newRow("Perth, 108.2E: west of north") << -31.95 << 115.86 << "108.2E" << 345.7 << 51.9 << 12.1;
    QTest::newRow("Buenos Aires, 61W") << -34.60 << -58.38 << "61W" << 355.4 << 49.7 << 3.8;
    // Straight south of the satellite: no skew at all.
    QTest::newRow("on the satellite's meridian") << 48.0 << 19.2 << "19.2E" << 180.0 << 34.9 << 0.0;
    QTest::newRow("far north, low") << 69.65 << 18.96 << "0.8W" << 201.0 << 10.6 << -7.1;
}

void TestPointing::dishPointing()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, satellite);
    QFETCH(double, azimuth);
    QFETCH(double, elevation);
    QFETCH(double, skew);
    const auto dish = PointDish(GeoPlace { latitude, longitude }, Satellite(qPrintable(satellite)));
    QVERIFY(dish);
    QVERIFY2(dish->Azimuth >= 0 && dish->Azimuth < 360, qPrintable(QString::number(dish->Azimuth)));
    // The short way round, so that 359.95 against 0.0 counts as near.
    const double azimuthError = std::remainder(dish->Azimuth - azimuth, 360.0);
    QVERIFY2(std::fabs(azimuthError) <= 0.1, qPrintable(QString::number(dish->Azimuth, 'f', 3)));
    QVERIFY2(
        std::fabs(dish->Elevation - elevation) <= 0.1, qPrintable(QString::number(dish->Elevation, 'f', 3)));
    QVERIFY2(std::fabs(dish->Skew - skew) <= 0.1, qPrintable(QString::number(dish->Skew, 'f', 3)));
}

void TestPointing::belowTheHorizon_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("satellite");
    QTest::newRow("Berlin, 101W") << 52.52 << 13.405 << "101W";
    QTest::newRow("New York, 19.2E") << 40.713 << -74.006 << "19.2E";
    QTest::newRow("beyond 81.3 N even straight south") << 82.0 << 19.2 << "19.2E";
    QTest::newRow("the other side of the Earth") << 0.0 << -160.8 << "19.2E";
}

void TestPointing::belowTheHorizon()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, satellite);
    QVERIFY(!PointDish(GeoPlace { latitude, longitude }, Satellite(qPrintable(satellite))));
}

void TestPointing::compassAndPlate_data()
{
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("declination");
    QTest::addColumn<double>("magnetic");
    QTest::newRow("east declination: the compass reads less") << 172.7 << 4.5 << 168.2;
    QTest::newRow("west declination: the compass reads more") << 218.0 << -12.8 << 230.8;
    QTest::newRow("through north, down") << 2.0 << 3.0 << 359.0;
    QTest::newRow("through north, up") << 355.0 << -10.0 << 5.0;
}

void TestPointing::compassAndPlate()
{
    QFETCH(double, azimuth);
    QFETCH(double, declination);
    QFETCH(double, magnetic);
    QCOMPARE(std::round(MagneticBearing(azimuth, declination) * 10) / 10, magnetic);
    // An offset dish for 29.7° elevation stands nearly upright.
    QCOMPARE(std::round(PlateAngle(29.7, DefaultDishOffset) * 10) / 10, 3.7);
}

void TestPointing::sunMatchesThePublishedReference()
{
    const SunPosition sun = SunAt(Golden, GoldenTime(12, 30, 30));
    QVERIFY2(std::fabs(sun.Azimuth - 194.340241) < 0.02, qPrintable(QString::number(sun.Azimuth, 'f', 4)));
    QVERIFY2(std::fabs(sun.Elevation - 39.872046) < 0.02, qPrintable(QString::number(sun.Elevation, 'f', 4)));
    const double sunrise = SunAt(Golden, GoldenTime(6, 12, 43)).Elevation;
    QVERIFY2(std::fabs(sunrise + 0.8333) < 0.02, qPrintable(QString::number(sunrise, 'f', 4)));
}

void TestPointing::sunTime_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<QDateTime>("day"); // its date and zone
    QTest::addColumn<QDateTime>("expected"); // invalid: not that day

    const GeoPlace g = Golden;
    QTest::newRow("the reference: 194.340241 at 12:30:30")
        << g.Latitude << g.Longitude << 194.340241 << GoldenTime(0, 0, 0) << GoldenTime(12, 30, 30);
    // Where the sun stands ten minutes before sunrise it never stands again
    // that day: no shadow then.
    const double beforeSunrise = SunAt(Golden, GoldenTime(6, 2, 43)).Azimuth;
    QTest::newRow("only in daylight")
        << g.Latitude << g.Longitude << beforeSunrise << GoldenTime(0, 0, 0) << QDateTime();
    QTest::newRow("north at noon never in the north")
        << g.Latitude << g.Longitude << 0.0 << GoldenTime(0, 0, 0) << QDateTime();
    const QTimeZone berlin("Europe/Berlin");
    QTest::newRow("polar night in Tromsø")
        << 69.65 << 18.96 << 180.0 << QDateTime(QDate(2026, 12, 21), QTime(0, 0), berlin) << QDateTime();
    // The satellite lies north of the sun's whole path: the satellite at
    // Sydney stands at 8.6°, which the sun passes before noon in December.
    const QTimeZone sydney("Australia/Sydney");
    const auto sydneyNoon = SunTimeAtAzimuth(GeoPlace { -33.869, 151.209 }, 0.0, QDate(2026, 12, 21), sydney);
    QVERIFY(sydneyNoon);
    QTest::newRow("south of the equator, through north")
        << -33.869 << 151.209 << 0.0 << QDateTime(QDate(2026, 12, 21), QTime(0, 0), sydney) << *sydneyNoon;
}

void TestPointing::sunTime()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, azimuth);
    QFETCH(QDateTime, day);
    QFETCH(QDateTime, expected);
    const GeoPlace place { latitude, longitude };
    const auto found = SunTimeAtAzimuth(place, azimuth, day.date(), day.timeZone());
    QCOMPARE(found.has_value(), expected.isValid());
    if (!found)
        return;
    QVERIFY2(std::fabs(double(found->secsTo(expected))) <= 20, qPrintable(found->toString(Qt::ISODate)));
    QCOMPARE(found->date(), day.date());
    const SunPosition sun = SunAt(place, *found);
    QVERIFY(sun.Elevation > 0);
    QVERIFY2(std::fabs(std::remainder(sun.Azimuth - azimuth, 360.0)) < 0.05,
        qPrintable(QString::number(sun.Azimuth)));
}

// A city abroad, seen from a computer in Berlin: the sun time on the city's
// own clock and day, named; a city in the computer's zone and a place typed
// by hand read the computer's clock, the latter said so.
void TestPointing::sunTimeOnThePlacesClock_data()
{
    QTest::addColumn<QString>("city"); // empty: typed by hand, Berlin's centre a little off
    QTest::addColumn<QString>("satellite");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("zone"); // the clock the time is read on
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("offsetHours"); // of that clock at the sun time
    QTest::addColumn<int>("clock");

    const QTimeZone berlin("Europe/Berlin");
    const int place = int(SunClock::Place);
    QTest::newRow("Sydney late in Berlin's evening: already tomorrow there")
        << "Sydney"
        << "156E" << QDateTime(QDate(2026, 12, 13), QTime(23, 30), berlin) << QByteArray("Australia/Sydney")
        << QDate(2026, 12, 14) << 11 << place;
    QTest::newRow("New York after Berlin's midnight: still yesterday there")
        << "New York"
        << "97W" << QDateTime(QDate(2026, 12, 14), QTime(3, 0), berlin) << QByteArray("America/New_York")
        << QDate(2026, 12, 13) << -5 << place;
    QTest::newRow("New York the day its clocks go forward, Berlin's not yet")
        << "New York"
        << "97W" << QDateTime(QDate(2026, 3, 8), QTime(18, 0), berlin) << QByteArray("America/New_York")
        << QDate(2026, 3, 8) << -4 << place;
    QTest::newRow("Reykjavik, on UTC all year")
        << "Reykjavik"
        << "1W" << QDateTime(QDate(2026, 6, 21), QTime(12, 0), berlin) << QByteArray("Atlantic/Reykjavik")
        << QDate(2026, 6, 21) << 0 << place;
    QTest::newRow("Paris reads Berlin's clock")
        << "Paris"
        << "19.2E" << QDateTime(QDate(2026, 12, 13), QTime(12, 0), berlin) << QByteArray("Europe/Paris")
        << QDate(2026, 12, 13) << 1 << int(SunClock::Same);
    QTest::newRow("typed by hand: the computer's clock")
        << ""
        << "19.2E" << QDateTime(QDate(2026, 12, 13), QTime(23, 30), berlin) << QByteArray("Europe/Berlin")
        << QDate(2026, 12, 13) << 1 << int(SunClock::Computer);
}

void TestPointing::sunTimeOnThePlacesClock()
{
    QFETCH(QString, city);
    QFETCH(QString, satellite);
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(int, offsetHours);
    QFETCH(int, clock);
    LoadTexts(QStringLiteral("English"));

    Options options;
    options.Latitude = 52.52;
    options.Longitude = 13.405;
    for (const WorldCity& known : WorldCities()) {
        if (QString::fromUtf8(known.Name) == city) {
            options.Latitude = known.Latitude;
            options.Longitude = known.Longitude;
        }
    }
    options.Satellite = satellite;
    const PointingInput input = PointingInputFrom(options, std::nullopt);
    QVERIFY(input.Place);
    const PointingSummary summary = SummarizePointingAt(input, now, QTimeZone("Europe/Berlin"));
    QVERIFY(summary.Dish);
    QVERIFY(summary.SunTime);
    const QDateTime sun = *summary.SunTime;
    QCOMPARE(sun.timeZone().id(), zone);
    QCOMPARE(sun.date(), day);
    QCOMPARE(sun.offsetFromUtc(), offsetHours * 3600);
    QCOMPARE(int(summary.Clock), clock);
    // The dish faces the sun then, and the sun is up.
    const SunPosition position = SunAt(*input.Place, sun);
    QVERIFY(position.Elevation > 0);
    QVERIFY(std::fabs(std::remainder(position.Azimuth - summary.Dish->Azimuth, 360.0)) < 0.05);

    const QString time = sun.toString(QStringLiteral("HH:mm"));
    const QString expected = clock == int(SunClock::Place)
        ? QStringLiteral("today at %1 local time (%2)").arg(time, QString::fromLatin1(zone))
        : clock == int(SunClock::Computer) ? QStringLiteral("today at %1 by this computer's clock").arg(time)
                                           : QStringLiteral("today at %1").arg(time);
    QCOMPARE(PointingLines(summary).last().Value, expected);
}

QTEST_GUILESS_MAIN(TestPointing)
#include "test_pointing.moc"
