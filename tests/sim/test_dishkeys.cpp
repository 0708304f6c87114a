#include "dishkeys.h"

#include <QTest>

using receiversim::DishKeys;
using receiversim::KeyTurn;

Q_DECLARE_METATYPE(std::vector<KeyTurn>)

namespace {

QString Describe(const std::vector<KeyTurn>& turns)
{
    QStringList text;
    for (const KeyTurn& turn : turns)
        text << QString("(%1, %2)").arg(turn.Azimuth).arg(turn.Elevation);
    return text.join(' ');
}

} // namespace

class TestDishKeys : public QObject
{
    Q_OBJECT

private slots:
    void keysTurnTheDish_data();
    void keysTurnTheDish();
    void stepStaysWithinItsLadder();
};

void TestDishKeys::keysTurnTheDish_data()
{
    QTest::addColumn<QStringList>("reads"); // the bytes of each read, in order
    QTest::addColumn<std::vector<KeyTurn>>("turns");
    QTest::addColumn<double>("step");
    QTest::newRow("right") << QStringList { "\x1b[C" } << std::vector<KeyTurn> { { 0.5, 0 } } << 0.5;
    QTest::newRow("left") << QStringList { "\x1b[D" } << std::vector<KeyTurn> { { -0.5, 0 } } << 0.5;
    QTest::newRow("up") << QStringList { "\x1b[A" } << std::vector<KeyTurn> { { 0, 0.5 } } << 0.5;
    QTest::newRow("down") << QStringList { "\x1b[B" } << std::vector<KeyTurn> { { 0, -0.5 } } << 0.5;
    QTest::newRow("application cursor mode")
        << QStringList { "\x1bOC\x1bOA" } << std::vector<KeyTurn> { { 0.5, 0 }, { 0, 0.5 } } << 0.5;
    QTest::newRow("with Shift") << QStringList { "\x1b[1;2D" } << std::vector<KeyTurn> { { -0.5, 0 } } << 0.5;
    QTest::newRow("held key") << QStringList { "\x1b[C\x1b[C\x1b[C" }
                              << std::vector<KeyTurn> { { 0.5, 0 }, { 0.5, 0 }, { 0.5, 0 } } << 0.5;
    QTest::newRow("split over reads")
        << QStringList { "\x1b", "[", "1;5", "B" } << std::vector<KeyTurn> { { 0, -0.5 } } << 0.5;
    QTest::newRow("finer, then turn")
        << QStringList { "-\x1b[C", "-\x1b[A" } << std::vector<KeyTurn> { { 0.2, 0 }, { 0, 0.1 } } << 0.1;
    QTest::newRow("coarser with + and =")
        << QStringList { "+\x1b[D=\x1b[B" } << std::vector<KeyTurn> { { -1.0, 0 }, { 0, -2.0 } } << 2.0;
    QTest::newRow("other keys and sequences ignored")
        << QStringList { "xq \x1b[5~\x1b[H\x1bx\x1b[C" } << std::vector<KeyTurn> { { 0.5, 0 } } << 0.5;
    QTest::newRow("lone escape, then an arrow")
        << QStringList { "\x1b", "\x1b[A" } << std::vector<KeyTurn> { { 0, 0.5 } } << 0.5;
    QTest::newRow("broken sequence given up")
        << QStringList { "\x1b[" + QString(40, '1'), "\x1b[C" } << std::vector<KeyTurn> { { 0.5, 0 } } << 0.5;
}

void TestDishKeys::keysTurnTheDish()
{
    QFETCH(QStringList, reads);
    QFETCH(std::vector<KeyTurn>, turns);
    QFETCH(double, step);
    DishKeys keys;
    std::vector<KeyTurn> seen;
    for (const QString& read : reads) {
        const QByteArray bytes = read.toLatin1();
        const std::vector<KeyTurn> more = keys.Feed(std::string_view(bytes.constData(), bytes.size()));
        seen.insert(seen.end(), more.begin(), more.end());
    }
    QVERIFY2(seen == turns, qPrintable(Describe(seen) + " instead of " + Describe(turns)));
    QCOMPARE(keys.Step(), step);
}

void TestDishKeys::stepStaysWithinItsLadder()
{
    DishKeys keys;
    keys.Feed(std::string(20, '-'));
    QCOMPARE(keys.Step(), DishKeys::Steps.front());
    keys.Feed(std::string(20, '+'));
    QCOMPARE(keys.Step(), DishKeys::Steps.back());
}

QTEST_GUILESS_MAIN(TestDishKeys)
#include "test_dishkeys.moc"
