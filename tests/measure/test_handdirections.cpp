// Directions for the hands: a move towards another satellite as whoever
// stands behind the dish makes it.
#include "i18n/texts.h"
#include "measure/handdirections.h"

#include <QTest>

#include <cmath>

using namespace vantora;

// Registers GeoPlace with Qt's meta-type system so that it can serve as a column type in the data
// tables.
Q_DECLARE_METATYPE(GeoPlace)

class TestHandDirections final : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and loads the German texts again, so no test leaves its
    // language choice to the next one.
    void cleanup() { LoadTexts(QStringLiteral("Deutsch")); }
    void moveFromOneSatelliteToAnother_data();
    void moveFromOneSatelliteToAnother();
    void hemisphereGivesTheHand_data();
    void hemisphereGivesTheHand();
    void movesInWords_data();
    void movesInWords();
};

namespace {

// Builds an OrbitalPosition from tenths of a degree east. For example, 192 is 19.2° east and -50
// is 5.0° west, as the row names show.
OrbitalPosition At(int tenthsEast)
{
    return OrbitalPosition { tenthsEast };
}

// Places are given as latitude, then longitude, in degrees, with north and east positive. Sydney
// and Johannesburg have negative latitudes, and Madrid has a negative longitude.
const GeoPlace Berlin { 52.52, 13.40 };
const GeoPlace Madrid { 40.42, -3.70 };
const GeoPlace Sydney { -33.87, 151.21 };
const GeoPlace Johannesburg { -26.20, 28.05 };
const GeoPlace Tromso { 69.65, 18.96 };

} // namespace

void TestHandDirections::moveFromOneSatelliteToAnother_data()
{
    QTest::addColumn<GeoPlace>("place");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("right"); // +1 right, -1 left
    QTest::addColumn<int>("up"); // +1 up, -1 down

    // North of the equator the dish looks south: west is to the right, and a
    // satellite nearer the place's meridian stands higher.
    QTest::newRow("Berlin, 23.5E to 19.2E: west, nearer the meridian") << Berlin << 235 << 192 << 1 << 1;
    QTest::newRow("Berlin, 19.2E to 23.5E: east, away from the meridian") << Berlin << 192 << 235 << -1 << -1;
    QTest::newRow("Berlin, 28.2E to 13.0E") << Berlin << 282 << 130 << 1 << 1;
    // Berlin lies at 13.40E, so 13.0E is almost on its meridian and 5.0W is away from it. The tilt
    // therefore goes down, while the turn to the west is still right.
    QTest::newRow("Berlin, 13.0E to 5.0W: west, past the meridian") << Berlin << 130 << -50 << 1 << -1;
    QTest::newRow("Madrid, 19.2E to 28.2E: east") << Madrid << 192 << 282 << -1 << -1;
    QTest::newRow("Madrid, 19.2E to 30.0W: west, past the meridian") << Madrid << 192 << -300 << 1 << -1;
    // Tromsø lies near 19E, so going from 0.8W to 5.0E comes nearer its meridian and tilts up.
    // Because that move is eastward, the turn goes left.
    QTest::newRow("Tromsø, 0.8W to 5.0E") << Tromso << -8 << 50 << -1 << 1;
    // South of it the dish looks north: east is to the right.
    QTest::newRow("Sydney, 156E to 160E: east, away from the meridian") << Sydney << 1560 << 1600 << 1 << -1;
    QTest::newRow("Sydney, 160E to 152E: west, nearer the meridian") << Sydney << 1600 << 1520 << -1 << 1;
    QTest::newRow("Johannesburg, 68.5E to 36.0E: west, nearer") << Johannesburg << 685 << 360 << -1 << 1;
    QTest::newRow("Johannesburg, 20.0E to 45.0E: east, past the meridian")
        << Johannesburg << 200 << 450 << 1 << -1;
}

void TestHandDirections::moveFromOneSatelliteToAnother()
{
    QFETCH(GeoPlace, place);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, right);
    QFETCH(int, up);
    const std::optional<HandMove> move = HandMoveAt(place, At(from), At(to));
    QVERIFY(move);
    // Only the signs and a least size are checked. Each component times its expected sign must
    // exceed 0.05, so a near-zero result fails instead of passing by chance.
    QVERIFY2(move->Right * right > 0.05, qPrintable(QString::number(move->Right)));
    QVERIFY2(move->Up * up > 0.05, qPrintable(QString::number(move->Up)));
    // Back again is the same move the other way.
    const std::optional<HandMove> back = HandMoveAt(place, At(to), At(from));
    QVERIFY(back);
    // QCOMPARE on doubles uses Qt's fuzzy comparison, so the reverse move must be close to the
    // negated one, not equal bit for bit.
    QCOMPARE(back->Right, -move->Right);
    QCOMPARE(back->Up, -move->Up);
    // A satellite below the horizon has no move.
    const double opposite = place.Longitude > 0 ? place.Longitude - 180 : place.Longitude + 180;
    QVERIFY(!HandMoveAt(place, At(from), At(int(std::lround(opposite * 10)))));
}

void TestHandDirections::hemisphereGivesTheHand_data()
{
    QTest::addColumn<bool>("towardsEast");
    QTest::addColumn<std::optional<double>>("latitude");
    QTest::addColumn<QString>("words");
    // The sign of the latitude picks the side. With no latitude, the text gives both sides, one
    // for each hemisphere.
    QTest::newRow("north, east") << true << std::optional(52.5) << "to your left, seen from behind the dish";
    QTest::newRow("north, west") << false << std::optional(52.5)
                                 << "to your right, seen from behind the dish";
    QTest::newRow("south, east") << true << std::optional(-33.9)
                                 << "to your right, seen from behind the dish";
    QTest::newRow("south, west") << false << std::optional(-33.9)
                                 << "to your left, seen from behind the dish";
    QTest::newRow("no place, east") << true << std::optional<double>()
                                    << "seen from behind: left north of the equator, right south of it";
    QTest::newRow("no place, west") << false << std::optional<double>()
                                    << "seen from behind: right north of the equator, left south of it";
}

void TestHandDirections::hemisphereGivesTheHand()
{
    QFETCH(bool, towardsEast);
    QFETCH(std::optional<double>, latitude);
    QFETCH(QString, words);
    QCOMPARE(HemisphereHandText(towardsEast, latitude, QStringLiteral("English")), words);
}

void TestHandDirections::movesInWords_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("up");
    QTest::addColumn<QString>("words");
    const QString english = QStringLiteral("English");
    // Up to here, sizes are rounded to whole degrees: 4.6 gives 5 and 2.5 gives 3. Below two
    // degrees they keep one decimal: 1.54 gives 1.5 and 1.96 gives 2.0.
    QTest::newRow("right and down") << english << 4.6 << -2.5
                                    << "turn right by about 5°, tilt down by about 3°";
    QTest::newRow("tenths below two degrees")
        << english << 1.54 << -1.96 << "turn right by about 1.5°, tilt down by about 2.0°";
    QTest::newRow("left and up") << english << -0.73 << 1.04
                                 << "turn left by about 0.7°, tilt up by about 1.0°";
    // A component as small as 0.01 or 0.02 is left out of the words. With both components at zero,
    // the text is empty.
    QTest::newRow("a turn alone") << english << 12.4 << 0.01 << "turn right by about 12°";
    QTest::newRow("a tilt alone") << english << -0.02 << -3.4 << "tilt down by about 3°";
    QTest::newRow("nothing to do") << english << 0.0 << 0.0 << "";
    // The language comes only from the argument, whatever texts cleanup loaded. These rows also
    // show a negative turn as left and a positive tilt as up.
    QTest::newRow("German") << "Deutsch" << -4.6 << 2.5
                            << "um etwa 5° nach links drehen, um etwa 3° nach oben kippen";
    QTest::newRow("Spanish") << "Spanish" << 4.6 << -2.5
                             << "gire a la derecha unos 5°, inclínela hacia abajo unos 3°";
    QTest::newRow("Turkish") << "Turkish" << -4.6 << -2.5
                             << "yaklaşık 5° sola çevirin, yaklaşık 3° aşağı indirin";
}

void TestHandDirections::movesInWords()
{
    QFETCH(QString, language);
    QFETCH(double, right);
    QFETCH(double, up);
    QFETCH(QString, words);
    QCOMPARE(HandMoveText(HandMove { right, up }, language), words);
}

QTEST_GUILESS_MAIN(TestHandDirections)
#include "test_handdirections.moc"
