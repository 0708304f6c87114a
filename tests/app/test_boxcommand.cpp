/*
 * Runs SendBoxCommand and EvaluateResult against a simulated receiver, with a FakeView recording
 * status texts, messages and answers to questions. Every command that reaches a receiver first
 * probes web/subservices, and only then sends its own request. The tests check the requests sent,
 * the status texts in English and German, the effect of faults on the command paths, unreachable
 * receivers, the shutdown question, the box info dialog, a missing profile, and waking a receiver
 * from standby. init gives each test a fresh view, a cleared stop flag and English texts.
 */
#include "app/boxcommands.h"
#include "app/receiverprobe.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "receiver/network.h"
#include "receiver/receiverclient.h"
#include "simfixture.h"
#include "tests/common/fakeview.h"

#include <QTest>

#include <memory>

using namespace vantora;
using receiversim::AuthMode;
using receiversim::Fault;
using receiversim::FaultMode;
using vantora::testing::FakeView;
using vantora::testing::SimReceiver;

namespace {

// Language names as passed to LoadTexts.
const char English[] = "English";
const char German[] = "Deutsch";

// The requests the receiver saw, each once: a request whose kept-alive
// connection is closed without a word goes once more over a new one.
QStringList DistinctTargets(const vantora::testing::SimReceiver& sim)
{
    // removeDuplicates keeps the first occurrence of each target, so the order of the requests is
    // preserved.
    QStringList targets = sim.RequestedTargets();
    targets.removeDuplicates();
    return targets;
}

// The substitute receiver's about page as the user sees it.
const char SimBoxInfo[] = "Model Name:    \tSIM-4K Twin\n"
                          "Distro Name:   \tsimdistro\n"
                          "Image Version: \t7.3\n"
                          "Enigma Version:\t2024-03-01\n"
                          "OE Version:    \tOE 4.4\n"
                          "Driver Date:   \t20240215\n"
                          "WebIF Version: \t2.2.1\n"
                          "Tuner Driver:  \tDVB-S2X NIM(45308X FBC)\n"
                          "Tuner Count:   \t2\n"
                          "Service Name:  \tErste Welle HD\n"
                          "\nIP Address:    \t127.0.0.1\n";

// The question shown before a shutdown, compared exactly, including its \r\n breaks.
const char ShutdownQuestion[] = "Shut the box down ?\r\n\r\nAfterwards no connection is possible,\r\nthe box "
                                "must be switched on where it stands !";

// Forbidden makes the simulator refuse access, Refused points the profile at a port nobody listens
// on, and AddressInvalid stores an address with a user part.
enum class Unreachable { Forbidden, Refused, AddressInvalid };

} // namespace

// Both enums are registered so they can be used as columns of test data.
Q_DECLARE_METATYPE(FaultMode)
Q_DECLARE_METATYPE(Unreachable)

class TestBoxCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void commands_data();
    void commands();
    void failedCommandRequestIsNotReportedAsSent_data();
    void failedCommandRequestIsNotReportedAsSent();
    void unreachableReceiverGetsNothing_data();
    void unreachableReceiverGetsNothing();
    void shutdownOnlyAfterYes_data();
    void shutdownOnlyAfterYes();
    void boxInfoShowsTheAboutPage_data();
    void boxInfoShowsTheAboutPage();
    void noReceiverSelected();
    void standbyQuestionYesWakesTheReceiver();

private:
    // A fresh view for each test, so recorded statuses, messages and queued answers never carry
    // over.
    std::unique_ptr<FakeView> m_view;
};

void TestBoxCommand::initTestCase()
{
    // Done once, before any request is made.
    QVERIFY(InitializeNetwork());
}

void TestBoxCommand::init()
{
    m_view = std::make_unique<FakeView>();
    // Reset so that the check on the stop flag in commands sees only what the command itself did.
    Shared().MeasureStop.store(0);
    LoadTexts(English);
}

void TestBoxCommand::cleanupTestCase()
{
    LoadTexts(German);
}

void TestBoxCommand::commands_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<BoxCommand>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("status");

    // Mute sends two requests, the toggle and then a read of the mute state.
    const QStringList mute { "web/vol?set=mute", "web/vol?set=state" };
    QTest::newRow("en: on") << English << BoxCommand::PowerOn << 0 << false
                            << QStringList { "web/powerstate?newstate=4" } << "Send Command >>> On";
    QTest::newRow("en: standby") << English << BoxCommand::Standby << 0 << false
                                 << QStringList { "web/powerstate?newstate=5" } << "Send Command >>> Standby";
    QTest::newRow("en: enigma reload")
        << English << BoxCommand::EnigmaReload << 0 << false << QStringList { "web/powerstate?newstate=3" }
        << "Send Command >>> Enigma reload";
    QTest::newRow("en: reboot") << English << BoxCommand::Reboot << 0 << false
                                << QStringList { "web/powerstate?newstate=2" } << "Send Command >>> Reboot";
    QTest::newRow("en: volume 10") << English << BoxCommand::Volume << 10 << false
                                   << QStringList { "web/vol?set=set10" } << "Send Command >>> Volume 10";
    QTest::newRow("en: volume 100") << English << BoxCommand::Volume << 100 << false
                                    << QStringList { "web/vol?set=set100" } << "Send Command >>> Volume 100";
    // The muted column is the state before the command: false becomes "Mute enabled", true becomes
    // "Mute Disabled".
    QTest::newRow("en: mute switched on")
        << English << BoxCommand::Mute << 0 << false << mute << "Send Command >>> Mute enabled";
    QTest::newRow("en: mute switched off")
        << English << BoxCommand::Mute << 0 << true << mute << "Send Command >>> Mute Disabled";
    // An unknown code sends nothing after the probe, so the last status is still the current
    // channel that the probe wrote.
    QTest::newRow("en: unknown code")
        << English << BoxCommand(-1) << 0 << false << QStringList {} << "Current Channel: Erste Welle HD";
    QTest::newRow("de: on") << German << BoxCommand::PowerOn << 0 << false
                            << QStringList { "web/powerstate?newstate=4" } << "Sende Befehl >>> Einschalten";
    QTest::newRow("de: volume 50") << German << BoxCommand::Volume << 50 << false
                                   << QStringList { "web/vol?set=set50" } << "Sende Befehl >>> Lautstärke 50";
    QTest::newRow("de: mute switched off")
        << German << BoxCommand::Mute << 0 << true << mute << "Sende Befehl >>> Mute deaktiviert";
}

void TestBoxCommand::commands()
{
    QFETCH(QString, language);
    QFETCH(BoxCommand, code);
    QFETCH(int, value);
    QFETCH(bool, muted);
    QFETCH(QStringList, sent);
    QFETCH(QString, status);

    LoadTexts(language);
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    sim->SetMuted(muted);

    SendBoxCommand(sim.Context(m_view.get()), code, value);

    // The probe always comes first, before the command's own request.
    QCOMPARE(DistinctTargets(sim), QStringList { "web/subservices" } + sent);
    const QStringList statuses = m_view->StatusTexts();
    // The first status joins the profile name with the send text of the loaded language.
    QCOMPARE(statuses.first(), "Substitute receiver >>> " + Text(TextSendCommand));
    QCOMPARE(statuses.last(), status);
    QVERIFY(m_view->Messages().isEmpty());
    // None of these commands sets the stop flag.
    QCOMPARE(Shared().MeasureStop.load(), 0);
    // The simulator's mute state flips relative to its starting value.
    if (code == BoxCommand::Mute)
        QCOMPARE(sim->Muted(), !muted);
}

void TestBoxCommand::failedCommandRequestIsNotReportedAsSent_data()
{
    QTest::addColumn<BoxCommand>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("status");

    // A closed connection reports 52 and a server error reports 500; in both cases no "Send
    // Command" status follows.
    QTest::newRow("on, connection closed") << BoxCommand::PowerOn << 0 << FaultMode::Close << "web/powerstate"
                                           << QStringList { "web/powerstate?newstate=4" } << "Error: 52";
    QTest::newRow("volume, connection closed") << BoxCommand::Volume << 30 << FaultMode::Close << "web/vol"
                                               << QStringList { "web/vol?set=set30" } << "Error: 52";
    // Once the toggle fails, the mute state is not read.
    QTest::newRow("mute, connection closed: no state read")
        << BoxCommand::Mute << 0 << FaultMode::Close << "web/vol" << QStringList { "web/vol?set=mute" }
        << "Error: 52";
    QTest::newRow("on, server error") << BoxCommand::PowerOn << 0 << FaultMode::Status << "web/powerstate"
                                      << QStringList { "web/powerstate?newstate=4" } << "Error: 500";
    QTest::newRow("volume, server error") << BoxCommand::Volume << 30 << FaultMode::Status << "web/vol"
                                          << QStringList { "web/vol?set=set30" } << "Error: 500";
    // Not a failure: an answer without the mute state reads as muted.
    QTest::newRow("mute, empty answers")
        << BoxCommand::Mute << 0 << FaultMode::Empty << "web/vol"
        << QStringList { "web/vol?set=mute", "web/vol?set=state" } << "Send Command >>> Mute enabled";
}

void TestBoxCommand::failedCommandRequestIsNotReportedAsSent()
{
    QFETCH(BoxCommand, code);
    QFETCH(int, value);
    QFETCH(FaultMode, fault);
    QFETCH(QString, path);
    QFETCH(QStringList, sent);
    QFETCH(QString, status);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    Fault trouble;
    trouble.Mode = fault;
    trouble.PathPrefix = path.toStdString();
    // The fault applies only to targets under this path prefix, so the probe of web/subservices
    // still succeeds.
    sim->SetFault(trouble);

    SendBoxCommand(sim.Context(m_view.get()), code, value);

    QCOMPARE(DistinctTargets(sim), QStringList { "web/subservices" } + sent);
    // Only the last status is compared: the error text must replace the sent report.
    QCOMPARE(m_view->LastStatus(), status);
    QVERIFY(m_view->Messages().isEmpty());
}

void TestBoxCommand::unreachableReceiverGetsNothing_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<Unreachable>("how");
    QTest::addColumn<BoxCommand>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("status");

    const QString en = QStringLiteral("Substitute receiver not reachable !");
    const struct
    {
        const char* name;
        BoxCommand code;
        int value;
    } commands[] = {
        { "on", BoxCommand::PowerOn, 0 },
        { "standby", BoxCommand::Standby, 0 },
        { "shutdown", BoxCommand::Shutdown, 0 },
        { "reboot", BoxCommand::Reboot, 0 },
        { "enigma reload", BoxCommand::EnigmaReload, 0 },
        { "mute", BoxCommand::Mute, 0 },
        { "volume", BoxCommand::Volume, 40 },
        { "boxinfo", BoxCommand::Boxinfo, 0 },
    };
    // One Forbidden row per command, all expecting the same English text.
    for (const auto& command : commands)
        QTest::addRow("forbidden, %s", command.name)
            << English << Unreachable::Forbidden << command.code << command.value << en;
    QTest::newRow("refused, on") << English << Unreachable::Refused << BoxCommand::PowerOn << 0 << en;
    // The same case in German also keeps the profile name unchanged.
    QTest::newRow("de: refused, boxinfo") << German << Unreachable::Refused << BoxCommand::Boxinfo << 0
                                          << "Substitute receiver ist nicht erreichbar !";
    // The reason stays in the status bar.
    QTest::newRow("stored address invalid, standby")
        << English << Unreachable::AddressInvalid << BoxCommand::Standby << 0 << "Address is not valid !";
}

void TestBoxCommand::unreachableReceiverGetsNothing()
{
    QFETCH(QString, language);
    QFETCH(Unreachable, how);
    QFETCH(BoxCommand, code);
    QFETCH(int, value);
    QFETCH(QString, status);

    LoadTexts(language);
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    RequestContext context = sim.Context(m_view.get());
    // Forbidden reaches the simulator, Refused moves the web port to an unused one, and the third
    // case puts a user part into the address.
    if (how == Unreachable::Forbidden)
        sim->SetAuth(AuthMode::Forbidden);
    else if (how == Unreachable::Refused)
        context.Profile->WebPort = QString::number(testing::UnusedLocalPort());
    else
        context.Profile->Address = QStringLiteral("someone@127.0.0.1");
    m_view->AnswerNext(true); // a shutdown question would be answered Yes

    SendBoxCommand(context, code, value);

    // Only the forbidden case reaches the simulator, and only with the probe; the other two never
    // connect.
    const QStringList probeOnly
        = how == Unreachable::Forbidden ? QStringList { "web/subservices" } : QStringList {};
    QCOMPARE(sim.RequestedTargets(), probeOnly);
    QCOMPARE(m_view->LastStatus(), status);
    // No message even for Shutdown, so the question is never asked when the receiver cannot be
    // reached.
    QVERIFY(m_view->Messages().isEmpty());
}

void TestBoxCommand::shutdownOnlyAfterYes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("status");

    // Yes sends power state 1 and reports the shutdown; No sends nothing after the probe, and the
    // channel status stays.
    QTest::newRow("yes") << true << QStringList { "web/subservices", "web/powerstate?newstate=1" }
                         << "Send Command >>> Shutdown";
    QTest::newRow("no") << false << QStringList { "web/subservices" } << "Current Channel: Erste Welle HD";
}

void TestBoxCommand::shutdownOnlyAfterYes()
{
    QFETCH(bool, yes);
    QFETCH(QStringList, sent);
    QFETCH(QString, status);

    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    m_view->AnswerNext(yes);

    SendBoxCommand(sim.Context(m_view.get()), BoxCommand::Shutdown, 0);

    QCOMPARE(sim.RequestedTargets(), sent);
    QCOMPARE(m_view->LastStatus(), status);
    // The simulator is in standby exactly when the shutdown request was sent.
    QCOMPARE(sim->Standby(), yes);
    const auto messages = m_view->Messages();
    // Exactly one message, the shutdown question with the caution icon, whatever the answer.
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].question);
    QCOMPARE(messages[0].title, QStringLiteral("Vantora"));
    QCOMPARE(messages[0].text, QString::fromUtf8(ShutdownQuestion));
    QCOMPARE(messages[0].icon, MessageIcon::Caution);
}

void TestBoxCommand::boxInfoShowsTheAboutPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<QStringList>("statuses"); // the first and those after the probe
    QTest::addColumn<bool>("shown");

    QTest::newRow("en") << English << FaultMode::None
                        << QStringList { "Substitute receiver >>> Send Command",
                               "Substitute receiver >>> Boxinfo" }
                        << true;
    // The word Boxinfo in the status is not translated; only the send text is.
    QTest::newRow("de: title stays English")
        << German << FaultMode::None
        << QStringList { "Substitute receiver >>> Sende Befehl", "Substitute receiver >>> Boxinfo" } << true;
    // When the about page fails, the error status follows and no dialog is shown.
    QTest::newRow("about request fails") << English << FaultMode::Close
                                         << QStringList { "Substitute receiver >>> Send Command",
                                                "Substitute receiver >>> Boxinfo", "Error: 52" }
                                         << false;
}

void TestBoxCommand::boxInfoShowsTheAboutPage()
{
    QFETCH(QString, language);
    QFETCH(FaultMode, fault);
    QFETCH(QStringList, statuses);
    QFETCH(bool, shown);

    LoadTexts(language);
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    Fault trouble;
    trouble.Mode = fault;
    // Only web/about is faulty, so the probe still passes.
    trouble.PathPrefix = "web/about";
    sim->SetFault(trouble);

    SendBoxCommand(sim.Context(m_view.get()), BoxCommand::Boxinfo, 0);

    QCOMPARE(DistinctTargets(sim), (QStringList { "web/subservices", "web/about" }));
    QStringList seen = m_view->StatusTexts();
    // The Boxinfo status must come after the first one.
    QVERIFY(seen.indexOf("Substitute receiver >>> Boxinfo") > 0);
    // Drops whatever the probe wrote between the first status and Boxinfo, so that, for example,
    // first, probe text, Boxinfo, error becomes first, Boxinfo, error.
    seen.erase(seen.begin() + 1, seen.begin() + seen.indexOf("Substitute receiver >>> Boxinfo"));
    QCOMPARE(seen, statuses);
    const auto messages = m_view->Messages();
    QCOMPARE(messages.size(), shown ? 1 : 0);
    if (shown) {
        // The title carries the profile name after "Boxinfo:", and the text is the about page as
        // the user sees it.
        QCOMPARE(messages[0].title, QStringLiteral("Vantora > Boxinfo: Substitute receiver"));
        QCOMPARE(messages[0].text, QString::fromUtf8(SimBoxInfo));
        QCOMPARE(messages[0].icon, MessageIcon::Information);
        QVERIFY(!messages[0].question);
    }
}

void TestBoxCommand::noReceiverSelected()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    RequestContext context = sim.Context(m_view.get());
    // Without a profile, the command stops before any request.
    context.Profile.reset();

    SendBoxCommand(context, BoxCommand::PowerOn, 0);

    QVERIFY(sim.RequestedTargets().isEmpty());
    // The same hint appears once in the status bar and once as an information message.
    QCOMPARE(m_view->StatusTexts(), QStringList { "Choose an entry from the device list !" });
    const auto messages = m_view->Messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("Choose an entry from the device list !"));
    QCOMPARE(messages[0].icon, MessageIcon::Information);
    QVERIFY(!messages[0].question);
}

void TestBoxCommand::standbyQuestionYesWakesTheReceiver()
{
    SimReceiver sim;
    QVERIFY(sim.IsRunning());
    // Starting in standby, with Yes queued for the question that follows.
    sim->SetStandby(true);
    m_view->AnswerNext(true);

    // The sequence is probe, power state read, the question answered Yes, power on, and a second
    // probe; the trace below shows the power-on request after that second probe.
    QCOMPARE(EvaluateResult(sim.Context(m_view.get()), true), ProbeResult::Go);

    QVERIFY(!sim->Standby());
    // The subservices and powerstate pair appears twice, so the list is compared raw rather than
    // through DistinctTargets.
    QCOMPARE(sim.RequestedTargets(),
        (QStringList {
            "web/subservices", "web/powerstate", "web/subservices", "web/powerstate?newstate=4" }));
    QCOMPARE(m_view->LastStatus(), QStringLiteral("Send Command >>> On"));
    // The single message is the standby question.
    QCOMPARE(m_view->Messages().size(), 1);
}

QTEST_GUILESS_MAIN(TestBoxCommand)
#include "test_boxcommand.moc"
