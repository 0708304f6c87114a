#include "core/sharedstate.h"
#include "receiver/curltransfer.h"
#include "receiver/network.h"
#include "receiver/receiverclient.h"
#include "simfixture.h"
#include "tests/common/fakeview.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace vantora;
using receiversim::AuthMode;
using receiversim::Fault;
using receiversim::FaultMode;
using vantora::testing::FakeView;
using vantora::testing::SimReceiver;

Q_DECLARE_METATYPE(receiversim::FaultMode)
Q_DECLARE_METATYPE(receiversim::AuthMode)

namespace {

Fault MakeFault(FaultMode mode)
{
    Fault fault;
    fault.Mode = mode;
    return fault;
}

QString Answer(const RequestContext& context, const QString& path)
{
    ReceiverGet(context, BaseUrl(context) + path, RequestMode::Answer);
    return LastAnswer();
}

} // namespace

class TestReceiverClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void baseUrl_data();
    void baseUrl();
    void timeoutIsClamped();
    void eightBitDropsCharactersAboveLatin1();

    void answerModeUnescapesEntities();
    void requestCarriesAgentAndNoCacheHeader();
    void successLeavesMeasuringAndStatusAlone();
    void failures_data();
    void failures();
    void timeoutKeepsPartialBodyInBodyMode();
    void selfSignedHttpsIsAccepted();
    void plainHttpToHttpsPort();
    void unreachableAddresses_data();
    void unreachableAddresses();
    void noReceiverSelectedSendsNothing();
    void refusalsNeedAFailedStatus_data();
    void refusalsNeedAFailedStatus();
    void bodyModeSkipsRefusalTests();
    void redirectIsNotFollowed();
    void bodiesAreDecodedAsUtf8_data();
    void bodiesAreDecodedAsUtf8();
    void oversizedAnswerFails_data();
    void oversizedAnswerFails();
    void credentialsReachTheReceiver_data();
    void credentialsReachTheReceiver();
    void wrongCredentialsGive401_data();
    void wrongCredentialsGive401();
    void cancelledRequestEndsAtOnce();
    void eachThreadReadsItsOwnAnswer();

private:
    std::unique_ptr<FakeView> m_view;
};

void TestReceiverClient::initTestCase()
{
    QVERIFY(InitializeNetwork());
}

void TestReceiverClient::init()
{
    Shared().MeasureStop.store(0);
    SetLastAnswer(QString());
    m_view = std::make_unique<FakeView>();
}

void TestReceiverClient::baseUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("https");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain, port 80") << "192.168.0.10"
                                    << "80" << 0 << "http://192.168.0.10/";
    QTest::newRow("https, port 80 dropped") << "box.local"
                                            << "80" << 1 << "https://box.local/";
    QTest::newRow("port 8080") << "box"
                               << "8080" << 0 << "http://box:8080/";
    QTest::newRow("https flag other than 1") << "box"
                                             << "443" << 2 << "http://box:443/";
    QTest::newRow("port with blank is not 80") << "box"
                                               << " 80" << 0 << "http://box:%2080/";
    QTest::newRow("leading zero is not 80") << "box"
                                            << "080" << 0 << "http://box:080/";
    QTest::newRow("blank in address") << "my box"
                                      << "80" << 0 << "http://my%20box/";
    QTest::newRow("IPv6 brackets") << "[::1]"
                                   << "80" << 0 << "http://%5B::1%5D/";
    QTest::newRow("encoded set") << "a\"%+<>\\^`{|}b"
                                 << "80" << 0 << "http://a%22%25%2B%3C%3E%5C%5E%60%7B%7C%7Db/";
    QTest::newRow("kept punctuation") << "a-b.c_d~!$&'()*,;=@:/?#"
                                      << "80" << 0 << "http://a-b.c_d~!$&'()*,;=@:/?#/";
    QTest::newRow("control and DEL") << QString("a\tb") + QChar(0x7F) << "80" << 0 << "http://a%09b%7F/";
    QTest::newRow("UTF-8 bytes") << "bäx"
                                 << "80" << 0 << "http://b%C3%A4x/";
}

void TestReceiverClient::baseUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(int, https);
    QFETCH(QString, expected);

    DeviceProfile profile;
    profile.Address = address;
    profile.WebPort = port;
    profile.HTTPS = https;
    QCOMPARE(BaseUrl(profile), expected);

    RequestContext context;
    context.Profile = profile;
    QCOMPARE(BaseUrl(context), expected);
    QCOMPARE(BaseUrl(RequestContext {}), QString());
}

void TestReceiverClient::timeoutIsClamped()
{
    QCOMPARE(ClampTimeout(0), 3);
    QCOMPARE(ClampTimeout(-5), 3);
    QCOMPARE(ClampTimeout(3), 3);
    QCOMPARE(ClampTimeout(12), 12);
    QCOMPARE(ClampTimeout(20), 20);
    QCOMPARE(ClampTimeout(21), 20);
}

void TestReceiverClient::eightBitDropsCharactersAboveLatin1()
{
    QCOMPARE(ToEightBit(QStringLiteral("püß€x")), QByteArray("p\xFC\xDFx"));
    QCOMPARE(ToEightBit(QString::fromUtf8("a\xF0\x9F\x98\x80z")), QByteArray("az")); // both surrogates go
    QCOMPARE(ToEightBit(QString()), QByteArray());
}

void TestReceiverClient::answerModeUnescapesEntities()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetCurrentService("1:0:1:6D66:437:1:C00000:0:0:0:", "Nord & Ost &lt;TV&gt;");
    const RequestContext context = sim.Context(m_view.get());

    QCOMPARE(ReceiverGet(context, BaseUrl(context) + "web/subservices", RequestMode::Answer), QString());
    // The name went over the wire as "Nord &amp; Ost &amp;lt;TV&amp;gt;": one pass decodes one level.
    QVERIFY2(LastAnswer().contains("<e2servicename>Nord & Ost &lt;TV&gt;</e2servicename>"),
        qPrintable(LastAnswer()));
    QVERIFY(LastAnswer().startsWith("<?xml"));
}

void TestReceiverClient::requestCarriesAgentAndNoCacheHeader()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const RequestContext context = sim.Context(m_view.get());
    Answer(context, "web/zap?sRef=1:0:19:2B66:3F2:1:C00000:0:0:0:");

    const auto requests = sim->ReceiverRequests();
    QCOMPARE(requests.size(), std::size_t(1));
    const auto& headers = requests[0].Headers;
    QCOMPARE(QString::fromStdString(headers.at("User-Agent")), QStringLiteral("Vantora/18.4"));
    QCOMPARE(QString::fromStdString(headers.at("Cache-Control")), QStringLiteral("no-cache"));
    QCOMPARE(requests[0].Target, std::string("web/zap?sRef=1:0:19:2B66:3F2:1:C00000:0:0:0:"));
    QCOMPARE(sim->CurrentServiceName(), std::string("Kanal Zwei HD"));
}

void TestReceiverClient::successLeavesMeasuringAndStatusAlone()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    Answer(sim.Context(m_view.get()), "web/signal");
    QVERIFY(LastAnswer().contains("<e2snrdb>"));
    QCOMPARE(Shared().MeasureStop.load(), 0);
    QVERIFY(m_view->StatusTexts().isEmpty());
    QCOMPARE(m_view->ConnectCaptions(), 0);
}

void TestReceiverClient::failures_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<QString>("expected");

    QTest::newRow("never answers: time-out") << FaultMode::Never << "28";
    QTest::newRow("closed without answer: empty reply") << FaultMode::Close << "52";
    QTest::newRow("reset in the middle of the body") << FaultMode::Reset << "18";
    QTest::newRow("no HTTP at all") << FaultMode::NotHttp << "1";
}

void TestReceiverClient::failures()
{
    QFETCH(FaultMode, fault);
    QFETCH(QString, expected);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetFault(MakeFault(fault));
    const RequestContext context = sim.Context(m_view.get());

    for (const RequestMode mode : { RequestMode::Answer, RequestMode::Body }) {
        SetLastAnswer(QStringLiteral("earlier"));
        Shared().MeasureStop.store(0);
        ReceiverGet(context, BaseUrl(context) + "web/subservices", mode);
        QCOMPARE(LastAnswer(), expected);
        QCOMPARE(m_view->LastStatus(), "Error: " + expected);
        QCOMPARE(Shared().MeasureStop.load(), 1);
    }
    QCOMPARE(m_view->ConnectCaptions(), 2);
}

void TestReceiverClient::timeoutKeepsPartialBodyInBodyMode()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetFault(MakeFault(FaultMode::Stall));
    const RequestContext context = sim.Context(m_view.get());

    const QString body = ReceiverGet(context, BaseUrl(context) + "web/subservices", RequestMode::Body);
    QCOMPARE(LastAnswer(), QStringLiteral("28"));
    QCOMPARE(m_view->LastStatus(), QStringLiteral("Error: 28"));
    QVERIFY2(body.startsWith("<?xml") && !body.contains("</e2servicelist>"), qPrintable(body));
}

void TestReceiverClient::selfSignedHttpsIsAccepted()
{
    receiversim::SimOptions options;
    options.Https = true;
    SimReceiver sim(options);
    QVERIFY(sim.IsRunning());
    const RequestContext context = sim.Context(m_view.get());
    QVERIFY(BaseUrl(context).startsWith("https://127.0.0.1:"));

    Answer(context, "web/powerstate");
    QVERIFY2(LastAnswer().contains("<e2instandby>"), qPrintable(LastAnswer()));
    QVERIFY(sim->ReceiverRequests().at(0).Https);
    QVERIFY(m_view->StatusTexts().isEmpty());
}

void TestReceiverClient::plainHttpToHttpsPort()
{
    receiversim::SimOptions options;
    options.Https = true;
    SimReceiver sim(options);
    QVERIFY(sim.IsRunning());
    DeviceProfile profile = sim.Profile();
    profile.HTTPS = 0;
    RequestContext context;
    context.Profile = profile;
    context.View = m_view.get();

    // Read by the probe as "requires SSL".
    QCOMPARE(Answer(context, "web/signal"), QStringLiteral("52"));
    QCOMPARE(m_view->LastStatus(), QStringLiteral("Error: 52"));
}

void TestReceiverClient::unreachableAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("https");
    QTest::addColumn<QString>("expected");

    const int unused = testing::UnusedLocalPort();
    QTest::newRow("connection refused") << QString("127.0.0.1:%1").arg(unused) << 0 << "7";
    QTest::newRow("unresolvable host") << "receiver.invalid" << 0 << "6";
    QTest::newRow("blank in address") << "127.0.0 .1" << 0 << "3";
    QTest::newRow("IPv6 in brackets") << "[::1]" << 0 << "3";
}

void TestReceiverClient::unreachableAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, https);
    QFETCH(QString, expected);

    DeviceProfile profile;
    profile.Address = address;
    profile.HTTPS = https;
    RequestContext context;
    context.Profile = profile;
    context.View = m_view.get();

    QCOMPARE(Answer(context, "web/signal"), expected);
    QCOMPARE(m_view->LastStatus(), "Error: " + expected);
    QCOMPARE(Shared().MeasureStop.load(), 1);
}

void TestReceiverClient::noReceiverSelectedSendsNothing()
{
    RequestContext context;
    context.View = m_view.get();
    QCOMPARE(BaseUrl(context), QString());
    QCOMPARE(ReceiverGet(context, BaseUrl(context) + "web/signal", RequestMode::Body), QString());
    QCOMPARE(LastAnswer(), QStringLiteral("3"));
    QCOMPARE(m_view->LastStatus(), QStringLiteral("Error: 3"));
    QCOMPARE(Shared().MeasureStop.load(), 1);
}

void TestReceiverClient::refusalsNeedAFailedStatus_data()
{
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<bool>("stopsMeasuring");

    QTest::newRow("channel named Forbidden Planet") << "Forbidden Planet" << false;
    QTest::newRow("channel quoting the 401 phrase") << "401 Authentication Required TV" << false;
}

void TestReceiverClient::refusalsNeedAFailedStatus()
{
    QFETCH(QString, serviceName);
    QFETCH(bool, stopsMeasuring);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetCurrentService("1:0:1:1B5B:40F:1:C00000:0:0:0:", serviceName.toStdString());
    Answer(sim.Context(m_view.get()), "web/subservices");
    QVERIFY2(LastAnswer().contains(serviceName), qPrintable(LastAnswer()));
    QCOMPARE(Shared().MeasureStop.load() == 1, stopsMeasuring);
}

void TestReceiverClient::bodyModeSkipsRefusalTests()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetAuth(AuthMode::Forbidden);
    const RequestContext context = sim.Context(m_view.get());
    SetLastAnswer(QStringLiteral("untouched"));

    const QString body = ReceiverGet(context, BaseUrl(context) + "web/getallservices", RequestMode::Body);
    QVERIFY(body.contains("403 Forbidden"));
    QCOMPARE(LastAnswer(), QStringLiteral("untouched"));

    // The same refusal in answer mode.
    QCOMPARE(Answer(context, "web/getallservices"), QStringLiteral("403"));
    QCOMPARE(Shared().MeasureStop.load(), 1);
    QVERIFY(m_view->StatusTexts().isEmpty());
}

void TestReceiverClient::redirectIsNotFollowed()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetFault(MakeFault(FaultMode::Redirect));
    Answer(sim.Context(m_view.get()), "web/signal");

    QVERIFY2(LastAnswer().contains("302 Found"), qPrintable(LastAnswer()));
    QCOMPARE(sim.RequestedTargets(), QStringList { "web/signal" });
    QVERIFY(m_view->StatusTexts().isEmpty());
}

void TestReceiverClient::bodiesAreDecodedAsUtf8_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<QString>("expected");

    QTest::newRow("split multi-byte characters")
        << FaultMode::Trickle << "<e2servicename>Ümit Türk TV</e2servicename>";
    QTest::newRow("garbage and invalid UTF-8")
        << FaultMode::Garbage << QString::fromUtf8(receiversim::GarbageBody, receiversim::GarbageBodySize);
    QTest::newRow("empty body") << FaultMode::Empty << "";
    QTest::newRow("malformed XML") << FaultMode::Malformed << "</e2servicelist_broken>";
}

void TestReceiverClient::bodiesAreDecodedAsUtf8()
{
    QFETCH(FaultMode, fault);
    QFETCH(QString, expected);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetCurrentService("1:0:19:2F1C:441:1:C00000:0:0:0:", "Ümit Türk TV");
    sim->SetFault(MakeFault(fault));
    const RequestContext context = sim.Context(m_view.get());

    const QString body = ReceiverGet(context, BaseUrl(context) + "web/subservices", RequestMode::Body);
    QVERIFY2(body.contains(expected), qPrintable(body));
    if (expected.isEmpty())
        QCOMPARE(body, QString());
    QVERIFY(m_view->StatusTexts().isEmpty());
    QCOMPARE(Shared().MeasureStop.load(), 0);
}

void TestReceiverClient::oversizedAnswerFails_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::newRow("huge body") << FaultMode::Huge;
    QTest::newRow("endless body") << FaultMode::Endless;
}

void TestReceiverClient::oversizedAnswerFails()
{
    QFETCH(FaultMode, fault);
#if defined(__SANITIZE_THREAD__)
    QSKIP("64 MiB through the instrumented server do not arrive within the 20 s time-out");
#endif

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    Fault huge = MakeFault(fault);
    huge.HugeBytes = std::size_t(MaxAnswerBytes) + 1;
    sim->SetFault(huge);
    const RequestContext context = sim.Context(m_view.get(), {}, {}, 20);

    const QString body = ReceiverGet(context, BaseUrl(context) + "web/getallservices", RequestMode::Body);
    QCOMPARE(LastAnswer(), QStringLiteral("23"));
    QCOMPARE(m_view->LastStatus(), QStringLiteral("Error: 23"));
    QVERIFY(body.size() <= MaxAnswerBytes);

    // Exactly at the limit is still an answer.
    huge.Mode = FaultMode::Huge;
    huge.HugeBytes = std::size_t(MaxAnswerBytes);
    sim->SetFault(huge);
    SetLastAnswer(QString());
    QCOMPARE(ReceiverGet(context, BaseUrl(context) + "web/getallservices", RequestMode::Body).size(),
        MaxAnswerBytes);
    QCOMPARE(LastAnswer(), QString());
}

void TestReceiverClient::credentialsReachTheReceiver_data()
{
    QTest::addColumn<AuthMode>("mode");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QByteArray>("expectedPassword");

    const QString beyondLatin1 = QStringLiteral("p€ss") + QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("basic") << AuthMode::Basic << "root"
                           << "geheim" << QByteArray("geheim");
    QTest::newRow("basic, ü as one byte") << AuthMode::Basic << "root"
                                          << "grün" << QByteArray("gr\xFCn");
    QTest::newRow("basic, beyond Latin-1 left out")
        << AuthMode::Basic << "root" << beyondLatin1 << QByteArray("pss");
    QTest::newRow("basic, empty credentials") << AuthMode::Basic << ""
                                              << "" << QByteArray("");
    QTest::newRow("digest") << AuthMode::Digest << "root"
                            << "geheim" << QByteArray("geheim");
    QTest::newRow("digest, ü as one byte") << AuthMode::Digest << "admin"
                                           << "grün" << QByteArray("gr\xFCn");
    QTest::newRow("digest, beyond Latin-1 left out")
        << AuthMode::Digest << "root" << beyondLatin1 << QByteArray("pss");
}

void TestReceiverClient::credentialsReachTheReceiver()
{
    QFETCH(AuthMode, mode);
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(QByteArray, expectedPassword);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetAuth(mode, user.toStdString(), expectedPassword.toStdString());
    const RequestContext context = sim.Context(m_view.get(), user, pass);

    // A query in the path: the digest must hold for it too.
    Answer(context, "web/powerstate?newstate=4");
    QVERIFY2(LastAnswer().contains("<e2instandby>"), qPrintable(LastAnswer()));
    QCOMPARE(Shared().MeasureStop.load(), 0);

    const auto requests = sim->ReceiverRequests();
    QCOMPARE(requests.size(), std::size_t(2)); // challenge, then the answer
    QCOMPARE(requests[0].Status, 401);
    QCOMPARE(requests[1].Status, 200);
    QVERIFY(requests[1].Auth.Valid);
    QCOMPARE(QByteArray::fromStdString(requests[1].Auth.User), user.toLatin1());
    if (mode == AuthMode::Basic)
        QCOMPARE(QByteArray::fromStdString(requests[1].Auth.Password), expectedPassword);
}

void TestReceiverClient::wrongCredentialsGive401_data()
{
    QTest::addColumn<AuthMode>("mode");
    QTest::newRow("basic") << AuthMode::Basic;
    QTest::newRow("digest") << AuthMode::Digest;
}

void TestReceiverClient::wrongCredentialsGive401()
{
    QFETCH(AuthMode, mode);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetAuth(mode, "root", "geheim");
    QCOMPARE(Answer(sim.Context(m_view.get(), "root", "falsch"), "web/subservices"), QStringLiteral("401"));
    QCOMPARE(Shared().MeasureStop.load(), 1);
    QCOMPARE(m_view->ConnectCaptions(), 1);
    QVERIFY(m_view->StatusTexts().isEmpty());
}

void TestReceiverClient::cancelledRequestEndsAtOnce()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetFault(MakeFault(FaultMode::Hold)); // held until the client gives up
    RequestContext context = sim.Context(m_view.get(), {}, {}, 20);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    context.Cancel = cancel;

    QString answer;
    std::jthread worker([&] {
        ReceiverGet(context, BaseUrl(context) + "web/signal", RequestMode::Answer);
        answer = LastAnswer();
    });
    QTRY_COMPARE(sim->HeldCount(), 1);
    cancel->store(true);
    worker.join();

    // Aborted, not timed out; nobody is told about a cancelled request.
    QCOMPARE(answer, QStringLiteral("42"));
    QVERIFY(m_view->StatusTexts().isEmpty());
}

void TestReceiverClient::eachThreadReadsItsOwnAnswer()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    Fault hold = MakeFault(FaultMode::Hold);
    hold.Count = 2;
    sim->SetFault(hold);
    const RequestContext context = sim.Context(m_view.get());
    SetLastAnswer(QStringLiteral("main thread"));

    QString signalAnswer;
    QString powerAnswer;
    std::jthread measuring([&] {
        ReceiverGet(context, BaseUrl(context) + "web/signal", RequestMode::Answer);
        signalAnswer = LastAnswer();
    });
    std::jthread user([&] {
        ReceiverGet(context, BaseUrl(context) + "web/powerstate", RequestMode::Answer);
        powerAnswer = LastAnswer();
    });
    // Both requests are at the receiver at the same time before either is answered.
    QTRY_COMPARE(sim->HeldCount(), 2);
    sim->ReleaseHeld();
    measuring.join();
    user.join();

    QVERIFY2(signalAnswer.contains("<e2snrdb>") && !signalAnswer.contains("<e2instandby>"),
        qPrintable(signalAnswer));
    QVERIFY2(
        powerAnswer.contains("<e2instandby>") && !powerAnswer.contains("<e2snrdb>"), qPrintable(powerAnswer));
    QCOMPARE(LastAnswer(), QStringLiteral("main thread"));
}

QTEST_GUILESS_MAIN(TestReceiverClient)
#include "test_receiverclient.moc"
