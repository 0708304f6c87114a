/*
 * Tests ChannelActions with a real MainWindow and DeviceListWindow, wired together in the Channels
 * fixture, while a FakeView stands in for the application's view. The fixture's lambda builds a
 * fresh RequestContext from the SimReceiver each time the actions ask for one. Tests can therefore
 * change selected, vlcPort, address or keepsMeasuring between steps, and the next action picks up
 * the change. OrderedStarter and a local WatchingStarter replace the process starter, so VLC
 * launches are recorded and never run. Tests either load the simulator's demo list or put bouquets
 * into the tree directly. They then click items and compare the simulator's request log, the fake
 * view's status texts and messages, and the recorded launches.
 */
#include "app/applicationstate.h"
#include "app/channelactions.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "simfixture.h"
#include "tests/common/fakeview.h"
#include "ui/channeltreemodel.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QBrush>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace vantora;
using namespace vantora::testing;

namespace {

// The main window's channel tree and options against the substitute receiver's
// demo list: 3 bouquets, 9 services shown (one "<n/a>" entry is dropped).
struct Channels
{
    // receiverSelected false makes every context the actions get carry no receiver profile.
    explicit Channels(bool receiverSelected = true)
        : selected(receiverSelected)
        , actions(main, devices, state, [this] {
            // The context is built again on every call, so changes made to the fields below after
            // construction take effect at the next action.
            RequestContext context = sim.Context(&view);
            context.Profile->VlcPort = vlcPort;
            // An empty address keeps the simulator's own address.
            if (!address.isEmpty())
                context.Profile->Address = address;
            // Dropping the profile is how the fixture models "no receiver chosen in the device
            // list".
            if (!selected)
                context.Profile.reset();
            context.KeepsMeasuring = keepsMeasuring;
            return context;
        })
    {
        // What the application keeps of the windows, as it keeps it.
        QObject::connect(&main, &MainWindow::deliveryChanged,
            [this](const ChannelDelivery& delivery) { state.Delivery = delivery; });
        // state.General starts from what the device window shows and then follows each change it
        // reports.
        QObject::connect(&devices, &DeviceListWindow::generalSettingsChanged,
            [this](const GeneralSettings& general) { state.General = general; });
        state.General = devices.ShownGeneralSettings();
    }

    // A click on the tree's item at `index` as the window reports it: only
    // channels reach the actions.
    void Click(const QModelIndex& index)
    {
        // EntryAt returns null for a bouquet row, so a click on a bouquet never reaches
        // ZapOrStream.
        if (const ServiceEntry* channel = Tree().EntryAt(index))
            actions.ZapOrStream(*channel);
    }

    // option is "zap", "streaming" or anything else; anything else leaves both buttons unchecked.
    void Choose(const QString& option)
    {
        // An exclusive group never lets its last checked button go.
        QButtonGroup* group = main.ZapOption()->group();
        group->setExclusive(false);
        main.ZapOption()->setChecked(option == QLatin1String("zap"));
        main.StreamingOption()->setChecked(option == QLatin1String("streaming"));
        // Turning exclusivity back on does not check any button, so the "none" state survives.
        group->setExclusive(true);
    }
    QString ChosenOption() const
    {
        // Zap is tested first; the two buttons are never both checked while the group is
        // exclusive.
        return main.ZapOption()->isChecked()      ? QStringLiteral("zap")
            : main.StreamingOption()->isChecked() ? QStringLiteral("streaming")
                                                  : QStringLiteral("none");
    }
    ChannelTreeModel& Tree() { return *main.ChannelItems(); }

    SimReceiver sim;
    FakeView view;
    MainWindow main;
    DeviceListWindow devices { &main };
    bool selected = true;
    QString vlcPort = QStringLiteral("8001");
    QString address; // empty: the substitute receiver's
    bool keepsMeasuring = false; // "Reconnect automatically"
    ApplicationState state;
    // actions is declared last, so main, devices, state and every field its lambda reads exist
    // before it is constructed.
    ChannelActions actions;
};

// Only the mode and the path prefix are set; the other Fault fields keep their defaults.
void SetFault(SimReceiver& sim, receiversim::FaultMode mode, const char* path)
{
    receiversim::Fault fault;
    fault.Mode = mode;
    fault.PathPrefix = path;
    sim->SetFault(fault);
}

// Records the programs started and how many receiver requests had been seen
// at that moment.
class OrderedStarter final : public platform::ProcessStarter
{
public:
    // Construction registers this object as the process starter, and the destructor removes it.
    // Copying is deleted because the registration points at this one object.
    explicit OrderedStarter(SimReceiver& sim)
        : m_sim(sim)
    {
        platform::SetProcessStarter(this);
    }
    ~OrderedStarter() override { platform::SetProcessStarter(nullptr); }
    OrderedStarter(const OrderedStarter&) = delete;
    OrderedStarter& operator=(const OrderedStarter&) = delete;

    // Returning true reports every launch as successful. The request count recorded alongside
    // shows how many receiver requests had already been logged when VLC was asked to start.
    bool Start(const platform::Command& command) override
    {
        started << command;
        requestsBefore << int(m_sim.RequestedTargets().size());
        return true;
    }

    QList<platform::Command> started;
    QList<int> requestsBefore;

private:
    SimReceiver& m_sim;
};

// Reference of the first service in the demo list's first bouquet, the "Erste Welle HD" entry.
const QString ServiceReference = QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:");

// Status text after the demo list loads successfully.
const QString DemoCount = QStringLiteral("12 items in the bouquet list");

} // namespace

class TestChannels final : public QObject
{
    Q_OBJECT

private slots:
    // Loaded once for the whole class, since every expected text below is English.
    void initTestCase() { LoadTexts(QStringLiteral("English")); }
    void loadFillsTheTreeAndPreselectsStreaming_data();
    void loadFillsTheTreeAndPreselectsStreaming();
    void failedLoadsLeaveTheTreeEmpty_data();
    void failedLoadsLeaveTheTreeEmpty();
    void loadWithoutReceiverOnlyAsks();
    void stoppedProbeEmptiesTheTreeButKeepsTheList();
    void treeItemsLinkToTheirEntries();
    void clearingEmptiesListAndTree();
    void zapOrStream_data();
    void zapOrStream();
    void failedZapSaysWhy_data();
    void failedZapSaysWhy();
    void playerStateFollowsThePlayer();
    void hostileReferencesAndPathsStayOneArgument_data();
    void hostileReferencesAndPathsStayOneArgument();
    void zapRequestCarriesTheReference_data();
    void zapRequestCarriesTheReference();
    void invalidStoredAddressZapsAndStreamsNothing();
    void streamingWithoutReceiverAsksForOne();
    void onlyAPlainLeftClickActs_data();
    void onlyAPlainLeftClickActs();
    void searchVlcPath_data();
    void searchVlcPath();
};

void TestChannels::loadFillsTheTreeAndPreselectsStreaming_data()
{
    QTest::addColumn<QString>("optionBefore");
    QTest::addColumn<QString>("vlcPath");
    QTest::addColumn<bool>("playback");
    QTest::addColumn<QString>("optionAfter");

    // A VLC path alone is enough to preselect streaming when no option was chosen; without a path
    // the choice stays "none".
    QTest::newRow("no option, VLC path set") << "none"
                                             << "/usr/bin/vlc" << false << "streaming";
    QTest::newRow("no option, no VLC path") << "none"
                                            << "" << false << "none";
    QTest::newRow("zap chosen stays") << "zap"
                                      << "/usr/bin/vlc" << false << "zap";
    QTest::newRow("streaming chosen stays") << "streaming"
                                            << "" << false << "streaming";
    // A receiver that is playing a recording still gets streaming preselected.
    QTest::newRow("receiver playing a recording") << "none"
                                                  << "/usr/bin/vlc" << true << "streaming";
}

void TestChannels::loadFillsTheTreeAndPreselectsStreaming()
{
    QFETCH(QString, optionBefore);
    QFETCH(QString, vlcPath);
    QFETCH(bool, playback);
    QFETCH(QString, optionAfter);

    Channels channels;
    QVERIFY(channels.sim.IsRunning());
    // Playback has to be set before the load, because the load reads it.
    channels.sim->SetPlayback(playback);
    channels.Choose(optionBefore);
    channels.actions.SetVlcPath(vlcPath);

    // No wait follows: with this fixture the load has finished by the time ReloadBouquetList
    // returns.
    channels.actions.ReloadBouquetList();

    QCOMPARE(channels.view.LastStatus(), DemoCount);
    QCOMPARE(channels.sim.RequestedTargets().last(), QStringLiteral("web/getallservices"));
    QCOMPARE(channels.Tree().rowCount(), 3);
    QCOMPARE(channels.actions.Bouquets().size(), 3);
    QCOMPARE(channels.ChosenOption(), optionAfter);
    // A successful load shows no message to the user.
    QVERIFY(channels.view.Messages().isEmpty());
}

void TestChannels::failedLoadsLeaveTheTreeEmpty_data()
{
    QTest::addColumn<receiversim::FaultMode>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("optionAfter");

    // The document's end tag is broken: expat's "mismatched tag".
    QTest::newRow("malformed XML") << receiversim::FaultMode::Malformed
                                   << "Bouquetlist: Received XML file is faulty !   (7)"
                                   << "none";
    // Apart from malformed XML, each failure row still preselects streaming, because the VLC path
    // is set.
    QTest::newRow("empty answer") << receiversim::FaultMode::Empty << "0 items in the bouquet list"
                                  << "streaming";
    // The request's own error stays readable instead of a count of 0.
    QTest::newRow("connection closed") << receiversim::FaultMode::Close << "Error: 52"
                                       << "streaming";
    QTest::newRow("answer cut off") << receiversim::FaultMode::Reset << "Error: 18"
                                    << "streaming";
    QTest::newRow("server error") << receiversim::FaultMode::Status << "Error: 500"
                                  << "streaming";
}

void TestChannels::failedLoadsLeaveTheTreeEmpty()
{
    QFETCH(receiversim::FaultMode, fault);
    QFETCH(QString, status);
    QFETCH(QString, optionAfter);

    Channels channels;
    // A first successful load fills the tree, so the checks below show that the failed load
    // emptied it.
    channels.actions.SetVlcPath(QStringLiteral("/usr/bin/vlc"));
    channels.actions.ReloadBouquetList();
    QCOMPARE(channels.Tree().rowCount(), 3);

    // Only getallservices fails; the probe before it still succeeds.
    SetFault(channels.sim, fault, "web/getallservices");
    // The option is cleared so that optionAfter shows whether the failed load preselected
    // streaming again.
    channels.Choose(QStringLiteral("none"));
    channels.actions.ReloadBouquetList();

    QCOMPARE(channels.view.LastStatus(), status);
    QCOMPARE(channels.Tree().rowCount(), 0);
    // IsEmpty checks the bouquet list held by the actions, not just the tree.
    QVERIFY(channels.actions.IsEmpty());
    QCOMPARE(channels.ChosenOption(), optionAfter);
}

void TestChannels::loadWithoutReceiverOnlyAsks()
{
    // With no receiver selected, the load shows the same text once in the status bar and once as
    // an information message.
    Channels channels(false);
    channels.actions.ReloadBouquetList();
    QCOMPARE(channels.view.LastStatus(), QStringLiteral("Choose an entry from the device list !"));
    QCOMPARE(channels.view.Messages().size(), 1);
    QCOMPARE(channels.view.Messages().first().text, QStringLiteral("Choose an entry from the device list !"));
    QCOMPARE(channels.view.Messages().first().icon, MessageIcon::Information);
    // Nothing is requested at all when no receiver is chosen.
    QVERIFY(channels.sim.RequestedTargets().isEmpty());
}

void TestChannels::stoppedProbeEmptiesTheTreeButKeepsTheList()
{
    Channels channels;
    channels.actions.ReloadBouquetList();
    // Closing the connection on web/subservices stops the second load at its first request.
    SetFault(channels.sim, receiversim::FaultMode::Close, "web/subservices");
    channels.actions.ReloadBouquetList();

    QCOMPARE(channels.Tree().rowCount(), 0);
    QVERIFY(!channels.actions.IsEmpty()); // the bouquets loaded before are kept
    // mid(2) skips the first load's requests, taken to be the first two entries of the log; after
    // them getallservices must not appear.
    QVERIFY(!channels.sim.RequestedTargets().mid(2).contains(QStringLiteral("web/getallservices")));
}

void TestChannels::treeItemsLinkToTheirEntries()
{
    Channels channels;
    channels.actions.ReloadBouquetList();
    ChannelTreeModel& tree = channels.Tree();

    const QModelIndex favourites = tree.index(0, 0);
    QCOMPARE(favourites.data().toString(), QStringLiteral("Favourites (TV)"));
    // Bouquet rows have no entry; only service and marker rows do.
    QVERIFY(!tree.EntryAt(favourites));
    QCOMPARE(tree.rowCount(favourites), 6);
    // The third bouquet has no children.
    QCOMPARE(tree.rowCount(tree.index(2, 0)), 0);

    const QModelIndex first = tree.index(0, 0, favourites);
    QCOMPARE(first.data().toString(), QStringLiteral("Erste Welle HD"));
    QCOMPARE(tree.EntryAt(first)->Reference, QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:"));
    QCOMPARE(tree.parent(first), favourites);
    // Ordinary services return no colour roles, so the view's defaults apply.
    QVERIFY(!first.data(Qt::ForegroundRole).isValid());
    QVERIFY(!first.data(Qt::BackgroundRole).isValid());

    // Row 2 of the first bouquet is a marker: it has an entry with an empty reference and is shown
    // with its own foreground and background colours.
    const QModelIndex marker = tree.index(2, 0, favourites);
    QCOMPARE(marker.data().toString(), QStringLiteral("--- Regional ---"));
    QVERIFY(tree.EntryAt(marker)->Reference.isEmpty());
    QCOMPARE(marker.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(191, 63, 69));
    QCOMPARE(marker.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 244, 147));

    QCOMPARE(tree.index(5, 0, favourites).data().toString(), QStringLiteral("\u00DCmit T\u00FCrk TV"));
    // Row 6 is invalid, so the first bouquet holds exactly six rows, 0 to 5.
    QVERIFY(!tree.index(6, 0, favourites).isValid());
}

void TestChannels::clearingEmptiesListAndTree()
{
    Channels channels;
    channels.actions.ReloadBouquetList();
    channels.actions.ClearBouquetList();
    QCOMPARE(channels.Tree().rowCount(), 0);
    // Clearing empties both the tree and the list held by the actions.
    QVERIFY(channels.actions.IsEmpty());
}

void TestChannels::zapOrStream_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("singleTuner");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("vlcPath");
    QTest::addColumn<QString>("vlcPort");
    QTest::addColumn<bool>("zaps");
    QTest::addColumn<bool>("startsVlc");
    QTest::addColumn<QString>("status"); // empty: the status bar is left alone

    const QString vlc = QStringLiteral("/usr/bin/vlc");
    const QString zapped = QStringLiteral("Current Channel: Erste Welle HD");
    const QString starting = QStringLiteral("Starting VLC >>> Erste Welle HD");
    const QString missing = QStringLiteral("VLC path and streaming port must be set ! (Device list)");
    // clang-format off
    QTest::newRow("zap: service")             << "zap" << false << "service" << vlc << "8001" << true << false << zapped;
    QTest::newRow("zap + single tuner")       << "zap" << true << "service" << vlc << "8001" << true << false << zapped;
    QTest::newRow("zap: marker")              << "zap" << true << "marker" << vlc << "8001" << false << false << "";
    QTest::newRow("zap: bouquet")             << "zap" << true << "bouquet" << vlc << "8001" << false << false << "";
    QTest::newRow("no option")                << "none" << false << "service" << vlc << "8001" << false << false << "";
    // With no option chosen, a single tuner still zaps, while without it the click does nothing.
    QTest::newRow("no option + single tuner") << "none" << true << "service" << vlc << "8001" << true << false << zapped;
    QTest::newRow("streaming: service")       << "streaming" << false << "service" << vlc << "8001" << false << true << starting;
    // Streaming on a single tuner zaps first, then starts VLC.
    QTest::newRow("streaming + single tuner") << "streaming" << true << "service" << vlc << "8001" << true << true << starting;
    QTest::newRow("streaming: marker")        << "streaming" << true << "marker" << vlc << "8001" << false << false << "";
    QTest::newRow("streaming: bouquet")       << "streaming" << true << "bouquet" << "" << "" << false << false << "";
    // A missing VLC path is reported even when a marker is clicked, although nothing is sent.
    QTest::newRow("streaming: marker, no VLC path") << "streaming" << false << "marker" << "" << "8001" << false << false << missing;
    QTest::newRow("streaming: no VLC path")   << "streaming" << false << "service" << "" << "8001" << false << false << missing;
    QTest::newRow("streaming: no port")       << "streaming" << false << "service" << vlc << "" << false << false << missing;
    // With no port, a single tuner still zaps, but VLC is not started and the missing setting is
    // reported.
    QTest::newRow("streaming + single tuner, no port") << "streaming" << true << "service" << vlc << "" << true << false << missing;
    // clang-format on
}

void TestChannels::zapOrStream()
{
    QFETCH(QString, option);
    QFETCH(bool, singleTuner);
    QFETCH(QString, item);
    QFETCH(QString, vlcPath);
    QFETCH(QString, vlcPort);
    QFETCH(bool, zaps);
    QFETCH(bool, startsVlc);
    QFETCH(QString, status);

    Channels channels;
    channels.actions.ReloadBouquetList();
    channels.Choose(option);
    // Single tuner is set on the main window's box, which the actions read when the click comes.
    channels.main.SingleTunerBox()->setChecked(singleTuner);
    // The VLC path is given through the device window's field, not through SetVlcPath.
    channels.devices.VlcPathDisplay()->setText(vlcPath);
    channels.vlcPort = vlcPort;
    // The load's requests are cleared so that the log compared below holds only what the click
    // sent.
    channels.sim->ClearLog();
    // Status texts are counted beforehand so that an empty expected status can be checked as "no
    // new text".
    const int statusBefore = int(channels.view.StatusTexts().size());
    // The starter is installed after the load, so only launches caused by the click are recorded.
    OrderedStarter starter(channels.sim);

    const QModelIndex favourites = channels.Tree().index(0, 0);
    // Bouquet means the first bouquet row, marker means its row 2, and anything else means its
    // first service.
    const QModelIndex clicked = item == QLatin1String("bouquet") ? favourites
        : item == QLatin1String("marker")                        ? channels.Tree().index(2, 0, favourites)
                                                                 : channels.Tree().index(0, 0, favourites);
    channels.Click(clicked);

    const QStringList zapRequest { QStringLiteral("web/zap?sRef=") + ServiceReference };
    QCOMPARE(channels.sim.RequestedTargets(), zaps ? zapRequest : QStringList());
    if (startsVlc) {
        const QString url = QStringLiteral("http://127.0.0.1:8001/") + ServiceReference;
        QCOMPARE(starter.started, QList { platform::VlcCommand(vlcPath, url) });
        // 1 means the zap request was already in the log when VLC was started, so zapping comes
        // first; 0 means nothing was sent beforehand.
        QCOMPARE(starter.requestsBefore.first(), zaps ? 1 : 0); // the zap has been answered first
    } else {
        QVERIFY(starter.started.isEmpty());
    }
    if (status.isEmpty())
        QCOMPARE(channels.view.StatusTexts().size(), statusBefore);
    else
        QCOMPARE(channels.view.LastStatus(), status);
}

// The tuner is the player's from its start until it ends: a player the user
// closed frees it, and one that ends late does not free a newer one's.
void TestChannels::playerStateFollowsThePlayer()
{
    // StartWatched keeps each onEnded callback without running anything; calling players[i]() then
    // stands in for that player ending.
    class WatchingStarter final : public platform::ProcessStarter
    {
    public:
        WatchingStarter() { platform::SetProcessStarter(this); }
        ~WatchingStarter() override { platform::SetProcessStarter(nullptr); }
        WatchingStarter(const WatchingStarter&) = delete;
        WatchingStarter& operator=(const WatchingStarter&) = delete;
        bool Start(const platform::Command&) override { return true; }
        bool StartWatched(const platform::Command&, std::function<void()> onEnded) override
        {
            players << onEnded;
            return true;
        }
        QList<std::function<void()>> players;
    };

    Channels channels;
    channels.actions.ReloadBouquetList();
    channels.Choose(QStringLiteral("streaming"));
    channels.devices.VlcPathDisplay()->setText(QStringLiteral("/usr/bin/vlc"));
    channels.vlcPort = QStringLiteral("8001");
    WatchingStarter starter;
    const QModelIndex service = channels.Tree().index(0, 0, channels.Tree().index(0, 0));

    channels.Click(service);
    QCOMPARE(starter.players.size(), 1);
    // StreamsToPlayer is true from the start until the player ends.
    QVERIFY(channels.actions.StreamsToPlayer());
    starter.players[0](); // the user closes the player
    QVERIFY(!channels.actions.StreamsToPlayer());

    channels.Click(service);
    channels.Click(service);
    QCOMPARE(starter.players.size(), 3);
    // With three launches, players[1] ending leaves StreamsToPlayer true, because players[2] is
    // newer and still running; only ending players[2] clears it.
    starter.players[1](); // the older of two ends
    QVERIFY(channels.actions.StreamsToPlayer());
    starter.players[2]();
    QVERIFY(!channels.actions.StreamsToPlayer());
}

void TestChannels::failedZapSaysWhy_data()
{
    QTest::addColumn<int>("how"); // 0: credentials refused, 1: forbidden, 2: receiver gone
    QTest::addColumn<bool>("keepsMeasuring");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("stops");
    // Expected status texts: 401 names the credentials, 403 denies access, and an unreachable
    // receiver gives "Error: 7".
    const QString unauthorized
        = QStringLiteral("401: Unauthorized authentication. Check Username and Password.");
    const QString forbidden = QStringLiteral("403: Access denied.");
    QTest::newRow("401") << 0 << false << unauthorized << true;
    QTest::newRow("403") << 1 << false << forbidden << true;
    QTest::newRow("403, Reconnect automatically") << 1 << true << forbidden << false;
    QTest::newRow("receiver gone, Reconnect automatically") << 2 << true << "Error: 7" << false;
}

// A zap the receiver refuses or never gets names no channel: the status bar
// says why, nothing is streamed, and measuring stops unless it reconnects
// automatically.
void TestChannels::failedZapSaysWhy()
{
    QFETCH(int, how);
    QFETCH(bool, keepsMeasuring);
    QFETCH(QString, reason);
    QFETCH(bool, stops);

    Channels channels;
    channels.actions.ReloadBouquetList();
    channels.Choose(QStringLiteral("streaming"));
    // Single tuner makes the streaming click zap first, so the failure comes from the zap request.
    channels.main.SingleTunerBox()->setChecked(true);
    channels.devices.VlcPathDisplay()->setText(QStringLiteral("/usr/bin/vlc"));
    channels.keepsMeasuring = keepsMeasuring;
    OrderedStarter starter(channels.sim);
    switch (how) {
    case 0:
        // The simulator now asks for Basic credentials.
        channels.sim->SetAuth(receiversim::AuthMode::Basic, "root", "secret");
        break;
    case 1:
        channels.sim->SetAuth(receiversim::AuthMode::Forbidden);
        break;
    default:
        // With the simulator stopped, the zap request cannot reach it.
        channels.sim->Stop();
        break;
    }
    const qsizetype before = channels.view.StatusTexts().size();
    // MeasureStop is shared state, so it is zeroed first to make the check below see only this
    // click.
    Shared().MeasureStop.store(0);

    channels.Click(channels.Tree().index(0, 0, channels.Tree().index(0, 0)));

    // Exactly one new status text appears, and it names the reason, not the channel.
    QCOMPARE(channels.view.StatusTexts().mid(before), QStringList { reason });
    QVERIFY(starter.started.isEmpty());
    QCOMPARE(Shared().MeasureStop.load(), stops ? 1 : 0);
    // Zeroed again so the next test does not inherit a stop request.
    Shared().MeasureStop.store(0);
}

void TestChannels::hostileReferencesAndPathsStayOneArgument_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("vlcPath");
    QTest::addColumn<QString>("url");

    // In the URL the reference is percent-encoded: blanks become %20, double quotes %22, single
    // quotes %27 and slashes %2F, while colons stay as they are.
    QTest::newRow("blanks and quotes")
        << "1:0:1:A:B:1:0:0:0:0:http://x/a b \"c\" 'd'"
        << "/opt/my vlc/vlc \"q\""
        << "http://127.0.0.1:8001/1:0:1:A:B:1:0:0:0:0:http:%2F%2Fx%2Fa%20b%20%22c%22%20%27d%27";
    QTest::newRow("shell syntax")
        << "1:0:1:A;rm -rf ~;$(id)`id`|&>"
        << "/usr/bin/vlc;$(touch /tmp/x)"
        << "http://127.0.0.1:8001/1:0:1:A%3Brm%20-rf%20~%3B%24%28id%29%60id%60%7C%26%3E";
    // A reference and a VLC path that start with dashes are still passed as they are.
    QTest::newRow("leading dashes") << "--help"
                                    << "-vvv"
                                    << "http://127.0.0.1:8001/--help";
}

void TestChannels::hostileReferencesAndPathsStayOneArgument()
{
    QFETCH(QString, reference);
    QFETCH(QString, vlcPath);
    QFETCH(QString, url);

    Channels channels;
    // The bouquet is put into the tree directly, so the odd reference never passes through the
    // receiver.
    Bouquet bouquet { QStringLiteral("B"), QString(), { ServiceEntry { QStringLiteral("Odd"), reference } } };
    channels.Tree().SetBouquets({ bouquet });
    // Streaming without a single tuner starts VLC without zapping first.
    channels.Choose(QStringLiteral("streaming"));
    channels.devices.VlcPathDisplay()->setText(vlcPath);
    OrderedStarter starter(channels.sim);

    channels.Click(channels.Tree().index(0, 0, channels.Tree().index(0, 0)));

    // The expected command is built with the same VlcCommand, so the comparison checks only what
    // the actions pass to it.
    const platform::Command expected = platform::VlcCommand(vlcPath, url);
    QCOMPARE(starter.started, QList { expected });
    // The path and the address each stay one argument, whatever they contain.
    QVERIFY(expected.arguments.contains(url));
    QVERIFY(expected.program == vlcPath || expected.arguments.contains(vlcPath));
}

void TestChannels::zapRequestCarriesTheReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("sent");

    // A reference made only of hex digits and colons is sent unchanged.
    QTest::newRow("plain reference as it is") << "1:0:19:283D:3FB:1:C00000:0:0:0:"
                                              << "1:0:19:283D:3FB:1:C00000:0:0:0:";
    QTest::newRow("plus") << "1:0:1:A:0:0:0:0:0:0:Sport+HD"
                          << "1:0:1:A:0:0:0:0:0:0:Sport%2BHD";
    // % is encoded as %25 and / as %2F, so the stream reference's %3a is sent as %253a and decodes
    // back to itself.
    QTest::newRow("percent and slashes of a stream reference")
        << "4097:0:1:2:3:0:0:0:0:0:http%3a//host/live.m3u8:Sport"
        << "4097:0:1:2:3:0:0:0:0:0:http%253a%2F%2Fhost%2Flive.m3u8:Sport";
    QTest::newRow("umlaut and blank") << "1:0:1:A:0:0:0:0:0:0:Südwest Fernsehen"
                                      << "1:0:1:A:0:0:0:0:0:0:S%C3%BCdwest%20Fernsehen";
    QTest::newRow("beyond Latin-1")
        << "1:0:1:A:0:0:0:0:0:0:Τηλεόραση"
        << "1:0:1:A:0:0:0:0:0:0:%CE%A4%CE%B7%CE%BB%CE%B5%CF%8C%CF%81%CE%B1%CF%83%CE%B7";
    QTest::newRow("tab and line feed") << "1:0:1:A\t\n"
                                       << "1:0:1:A%09%0A";
    QTest::newRow("fragment and parameter marks") << "1:0:1:A#b&c=d"
                                                  << "1:0:1:A%23b%26c%3Dd";
    QTest::newRow("punctuation") << "1:0:1:A;$(id)\"'|<>"
                                 << "1:0:1:A%3B%24%28id%29%22%27%7C%3C%3E";
}

void TestChannels::zapRequestCarriesTheReference()
{
    QFETCH(QString, reference);
    QFETCH(QString, sent);

    Channels channels;
    // A single service in a single bouquet, set directly so that its reference holds exactly the
    // characters of the row.
    channels.Tree().SetBouquets(
        { Bouquet { QStringLiteral("B"), QString(), { ServiceEntry { QStringLiteral("S"), reference } } } });
    channels.Choose(QStringLiteral("zap"));
    channels.Click(channels.Tree().index(0, 0, channels.Tree().index(0, 0)));

    QCOMPARE(channels.sim.RequestedTargets(), QStringList { QStringLiteral("web/zap?sRef=") + sent });
    // The receiver decoded it back to the very reference: the right channel.
    QCOMPARE(QString::fromStdString(channels.sim->CurrentServiceReference()), reference);
    // After a successful zap, the status bar names the channel and nothing else.
    QCOMPARE(channels.view.StatusTexts(), QStringList { QStringLiteral("Current Channel: S") });
}

void TestChannels::invalidStoredAddressZapsAndStreamsNothing()
{
    Channels channels;
    // Would reach the substitute receiver if it went into an address as written.
    channels.address = QStringLiteral("someone@127.0.0.1");
    channels.Tree().SetBouquets({ Bouquet { QStringLiteral("B"), QString(),
        { ServiceEntry { QStringLiteral("S"), QStringLiteral("1:0:1:A") } } } });
    // Streaming with a single tuner would both zap and start VLC if the address were accepted.
    channels.Choose(QStringLiteral("streaming"));
    channels.main.SingleTunerBox()->setChecked(true);
    channels.devices.VlcPathDisplay()->setText(QStringLiteral("/usr/bin/vlc"));
    OrderedStarter starter(channels.sim);

    channels.Click(channels.Tree().index(0, 0, channels.Tree().index(0, 0)));

    // The rejected address stops both the zap request and the launch.
    QVERIFY(channels.sim.RequestedTargets().isEmpty());
    QVERIFY(starter.started.isEmpty());
    QCOMPARE(channels.view.LastStatus(), QStringLiteral("Address is not valid !"));
}

void TestChannels::streamingWithoutReceiverAsksForOne()
{
    Channels channels;
    channels.actions.ReloadBouquetList();
    // The list was loaded while a receiver was selected; only the click sees none.
    channels.selected = false;
    channels.Choose(QStringLiteral("streaming"));
    channels.devices.VlcPathDisplay()->setText(QStringLiteral("/usr/bin/vlc"));
    OrderedStarter starter(channels.sim);

    const QModelIndex favourites = channels.Tree().index(0, 0);
    channels.Click(channels.Tree().index(0, 0, favourites));

    QCOMPARE(channels.view.LastStatus(), QStringLiteral("Choose an entry from the device list !"));
    QVERIFY(starter.started.isEmpty());
}

void TestChannels::onlyAPlainLeftClickActs_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("acts");
    // acts is how many channelClicked signals the gesture must emit.
    QTest::newRow("left click") << "left" << 1;
    QTest::newRow("left click with Control") << "control" << 0;
    QTest::newRow("right click") << "right" << 0;
    // A double click emits once, because the second press does not act.
    QTest::newRow("double click") << "double" << 1;
    QTest::newRow("keyboard move") << "key" << 0;
}

void TestChannels::onlyAPlainLeftClickActs()
{
    QFETCH(QString, gesture);
    QFETCH(int, acts);

    Channels channels;
    Bouquet bouquet { QStringLiteral("B"), QString(),
        { ServiceEntry { QStringLiteral("S1"), QStringLiteral("1:0:1:A") },
            ServiceEntry { QStringLiteral("S2"), QStringLiteral("1:0:1:B") } } };
    channels.Tree().SetBouquets({ bouquet });
    QTreeView* tree = channels.main.ChannelTree();
    // The window is shown and exposed so that visualRect returns real coordinates and the clicks
    // land on the row.
    channels.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&channels.main));
    // The bouquet is expanded so that its first service has a visible row to click.
    tree->expandAll();
    const QModelIndex first = channels.Tree().index(0, 0, channels.Tree().index(0, 0));
    const QPoint at = tree->visualRect(first).center();
    // The spy counts the window's channelClicked signals, which carry the clicked ServiceEntry.
    QSignalSpy clicked(&channels.main, &MainWindow::channelClicked);

    if (gesture == QLatin1String("left")) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    } else if (gesture == QLatin1String("control")) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    } else if (gesture == QLatin1String("right")) {
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
    } else if (gesture == QLatin1String("double")) {
        // The first click of a double click acts; the second one does not.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    } else {
        tree->setFocus();
        // Making the first row current and pressing Down moves the selection without any click.
        tree->setCurrentIndex(first);
        QTest::keyClick(tree, Qt::Key_Down);
    }

    QCOMPARE(clicked.size(), acts);
    if (acts)
        QCOMPARE(clicked.first().first().value<ServiceEntry>().Reference, QStringLiteral("1:0:1:A"));
}

void TestChannels::searchVlcPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("field");
    QTest::newRow("a program chosen") << "/opt/vlc/bin/vlc"
                                      << "/opt/vlc/bin/vlc";
    // A cancelled dialog returns an empty choice, and the device window's field keeps
    // /usr/bin/vlc.
    QTest::newRow("cancelled") << ""
                               << "/usr/bin/vlc";
}

void TestChannels::searchVlcPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, field);

    Channels channels;
    channels.actions.SetVlcPath(QStringLiteral("/usr/bin/vlc"));
    channels.devices.VlcPathDisplay()->setText(QStringLiteral("/usr/bin/vlc"));
    // The fake view will answer the next file request with chosen.
    channels.view.ChooseFileNext(chosen);

    channels.actions.SearchVlcPath();

    // FileRequests records each request as its title, start directory and filter joined by '|'.
    QCOMPARE(channels.view.FileRequests(),
        QStringList { QStringLiteral("Vantora|") + platform::VlcSearchDirectory() + u'|'
            + platform::VlcSearchFilter() });
    QCOMPARE(channels.actions.VlcPath(), chosen);
    // After a choice the field shows the new path; after a cancel it keeps the old one.
    QCOMPARE(channels.devices.VlcPathDisplay()->text(), field);
}

QTEST_MAIN(TestChannels)
#include "test_channels.moc"
