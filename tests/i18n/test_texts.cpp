#include "i18n/texts.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <atomic>
#include <thread>

using namespace vantora;

class TestTexts final : public QObject
{
    Q_OBJECT

private slots:
    void init() { LoadTexts(QStringLiteral("Deutsch")); }

    void wording_data();
    void wording();
    void everyEntryFilledInEveryLanguage();
    void placeholdersAlikeInEveryLanguage();
    void unknownLanguageChangesNothing_data();
    void unknownLanguageChangesNothing();
    void languagesAreShownInThemselves();
    void cycleVisitsAllFourAndReturns();
    void wordingOfAnotherLanguage();
    void readableWhileLanguageSwitches();
};

void TestTexts::wording_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");

    auto row = [](const char* language, TextKey key, const QString& expected) {
        QTest::addRow("%s/%d", language, int(key)) << QString::fromLatin1(language) << int(key) << expected;
    };
    // Blanks before "!" and "?", leading and trailing blanks, and the exact
    // spacing of the few texts that differ between languages.
    row("English", TextConnect, QStringLiteral("Connect"));
    row("Deutsch", TextConnect, QStringLiteral("Verbinden"));
    row("Spanish", TextConnect, QStringLiteral("Conectar"));
    row("Turkish", TextConnect, QStringLiteral("Bağlan"));
    row("Turkish", TextStop, QStringLiteral("Durdur"));
    row("English", TextNotReachable, QStringLiteral(" not reachable !"));
    row("Deutsch", TextNotReachable, QStringLiteral(" ist nicht erreichbar !"));
    row("English", TextCurrentChannel, QStringLiteral("Current Channel: "));
    row("Spanish", TextCurrentChannel, QStringLiteral("Canal actual: "));
    row("Spanish", TextGeneral, QStringLiteral("General"));
    row("English", TextUpdateServerUnavailable, QStringLiteral("Updateserver is not available    :-("));
    row("Deutsch", TextUpdateServerUnavailable, QStringLiteral("Updateserver ist nicht erreichbar :-("));
    row("Turkish", TextUpdateServerUnavailable, QStringLiteral("Güncelleme sunucusu kullanılamıyor    :-("));
    row("English", TextNetworkInitFailed, QStringLiteral("Can't initialize the network !"));
    row("Spanish", TextChooseEntry, QStringLiteral("¡Elija una entrada de la lista de dispositivos!"));
    row("English", TextStandbySwitchOnQuestion,
        QStringLiteral("Receiver in standby mode, should it be turned on?"));
    row("Deutsch", TextUserTip, QStringLiteral("Benutzername (Optional)"));
    row("Turkish", TextSave, QStringLiteral("Kaydet"));
    row("English", TextShutdownQuestion,
        QStringLiteral("Shut the box down ?\r\n\r\nAfterwards no connection is possible,\r\nthe box must be "
                       "switched on where it "
                       "stands !"));
    row("English", TextAboutText,
        QStringLiteral("A tool for aligning a satellite dish with an Enigma2 receiver.\r\n"
                       "More information in the online help."));
    row("English", TextHotkeys1,
        QStringLiteral("[F01]\tHelp\r\n[F02]\tZap\r\n[F03]\tStreaming\r\n[F04]\tZap & streaming\r\n"
                       "[F05]\tSettings\r\n"));
    row("Deutsch", TextHotkeys2,
        QStringLiteral("[F06]\tSprache umstellen\r\n[F08]\tBoxinfo\r\n[F09]\tSprachausgabe ein\r\n"
                       "[F10]\tSprachausgabe aus\r\n[F12]\tWebinterface öffnen\r\n"));
    row("English", TextNoAnswerRetrying, QStringLiteral("No answer from %1 for %2 s \u2013 retrying"));
    row("English", TextConnectingTo, QStringLiteral("Connecting to %1 \u2026"));
    for (const char* language : LanguageNames)
        row(language, TextAboutTitle, QStringLiteral("Vantora 18.4    (Build: 0820)"));
}

void TestTexts::wording()
{
    QFETCH(QString, language);
    QFETCH(int, key);
    QFETCH(QString, expected);
    LoadTexts(language);
    QCOMPARE(CurrentLanguage(), language);
    QCOMPARE(Text(TextKey(key)), expected);
}

void TestTexts::everyEntryFilledInEveryLanguage()
{
    for (const char* language : LanguageNames) {
        LoadTexts(QLatin1String(language));
        for (int key = 0; key < TextKeyCount; ++key)
            QVERIFY2(
                !Text(TextKey(key)).isEmpty(), qPrintable(QStringLiteral("%1 %2").arg(language).arg(key)));
        // The licence note: two lines ended by CR LF and a closing line.
        const QStringList lines = Text(TextLicenseText).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        QVERIFY(!lines.last().isEmpty());
    }
    // The languages really differ: a slip that repeats one column would show here.
    QSet<QString> connects;
    for (const char* language : LanguageNames) {
        LoadTexts(QLatin1String(language));
        connects.insert(Text(TextConnect) + Text(TextLicenseText));
    }
    QCOMPARE(connects.size(), 4);
}

// The callers fill in %1, %2, ...: every language has the same ones, so no
// value goes missing or shows as a bare "%2".
void TestTexts::placeholdersAlikeInEveryLanguage()
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    auto placeholders = [](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
            found << match.captured();
        found.sort();
        return found;
    };
    int withPlaceholders = 0;
    for (int key = 0; key < TextKeyCount; ++key) {
        LoadTexts(QStringLiteral("English"));
        const QStringList english = placeholders(Text(TextKey(key)));
        withPlaceholders += english.isEmpty() ? 0 : 1;
        for (const char* language : LanguageNames) {
            LoadTexts(QLatin1String(language));
            QVERIFY2(placeholders(Text(TextKey(key))) == english,
                qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(language)).arg(key)));
        }
    }
    QVERIFY(withPlaceholders > 0);
}

void TestTexts::unknownLanguageChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("wrong case") << QStringLiteral("turkish");
    QTest::newRow("trailing blank") << QStringLiteral("English ");
    QTest::newRow("other") << QStringLiteral("Français");
    // The names shown to the user are not what the settings file stores.
    QTest::newRow("shown name") << QStringLiteral("Español");
    QTest::newRow("shown Turkish name") << QStringLiteral("Türkçe");
}

void TestTexts::unknownLanguageChangesNothing()
{
    QFETCH(QString, name);
    LoadTexts(QStringLiteral("Spanish"));
    LoadTexts(name);
    QCOMPARE(CurrentLanguage(), QStringLiteral("Spanish"));
    QCOMPARE(Text(TextLoad), QStringLiteral("Cargar"));
    QVERIFY(!IsKnownLanguage(name));
    QVERIFY(NextLanguage(name).isEmpty());
}

void TestTexts::languagesAreShownInThemselves()
{
    QStringList shown;
    for (const char* name : LanguageNames)
        shown << LanguageDisplayName(QLatin1String(name));
    QCOMPARE(shown, (QStringList { "Deutsch", "English", "Español", "Türkçe" }));
    QCOMPARE(LanguageDisplayName(QStringLiteral("spanish")), QStringLiteral("spanish"));
}

void TestTexts::cycleVisitsAllFourAndReturns()
{
    QString language = QStringLiteral("Deutsch");
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        language = NextLanguage(language);
        seen << language;
    }
    QCOMPARE(seen, (QStringList { "English", "Spanish", "Turkish", "Deutsch" }));
}

void TestTexts::readableWhileLanguageSwitches()
{
    // A worker reads the table while the UI thread switches languages; every
    // read must be one complete wording of one of the four languages.
    QSet<QString> allowed;
    for (const char* language : LanguageNames) {
        LoadTexts(QLatin1String(language));
        allowed.insert(Text(TextConnect));
    }
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };
    std::atomic<int> reads { 0 };
    std::thread reader([&] {
        while (!stop.load()) {
            if (!allowed.contains(Text(TextConnect)))
                bad.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000 || reads.load() == 0; ++i)
        LoadTexts(QLatin1String(LanguageNames[i % 4]));
    stop.store(true);
    reader.join();
    QCOMPARE(bad.load(), 0);
}

// A text in a named language, whatever the current one; the current one for
// a name that is none of the four.
void TestTexts::wordingOfAnotherLanguage()
{
    LoadTexts(QStringLiteral("Turkish"));
    QCOMPARE(Text(TextSatelliteWrong, QStringLiteral("Deutsch")), QStringLiteral("Falscher Satellit"));
    QCOMPARE(Text(TextSatelliteWrong, QStringLiteral("Spanish")), QStringLiteral("Satélite equivocado"));
    QCOMPARE(Text(TextSatelliteWrong, QStringLiteral("Klingon")), QStringLiteral("Yanlış uydu"));
    QCOMPARE(CurrentLanguage(), QStringLiteral("Turkish"));
    QCOMPARE(Text(TextKeyCount, QStringLiteral("English")), QString());
}

QTEST_GUILESS_MAIN(TestTexts)
#include "test_texts.moc"
