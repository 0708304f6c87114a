// The phone view's web server on 127.0.0.1: what it serves under its token,
// what it refuses, its limits, and that every reading reaches every viewer.
#include "httpprobe.h"
#include "phoneview/phoneserver.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <vector>

using namespace vantora;
using namespace vantora::testing;

namespace {

// Loopback address, used both to bind the server and to connect to it.
const QString Local = QStringLiteral("127.0.0.1");

// A minimal reading whose figure is n.0. The quote before the figure keeps, say, "1.0" from
// matching inside "11.0", so each publish can be found on its own.
QByteArray Reading(int n)
{
    return QStringLiteral("{\"state\":\"locked\",\"current\":\"%1.0\"}").arg(n).toUtf8();
}

} // namespace

class TestPhoneServer final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void servesPageUnderToken();
    void refusesEverythingElse_data();
    void refusesEverythingElse();
    void refusesLargeRequests_data();
    void refusesLargeRequests();
    void newTokenAtEveryStart();
    void everyReadingReachesEveryViewer();
    void ninthViewerGetsUnavailable();
    void idleConnectionsTimeOut();
    void stopClosesEveryConnection();
    void portInUseIsToldAndNextFreeOneFound();

private:
    // Starts the server on a free port with the given limits and gives it a fixed page.
    void Start(PhoneServer::Limits limits = {});
    QByteArray Page() const { return m_server->PagePath().toUtf8(); }
    QByteArray Events() const { return m_server->EventsPath().toUtf8(); }

    // Created fresh in init and destroyed in cleanup, so no test sees another's token or
    // connections.
    std::unique_ptr<PhoneServer> m_server;
    int m_port = 0;
};

void TestPhoneServer::init()
{
    m_server = std::make_unique<PhoneServer>();
}

void TestPhoneServer::cleanup()
{
    m_server.reset();
}

void TestPhoneServer::Start(PhoneServer::Limits limits)
{
    // The search starts at a random port between 20000 and 39999, so parallel runs are less likely
    // to collide. A failed QVERIFY here only leaves this helper; the calling test still goes on
    // and fails at its next check.
    m_port = PhoneServer::NextFreePort(Local, 20000 + int(QRandomGenerator::global()->bounded(20000)));
    QVERIFY(m_port > 0);
    QCOMPARE(m_server->Start(Local, m_port, limits), PhoneServer::StartResult::Started);
    // The page is set after the start, and that is the body every GET of the page must return.
    m_server->SetPage("<!DOCTYPE html><p>page</p>");
}

void TestPhoneServer::servesPageUnderToken()
{
    Start();
    // The page path is a slash, 32 lowercase hex characters and a slash.
    QVERIFY(QRegularExpression(QStringLiteral("^/[0-9a-f]{32}/$")).match(m_server->PagePath()).hasMatch());
    const HttpAnswer answer = Get(m_port, Page());
    QCOMPARE(answer.Status, 200);
    QCOMPARE(answer.Body, QByteArray("<!DOCTYPE html><p>page</p>"));
    QVERIFY(answer.Head.contains("Content-Type: text/html; charset=utf-8"));
    // The content security policy allows nothing by default except connections back to the server
    // itself, matching a page that only opens its event stream.
    QVERIFY(answer.Head.contains("Content-Security-Policy: default-src 'none';"));
    QVERIFY(answer.Head.contains("connect-src 'self'"));
    QVERIFY(answer.Head.contains("Cache-Control: no-store"));
    // A query string changes nothing.
    QCOMPARE(Get(m_port, Page() + "?x=1").Status, 200);
}

void TestPhoneServer::refusesEverythingElse_data()
{
    QTest::addColumn<QByteArray>("request");
    // TOKEN stands for the real token.
    const QByteArray tail = " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    QTest::newRow("root") << "GET /" + tail;
    QTest::newRow("token without slash") << "GET /TOKEN" + tail;
    QTest::newRow("other token") << "GET /0123456789abcdef0123456789abcdef/" + tail;
    QTest::newRow("token in capitals") << "GET /UPPERTOKEN/" + tail;
    QTest::newRow("token cut short") << "GET /SHORTTOKEN/" + tail;
    QTest::newRow("other file") << "GET /TOKEN/index.html" + tail;
    QTest::newRow("events below") << "GET /TOKEN/events/x" + tail;
    // Dot segments are not resolved into the page path; the request is refused.
    QTest::newRow("dot segments") << "GET /TOKEN/../TOKEN/" + tail;
    QTest::newRow("favicon") << "GET /favicon.ico" + tail;
    // Only GET is served; even HEAD of the page is refused.
    QTest::newRow("head of page") << "HEAD /TOKEN/" + tail;
    QTest::newRow("delete page") << "DELETE /TOKEN/" + tail;
    QTest::newRow("options") << "OPTIONS /TOKEN/events" + tail;
}

// Anything but a GET of the page or its stream: 404 and not a byte more.
void TestPhoneServer::refusesEverythingElse()
{
    QFETCH(QByteArray, request);
    Start();
    // The token is the 32 characters between the page path's slashes.
    const QByteArray token = Page().mid(1, 32);
    // The longer placeholders are replaced first. "TOKEN" is part of both, so replacing it first
    // would leave "UPPER" or "SHORT" stuck to the token.
    request.replace("UPPERTOKEN", token.toUpper())
        .replace("SHORTTOKEN", token.left(31))
        .replace("TOKEN", token);
    const HttpAnswer answer = Exchange(m_port, request);
    QCOMPARE(answer.Status, 404);
    QVERIFY(answer.Body.isEmpty());
}

void TestPhoneServer::refusesLargeRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    // Several statuses are allowed where the server may either refuse the request or drop the
    // connection.
    QTest::addColumn<QList<int>>("statuses"); // 0: closed without an answer
    QByteArray headers;
    // Forty extra header lines, more than the server accepts.
    for (int i = 0; i < 40; ++i)
        headers += "X-Filler-" + QByteArray::number(i) + ": 1\r\n";
    QTest::newRow("long address") << "GET /TOKEN/?" + QByteArray(20000, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n"
                                  << QList<int> { 0, 414, 431 };
    QTest::newRow("many header lines") << "GET /TOKEN/ HTTP/1.1\r\nHost: a\r\n" + headers + "\r\n"
                                       << QList<int> { 431 };
    QTest::newRow("large header") << "GET /TOKEN/ HTTP/1.1\r\nHost: a\r\nCookie: " + QByteArray(20000, 'c')
            + "\r\n\r\n" << QList<int> { 0, 431 };
    // Any body is refused, even five bytes: on POST, on GET, or chunked.
    QTest::newRow("body") << QByteArray("POST /TOKEN/ HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello")
                          << QList<int> { 413 };
    QTest::newRow("body on GET") << QByteArray(
        "GET /TOKEN/ HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello")
                                 << QList<int> { 413 };
    QTest::newRow("chunked body") << QByteArray("GET /TOKEN/events HTTP/1.1\r\nHost: a\r\n"
                                                "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
                                  << QList<int> { 413 };
}

void TestPhoneServer::refusesLargeRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<int>, statuses);
    Start();
    request.replace("TOKEN", Page().mid(1, 32));
    const HttpAnswer answer = Exchange(m_port, request);
    QVERIFY2(statuses.contains(answer.Status), QByteArray::number(answer.Status).constData());
    // Whatever the outcome, no byte of the page leaks out.
    QVERIFY(!answer.Body.contains("page"));
    // The server goes on serving.
    QCOMPARE(Get(m_port, Page()).Status, 200);
}

// Stop clears the path. A restart on the same port issues a new token, and the old path then gets
// 404.
void TestPhoneServer::newTokenAtEveryStart()
{
    Start();
    const QByteArray first = Page();
    m_server->Stop();
    QVERIFY(m_server->PagePath().isEmpty());
    QCOMPARE(m_server->Start(Local, m_port), PhoneServer::StartResult::Started);
    m_server->SetPage("<p>again</p>");
    QVERIFY(Page() != first);
    QCOMPARE(Get(m_port, first).Status, 404);
    QCOMPARE(Get(m_port, Page()).Status, 200);
}

// The reading is published before any viewer connects. Each viewer must still get the history
// event first, then the newest reading as plain data.
void TestPhoneServer::everyReadingReachesEveryViewer()
{
    Start();
    m_server->Publish(Reading(1), "[[1000,1.0]]");
    std::vector<std::unique_ptr<EventStream>> viewers;
    for (int i = 0; i < 3; ++i)
        viewers.push_back(std::make_unique<EventStream>(m_port, Events()));
    for (const auto& viewer : viewers) {
        // A new viewer gets the history, then the newest reading.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->Received().contains("data: " + Reading(1) + "\n\n"), 20000);
        QCOMPARE(viewer->Status(), 200);
        QVERIFY(viewer->Received().contains("Content-Type: text/event-stream"));
        QVERIFY(viewer->Received().contains("event: history\ndata: [[1000,1.0]]\n\n"));
    }
    // All three streams count as viewers only once their answers are under way.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Viewers(), 3, 20000);
    // Each reading is awaited by every viewer before the next is published. Readings 2 to 30 must
    // all arrive, none replaced by a later one.
    for (int n = 2; n <= 30; ++n) {
        m_server->Publish(Reading(n), "[]");
        // Every reading, none skipped, as long as the viewers keep up.
        for (const auto& viewer : viewers)
            QTRY_VERIFY_WITH_TIMEOUT(viewer->Received().contains(Reading(n)), 20000);
    }
    // Closing one stream lowers the count to two.
    viewers.front()->Close();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Viewers(), 2, 20000);
}

// With every viewer place taken, one more stream gets 503 with no data. Even the page itself
// answers 503.
void TestPhoneServer::ninthViewerGetsUnavailable()
{
    Start();
    m_server->Publish(Reading(1), "[]");
    std::vector<std::unique_ptr<EventStream>> viewers;
    for (int i = 0; i < PhoneServer::MaxViewers; ++i)
        viewers.push_back(std::make_unique<EventStream>(m_port, Events()));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Viewers(), PhoneServer::MaxViewers, 20000);
    EventStream ninth(m_port, Events());
    QTRY_COMPARE_WITH_TIMEOUT(ninth.Status(), 503, 20000);
    QVERIFY(!ninth.Received().contains("data:"));
    QCOMPARE(Get(m_port, Page()).Status, 503);
    // A place that frees up is taken again.
    viewers.back()->Close();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->Viewers(), PhoneServer::MaxViewers - 1, 20000);
    // The freed place accepts a new viewer, which gets the reading published before it connected.
    EventStream next(m_port, Events());
    QTRY_VERIFY_WITH_TIMEOUT(next.Received().contains(Reading(1)), 20000);
    QCOMPARE(next.Status(), 200);
}

void TestPhoneServer::idleConnectionsTimeOut()
{
    // A one-second idle limit. A silent socket and one with an unfinished request head must both
    // be closed, with ample margin allowed.
    PhoneServer::Limits limits;
    limits.IdleTimeout = std::chrono::seconds(1);
    Start(limits);
    QTcpSocket silent;
    silent.connectToHost(Local, quint16(m_port));
    QVERIFY(silent.waitForConnected(10000));
    QTcpSocket halfRequest;
    halfRequest.connectToHost(Local, quint16(m_port));
    QVERIFY(halfRequest.waitForConnected(10000));
    halfRequest.write("GET " + Page() + " HTTP/1.1\r\nHost: a\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(halfRequest.state(), QAbstractSocket::UnconnectedState, 30000);
}

// Stop ends the event stream and idle sockets alike, and the port then takes no new connections.
void TestPhoneServer::stopClosesEveryConnection()
{
    Start();
    m_server->Publish(Reading(1), "[]");
    EventStream viewer(m_port, Events());
    QTRY_VERIFY_WITH_TIMEOUT(viewer.Received().contains(Reading(1)), 20000);
    QTcpSocket idle;
    idle.connectToHost(Local, quint16(m_port));
    QVERIFY(idle.waitForConnected(10000));
    m_server->Stop();
    QVERIFY(!m_server->IsRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.Open(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 20000);
    QTcpSocket late;
    late.connectToHost(Local, quint16(m_port));
    QVERIFY(!late.waitForConnected(10000));
}

void TestPhoneServer::portInUseIsToldAndNextFreeOneFound()
{
    // Another listener holds a loopback port, so starting there reports PortInUse and leaves the
    // server stopped.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost));
    const int taken = other.serverPort();
    QCOMPARE(m_server->Start(Local, taken), PhoneServer::StartResult::PortInUse);
    QVERIFY(!m_server->IsRunning());
    // The search starting from the taken port must return a higher port that does accept the
    // server.
    const int next = PhoneServer::NextFreePort(Local, taken);
    QVERIFY(next > taken);
    QCOMPARE(m_server->Start(Local, next), PhoneServer::StartResult::Started);
    QCOMPARE(m_server->Port(), next);
    // A second server never shares the port.
    PhoneServer second;
    QCOMPARE(second.Start(Local, next), PhoneServer::StartResult::PortInUse);
}

QTEST_GUILESS_MAIN(TestPhoneServer)
#include "test_phoneserver.moc"
