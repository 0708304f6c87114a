#include "app/receiverprobe.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "measure/receiverreport.h"
#include "receiver/network.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverstate.h"
#include "simfixture.h"
#include "tests/common/fakeview.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace vantora;
using receiversim::AuthMode;
using receiversim::Fault;
using receiversim::FaultMode;
using vantora::testing::FakeView;
using vantora::testing::SimReceiver;

namespace {

enum class Situation {
    Normal,
    WrongPassword,
    Forbidden,
    Refused,
    NeverAnswers,
    ClosesWithoutAnswer,
    NotHttp,
    AddressInvalid,
    ServerError,
    NotFound,
    ForbiddenPlanet,
    StandbyAnswerNo,
    StandbyAnswerYes,
    Playback,
};

const char English[] = "English";

QByteArray Subservices(const char* reference, const char* name)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e2servicelist>\n\t<e2service>\n"
                      "\t\t<e2servicereference>")
        + reference + "</e2servicereference>\n\t\t<e2servicename>" + name
        + "</e2servicename>\n\t</e2service>\n</e2servicelist>\n";
}

QByteArray PowerState(const char* value)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e2powerstate>\n\t<e2instandby>\n\t\t")
        + value + "\n\t</e2instandby>\n</e2powerstate>\n";
}

ReceiverReply Reply(ReplyKind kind, QByteArray body = {}, int number = 0)
{
    ReceiverReply reply;
    reply.Kind = kind;
    reply.Body = std::move(body);
    reply.CurlCode = kind == ReplyKind::TransportError ? number : 0;
    reply.HttpStatus = kind == ReplyKind::Ok ? 200 : (kind == ReplyKind::HttpError ? number : 0);
    reply.RefusalStatus = kind == ReplyKind::Refused ? number : 0;
    return reply;
}
const char German[] = "Deutsch";

} // namespace

Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(ProbeResult)
Q_DECLARE_METATYPE(ProbeVerdict)
Q_DECLARE_METATYPE(ReceiverReply)
Q_DECLARE_METATYPE(std::optional<ReceiverReply>)

class TestReceiverState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void probeDecisions_data();
    void probeDecisions();
    void evaluateResult_data();
    void evaluateResult();
    void probeAsksPowerStateOnlyWithStateChecks();
    void currentChannelInPlaybackLeavesStatusAlone();
    void currentChannelAfterFailureKeepsTheReason();
    void probeReadsThePowerState();

private:
    std::unique_ptr<FakeView> m_view;
};

void TestReceiverState::initTestCase()
{
    QVERIFY(InitializeNetwork());
}

void TestReceiverState::init()
{
    m_view = std::make_unique<FakeView>();
    Shared().MeasureStop.store(0);
    LoadTexts(English);
}

void TestReceiverState::cleanupTestCase()
{
    LoadTexts(German);
}

void TestReceiverState::probeDecisions_data()
{
    QTest::addColumn<ReceiverReply>("subservices");
    QTest::addColumn<std::optional<ReceiverReply>>("power");
    QTest::addColumn<bool>("withStateChecks");
    QTest::addColumn<ProbeVerdict>("verdict");
    QTest::addColumn<QString>("channel");

    const ReceiverReply tuned
        = Reply(ReplyKind::Ok, Subservices("1:0:19:283D:3FB:1:C00000:0:0:0:", "Nord &amp; Ost"));
    const ReceiverReply playing
        = Reply(ReplyKind::Ok, Subservices("1:0:0:0:0:0:0:0:0:0:/media/hdd/a.ts", "a"));
    const auto on = std::optional(Reply(ReplyKind::Ok, PowerState("false")));
    const auto standby = std::optional(Reply(ReplyKind::Ok, PowerState(" TRUE\r")));
    const std::optional<ReceiverReply> notAsked;

    QTest::newRow("tuned") << tuned << on << true << ProbeVerdict::Reachable << "Nord & Ost";
    QTest::newRow("standby") << tuned << standby << true << ProbeVerdict::Standby << "Nord & Ost";
    QTest::newRow("standby not asked without checks")
        << tuned << notAsked << false << ProbeVerdict::Reachable << "Nord & Ost";
    QTest::newRow("standby answer failed")
        << tuned << std::optional(Reply(ReplyKind::HttpError, PowerState("true"), 500)) << true
        << ProbeVerdict::Reachable << "Nord & Ost";
    QTest::newRow("playback") << playing << on << true << ProbeVerdict::Playback << "Playmode";
    QTest::newRow("playback without checks")
        << playing << notAsked << false << ProbeVerdict::Reachable << "Playmode";
    QTest::newRow("standby before playback")
        << playing << standby << true << ProbeVerdict::Standby << "Playmode";
    QTest::newRow("empty answer") << Reply(ReplyKind::Ok) << on << true << ProbeVerdict::Reachable << "";
    QTest::newRow("success that reads like a number")
        << Reply(ReplyKind::Ok, "401") << on << true << ProbeVerdict::Reachable << "";
    QTest::newRow("401") << Reply(ReplyKind::Refused, {}, 401) << notAsked << true
                         << ProbeVerdict::Unauthorized << "";
    QTest::newRow("403") << Reply(ReplyKind::Refused, {}, 403) << notAsked << true << ProbeVerdict::Forbidden
                         << "";
    QTest::newRow("refused connection")
        << Reply(ReplyKind::TransportError, {}, 7) << notAsked << true << ProbeVerdict::Timeout << "";
    QTest::newRow("time-out") << Reply(ReplyKind::TransportError, {}, 28) << notAsked << false
                              << ProbeVerdict::Timeout << "";
    QTest::newRow("nothing answered")
        << Reply(ReplyKind::TransportError, {}, 52) << notAsked << true << ProbeVerdict::SslRequired << "";
    QTest::newRow("other libcurl error")
        << Reply(ReplyKind::TransportError, {}, 6) << notAsked << true << ProbeVerdict::OtherError << "";
    QTest::newRow("too large") << Reply(ReplyKind::TooLarge, {}, 23) << notAsked << true
                               << ProbeVerdict::OtherError << "";
    QTest::newRow("server error page with a channel")
        << Reply(ReplyKind::HttpError, Subservices("1:0:1", "X"), 500) << notAsked << true
        << ProbeVerdict::HttpError << "";
    QTest::newRow("not found: no web interface") << Reply(ReplyKind::HttpError, "<html>Not Found</html>", 404)
                                                 << notAsked << true << ProbeVerdict::NoWebInterface << "";
    QTest::newRow("another server's start page")
        << Reply(ReplyKind::Ok, "<!DOCTYPE html><HTML><title>Router</title></HTML>") << on << true
        << ProbeVerdict::NoWebInterface << "";
    QTest::newRow("address invalid") << Reply(ReplyKind::AddressInvalid, {}, 3) << notAsked << true
                                     << ProbeVerdict::AddressInvalid << "";
}

void TestReceiverState::probeDecisions()
{
    QFETCH(ReceiverReply, subservices);
    QFETCH(std::optional<ReceiverReply>, power);
    QFETCH(bool, withStateChecks);
    QFETCH(ProbeVerdict, verdict);
    QFETCH(QString, channel);

    const ProbeOutcome outcome = DecideProbe(subservices, power, withStateChecks);
    QCOMPARE(outcome.Verdict, verdict);
    QCOMPARE(outcome.ChannelName, channel);
    QCOMPARE(outcome.Reply.Kind, subservices.Kind);
}

void TestReceiverState::evaluateResult_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<bool>("withStateChecks");
    QTest::addColumn<QString>("status");
    QTest::addColumn<ProbeResult>("result");
    QTest::addColumn<QString>("question");

    const QString noQuestion;
    const QString askEn = "Receiver in standby mode, should it be turned on?";
    const QString askDe = "Receiver im Standby Modus, soll er eingeschaltet werden ?";
    const auto go = ProbeResult::Go;
    const auto stop = ProbeResult::Stop;

    QTest::newRow("en: answering") << English << Situation::Normal << true
                                   << "Current Channel: Erste Welle HD" << go << noQuestion;
    QTest::newRow("en: answering, no checks")
        << English << Situation::Normal << false << "Current Channel: Erste Welle HD" << go << noQuestion;
    QTest::newRow("en: wrong password")
        << English << Situation::WrongPassword << true
        << "401: Unauthorized authentication. Check Username and Password." << stop << noQuestion;
    QTest::newRow("en: forbidden") << English << Situation::Forbidden << false << "403: Access denied."
                                   << stop << noQuestion;
    QTest::newRow("en: refused (7)") << English << Situation::Refused << true << "Connection Timeout !   (7)"
                                     << stop << noQuestion;
    QTest::newRow("en: time-out (28)")
        << English << Situation::NeverAnswers << false << "Connection Timeout !   (28)" << stop << noQuestion;
    QTest::newRow("en: empty reply (52)")
        << English << Situation::ClosesWithoutAnswer << true
        << "The remote server requires SSL communication !   (52)" << stop << noQuestion;
    QTest::newRow("en: other libcurl error")
        << English << Situation::NotHttp << true << "Error!   (1)" << stop << noQuestion;
    QTest::newRow("en: stored address invalid")
        << English << Situation::AddressInvalid << true << "Address is not valid !" << stop << noQuestion;
    QTest::newRow("en: server error")
        << English << Situation::ServerError << true << "Error: 500" << stop << noQuestion;
    QTest::newRow("en: no web interface at this address")
        << English << Situation::NotFound << true
        << "This address answers, but not as an Enigma2 receiver's web interface. Check the address and the "
           "web port.   (404)"
        << stop << noQuestion;
    QTest::newRow("en: channel named Forbidden Planet")
        << English << Situation::ForbiddenPlanet << true << "Current Channel: Forbidden Planet" << go
        << noQuestion;
    QTest::newRow("en: standby, No") << English << Situation::StandbyAnswerNo << true
                                     << "Receiver in standby mode, please switch on !" << stop << askEn;
    QTest::newRow("en: standby, Yes")
        << English << Situation::StandbyAnswerYes << true << "Send Command >>> On" << go << askEn;
    QTest::newRow("en: standby, no checks") << English << Situation::StandbyAnswerNo << false
                                            << "Current Channel: Erste Welle HD" << go << noQuestion;
    QTest::newRow("en: playback") << English << Situation::Playback << true
                                  << "Box is in Recording Playback mode" << stop << noQuestion;
    QTest::newRow("en: playback, no checks")
        << English << Situation::Playback << false << "Current Channel: Playmode" << go << noQuestion;

    QTest::newRow("de: answering") << German << Situation::Normal << true
                                   << "Aktueller Sender: Erste Welle HD" << go << noQuestion;
    QTest::newRow("de: wrong password")
        << German << Situation::WrongPassword << true
        << "401: Nicht autorisiert. Überprüfe Benutzer und Kennwort." << stop << noQuestion;
    QTest::newRow("de: forbidden") << German << Situation::Forbidden << true << "403: Zugriff verweigert."
                                   << stop << noQuestion;
    QTest::newRow("de: refused (7)") << German << Situation::Refused << true << "Verbindungs-Timeout !   (7)"
                                     << stop << noQuestion;
    QTest::newRow("de: empty reply (52)")
        << German << Situation::ClosesWithoutAnswer << true
        << "Der Remoteserver verlangt SSL Kommunikation !   (52)" << stop << noQuestion;
    QTest::newRow("de: other libcurl error")
        << German << Situation::NotHttp << true << "Error!   (1)" << stop << noQuestion;
    QTest::newRow("de: stored address invalid")
        << German << Situation::AddressInvalid << false << "Adresse ist nicht gültig !" << stop << noQuestion;
    QTest::newRow("de: standby, No") << German << Situation::StandbyAnswerNo << true
                                     << "Receiver im Standby Modus, bitte einschalten !" << stop << askDe;
    QTest::newRow("de: playback") << German << Situation::Playback << true
                                  << "Box ist im Aufnahme-Wiedergabemodus" << stop << noQuestion;
    QTest::newRow("de: playback, no checks")
        << German << Situation::Playback << false << "Aktueller Sender: Playmode" << go << noQuestion;
}

void TestReceiverState::evaluateResult()
{
    QFETCH(QString, language);
    QFETCH(Situation, situation);
    QFETCH(bool, withStateChecks);
    QFETCH(QString, status);
    QFETCH(ProbeResult, result);
    QFETCH(QString, question);

    LoadTexts(language);
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    RequestContext context = sim.Context(m_view.get());
    Fault fault;
    switch (situation) {
    case Situation::Normal:
        break;
    case Situation::WrongPassword:
        sim->SetAuth(AuthMode::Digest, "root", "geheim");
        context = sim.Context(m_view.get(), "root", "falsch");
        break;
    case Situation::Forbidden:
        sim->SetAuth(AuthMode::Forbidden);
        break;
    case Situation::Refused:
        context.Profile->WebPort = QString::number(testing::UnusedLocalPort());
        break;
    case Situation::NeverAnswers:
        fault.Mode = FaultMode::Never;
        sim->SetFault(fault);
        break;
    case Situation::ClosesWithoutAnswer:
        fault.Mode = FaultMode::Close;
        sim->SetFault(fault);
        break;
    case Situation::NotHttp:
        fault.Mode = FaultMode::NotHttp;
        sim->SetFault(fault);
        break;
    case Situation::AddressInvalid:
        // Would reach the substitute receiver if it went into the address as written.
        context.Profile->Address = QStringLiteral("127.0.0.1:") + context.Profile->WebPort;
        context.Profile->WebPort = QStringLiteral("80");
        break;
    case Situation::ServerError:
        fault.Mode = FaultMode::Status;
        fault.Status = 500;
        sim->SetFault(fault);
        break;
    case Situation::NotFound:
        fault.Mode = FaultMode::Status;
        fault.Status = 404;
        sim->SetFault(fault);
        break;
    case Situation::ForbiddenPlanet:
        sim->SetCurrentService("1:0:1:1B5B:40F:1:C00000:0:0:0:", "Forbidden Planet");
        break;
    case Situation::StandbyAnswerNo:
        sim->SetStandby(true);
        m_view->AnswerNext(false);
        break;
    case Situation::StandbyAnswerYes:
        sim->SetStandby(true);
        m_view->AnswerNext(true);
        break;
    case Situation::Playback:
        sim->SetPlayback(true);
        break;
    }
    Shared().SnrPercent.store(64);

    QCOMPARE(EvaluateResult(context, withStateChecks), result);
    QCOMPARE(m_view->LastStatus(), status);
    QCOMPARE(Shared().SnrPercent.load(), 0);
    QCOMPARE(Shared().MeasureStop.load() == 1,
        result == ProbeResult::Stop && question.isEmpty() && situation != Situation::Playback);
    if (situation == Situation::AddressInvalid)
        QVERIFY(sim.RequestedTargets().isEmpty());

    const auto messages = m_view->Messages();
    if (question.isEmpty()) {
        QVERIFY(messages.isEmpty());
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, question);
        QVERIFY(messages[0].question);
        QCOMPARE(messages[0].icon, MessageIcon::Information);
    }
}

void TestReceiverState::probeAsksPowerStateOnlyWithStateChecks()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const RequestContext context = sim.Context(m_view.get());

    QCOMPARE(EvaluateResult(context, false), ProbeResult::Go);
    QCOMPARE(sim.RequestedTargets(), QStringList { "web/subservices" });
    sim->ClearLog();
    QCOMPARE(EvaluateResult(context, true), ProbeResult::Go);
    QCOMPARE(sim.RequestedTargets(), (QStringList { "web/subservices", "web/powerstate" }));
}

void TestReceiverState::currentChannelInPlaybackLeavesStatusAlone()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetPlayback(true);
    QCOMPARE(CurrentChannel(sim.Context(m_view.get())), QStringLiteral("Playmode"));
    QVERIFY(m_view->StatusTexts().isEmpty());

    sim->SetPlayback(false);
    sim->SetCurrentService("1:0:1:6D66:437:1:C00000:0:0:0:", "Nord & Ost TV");
    QCOMPARE(CurrentChannel(sim.Context(m_view.get())), QStringLiteral("Nord & Ost TV"));
    QCOMPARE(m_view->StatusTexts(), QStringList { "Current Channel: Nord & Ost TV" });
}

void TestReceiverState::currentChannelAfterFailureKeepsTheReason()
{
    RequestContext context;
    context.Profile = DeviceProfile {};
    context.Profile->Address = QStringLiteral("127.0.0.1");
    context.Profile->WebPort = QString::number(testing::UnusedLocalPort());
    context.View = m_view.get();

    // The reason stays: an empty channel name over it would hide why
    // measuring stopped.
    QCOMPARE(CurrentChannel(context), QString());
    QCOMPARE(m_view->StatusTexts(), QStringList { "Error: 7" });
}

void TestReceiverState::probeReadsThePowerState()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    const RequestContext context = sim.Context(m_view.get());
    QCOMPARE(ProbeReceiver(context, true).Verdict, ProbeVerdict::Reachable);
    sim->SetStandby(true);
    QCOMPARE(ProbeReceiver(context, true).Verdict, ProbeVerdict::Standby);
    QCOMPARE(ProbeReceiver(context, false).Verdict, ProbeVerdict::Reachable);

    sim->SetAuth(AuthMode::Forbidden);
    QCOMPARE(ProbeReceiver(context, true).Verdict, ProbeVerdict::Forbidden);
    QVERIFY(m_view->StatusTexts().isEmpty());
}

QTEST_GUILESS_MAIN(TestReceiverState)
#include "test_receiverstate.moc"
