#include "core/geocoordinate.h"
#include "core/worldcities.h"

#include <QDateTime>
#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <cmath>

using namespace vantora;

Q_DECLARE_METATYPE(CoordinateAxis)
Q_DECLARE_METATYPE(CoordinateProblem)

class TestGeoCoordinate final : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void citiesArePlausible();
};

void TestGeoCoordinate::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CoordinateAxis>("axis");
    QTest::addColumn<double>("degrees"); // when read
    QTest::addColumn<CoordinateProblem>("problem");

    const auto lat = CoordinateAxis::Latitude;
    const auto lon = CoordinateAxis::Longitude;
    const auto ok = CoordinateProblem::None;
    auto row = [](const char* name, const QString& text, CoordinateAxis axis, double degrees,
                   CoordinateProblem problem) { QTest::newRow(name) << text << axis << degrees << problem; };
    row("decimal", "52.52", lat, 52.52, ok);
    row("negative decimal", "-0.13", lon, -0.13, ok);
    row("comma as decimal point", "52,52", lat, 52.52, ok);
    row("blanks around", "  13.405 ", lon, 13.405, ok);
    row("plus sign", "+13.4", lon, 13.4, ok);
    row("degrees and minutes with marks", "52°31' N", lat, 52 + 31 / 60.0, ok);
    row("no blank before the letter", "13°24'E", lon, 13.4, ok);
    row("blanks instead of marks", "52 31 N", lat, 52 + 31 / 60.0, ok);
    row("letter first, seconds", "N 52 31 12", lat, 52 + 31 / 60.0 + 12 / 3600.0, ok);
    row("typographic marks", "33°52′08″ S", lat, -(33 + 52 / 60.0 + 8 / 3600.0), ok);
    row("ordinal sign as degree mark", "74º0'21\" W", lon, -(74 + 21 / 3600.0), ok);
    row("decimal minutes", "52°31.2'", lat, 52 + 31.2 / 60.0, ok);
    row("lower-case letter", "0.128w", lon, -0.128, ok);
    row("decimal degrees with a letter", "33.869S", lat, -33.869, ok);
    row("the poles", "90 S", lat, -90.0, ok);
    row("the date line", "-180", lon, -180.0, ok);

    row("empty", "", lat, 0.0, CoordinateProblem::Empty);
    row("blanks only", "   ", lon, 0.0, CoordinateProblem::Empty);
    row("a word", "Berlin", lat, 0.0, CoordinateProblem::Unreadable);
    row("two decimal points", "52.5.2", lat, 0.0, CoordinateProblem::Unreadable);
    row("fraction before minutes", "52.5 31", lat, 0.0, CoordinateProblem::Unreadable);
    row("60 minutes", "52 60 N", lat, 0.0, CoordinateProblem::Unreadable);
    row("60 seconds", "52 31 60", lat, 0.0, CoordinateProblem::Unreadable);
    row("four parts", "52 31 12 4", lat, 0.0, CoordinateProblem::Unreadable);
    row("sign on the minutes", "52 -31", lat, 0.0, CoordinateProblem::Unreadable);
    row("exponent", "1e1", lon, 0.0, CoordinateProblem::Unreadable);
    row("O is east in German, west in Spanish", "13 24 O", lon, 0.0, CoordinateProblem::Unreadable);
    row("latitude beyond 90", "90.01", lat, 0.0, CoordinateProblem::OutOfRange);
    row("longitude beyond 180", "180 0 1 W", lon, 0.0, CoordinateProblem::OutOfRange);
    row("E on a latitude", "52.5E", lat, 0.0, CoordinateProblem::WrongLetter);
    row("N on a longitude", "13.4 N", lon, 0.0, CoordinateProblem::WrongLetter);
    row("minus and a letter", "-33.9 S", lat, 0.0, CoordinateProblem::WrongLetter);
}

void TestGeoCoordinate::parse()
{
    QFETCH(QString, text);
    QFETCH(CoordinateAxis, axis);
    QFETCH(double, degrees);
    QFETCH(CoordinateProblem, problem);
    const CoordinateReading reading = ParseCoordinate(text, axis);
    QCOMPARE(reading.Problem, problem);
    QCOMPARE(reading.Degrees.has_value(), problem == CoordinateProblem::None);
    if (reading.Degrees)
        QVERIFY2(std::fabs(*reading.Degrees - degrees) < 1e-9,
            qPrintable(QString::number(*reading.Degrees, 'f', 9)));
}

// A typing slip in the list would put a city in the sea or on another
// continent; a name twice would make the picker ambiguous.
void TestGeoCoordinate::citiesArePlausible()
{
    const auto cities = WorldCities();
    QVERIFY(cities.size() >= 30);
    QSet<QString> names;
    for (const WorldCity& city : cities) {
        const QString name = QString::fromUtf8(city.Name);
        QVERIFY2(!names.contains(name), city.Name);
        names.insert(name);
        QVERIFY(std::fabs(city.Latitude) < 70 && std::fabs(city.Longitude) <= 180);
        // A zone from another continent would put the sun time hours off:
        // standard time lies within a few hours of the sun's.
        const QTimeZone zone(city.TimeZone);
        QVERIFY2(zone.isValid(), city.TimeZone);
        const double hours
            = zone.standardTimeOffset(QDateTime(QDate(2026, 1, 15), QTime(12, 0), zone)) / 3600.0;
        QVERIFY2(std::fabs(hours - city.Longitude / 15.0) < 3, city.Name);
        QCOMPARE(CityAt(city.Latitude, city.Longitude), &city);
    }
    QVERIFY(!CityAt(52.52, 13.405));
    // Spot checks against the pointing table's places.
    for (const WorldCity& city : cities) {
        if (QLatin1String(city.Name) == QLatin1String("Berlin"))
            QVERIFY(std::fabs(city.Latitude - 52.52) < 0.01 && std::fabs(city.Longitude - 13.405) < 0.01);
        if (QLatin1String(city.Name) == QLatin1String("Sydney"))
            QVERIFY(std::fabs(city.Latitude + 33.869) < 0.01 && std::fabs(city.Longitude - 151.209) < 0.01);
    }
}

QTEST_GUILESS_MAIN(TestGeoCoordinate)
#include "test_geocoordinate.moc"
