// The satellite check's verdict in words: the line every view shows, the
// spoken form and the CSV file's word.
#include "i18n/texts.h"
#include "measure/satelliteverdicttext.h"

#include <QSet>
#include <QTest>

using namespace vantora;

Q_DECLARE_METATYPE(SatelliteVerdict)

namespace {

OrbitalPosition At(int tenthsEast)
{
    return OrbitalPosition { tenthsEast };
}

SatelliteVerdict Right(std::optional<OrbitalPosition> wanted)
{
    SatelliteVerdict verdict;
    verdict.Kind = SatelliteVerdictKind::Right;
    verdict.Reason = NotCheckedReason::None;
    verdict.Wanted = wanted;
    return verdict;
}

SatelliteVerdict Wrong(std::optional<OrbitalPosition> received, std::optional<OrbitalPosition> wanted,
    std::optional<double> turnEast)
{
    SatelliteVerdict verdict;
    verdict.Kind = SatelliteVerdictKind::Wrong;
    verdict.Reason = NotCheckedReason::None;
    verdict.Received = received;
    verdict.Wanted = wanted;
    verdict.TurnEast = turnEast;
    return verdict;
}

SatelliteVerdict NotChecked(NotCheckedReason reason)
{
    SatelliteVerdict verdict;
    verdict.Reason = reason;
    return verdict;
}

constexpr NotCheckedReason Reasons[] = { NotCheckedReason::None, NotCheckedReason::NoLock,
    NotCheckedReason::NoService, NotCheckedReason::StreamRefused, NotCheckedReason::NoPat,
    NotCheckedReason::Streaming, NotCheckedReason::Cancelled };

} // namespace

class TestSatelliteVerdictText final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { LoadTexts(QStringLiteral("Deutsch")); }
    void words_data();
    void words();
    void everyVerdictSaysItInEveryLanguage();
};

void TestSatelliteVerdictText::words_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<SatelliteVerdict>("verdict");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("csv");

    const QString english = QStringLiteral("English");
    const auto astra = At(192);
    QTest::newRow("right, placed") << english << Right(astra) << "Right satellite: 19.2°E"
                                   << "Right satellite"
                                   << "right";
    QTest::newRow("right, German") << "Deutsch" << Right(astra) << "Richtiger Satellit: 19.2°E"
                                   << "Richtiger Satellit"
                                   << "right";
    QTest::newRow("right, no position") << english << Right(std::nullopt) << "Right satellite"
                                        << "Right satellite"
                                        << "right";
    SatelliteVerdict otherTransponder = Right(astra);
    otherTransponder.OtherTransponder = true;
    QTest::newRow("right, another transponder")
        << english << otherTransponder
        << "Right satellite: 19.2°E, but another transponder – check polarisation and skew, or a recording "
           "holds the tuner"
        << "Right satellite"
        << "right";
    // The neighbour: the wanted one lies west of what the dish receives.
    QTest::newRow("wrong, turn west")
        << english << Wrong(At(235), astra, -4.3)
        << QStringLiteral(
               "Wrong satellite: this is 23.5°E \u2013 turn west, 19.2°E lies 4.3° further west: seen "
               "from behind: right north of the equator, left south of it")
        << "Wrong satellite, turn west, seen from behind: right north of the equator, left south of it"
        << "wrong";
    QTest::newRow("wrong, turn east, German")
        << "Deutsch" << Wrong(At(130), astra, 6.2)
        << QStringLiteral(
               "Falscher Satellit: das ist 13.0°E \u2013 nach Osten drehen, 19.2°E liegt 6.2° weiter "
               "östlich: von hinten gesehen: nördlich des Äquators links, südlich rechts")
        << "Falscher Satellit, nach Osten drehen, von hinten gesehen: nördlich des Äquators links, südlich "
           "rechts"
        << "wrong";
    // Without the check's arc the positions give it, the short way round.
    QTest::newRow("wrong, arc from the positions, across 180°")
        << "Spanish" << Wrong(At(1790), At(-1780), std::nullopt)
        << QStringLiteral("Satélite equivocado: este es 179.0°E \u2013 gire hacia el este, 178.0°W está "
                          "3.0° más al este: visto desde detrás: a la izquierda al norte del ecuador, a la "
                          "derecha al sur")
        << "Satélite equivocado, gire hacia el este, visto desde detrás: a la izquierda al norte del "
           "ecuador, a "
           "la derecha al sur"
        << "wrong";
    QTest::newRow("wrong, Turkish, west")
        << "Turkish" << Wrong(At(235), astra, -4.3)
        << QStringLiteral("Yanlış uydu: bu 23.5°E \u2013 batıya çevirin, 19.2°E 4.3° daha batıda: arkadan "
                          "bakınca: ekvatorun kuzeyinde sağa, güneyinde sola")
        << QStringLiteral(
               "Yanlış uydu, batıya çevirin, arkadan bakınca: ekvatorun kuzeyinde sağa, güneyinde sola")
        << "wrong";
    // With the place the pointing window knows: the hands' move, turn and tilt.
    SatelliteVerdict inBerlin = Wrong(At(235), astra, -4.3);
    inBerlin.Place = GeoPlace { 52.52, 13.40 };
    QTest::newRow("wrong, Berlin: right and up")
        << english << inBerlin
        << QStringLiteral("Wrong satellite: this is 23.5°E \u2013 towards 19.2°E, seen from behind the dish: "
                          "turn right by about 5°, tilt up by about 0.5°")
        << "Wrong satellite, turn right by about 5°, tilt up by about 0.5°"
        << "wrong";
    SatelliteVerdict inSydney = Wrong(At(1560), At(1600), 4.0);
    inSydney.Place = GeoPlace { -33.87, 151.21 };
    QTest::newRow("wrong, Sydney: right and down, German")
        << "Deutsch" << inSydney
        << QStringLiteral(
               "Falscher Satellit: das ist 156.0°E \u2013 zu 160.0°E, von hinten gesehen: um etwa 7° "
               "nach rechts drehen, um etwa 0.8° nach unten kippen")
        << "Falscher Satellit, um etwa 7° nach rechts drehen, um etwa 0.8° nach unten kippen"
        << "wrong";
    // The wanted satellite below this place's horizon: the hemisphere's hand.
    SatelliteVerdict belowHorizon = Wrong(At(235), At(-1000), -123.5);
    belowHorizon.Place = GeoPlace { 52.52, 13.40 };
    QTest::newRow("wrong, wanted one below the horizon")
        << english << belowHorizon
        << QStringLiteral(
               "Wrong satellite: this is 23.5°E \u2013 turn west, 100.0°W lies 123.5° further west: "
               "to your right, seen from behind the dish")
        << "Wrong satellite, turn west, to your right, seen from behind the dish"
        << "wrong";
    QTest::newRow("wrong, received not placed (no channel list)")
        << english << Wrong(std::nullopt, astra, std::nullopt) << "Wrong satellite: this is not 19.2°E"
        << "Wrong satellite"
        << "wrong";
    QTest::newRow("wrong, nothing placed") << english << Wrong(std::nullopt, std::nullopt, std::nullopt)
                                           << "Wrong satellite: this is another satellite"
                                           << "Wrong satellite"
                                           << "wrong";
    QTest::newRow("wrong, only the received placed")
        << english << Wrong(At(235), std::nullopt, std::nullopt) << "Wrong satellite: this is 23.5°E"
        << "Wrong satellite"
        << "wrong";
    // Another transponder at the same position: no turn would help.
    QTest::newRow("wrong, no turn") << english << Wrong(astra, astra, 0.0)
                                    << "Wrong satellite: this is 19.2°E"
                                    << "Wrong satellite"
                                    << "wrong";

    const std::pair<NotCheckedReason, const char*> reasons[] = {
        { NotCheckedReason::NoLock, "no lock" },
        { NotCheckedReason::NoService, "the receiver names no satellite service" },
        { NotCheckedReason::StreamRefused, "the receiver refused the stream" },
        { NotCheckedReason::NoPat, "no stream identity within 3 s" },
        { NotCheckedReason::Streaming, "the channel is streaming to VLC" },
        { NotCheckedReason::Cancelled, "cancelled" },
        { NotCheckedReason::NoNetworkId,
            "the stream carries no network id, and a transport stream id alone proves nothing" },
        { NotCheckedReason::UnknownTransponder,
            "the receiver's channel list does not place the received transponder on one satellite" },
    };
    for (const auto& [reason, words] : reasons)
        QTest::addRow("not checked: %s", words)
            << english << NotChecked(reason) << QStringLiteral("Satellite not checked: ") + words << QString()
            << "not checked";
    QTest::newRow("not checked, German")
        << "Deutsch" << NotChecked(NotCheckedReason::StreamRefused)
        << "Satellit nicht geprüft: der Receiver hat den Stream verweigert" << QString() << "not checked";
    QTest::newRow("not checked without a reason") << english << NotChecked(NotCheckedReason::None)
                                                  << "Satellite not checked" << QString() << "not checked";
    // Nothing holds for the reading shown: nothing is shown.
    QTest::newRow("not yet") << english << NotChecked(NotCheckedReason::NotYet) << QString() << QString()
                             << QString();
}

void TestSatelliteVerdictText::words()
{
    QFETCH(QString, language);
    QFETCH(SatelliteVerdict, verdict);
    QFETCH(QString, line);
    QFETCH(QString, spoken);
    QFETCH(QString, csv);
    // The language asked for, not the current one.
    LoadTexts(language == QLatin1String("English") ? QStringLiteral("Turkish") : QStringLiteral("English"));
    QCOMPARE(SatelliteVerdictText(verdict, language), line);
    QCOMPARE(SatelliteVerdictSpoken(verdict, language), spoken);
    QCOMPARE(SatelliteVerdictWord(verdict), csv);
}

// Every kind and reason has its own filled-in line in every language, and
// the four languages really differ.
void TestSatelliteVerdictText::everyVerdictSaysItInEveryLanguage()
{
    std::vector<SatelliteVerdict> verdicts { Right(At(192)), Right(std::nullopt),
        Wrong(At(235), At(192), -4.3), Wrong(At(130), At(192), 6.2),
        Wrong(At(235), std::nullopt, std::nullopt), Wrong(std::nullopt, At(192), std::nullopt),
        Wrong(std::nullopt, std::nullopt, std::nullopt) };
    for (const NotCheckedReason reason : Reasons)
        verdicts.push_back(NotChecked(reason));
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        QSet<QString> languages;
        for (const char* name : LanguageNames) {
            const QString language = QLatin1String(name);
            const QString line = SatelliteVerdictText(verdicts[i], language);
            const QString what = QStringLiteral("%1, verdict %2: \"%3\"").arg(language).arg(i).arg(line);
            QVERIFY2(line.size() > 5, qPrintable(what));
            QVERIFY2(!line.contains(u'%'), qPrintable(what));
            languages.insert(line);
            if (verdicts[i].Kind != SatelliteVerdictKind::NotChecked)
                QVERIFY2(!SatelliteVerdictSpoken(verdicts[i], language).isEmpty(), qPrintable(what));
        }
        QCOMPARE(languages.size(), 4);
    }
    // No two verdicts read alike.
    for (const char* name : LanguageNames) {
        QSet<QString> lines;
        for (const SatelliteVerdict& verdict : verdicts)
            lines.insert(SatelliteVerdictText(verdict, QLatin1String(name)));
        QCOMPARE(lines.size(), qsizetype(verdicts.size()));
    }
}

QTEST_GUILESS_MAIN(TestSatelliteVerdictText)
#include "test_satelliteverdicttext.moc"
