/*
 * Tests the client that talks to the receiver's web interface. It covers how a DeviceProfile
 * becomes request, browser and stream URLs, which stored addresses are refused, how references are
 * percent-encoded, how time-outs are clamped and how a finished transfer is classified. Most tests
 * then run real requests against SimReceiver, a local receiver whose faults and authentication
 * each test sets. They check the ReceiverReply, what ReportFailedReply writes to the FakeView, and
 * whether the shared MeasureStop flag is set. init clears MeasureStop and the remembered
 * authentication methods and makes a new FakeView, so every test starts with no stop and no
 * status.
 */
#include "core/hostaddress.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/receiverreport.h"
#include "receiver/boxinfo.h"
#include "receiver/curltransfer.h"
#include "receiver/network.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverstate.h"
#include "simfixture.h"
#include "tests/common/fakeview.h"

#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using namespace vantora;
using receiversim::AuthMode;
using receiversim::Fault;
using receiversim::FaultMode;
using vantora::testing::FakeView;
using vantora::testing::SimReceiver;

// The three enums go into QTest data columns and through QFETCH.
Q_DECLARE_METATYPE(receiversim::FaultMode)
Q_DECLARE_METATYPE(receiversim::AuthMode)
Q_DECLARE_METATYPE(vantora::ReplyKind)

namespace {

// Only the mode is set; tests that need a status, a size, a count or a path prefix set those
// fields afterwards.
Fault MakeFault(FaultMode mode)
{
    Fault fault;
    fault.Mode = mode;
    return fault;
}

// What a caller that lets failures stop measuring makes of a request: the
// answer, or the failure's number (the refusal's status, libcurl's number or
// the HTTP status).
QString Answer(const RequestContext& context, const QString& path)
{
    const ReceiverReply reply = RequestReceiver(context, path);
    // Reporting happens here, not in RequestReceiver, which is why tests that call RequestReceiver
    // alone see no status and no stop.
    ReportFailedReply(context, reply);
    if (reply.IsOk())
        return reply.Text();
    // A refusal gives its HTTP status, 401 or 403; other failures give ErrorNumber, for instance
    // 28 for a time-out or 500 for a server error.
    return QString::number(reply.Kind == ReplyKind::Refused ? reply.RefusalStatus : reply.ErrorNumber());
}

// Sets proxy variables for as long as it lives, each to a proxy nothing
// listens on, and hides the exceptions from them.
class ProxyEnvironment
{
public:
    explicit ProxyEnvironment(const QByteArray& proxy)
    {
        // Both spellings of each variable are set, so whichever one is read points at the dead
        // proxy.
        for (const char* name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                 "ALL_PROXY", "no_proxy", "NO_PROXY" }) {
            // Whether a variable was set is kept apart from its value, so one that was set but
            // empty is restored as set.
            m_saved.append({ name, qgetenv(name), qEnvironmentVariableIsSet(name) });
            if (QByteArray(name).toLower() == "no_proxy")
                qunsetenv(name);
            else
                qputenv(name, proxy);
        }
    }
    // Puts back each saved value, or removes a variable that was not set before.
    ~ProxyEnvironment()
    {
        for (const Saved& saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    // Copies are deleted so the restore runs only once.
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    struct Saved
    {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> m_saved;
};

// The host libcurl takes from `url`, as it connects to it.
QString CurlHost(const QString& url)
{
    // curl_url_cleanup frees the handle on every return path.
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    char* host = nullptr;
    // If either step fails, the host is empty, which SameHost never matches with a non-empty host.
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.toLatin1().constData(), 0) != CURLUE_OK
        || curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return QString();
    const QString text = QString::fromLatin1(host);
    // Strings from curl_url_get belong to libcurl and are freed with curl_free.
    curl_free(host);
    return text;
}

// Whether two URL hosts name the same host: IPv6 addresses by their value
// (with or without brackets), names without regard to case.
bool SameHost(QString a, QString b)
{
    // Strips one pair of brackets, only when both are present.
    const auto unbracket = [](QString& host) {
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
    };
    unbracket(a);
    unbracket(b);
    in6_addr first {};
    in6_addr second {};
    // When both parse as IPv6, they are compared as 16 bytes, so ::1 and 0:0:0:0:0:0:0:1 count as
    // the same host.
    if (inet_pton(AF_INET6, a.toLatin1().constData(), &first) == 1
        && inet_pton(AF_INET6, b.toLatin1().constData(), &second) == 1)
        return std::memcmp(&first, &second, sizeof first) == 0;
    // Anything else, IPv4 included, compares as text, ignoring case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

class TestReceiverClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void receiverUrls_data();
    void receiverUrls();
    void addressesAreReadOneWay_data();
    void addressesAreReadOneWay();
    void referencesArePercentEncoded_data();
    void referencesArePercentEncoded();
    void timeoutIsClamped();

    void replyKinds_data();
    void replyKinds();
    void repliesTellNobody_data();
    void repliesTellNobody();
    void answersAreDecodedOnce_data();
    void answersAreDecodedOnce();
    void requestCarriesAgentAndNoCacheHeader();
    void successLeavesMeasuringAndStatusAlone();
    void failures_data();
    void failures();
    void timeoutKeepsPartialBody();
    void selfSignedHttpsIsAccepted();
    void plainHttpToHttpsPort();
    void unreachableAddresses_data();
    void unreachableAddresses();
    void invalidStoredAddressesAreNeverContacted_data();
    void invalidStoredAddressesAreNeverContacted();
    void noReceiverSelectedSendsNothing();
    void zapAnswers_data();
    void zapAnswers();
    void refusalsNeedAFailedStatus_data();
    void refusalsNeedAFailedStatus();
    void refusalSaysWhy();
    void failureStopsMeasuringUnlessKeptOrTakenBack_data();
    void failureStopsMeasuringUnlessKeptOrTakenBack();
    void failedAnswersShowTheirStatus_data();
    void failedAnswersShowTheirStatus();
    void bodiesAreDecodedAsUtf8_data();
    void bodiesAreDecodedAsUtf8();
    void oversizedAnswerFails_data();
    void oversizedAnswerFails();
    void credentialsReachTheReceiver_data();
    void credentialsReachTheReceiver();
    void passesReuseConnectionAndCredentials_data();
    void passesReuseConnectionAndCredentials();
    void changedAuthenticationCostsOneRetry_data();
    void changedAuthenticationCostsOneRetry();
    void wrongCredentialsGive401_data();
    void wrongCredentialsGive401();
    void environmentProxiesAreIgnored_data();
    void environmentProxiesAreIgnored();
    void ipv6Receiver();
    void cancelledRequestEndsAtOnce();
    void concurrentRequestsGetTheirOwnReplies();

private:
    // Recreated before every test by init, so status texts and captions start empty.
    std::unique_ptr<FakeView> m_view;
};

void TestReceiverClient::initTestCase()
{
    // Network set-up must succeed once, before any request.
    QVERIFY(InitializeNetwork());
}

void TestReceiverClient::init()
{
    // Tests check MeasureStop as 0 or 1, so a stop left by an earlier failure must be cleared
    // first.
    Shared().MeasureStop.store(0);
    // Receivers of earlier tests may have had the same port.
    ForgetAuthMethods();
    m_view = std::make_unique<FakeView>();
}

void TestReceiverClient::receiverUrls_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("https");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // empty: never contacted

    const auto row = [](const char* name, const char* address, const char* port, int https, const char* path,
                         const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(address) << QString::fromUtf8(port) << https
                            << QString::fromUtf8(path) << QString::fromUtf8(expected);
    };
    // HTTP on port 80 leaves the port out.
    row("plain, port 80", "192.168.0.10", "80", 0, "web/signal", "http://192.168.0.10/web/signal");
    // HTTPS=1 switches to https, and port 80 is still left out.
    row("https, port 80 dropped", "box.local", "80", 1, "", "https://box.local/");
    row("port 8080", "box", "8080", 0, "web/about", "http://box:8080/web/about");
    // Only the value 1 means HTTPS; 2 stays http, and 443 is then written out.
    row("https flag other than 1", "box", "443", 2, "", "http://box:443/");
    // An empty port is left out, like port 80.
    row("empty port", "box", "", 0, "web/signal", "http://box/web/signal");
    // Leading zeros in the port are dropped: 080 becomes 80, which is then left out.
    row("leading zero", "box", "080", 0, "", "http://box:80/");
    // IPv6 addresses are put in brackets; one already in brackets is not bracketed twice.
    row("IPv6", "::1", "8080", 0, "web/signal", "http://[::1]:8080/web/signal");
    row("IPv6 in brackets, https", "[2001:db8::7]", "80", 1, "", "https://[2001:db8::7]/");
    row("IPv6 with IPv4 tail", "::ffff:192.0.2.1", "80", 0, "", "http://[::ffff:192.0.2.1]/");
    // The path's query is copied unchanged, so its percent signs are not encoded a second time.
    row("encoded query kept", "box", "80", 0, "web/zap?sRef=1:0:1%2B%25%20%C3%BC%26%23",
        "http://box/web/zap?sRef=1:0:1%2B%25%20%C3%BC%26%23");

    // From here on, every address or port that could be read as something other than a plain host
    // and port gives an empty URL.
    row("blank in address", "my box", "80", 0, "web/signal", "");
    row("user in address", "root@192.168.0.10", "80", 0, "web/signal", "");
    row("port in address", "192.168.0.10:8080", "80", 0, "web/signal", "");
    row("path in address", "box/web", "80", 0, "web/signal", "");
    row("IPv6 zone", "fe80::1%eth0", "80", 0, "web/signal", "");
    row("empty address", "", "80", 0, "web/signal", "");
    row("port with blank", "box", " 80", 0, "web/signal", "");
    row("port not a number", "box", "80a", 0, "web/signal", "");
    // Valid ports run from 1 to 65535.
    row("port 0", "box", "0", 0, "web/signal", "");
    row("port out of range", "box", "65536", 0, "web/signal", "");
}

void TestReceiverClient::receiverUrls()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(int, https);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    DeviceProfile profile;
    profile.Address = address;
    profile.WebPort = port;
    profile.HTTPS = https;
    profile.User = QStringLiteral("root");
    profile.Pass = QStringLiteral("geheim");
    // BaseUrl takes no path, so the rows with an empty path check it, and the rest check
    // ReceiverUrl.
    const QString url = path.isEmpty() ? BaseUrl(profile) : ReceiverUrl(profile, path);
    QCOMPARE(url, expected);
    // The credentials go to libcurl, never into an address.
    QVERIFY(!url.contains(QStringLiteral("geheim")));
}

void TestReceiverClient::addressesAreReadOneWay_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host"); // the host the check accepts; empty: refused

    // Decimal IPv4 in four parts, names and IPv6 are accepted; IPv6 comes back bracketed, as it
    // appears in a URL.
    QTest::newRow("ipv4") << "192.168.1.8"
                          << "192.168.1.8";
    QTest::newRow("ipv4 with zeros") << "10.0.0.0"
                                     << "10.0.0.0";
    QTest::newRow("name") << "box"
                          << "box";
    QTest::newRow("name in capitals") << "Box.Local"
                                      << "Box.Local";
    QTest::newRow("name with trailing dot") << "box.lan."
                                            << "box.lan.";
    // 0x7f as a label of a name is accepted; only a numeric address with hex parts is refused.
    QTest::newRow("name with hex-like label") << "0x7f.box"
                                              << "0x7f.box";
    QTest::newRow("ipv6") << "::1"
                          << "[::1]";
    QTest::newRow("ipv6 in capitals, ipv4 tail") << "[::FFFF:7F00:1]"
                                                 << "[::FFFF:7F00:1]";
    QTest::newRow("ipv6 written out") << "0:0:0:0:0:0:0:1"
                                      << "[0:0:0:0:0:0:0:1]";

    // Each reads as another host to QUrl or libcurl than to a plain decimal
    // reading, or goes to the resolver as a name.
    QTest::newRow("octal parts") << "192.168.001.010" << QString();
    QTest::newRow("octal first part") << "010.000.000.001" << QString();
    QTest::newRow("leading zero beyond octal") << "1.2.3.08" << QString();
    QTest::newRow("two parts") << "127.1" << QString();
    QTest::newRow("three parts") << "10.0.1" << QString();
    QTest::newRow("single number") << "2130706433" << QString();
    QTest::newRow("hex parts") << "0x7f.1" << QString();
    QTest::newRow("hex last part") << "127.0.0.0x1" << QString();
    // QUrl reads a 0b part as binary where libcurl does not, so the two would disagree on the
    // host.
    QTest::newRow("binary part, Qt only") << "0b1.0.0.1" << QString();
    QTest::newRow("trailing dot after ipv4") << "127.0.0.1." << QString();
    QTest::newRow("name ending in a number") << "box.123" << QString();
    QTest::newRow("ipv6 with octal ipv4 tail") << "::ffff:010.0.0.1" << QString();
    QTest::newRow("label ending in a dash, no host to Qt") << "box-" << QString();
}

void TestReceiverClient::addressesAreReadOneWay()
{
    QFETCH(QString, address);
    QFETCH(QString, host);

    // UrlHost is the one check; the three URL builders must agree with it.
    QCOMPARE(UrlHost(address), host);
    DeviceProfile profile;
    profile.Address = address;
    profile.WebPort = QStringLiteral("8080");
    profile.VlcPort = QStringLiteral("8001");
    // The request, the web interface a browser opens and the stream VLC plays.
    const QStringList urls { ReceiverUrl(profile, QStringLiteral("web/signal")), BaseUrl(profile),
        StreamUrl(profile, QStringLiteral("1:0:1:6DCA:44D:1:C00000:0:0:0:")) };
    // A refused address leaves every URL empty. An accepted one must name the same host to QUrl
    // and to libcurl, so no URL reaches a host other than the one checked.
    for (const QString& url : urls) {
        if (host.isEmpty()) {
            QCOMPARE(url, QString());
            continue;
        }
        QVERIFY(!url.isEmpty());
        QVERIFY2(SameHost(QUrl(url).host(QUrl::FullyEncoded), host), qPrintable(url));
        QVERIFY2(SameHost(CurlHost(url), host), qPrintable(url + u' ' + CurlHost(url)));
    }
}

void TestReceiverClient::referencesArePercentEncoded_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("encoded");

    // Colons, hex digits and the unreserved marks - . _ ~ stay; everything else is encoded.
    QTest::newRow("colons and hex digits kept") << "1:0:19:283D:3FB:1:C00000:0:0:0:"
                                                << "1:0:19:283D:3FB:1:C00000:0:0:0:";
    QTest::newRow("unreserved kept") << "a-b.c_d~"
                                     << "a-b.c_d~";
    QTest::newRow("plus") << "1:0:1:A:Sport+HD"
                          << "1:0:1:A:Sport%2BHD";
    // A percent sign already in the reference becomes %25, so %3a turns into %253a, and decoding
    // once gives back the reference as written.
    QTest::newRow("percent and slashes of a stream reference")
        << "4097:0:1:0:0:0:0:0:0:0:http%3a//host/live.m3u8:Sport"
        << "4097:0:1:0:0:0:0:0:0:0:http%253a%2F%2Fhost%2Flive.m3u8:Sport";
    QTest::newRow("blank, tab, line feed") << "Kanal Eins\t\n"
                                           << "Kanal%20Eins%09%0A";
    QTest::newRow("fragment and parameter marks") << "A#b&c=d?e"
                                                  << "A%23b%26c%3Dd%3Fe";
    QTest::newRow("punctuation") << "A;$(id)\"'|<>"
                                 << "A%3B%24%28id%29%22%27%7C%3C%3E";
    // Characters are encoded from their UTF-8 bytes, so ü becomes %C3%BC.
    QTest::newRow("Latin-1 as UTF-8") << "Südwest ü"
                                      << "S%C3%BCdwest%20%C3%BC";
    QTest::newRow("beyond Latin-1 as UTF-8")
        << "Τηλεόραση €"
        << "%CE%A4%CE%B7%CE%BB%CE%B5%CF%8C%CF%81%CE%B1%CF%83%CE%B7%20%E2%82%AC";
}

void TestReceiverClient::referencesArePercentEncoded()
{
    QFETCH(QString, reference);
    QFETCH(QString, encoded);

    QCOMPARE(PercentEncode(reference), encoded);
    // The address libraries take the encoded parts as they are.
    DeviceProfile profile;
    profile.Address = QStringLiteral("192.168.0.10");
    // With no ports set, the request URL has no port and the stream URL uses 8001.
    QCOMPARE(ReceiverUrl(profile, ZapPath(reference)), "http://192.168.0.10/web/zap?sRef=" + encoded);
    QCOMPARE(StreamUrl(profile, reference), "http://192.168.0.10:8001/" + encoded);
}

void TestReceiverClient::timeoutIsClamped()
{
    // Time-outs are held between 3 and 20 seconds; 0 and negative values take the lower bound.
    QCOMPARE(ClampTimeout(0), 3);
    QCOMPARE(ClampTimeout(-5), 3);
    QCOMPARE(ClampTimeout(3), 3);
    QCOMPARE(ClampTimeout(12), 12);
    QCOMPARE(ClampTimeout(20), 20);
    QCOMPARE(ClampTimeout(21), 20);
}

void TestReceiverClient::replyKinds_data()
{
    QTest::addColumn<int>("curlCode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ReplyKind>("kind");
    QTest::addColumn<int>("refusal");

    // With libcurl's code 0, any 2xx status is Ok, whatever words the body holds.
    QTest::newRow("answer") << 0 << 200 << QByteArray("<e2snr>") << ReplyKind::Ok << 0;
    QTest::newRow("other success") << 0 << 204 << QByteArray() << ReplyKind::Ok << 0;
    QTest::newRow("success naming a refusal")
        << 0 << 200 << QByteArray("Forbidden Planet 401 Authentication Required") << ReplyKind::Ok << 0;
    // A 401 or 403 status is a refusal with that status.
    QTest::newRow("401") << 0 << 401 << QByteArray() << ReplyKind::Refused << 401;
    QTest::newRow("403") << 0 << 403 << QByteArray() << ReplyKind::Refused << 403;
    // Another failing status whose body names a refusal, in any letter case, is a refusal too: the
    // 401 phrase gives 401, and forbidden gives 403.
    QTest::newRow("error page naming 401")
        << 0 << 500 << QByteArray("<h1>401 AUTHENTICATION Required</h1>") << ReplyKind::Refused << 401;
    QTest::newRow("error page naming forbidden")
        << 0 << 404 << QByteArray("<h1>FORBIDDEN</h1>") << ReplyKind::Refused << 403;
    // When the status itself is 401 or 403, it wins over what the body says.
    QTest::newRow("401 page with forbidden in it")
        << 0 << 401 << QByteArray("forbidden") << ReplyKind::Refused << 401;
    QTest::newRow("403 page quoting the 401 phrase")
        << 0 << 403 << QByteArray("401 Authentication Required") << ReplyKind::Refused << 403;
    // Other failing statuses, redirects included, are HttpError.
    QTest::newRow("server error") << 0 << 500 << QByteArray("oops") << ReplyKind::HttpError << 0;
    QTest::newRow("redirect") << 0 << 302 << QByteArray("moved") << ReplyKind::HttpError << 0;
    QTest::newRow("time-out") << 28 << 0 << QByteArray() << ReplyKind::TransportError << 0;
    // A transfer error wins over a status that had already arrived.
    QTest::newRow("time-out after a 200 began")
        << 28 << 200 << QByteArray("<e2") << ReplyKind::TransportError << 0;
    // Code 23 is TooLarge, even with a 200 and part of a body.
    QTest::newRow("answer beyond its limit") << 23 << 200 << QByteArray("<e2") << ReplyKind::TooLarge << 0;
    QTest::newRow("cancelled") << 42 << 0 << QByteArray() << ReplyKind::Cancelled << 0;
}

void TestReceiverClient::replyKinds()
{
    QFETCH(int, curlCode);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(ReplyKind, kind);
    QFETCH(int, refusal);

    QCOMPARE(ClassifyReply(curlCode, status, body), kind);
    // RefusalOf looks only at status and body, so it is checked just where the transfer itself
    // succeeded.
    if (curlCode == 0)
        QCOMPARE(RefusalOf(status, body), refusal);
}

void TestReceiverClient::repliesTellNobody_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<AuthMode>("auth");
    QTest::addColumn<QString>("address"); // empty: the substitute receiver's
    QTest::addColumn<ReplyKind>("kind");
    QTest::addColumn<int>("number"); // ErrorNumber(), or the refusal

    QTest::newRow("answer") << FaultMode::None << AuthMode::None << "" << ReplyKind::Ok << 0;
    QTest::newRow("time-out") << FaultMode::Never << AuthMode::None << "" << ReplyKind::TransportError << 28;
    QTest::newRow("closed") << FaultMode::Close << AuthMode::None << "" << ReplyKind::TransportError << 52;
    QTest::newRow("server error") << FaultMode::Status << AuthMode::None << "" << ReplyKind::HttpError << 500;
    QTest::newRow("too large") << FaultMode::Endless << AuthMode::None << "" << ReplyKind::TooLarge << 23;
    // The context sends falsch while the receiver wants geheim, so Basic refuses; rows without
    // authentication never ask for the password.
    QTest::newRow("unauthorized") << FaultMode::None << AuthMode::Basic << "" << ReplyKind::Refused << 401;
    QTest::newRow("forbidden") << FaultMode::None << AuthMode::Forbidden << "" << ReplyKind::Refused << 403;
    // A path in the address is refused before any request is sent, with number 3.
    QTest::newRow("invalid address") << FaultMode::None << AuthMode::None << "127.0.0.1/web"
                                     << ReplyKind::AddressInvalid << 3;
}

void TestReceiverClient::repliesTellNobody()
{
    QFETCH(FaultMode, fault);
    QFETCH(AuthMode, auth);
    QFETCH(QString, address);
    QFETCH(ReplyKind, kind);
    QFETCH(int, number);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetFault(MakeFault(fault));
    sim->SetAuth(auth, "root", "geheim");
    RequestContext context = sim.Context(m_view.get(), "root", "falsch");
    if (!address.isEmpty())
        context.Profile->Address = address;

    const ReceiverReply reply = RequestReceiver(context, "web/signal");
    QCOMPARE(reply.Kind, kind);
    QCOMPARE(kind == ReplyKind::Refused ? reply.RefusalStatus : reply.ErrorNumber(), number);
    if (kind == ReplyKind::Ok)
        QVERIFY(reply.Text().contains("<e2snrdb>"));
    // On its own, RequestReceiver never reports, whatever the kind: the view gets no text or
    // caption, and measuring is not stopped.
    QVERIFY(m_view->StatusTexts().isEmpty());
    QCOMPARE(m_view->ConnectCaptions(), 0);
    QCOMPARE(Shared().MeasureStop.load(), 0);
}

void TestReceiverClient::answersAreDecodedOnce_data()
{
    QTest::addColumn<QString>("name"); // as the receiver has it; it sends it XML-escaped
    QTest::addColumn<QString>("shown");

    // The receiver's escaping is undone exactly once, so entities written into the name come out
    // as the receiver stored them.
    QTest::newRow("ampersand") << "Nord & Ost"
                               << "Nord & Ost";
    QTest::newRow("entities in the name stay") << "Nord &amp; Ost &lt;TV&gt;"
                                               << "Nord &amp; Ost &lt;TV&gt;";
    QTest::newRow("quotes") << "\"Kino\" 'Eins'"
                            << "\"Kino\" 'Eins'";
    QTest::newRow("numeric reference stays") << "Caf&#233;"
                                             << "Caf&#233;";
    // The name shown stops before the <.
    QTest::newRow("a < still ends the value") << "a < b"
                                              << "a ";
}

void TestReceiverClient::answersAreDecodedOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetCurrentService("1:0:1:6D66:437:1:C00000:0:0:0:", name.toStdString());
    const RequestContext context = sim.Context(m_view.get());

    // The current channel and the about page must show the name the same way.
    QCOMPARE(CurrentChannel(context), shown);
    const QString info = BoxInfoText(Answer(context, QStringLiteral("web/about")));
    // In the text BoxInfoText lays out, the service name line ends with the name and a newline.
    QVERIFY2(info.contains("Service Name:  \t" + shown + "\n"), qPrintable(info));
    QCOMPARE(Shared().MeasureStop.load(), 0);
}

void TestReceiverClient::requestCarriesAgentAndNoCacheHeader()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const RequestContext context = sim.Context(m_view.get());
    // A zap path sent through Answer reaches the receiver with its target unchanged.
    Answer(context, "web/zap?sRef=1:0:19:2B66:3F2:1:C00000:0:0:0:");

    const auto requests = sim->ReceiverRequests();
    // Exactly one request: with no authentication set, there is no challenge before it.
    QCOMPARE(requests.size(), std::size_t(1));
    const auto& headers = requests[0].Headers;
    // Every request names the client and asks for no cached answer.
    QCOMPARE(QString::fromStdString(headers.at("User-Agent")), QStringLiteral("Vantora/18.4"));
    QCOMPARE(QString::fromStdString(headers.at("Cache-Control")), QStringLiteral("no-cache"));
    QCOMPARE(requests[0].Target, std::string("web/zap?sRef=1:0:19:2B66:3F2:1:C00000:0:0:0:"));
    // The simulated receiver did switch its service, so the zap was carried out, not only
    // received.
    QCOMPARE(sim->CurrentServiceName(), std::string("Kanal Zwei HD"));
}

void TestReceiverClient::successLeavesMeasuringAndStatusAlone()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    QVERIFY(Answer(sim.Context(m_view.get()), "web/signal").contains("<e2snrdb>"));
    QCOMPARE(Shared().MeasureStop.load(), 0);
    QVERIFY(m_view->StatusTexts().isEmpty());
    QCOMPARE(m_view->ConnectCaptions(), 0);
}

void TestReceiverClient::failures_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<QString>("expected");

    // Each fault maps to one libcurl number: 28 for the time-out, 52 for the empty reply, 18 for
    // the reset during the body, and 1 for the answer that is not HTTP.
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

    QCOMPARE(Answer(context, "web/subservices"), expected);
    // ReportFailedReply shows the number as Error: N, stops measuring and shows the connect
    // caption once.
    QCOMPARE(m_view->LastStatus(), "Error: " + expected);
    QCOMPARE(Shared().MeasureStop.load(), 1);
    QCOMPARE(m_view->ConnectCaptions(), 1);
}

void TestReceiverClient::timeoutKeepsPartialBody()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetFault(MakeFault(FaultMode::Stall));
    const RequestContext context = sim.Context(m_view.get());

    // The Stall fault sends part of the answer and then nothing until the time-out.
    const ReceiverReply reply = RequestReceiver(context, "web/subservices");
    QCOMPARE(reply.Kind, ReplyKind::TransportError);
    QCOMPARE(reply.ErrorNumber(), 28);
    const QString body = reply.Text();
    // What had arrived is kept: the XML begins, but its closing tag never came.
    QVERIFY2(body.startsWith("<?xml") && !body.contains("</e2servicelist>"), qPrintable(body));
}

void TestReceiverClient::selfSignedHttpsIsAccepted()
{
    receiversim::SimOptions options;
    options.Https = true;
    SimReceiver sim(options);
    QVERIFY(sim.IsRunning());
    const RequestContext context = sim.Context(m_view.get());
    // The fixture's profile for an HTTPS receiver gives an https base URL to 127.0.0.1.
    QVERIFY(BaseUrl(*context.Profile).startsWith("https://127.0.0.1:"));

    // The receiver's certificate is self-signed, yet the answer arrives and no status is shown.
    const QString answer = Answer(context, "web/powerstate");
    QVERIFY2(answer.contains("<e2instandby>"), qPrintable(answer));
    // The receiver saw the request over HTTPS.
    QVERIFY(sim->ReceiverRequests().at(0).Https);
    QVERIFY(m_view->StatusTexts().isEmpty());
}

void TestReceiverClient::plainHttpToHttpsPort()
{
    receiversim::SimOptions options;
    options.Https = true;
    SimReceiver sim(options);
    QVERIFY(sim.IsRunning());
    // The profile of the HTTPS receiver, with only its scheme switched to plain HTTP.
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
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expected");

    // Nothing listens on the unused port, so the connect fails with 7.
    QTest::newRow("connection refused") << "127.0.0.1" << testing::UnusedLocalPort() << "7";
}

void TestReceiverClient::unreachableAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, expected);

    DeviceProfile profile;
    profile.Address = address;
    profile.WebPort = QString::number(port);
    RequestContext context;
    context.Profile = profile;
    context.View = m_view.get();

    QCOMPARE(Answer(context, "web/signal"), expected);
    QCOMPARE(m_view->LastStatus(), "Error: " + expected);
    QCOMPARE(Shared().MeasureStop.load(), 1);
}

void TestReceiverClient::invalidStoredAddressesAreNeverContacted_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port"); // "sim": the substitute receiver's

    // Each would reach the substitute receiver if it went into an address as written.
    QTest::newRow("port in the address") << "127.0.0.1:%1"
                                         << "80";
    QTest::newRow("user in the address") << "someone@127.0.0.1"
                                         << "sim";
    QTest::newRow("path in the address") << "127.0.0.1/web"
                                         << "sim";
    QTest::newRow("blank in the address") << "127.0.0.1 "
                                          << "sim";
    // Leading zeros and two-part forms are refused, as in addressesAreReadOneWay.
    QTest::newRow("leading zeros in the address") << "127.000.000.001"
                                                  << "sim";
    QTest::newRow("two-part address") << "127.1"
                                      << "sim";
    QTest::newRow("web port with a blank") << "127.0.0.1"
                                           << " %1";
}

void TestReceiverClient::invalidStoredAddressesAreNeverContacted()
{
    QFETCH(QString, address);
    QFETCH(QString, port);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const QString simPort = QString::number(sim.Port());
    RequestContext context = sim.Context(m_view.get());
    // %1 in a row is replaced by the simulated receiver's port, so using the address or port as
    // written would reach that receiver.
    context.Profile->Address = address.contains(u'%') ? address.arg(simPort) : address;
    context.Profile->WebPort = port == QLatin1String("sim") ? simPort
        : port.contains(u'%')                               ? port.arg(simPort)
                                                            : port;
    // Only the address-invalid text is shown, with no Error: N line.
    const QStringList said { Text(TextAddressInvalid) };

    const ReceiverReply reply = RequestReceiver(context, "web/getallservices");
    QCOMPARE(reply.Kind, ReplyKind::AddressInvalid);
    QVERIFY(reply.Body.isEmpty());
    // ReportFailedReply returns false for this reply, yet it still stops measuring.
    QVERIFY(!ReportFailedReply(context, reply));
    QCOMPARE(m_view->StatusTexts(), said);
    QCOMPARE(Shared().MeasureStop.load(), 1);
    // No request arrived, not even one the receiver could refuse.
    QVERIFY(sim.RequestedTargets().isEmpty());
}

void TestReceiverClient::noReceiverSelectedSendsNothing()
{
    RequestContext context;
    context.View = m_view.get();
    // Without a profile, no request is sent, and the report is 3, as for an invalid address.
    QCOMPARE(Answer(context, "web/signal"), QStringLiteral("3"));
    QCOMPARE(m_view->LastStatus(), QStringLiteral("Error: 3"));
    QCOMPARE(Shared().MeasureStop.load(), 1);
}

// One rule for every zap: whether the receiver switched, from the answer's
// status and its e2state, and what the status bar says when it did not.
void TestReceiverClient::zapAnswers_data()
{
    QTest::addColumn<int>("fault"); // FaultMode on web/zap; -1: the receiver declines the zap
    QTest::addColumn<int>("failure"); // ZapFailure
    QTest::addColumn<bool>("stopsMeasuring");
    QTest::addColumn<QString>("status"); // empty: the status bar is left alone
    QTest::newRow("switched") << int(FaultMode::None) << int(ZapFailure::None) << false << "";
    QTest::newRow("declined: e2state False")
        << -1 << int(ZapFailure::NotSwitched) << false << Text(TextZapNotSwitched);
    // An error status or a closed connection stops measuring, like any other failed request.
    QTest::newRow("error status") << int(FaultMode::Status) << int(ZapFailure::Refused) << true
                                  << "Error: 500";
    QTest::newRow("connection closed")
        << int(FaultMode::Close) << int(ZapFailure::NoAnswer) << true << "Error: 52";
    // Older web interfaces answer without e2state: taken at their word.
    QTest::newRow("empty answer") << int(FaultMode::Empty) << int(ZapFailure::None) << false << "";
}

void TestReceiverClient::zapAnswers()
{
    QFETCH(int, fault);
    QFETCH(int, failure);
    QFETCH(bool, stopsMeasuring);
    QFETCH(QString, status);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    if (fault < 0) {
        sim->SetZapDenied(true);
    } else {
        Fault zapFault = MakeFault(FaultMode(fault));
        // The fault hits only paths that start with web/zap.
        zapFault.PathPrefix = "web/zap";
        sim->SetFault(zapFault);
    }
    const RequestContext context = sim.Context(m_view.get());
    const ReceiverReply reply = RequestReceiver(context, ZapPath("1:0:19:283D:3FB:1:C00000:0:0:0:"));
    QCOMPARE(int(ZapFailureOf(reply)), failure);
    // ReportFailedZap returns true only for a zap that switched.
    QCOMPARE(ReportFailedZap(context, reply), failure == int(ZapFailure::None));
    QCOMPARE(m_view->LastStatus(), status);
    QCOMPARE(Shared().MeasureStop.load(), stopsMeasuring ? 1 : 0);
}

void TestReceiverClient::refusalsNeedAFailedStatus_data()
{
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<bool>("stopsMeasuring");

    // The current service's name appears in a 200 answer; refusal words in it must not stop
    // measuring.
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
    const QString answer = Answer(sim.Context(m_view.get()), "web/subservices");
    QVERIFY2(answer.contains(serviceName), qPrintable(answer));
    QCOMPARE(Shared().MeasureStop.load() == 1, stopsMeasuring);
}

void TestReceiverClient::refusalSaysWhy()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetAuth(AuthMode::Forbidden);
    const RequestContext context = sim.Context(m_view.get());

    const ReceiverReply reply = RequestReceiver(context, "web/getallservices");
    // A refused reply keeps its body, so its Text holds the receiver's reason.
    QVERIFY(reply.Text().contains("403 Forbidden"));
    QCOMPARE(reply.RefusalStatus, 403);

    // Through Answer, the refusal is reported as its status.
    QCOMPARE(Answer(context, "web/getallservices"), QStringLiteral("403"));
    QCOMPARE(Shared().MeasureStop.load(), 1);
    // Whatever asked, a stop comes with its reason.
    QCOMPARE(m_view->StatusTexts(), QStringList { Text(TextError403) });
}

void TestReceiverClient::failureStopsMeasuringUnlessKeptOrTakenBack_data()
{
    QTest::addColumn<bool>("keeps"); // "Reconnect automatically"
    QTest::addColumn<bool>("takenBack"); // cancelled after the answer came: another receiver was chosen
    QTest::addColumn<bool>("stops");
    QTest::newRow("plain") << false << false << true;
    QTest::newRow("Reconnect automatically") << true << false << false;
    QTest::newRow("taken back after the answer") << false << true << false;
}

void TestReceiverClient::failureStopsMeasuringUnlessKeptOrTakenBack()
{
    QFETCH(bool, keeps);
    QFETCH(bool, takenBack);
    QFETCH(bool, stops);
    RequestContext context;
    context.Profile = DeviceProfile();
    context.Profile->Address = QStringLiteral("127.0.0.1");
    // Nothing listens on the port, so every row fails the same way, with 7.
    context.Profile->WebPort = QString::number(testing::UnusedLocalPort());
    context.View = m_view.get();
    context.KeepsMeasuring = keeps;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    context.Cancel = cancel;

    const ReceiverReply reply = RequestReceiver(context, QStringLiteral("web/subservices"));
    QCOMPARE(reply.ErrorNumber(), 7);
    // The cancel comes after the reply, as when another receiver was chosen in the meantime; the
    // request itself ran to its end.
    cancel->store(takenBack);
    QVERIFY(!ReportFailedReply(context, reply));
    QCOMPARE(Shared().MeasureStop.load(), stops ? 1 : 0);
    // Every row shows the status; only the stop depends on keeps and takenBack.
    QCOMPARE(m_view->LastStatus(), QStringLiteral("Error: 7"));
}

void TestReceiverClient::failedAnswersShowTheirStatus_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("path");

    QTest::newRow("server error") << FaultMode::Status << 500 << "web/signal";
    // A 503 on a command path is shown the same way.
    QTest::newRow("service unavailable") << FaultMode::Status << 503 << "web/vol?set=state";
    // With no fault, the receiver itself answers 404 for a path it does not know.
    QTest::newRow("unknown path") << FaultMode::None << 404 << "web/nothing";
    QTest::newRow("redirect, not followed") << FaultMode::Redirect << 302 << "web/signal";
}

void TestReceiverClient::failedAnswersShowTheirStatus()
{
    QFETCH(FaultMode, fault);
    QFETCH(int, status);
    QFETCH(QString, path);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    Fault failure = MakeFault(fault);
    failure.Status = status;
    sim->SetFault(failure);
    const RequestContext context = sim.Context(m_view.get());
    const QString number = QString::number(status);

    QCOMPARE(Answer(context, path), number);
    QCOMPARE(m_view->LastStatus(), "Error: " + number);
    QCOMPARE(Shared().MeasureStop.load(), 1);
    // Exactly one request arrived: the redirect was not followed, and no failure was retried.
    QCOMPARE(sim.RequestedTargets(), QStringList(1, path));
}

void TestReceiverClient::bodiesAreDecodedAsUtf8_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<QString>("expected");

    // Trickle splits the body so that multi-byte characters arrive in pieces; decoding the whole
    // body keeps them intact.
    QTest::newRow("split multi-byte characters")
        << FaultMode::Trickle << "<e2servicename>Ümit Türk TV</e2servicename>";
    // Invalid bytes are decoded the same way QString::fromUtf8 decodes them.
    QTest::newRow("garbage and invalid UTF-8")
        << FaultMode::Garbage << QString::fromUtf8(receiversim::GarbageBody, receiversim::GarbageBodySize);
    QTest::newRow("empty body") << FaultMode::Empty << "";
    // The client does not check the XML; a broken document is still an answer.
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

    const QString body = Answer(context, "web/subservices");
    QVERIFY2(body.contains(expected), qPrintable(body));
    if (expected.isEmpty())
        QCOMPARE(body, QString());
    // None of these rows is a failure, so there is no status and no stop.
    QVERIFY(m_view->StatusTexts().isEmpty());
    QCOMPARE(Shared().MeasureStop.load(), 0);
}

void TestReceiverClient::oversizedAnswerFails_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qsizetype>("limit");

    // The bouquet list and the about page have limits of their own; every other path shares
    // MaxAnswerBytes.
    QTest::newRow("bouquet list, huge body")
        << FaultMode::Huge << "web/getallservices" << MaxBouquetListBytes;
    QTest::newRow("bouquet list, endless body")
        << FaultMode::Endless << "web/getallservices" << MaxBouquetListBytes;
    QTest::newRow("about page") << FaultMode::Huge << "web/about" << MaxAboutBytes;
    QTest::newRow("signal") << FaultMode::Huge << "web/signal" << MaxAnswerBytes;
    QTest::newRow("signal, endless body") << FaultMode::Endless << "web/signal" << MaxAnswerBytes;
    QTest::newRow("subservices") << FaultMode::Huge << "web/subservices" << MaxAnswerBytes;
    QTest::newRow("power state command") << FaultMode::Huge << "web/powerstate?newstate=4" << MaxAnswerBytes;
    QTest::newRow("volume") << FaultMode::Huge << "web/vol?set=state" << MaxAnswerBytes;
    QTest::newRow("zap") << FaultMode::Huge << "web/zap?sRef=1:0:1:A" << MaxAnswerBytes;
}

void TestReceiverClient::oversizedAnswerFails()
{
    QFETCH(FaultMode, fault);
    QFETCH(QString, path);
    QFETCH(qsizetype, limit);
#if defined(__SANITIZE_THREAD__)
    // Under thread sanitising, rows with limits larger than MaxAboutBytes are skipped.
    if (limit > MaxAboutBytes)
        QSKIP("64 MiB through the instrumented server do not arrive within the 20 s time-out");
#endif

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    Fault huge = MakeFault(fault);
    // One byte past the limit must fail.
    huge.HugeBytes = std::size_t(limit) + 1;
    sim->SetFault(huge);
    // A 20-second time-out gives the large rows time to arrive.
    const RequestContext context = sim.Context(m_view.get(), {}, {}, 20);

    const ReceiverReply reply = RequestReceiver(context, path);
    QCOMPARE(reply.Kind, ReplyKind::TooLarge);
    QCOMPARE(ReplyStatusText(reply), QStringLiteral("Error: 23"));
    // The reply keeps no more than the limit of what came.
    QVERIFY(reply.Body.size() <= limit);

    // Exactly at the limit is still an answer.
    huge.Mode = FaultMode::Huge;
    huge.HugeBytes = std::size_t(limit);
    sim->SetFault(huge);
    const ReceiverReply whole = RequestReceiver(context, path);
    QCOMPARE(whole.Kind, ReplyKind::Ok);
    QCOMPARE(whole.Body.size(), limit);
}

void TestReceiverClient::credentialsReachTheReceiver_data()
{
    QTest::addColumn<AuthMode>("mode");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QByteArray>("expectedPassword");

    // A euro sign and a character beyond 16 bits, in the UTF-8 the receiver expects.
    const QString beyondLatin1 = QStringLiteral("p€ss") + QString::fromUtf8("\xF0\x9F\x98\x80");
    const QByteArray beyondLatin1Utf8("p\xE2\x82\xACss\xF0\x9F\x98\x80");
    // Every case runs once with Basic and once with Digest.
    for (const AuthMode mode : { AuthMode::Basic, AuthMode::Digest }) {
        const QByteArray name = mode == AuthMode::Basic ? "basic" : "digest";
        const auto row
            = [&](const char* what) -> QTestData& { return QTest::newRow((name + ", " + what).constData()); };
        row("plain") << mode << "root"
                     << "geheim" << QByteArray("geheim");
        row("ü as UTF-8") << mode << "admin"
                          << "grün" << QByteArray("gr\xC3\xBCn");
        row("beyond Latin-1 as UTF-8") << mode << "root" << beyondLatin1 << beyondLatin1Utf8;
        row("colon in the user, € in the password") << mode << "ad:min"
                                                    << "pass€" << QByteArray("pass\xE2\x82\xAC");
        row("colon in the user") << mode << "ad:min"
                                 << "geheim" << QByteArray("geheim");
        row("user beyond Latin-1") << mode << "Ωmega"
                                   << "geheim" << QByteArray("geheim");
        row("colon in the password") << mode << "root"
                                     << "ge:heim" << QByteArray("ge:heim");
    }
    // An empty user and an empty password still make a valid Basic login.
    QTest::newRow("basic, empty credentials") << AuthMode::Basic << ""
                                              << "" << QByteArray("");
}

void TestReceiverClient::credentialsReachTheReceiver()
{
    QFETCH(AuthMode, mode);
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(QByteArray, expectedPassword);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    // The receiver is set up with the UTF-8 bytes of the user and the password.
    sim->SetAuth(mode, user.toUtf8().toStdString(), expectedPassword.toStdString());
    const RequestContext context = sim.Context(m_view.get(), user, pass);

    // A query in the path: the digest must hold for it too.
    const QString answer = Answer(context, "web/powerstate?newstate=4");
    QVERIFY2(answer.contains("<e2instandby>"), qPrintable(answer));
    QCOMPARE(Shared().MeasureStop.load(), 0);

    const auto requests = sim->ReceiverRequests();
    QCOMPARE(requests.size(), std::size_t(2)); // challenge, then the answer
    QCOMPARE(requests[0].Status, 401);
    QCOMPARE(requests[1].Status, 200);
    QVERIFY(requests[1].Auth.Valid);
    QCOMPARE(QByteArray::fromStdString(requests[1].Auth.User), user.toUtf8());
    // Only Basic carries the password itself; Digest sends a hash of it, so only the user is
    // compared.
    if (mode == AuthMode::Basic)
        QCOMPARE(QByteArray::fromStdString(requests[1].Auth.Password), expectedPassword);
}

void TestReceiverClient::passesReuseConnectionAndCredentials_data()
{
    QTest::addColumn<AuthMode>("mode");
    QTest::addColumn<int>("refusedFirst"); // the challenge before the first answer
    QTest::newRow("none") << AuthMode::None << 0;
    QTest::newRow("basic") << AuthMode::Basic << 1;
    QTest::newRow("digest") << AuthMode::Digest << 1;
}

void TestReceiverClient::passesReuseConnectionAndCredentials()
{
    QFETCH(AuthMode, mode);
    QFETCH(int, refusedFirst);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetAuth(mode, "root", "geheim");
    const RequestContext context = sim.Context(m_view.get(), "root", "geheim");
    // One thread's passes, as the measuring loop makes them.
    std::jthread([&] {
        for (int pass = 0; pass < 5; ++pass)
            Answer(context, "web/signal");
    }).join();

    const auto requests = sim->ReceiverRequests();
    // Only the first pass is challenged; the method is remembered and used on every later pass.
    QCOMPARE(requests.size(), std::size_t(5 + refusedFirst));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests[i].Status, int(i) < refusedFirst ? 401 : 200);
        // Every request, the challenge included, went over the same connection.
        QCOMPARE(requests[i].Connection, requests[0].Connection);
    }
}

void TestReceiverClient::changedAuthenticationCostsOneRetry_data()
{
    QTest::addColumn<AuthMode>("before");
    QTest::addColumn<AuthMode>("after");
    QTest::newRow("basic to digest") << AuthMode::Basic << AuthMode::Digest;
    QTest::newRow("digest to basic") << AuthMode::Digest << AuthMode::Basic;
}

void TestReceiverClient::changedAuthenticationCostsOneRetry()
{
    QFETCH(AuthMode, before);
    QFETCH(AuthMode, after);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetAuth(before, "root", "geheim");
    const RequestContext context = sim.Context(m_view.get(), "root", "geheim");
    QVERIFY(Answer(context, "web/signal").contains("<e2snrdb>"));
    sim->SetAuth(after, "root", "geheim");
    // Only the requests after the switch are logged.
    sim->ClearLog();

    QVERIFY(Answer(context, "web/signal").contains("<e2snrdb>"));
    QCOMPARE(Answer(context, "web/powerstate").contains("<e2instandby>"), true);
    // The refusal under the old method is retried, not reported.
    QCOMPARE(Shared().MeasureStop.load(), 0);
    QList<int> statuses;
    for (const auto& request : sim->ReceiverRequests())
        statuses << request.Status;
    // Refused with the old method, challenged anew, answered; then at once.
    QCOMPARE(statuses, (QList<int> { 401, 401, 200, 200 }));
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
    // Credentials that do not match end in 401, reported with the 401 text, a stop and one connect
    // caption.
    QCOMPARE(Answer(sim.Context(m_view.get(), "root", "falsch"), "web/subservices"), QStringLiteral("401"));
    QCOMPARE(Shared().MeasureStop.load(), 1);
    QCOMPARE(m_view->ConnectCaptions(), 1);
    QCOMPARE(m_view->StatusTexts(), QStringList { Text(TextError401) });
}

void TestReceiverClient::environmentProxiesAreIgnored_data()
{
    QTest::addColumn<bool>("https");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

void TestReceiverClient::environmentProxiesAreIgnored()
{
    QFETCH(bool, https);

    receiversim::SimOptions options;
    options.Https = https;
    SimReceiver sim(options);
    QVERIFY(sim.IsRunning());
    // Every proxy variable points at a port nobody listens on, until proxies goes out of scope; a
    // client that used one would fail.
    const ProxyEnvironment proxies("http://127.0.0.1:" + QByteArray::number(testing::UnusedLocalPort()));

    QVERIFY(Answer(sim.Context(m_view.get()), "web/signal").contains("<e2snrdb>"));
    // The request reached the receiver directly, and only once.
    QCOMPARE(sim.RequestedTargets(), QStringList { "web/signal" });
    QVERIFY(m_view->StatusTexts().isEmpty());
}

void TestReceiverClient::ipv6Receiver()
{
    receiversim::SimOptions options;
    options.Host = "::1";
    SimReceiver sim(options);
    // Skipped where no IPv6 loopback can be bound.
    if (!sim.IsRunning())
        QSKIP("::1 is not available here");
    const RequestContext context = sim.Context(m_view.get());
    QCOMPARE(context.Profile->Address, QStringLiteral("::1"));

    QVERIFY(Answer(context, "web/signal").contains("<e2snrdb>"));
    const auto requests = sim->ReceiverRequests();
    QCOMPARE(requests.size(), std::size_t(1));
    // The Host header carries the IPv6 address in brackets, before the port.
    QCOMPARE(QString::fromStdString(requests[0].Headers.at("Host")), "[::1]:" + QString::number(sim.Port()));
    QVERIFY(m_view->StatusTexts().isEmpty());
}

void TestReceiverClient::cancelledRequestEndsAtOnce()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetFault(MakeFault(FaultMode::Hold)); // held until the client gives up
    // A 20-second time-out, so that only the cancel can end the request soon.
    RequestContext context = sim.Context(m_view.get(), {}, {}, 20);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    context.Cancel = cancel;

    QString answer;
    std::jthread worker([&] { answer = Answer(context, "web/signal"); });
    // Waits until the receiver holds the request, so the cancel hits a running transfer.
    QTRY_COMPARE(sim->HeldCount(), 1);
    cancel->store(true);
    worker.join();

    // Aborted, not timed out; nobody is told about a cancelled request, and
    // it stops nothing.
    QCOMPARE(answer, QStringLiteral("42"));
    QVERIFY(m_view->StatusTexts().isEmpty());
    QCOMPARE(Shared().MeasureStop.load(), 0);
}

void TestReceiverClient::concurrentRequestsGetTheirOwnReplies()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    Fault hold = MakeFault(FaultMode::Hold);
    // Holds the first two requests.
    hold.Count = 2;
    sim->SetFault(hold);
    const RequestContext context = sim.Context(m_view.get());

    QString signalAnswer;
    QString powerAnswer;
    std::jthread measuring([&] { signalAnswer = Answer(context, "web/signal"); });
    std::jthread user([&] { powerAnswer = Answer(context, "web/powerstate"); });
    // Both requests are at the receiver at the same time before either is answered.
    QTRY_COMPARE(sim->HeldCount(), 2);
    // Both are released together, so the two transfers finish close in time.
    sim->ReleaseHeld();
    measuring.join();
    user.join();

    // Each answer holds only its own content, so the replies were not mixed up.
    QVERIFY2(signalAnswer.contains("<e2snrdb>") && !signalAnswer.contains("<e2instandby>"),
        qPrintable(signalAnswer));
    QVERIFY2(
        powerAnswer.contains("<e2instandby>") && !powerAnswer.contains("<e2snrdb>"), qPrintable(powerAnswer));
}

QTEST_GUILESS_MAIN(TestReceiverClient)
#include "test_receiverclient.moc"
