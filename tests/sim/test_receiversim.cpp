#include "receiver/network.h"
#include "receiver/receiverclient.h"
#include "simfixture.h"
#include "simpages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>

using namespace vantora;
using vantora::testing::SimReceiver;

namespace {

QString Fetch(const RequestContext& context, const QString& path)
{
    return RequestReceiver(context, path).Text();
}

QString Tag(const QString& page, const QString& name)
{
    const QString open = '<' + name + '>';
    const qsizetype start = page.indexOf(open);
    if (start < 0)
        return QStringLiteral("<missing>");
    const qsizetype from = start + open.size();
    return page.mid(from, page.indexOf(u'<', from) - from);
}

// Root element name and number of elements called `count` in a page; the
// root is empty when the page is no well-formed XML.
QPair<QString, int> ParseXml(const QString& page, const QString& count)
{
    QXmlStreamReader reader(page);
    QString root;
    int counted = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            if (root.isEmpty())
                root = reader.name().toString();
            if (reader.name() == count)
                ++counted;
        }
    }
    return { reader.hasError() ? QString() : root, counted };
}

} // namespace

class TestReceiverSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPathAnswersWellFormedXml_data();
    void everyPathAnswersWellFormedXml();
    void signalFollowsTheDish();
    void noServiceGivesEmptySignalValues();
    void commandsChangeTheReceiverState();
    void bouquetListMarksAndEscapes();
    void largeGeneratedBouquetList();
    void programServesUntilStdinCloses();
};

void TestReceiverSim::initTestCase()
{
    QVERIFY(InitializeNetwork());
}

void TestReceiverSim::everyPathAnswersWellFormedXml_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::newRow("signal") << "web/signal"
                            << "e2frontendstatus";
    QTest::newRow("subservices") << "web/subservices"
                                 << "e2servicelist";
    QTest::newRow("powerstate") << "web/powerstate"
                                << "e2powerstate";
    QTest::newRow("powerstate change") << "web/powerstate?newstate=5"
                                       << "e2powerstate";
    QTest::newRow("volume state") << "web/vol?set=state"
                                  << "e2volume";
    QTest::newRow("volume set") << "web/vol?set=set40"
                                << "e2volume";
    QTest::newRow("mute") << "web/vol?set=mute"
                          << "e2volume";
    QTest::newRow("zap") << "web/zap?sRef=1:0:19:2B66:3F2:1:C00000:0:0:0:"
                         << "e2simplexmlresult";
    QTest::newRow("about") << "web/about"
                           << "e2abouts";
    QTest::newRow("all services") << "web/getallservices"
                                  << "e2servicelistrecursive";
}

void TestReceiverSim::everyPathAnswersWellFormedXml()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const QString page = Fetch(sim.Context(), path);
    QVERIFY2(page.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), qPrintable(page));
    QCOMPARE(ParseXml(page, QString()).first, root);
    QVERIFY2(page.contains("\n\t<"), "tab-indented");
}

void TestReceiverSim::signalFollowsTheDish()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const RequestContext context = sim.Context();

    int previousSnr = 101;
    for (const double angle : { 0.0, 0.5, 1.0, 1.5, 1.9 }) {
        sim->SetDishAngle(angle);
        const QString page = Fetch(context, "web/signal");
        const QString snr = Tag(page, "e2snr");
        QVERIFY2(snr.endsWith(" %"), qPrintable(snr));
        const int percent = snr.chopped(2).toInt();
        QVERIFY2(percent > 0 && percent < previousSnr, qPrintable(page));
        previousSnr = percent;
        QVERIFY(Tag(page, "e2snrdb").contains(QRegularExpression("^\\d+\\.\\d\\d dB$")));
    }
    sim->SetDishAngle(-0.5); // either side of the peak
    QCOMPARE(Tag(Fetch(context, "web/signal"), "e2snrdb"),
        QString::asprintf("%.2f dB", receiversim::SignalAt(0.5).SnrDb));

    sim->SetDishAngle(receiversim::LockLimitDegrees + 0.5);
    const QString lost = Fetch(context, "web/signal");
    QCOMPARE(Tag(lost, "e2snrdb"), QStringLiteral("0.00 dB"));
    QCOMPARE(Tag(lost, "e2snr"), QStringLiteral("0 %"));
    QCOMPARE(Tag(lost, "e2ber"), QStringLiteral("0"));
    QCOMPARE(Tag(lost, "e2acg"), QStringLiteral("0 %"));
}

void TestReceiverSim::noServiceGivesEmptySignalValues()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetStandby(true);
    const QString page = Fetch(sim.Context(), "web/signal");
    QVERIFY2(page.contains("<e2snrdb> dB</e2snrdb>"), qPrintable(page));
    QCOMPARE(Tag(page, "e2snr"), QString());
    QCOMPARE(Tag(page, "e2acg"), QString());
}

void TestReceiverSim::commandsChangeTheReceiverState()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const RequestContext context = sim.Context();

    QVERIFY(
        Fetch(context, "web/powerstate?newstate=5").contains("<e2instandby>\n\t\ttrue\n\t</e2instandby>"));
    QVERIFY(sim->Standby());
    QVERIFY(Fetch(context, "web/powerstate?newstate=4").contains("\t\tfalse\n"));
    QVERIFY(!sim->Standby());

    QCOMPARE(Tag(Fetch(context, "web/vol?set=mute"), "e2ismuted"), QStringLiteral("True"));
    QCOMPARE(Tag(Fetch(context, "web/vol?set=mute"), "e2ismuted"), QStringLiteral("False"));
    QCOMPARE(Tag(Fetch(context, "web/vol?set=set30"), "e2current"), QStringLiteral("30"));
    QCOMPARE(sim->Volume(), 30);

    QCOMPARE(Tag(Fetch(context, "web/zap?sRef=1:0:1:2EF4:421:1:C00000:0:0:0:"), "e2state"),
        QStringLiteral("True"));
    QCOMPARE(Tag(Fetch(context, "web/subservices"), "e2servicename"), QStringLiteral("Nachrichten 24"));

    sim->SetPlayback(true);
    const QString playing = Fetch(context, "web/subservices");
    QVERIFY(Tag(playing, "e2servicereference").contains("1:0:0:0:0:0:0"));
    QVERIFY(Tag(Fetch(context, "web/about"), "e2servicereference").contains("1:0:0:0:0:0:0"));
}

void TestReceiverSim::bouquetListMarksAndEscapes()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const QString page = Fetch(sim.Context(), "web/getallservices");
    QVERIFY(page.contains("<e2servicename>Nord &amp; Ost TV</e2servicename>"));
    QVERIFY(page.contains("<e2servicename>&lt;n/a&gt;</e2servicename>"));
    QVERIFY(page.contains("<e2servicereference>1:64:"));
    QVERIFY(page.contains("FROM BOUQUET &quot;userbouquet.favourites.tv&quot;"));
    QVERIFY(page.contains("Südwest"));
}

void TestReceiverSim::largeGeneratedBouquetList()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetBouquetList(100, 300);
    RequestContext context = sim.Context();
    context.TimeoutSeconds = 20;
    const QString page = Fetch(context, "web/getallservices");
    const auto [root, services] = ParseXml(page, QStringLiteral("e2service"));
    QCOMPARE(root, QStringLiteral("e2servicelistrecursive"));
    QCOMPARE(services, 30000);
    QCOMPARE(page.count("<e2servicereference>1:64:"), 100);
    QVERIFY(page.count("&lt;n/a&gt;") >= 100);
}

void TestReceiverSim::programServesUntilStdinCloses()
{
    QProcess program;
    program.start(testing::ReceiverSimProgram(), { "--auth", "basic", "--user", "root", "--pass", "geheim" });
    QVERIFY(program.waitForStarted());
    QVERIFY(program.waitForReadyRead(10000));
    bool ok = false;
    const int port = program.readLine().trimmed().toInt(&ok);
    QVERIFY(ok && port > 0);

    DeviceProfile profile;
    profile.Address = QStringLiteral("127.0.0.1");
    profile.WebPort = QString::number(port);
    profile.User = QStringLiteral("root");
    profile.Pass = QStringLiteral("geheim");
    RequestContext context;
    context.Profile = profile;

    QVERIFY(Fetch(context, "sim/state?standby=1").contains("\"standby\": true"));
    QVERIFY(Fetch(context, "web/powerstate").contains("\t\ttrue\n"));
    const QJsonArray log = QJsonDocument::fromJson(Fetch(context, "sim/log").toUtf8()).array();
    bool sawCredentials = false;
    for (const QJsonValue entry : log) {
        const QJsonObject auth = entry[QStringLiteral("auth")].toObject();
        sawCredentials |= entry[QStringLiteral("path")] == QStringLiteral("web/powerstate")
            && auth[QStringLiteral("password")] == QStringLiteral("geheim")
            && auth[QStringLiteral("valid")].toBool();
    }
    QVERIFY2(sawCredentials, QJsonDocument(log).toJson().constData());
    // Every request names its connection, and the program keeps one alive
    // for all of them.
    const int connection = log.first()[QStringLiteral("connection")].toInt();
    QVERIFY(connection > 0);
    for (const QJsonValue entry : log)
        QCOMPARE(entry[QStringLiteral("connection")].toInt(), connection);

    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestReceiverSim)
#include "test_receiversim.moc"
