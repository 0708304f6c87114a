#include "core/appinfo.h"
#include "i18n/texts.h"
#include "support/openexternal.h"
#include "support/updatecheck.h"
#include "tests/common/fakeview.h"

#include <QTcpServer>
#include <QTest>

using namespace vantora;
using vantora::testing::FakeView;
using vantora::testing::RecordingStarter;

Q_DECLARE_METATYPE(UpdateOutcome)

class TestUpdateCheck final : public QObject
{
    Q_OBJECT

private slots:
    void classifiesTheVersionFile_data();
    void classifiesTheVersionFile();
    void tellsTheUser_data();
    void tellsTheUser();
    void newerVersionOffersTheDownloadPage();
    void serverThatCannotBeReachedIsUnavailable();
    void webInterfaceOpensTheSelectedReceiver();
};

void TestUpdateCheck::classifiesTheVersionFile_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("transferOk");
    QTest::addColumn<UpdateOutcome>("expected");
    QTest::newRow("later stamp with CR LF")
        << QByteArray("201901010000\r\n") << true << UpdateOutcome::NewerOnline;
    QTest::newRow("same stamp") << QByteArray("201804082030") << true << UpdateOutcome::UpToDate;
    QTest::newRow("earlier stamp") << QByteArray("201701010000") << true << UpdateOutcome::UpToDate;
    QTest::newRow("blanks around a later stamp")
        << QByteArray("  201901010000  \n") << true << UpdateOutcome::NewerOnline;
    QTest::newRow("line breaks inside are removed")
        << QByteArray("2019\n0101\r0000") << true << UpdateOutcome::NewerOnline;
    // A tab is not removed: the text then sorts before the stamp.
    QTest::newRow("tab before a later stamp")
        << QByteArray("\t201901010000") << true << UpdateOutcome::UpToDate;
    QTest::newRow("version number sorts before") << QByteArray("19.1") << true << UpdateOutcome::UpToDate;
    QTest::newRow("single digit sorts after") << QByteArray("3") << true << UpdateOutcome::NewerOnline;
    QTest::newRow("HTML error page") << QByteArray("<html><body>404 Not Found</body></html>") << true
                                     << UpdateOutcome::UpToDate;
    QTest::newRow("empty body") << QByteArray() << true << UpdateOutcome::Unavailable;
    QTest::newRow("failed transfer") << QByteArray() << false << UpdateOutcome::Unavailable;
}

void TestUpdateCheck::classifiesTheVersionFile()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, transferOk);
    QFETCH(UpdateOutcome, expected);
    QCOMPARE(ClassifyVersionFile(transferOk ? std::optional(body) : std::nullopt), expected);
}

void TestUpdateCheck::tellsTheUser_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<UpdateOutcome>("outcome");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("up to date, English")
        << "English" << UpdateOutcome::UpToDate << "Vantora 18.4 (Build: 0820) is up to date"
        << "Version 18.4 (Build: 0820) is up to date";
    QTest::newRow("unavailable, English")
        << "English" << UpdateOutcome::Unavailable << "Updateserver is not available    :-("
        << "Updateserver is not available    :-(";
    QTest::newRow("unavailable, German")
        << "Deutsch" << UpdateOutcome::Unavailable << "Updateserver ist nicht erreichbar :-("
        << "Updateserver ist nicht erreichbar :-(";
}

void TestUpdateCheck::tellsTheUser()
{
    QFETCH(QString, language);
    QFETCH(UpdateOutcome, outcome);
    QFETCH(QString, status);
    QFETCH(QString, message);
    LoadTexts(language);
    FakeView view;
    RecordingStarter starter;
    PresentUpdateOutcome(outcome, view);
    QCOMPARE(view.StatusTexts(), QStringList { status });
    QCOMPARE(view.Messages().size(), 1);
    QCOMPARE(view.Messages().first().text, message);
    QCOMPARE(view.Messages().first().icon, MessageIcon::Information);
    QVERIFY(!view.Messages().first().question);
    QVERIFY(starter.Started().isEmpty());
}

void TestUpdateCheck::newerVersionOffersTheDownloadPage()
{
    LoadTexts(QStringLiteral("English"));
    RecordingStarter starter;
    FakeView no;
    PresentUpdateOutcome(UpdateOutcome::NewerOnline, no);
    QCOMPARE(no.LastStatus(), QStringLiteral("New Version is Online, open Downloadsite ?"));
    QCOMPARE(no.Messages().size(), 1);
    QVERIFY(no.Messages().first().question);
    QVERIFY(starter.Started().isEmpty());

    FakeView yes;
    yes.AnswerNext(true);
    PresentUpdateOutcome(UpdateOutcome::NewerOnline, yes);
    QCOMPARE(
        starter.Started(), QList<platform::Command> { platform::OpenUrlCommand(QLatin1String(HelpPageUrl)) });
}

void TestUpdateCheck::serverThatCannotBeReachedIsUnavailable()
{
    // A port that nobody listens on, and a server that accepts but never answers.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));

    for (const quint16 port : { closedPort, silent.serverPort() }) {
        const QString url = QStringLiteral("http://127.0.0.1:%1/progs-au/vantora_mac.version").arg(port);
        QVERIFY(!FetchVersionFile(url, 1).has_value());
        FakeView view;
        CheckForUpdate(view, url, 1);
        QCOMPARE(view.Messages().size(), 1);
        QCOMPARE(view.Messages().first().text, Text(TextUpdateServerUnavailable));
    }
}

void TestUpdateCheck::webInterfaceOpensTheSelectedReceiver()
{
    LoadTexts(QStringLiteral("English"));
    RecordingStarter starter;
    FakeView view;
    OpenWebInterface(std::nullopt, view);
    QCOMPARE(view.LastStatus(), QStringLiteral("Choose an entry from the device list !"));
    QCOMPARE(view.Messages().size(), 1);
    QVERIFY(starter.Started().isEmpty());

    DeviceProfile box;
    box.Address = QStringLiteral("192.0.2.5");
    box.WebPort = QStringLiteral("443");
    box.HTTPS = 1;
    OpenWebInterface(box, view);
    QCOMPARE(starter.Started(),
        QList<platform::Command> { platform::OpenUrlCommand(QStringLiteral("https://192.0.2.5:443/")) });
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "test_updatecheck.moc"
