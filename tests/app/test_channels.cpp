#include "app/channelactions.h"
#include "i18n/texts.h"
#include "simfixture.h"
#include "tests/common/fakeview.h"
#include "ui/channeltreemodel.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QBrush>
#include <QButtonGroup>
#include <QRadioButton>
#include <QTest>

using namespace vantora;
using namespace vantora::testing;

namespace {

// The main window's channel tree and options against the substitute receiver's
// demo list: 3 bouquets, 9 services shown (one "<n/a>" entry is dropped).
struct Channels
{
    explicit Channels(bool receiverSelected = true)
        : selected(receiverSelected)
        , actions(main, devices, [this] {
            RequestContext context = sim.Context(&view);
            if (!selected)
                context.Profile.reset();
            return context;
        })
    { }

    void Choose(const QString& option)
    {
        // An exclusive group never lets its last checked button go.
        QButtonGroup* group = main.ZapOption()->group();
        group->setExclusive(false);
        main.ZapOption()->setChecked(option == QLatin1String("zap"));
        main.StreamingOption()->setChecked(option == QLatin1String("streaming"));
        group->setExclusive(true);
    }
    QString ChosenOption() const
    {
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
    ChannelActions actions;
};

void SetFault(SimReceiver& sim, receiversim::FaultMode mode, const char* path)
{
    receiversim::Fault fault;
    fault.Mode = mode;
    fault.PathPrefix = path;
    sim->SetFault(fault);
}

const QString DemoCount = QStringLiteral("12 items in the bouqetlist");

} // namespace

class TestChannels final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LoadTexts(QStringLiteral("English")); }
    void loadFillsTheTreeAndPreselectsStreaming_data();
    void loadFillsTheTreeAndPreselectsStreaming();
    void failedLoadsLeaveTheTreeEmpty_data();
    void failedLoadsLeaveTheTreeEmpty();
    void loadWithoutReceiverOnlyAsks();
    void stoppedProbeEmptiesTheTreeButKeepsTheList();
    void treeItemsLinkToTheirEntries();
    void clearingEmptiesListAndTree();
};

void TestChannels::loadFillsTheTreeAndPreselectsStreaming_data()
{
    QTest::addColumn<QString>("optionBefore");
    QTest::addColumn<QString>("vlcPath");
    QTest::addColumn<bool>("playback");
    QTest::addColumn<QString>("optionAfter");

    QTest::newRow("no option, VLC path set") << "none"
                                             << "/usr/bin/vlc" << false << "streaming";
    QTest::newRow("no option, no VLC path") << "none"
                                            << "" << false << "none";
    QTest::newRow("zap chosen stays") << "zap"
                                      << "/usr/bin/vlc" << false << "zap";
    QTest::newRow("streaming chosen stays") << "streaming"
                                            << "" << false << "streaming";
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
    channels.sim->SetPlayback(playback);
    channels.Choose(optionBefore);
    channels.actions.SetVlcPath(vlcPath);

    channels.actions.ReloadBouquetList();

    QCOMPARE(channels.view.LastStatus(), DemoCount);
    QCOMPARE(channels.sim.RequestedTargets().last(), QStringLiteral("web/getallservices"));
    QCOMPARE(channels.Tree().rowCount(), 3);
    QCOMPARE(channels.actions.Bouquets().size(), 3);
    QCOMPARE(channels.ChosenOption(), optionAfter);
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
    QTest::newRow("empty answer") << receiversim::FaultMode::Empty << "0 items in the bouqetlist"
                                  << "streaming";
    // The request's own error stays readable instead of a count of 0.
    QTest::newRow("connection closed") << receiversim::FaultMode::Close << "Error: 52"
                                       << "streaming";
    QTest::newRow("answer cut off") << receiversim::FaultMode::Reset << "Error: 18"
                                    << "streaming";
}

void TestChannels::failedLoadsLeaveTheTreeEmpty()
{
    QFETCH(receiversim::FaultMode, fault);
    QFETCH(QString, status);
    QFETCH(QString, optionAfter);

    Channels channels;
    channels.actions.SetVlcPath(QStringLiteral("/usr/bin/vlc"));
    channels.actions.ReloadBouquetList();
    QCOMPARE(channels.Tree().rowCount(), 3);

    SetFault(channels.sim, fault, "web/getallservices");
    channels.Choose(QStringLiteral("none"));
    channels.actions.ReloadBouquetList();

    QCOMPARE(channels.view.LastStatus(), status);
    QCOMPARE(channels.Tree().rowCount(), 0);
    QVERIFY(channels.actions.IsEmpty());
    QCOMPARE(channels.ChosenOption(), optionAfter);
}

void TestChannels::loadWithoutReceiverOnlyAsks()
{
    Channels channels(false);
    channels.actions.ReloadBouquetList();
    QCOMPARE(channels.view.LastStatus(), QStringLiteral("Choose an entry from the device list !"));
    QCOMPARE(channels.view.Messages().size(), 1);
    QCOMPARE(channels.view.Messages().first().text, QStringLiteral("Choose an entry from the device list !"));
    QCOMPARE(channels.view.Messages().first().icon, MessageIcon::Information);
    QVERIFY(channels.sim.RequestedTargets().isEmpty());
}

void TestChannels::stoppedProbeEmptiesTheTreeButKeepsTheList()
{
    Channels channels;
    channels.actions.ReloadBouquetList();
    SetFault(channels.sim, receiversim::FaultMode::Close, "web/subservices");
    channels.actions.ReloadBouquetList();

    QCOMPARE(channels.Tree().rowCount(), 0);
    QVERIFY(!channels.actions.IsEmpty()); // a later Connect does not load again
    QVERIFY(!channels.sim.RequestedTargets().mid(2).contains(QStringLiteral("web/getallservices")));
}

void TestChannels::treeItemsLinkToTheirEntries()
{
    Channels channels;
    channels.actions.ReloadBouquetList();
    ChannelTreeModel& tree = channels.Tree();

    const QModelIndex favourites = tree.index(0, 0);
    QCOMPARE(favourites.data().toString(), QStringLiteral("Favourites (TV)"));
    QVERIFY(!tree.EntryAt(favourites));
    QCOMPARE(tree.rowCount(favourites), 6);
    QCOMPARE(tree.rowCount(tree.index(2, 0)), 0);

    const QModelIndex first = tree.index(0, 0, favourites);
    QCOMPARE(first.data().toString(), QStringLiteral("Erste Welle HD"));
    QCOMPARE(tree.EntryAt(first)->Reference, QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:"));
    QCOMPARE(tree.parent(first), favourites);
    QVERIFY(!first.data(Qt::ForegroundRole).isValid());
    QVERIFY(!first.data(Qt::BackgroundRole).isValid());

    const QModelIndex marker = tree.index(2, 0, favourites);
    QCOMPARE(marker.data().toString(), QStringLiteral("--- Regional ---"));
    QVERIFY(tree.EntryAt(marker)->Reference.isEmpty());
    QCOMPARE(marker.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(191, 63, 69));
    QCOMPARE(marker.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 244, 147));

    QCOMPARE(tree.index(5, 0, favourites).data().toString(), QStringLiteral("\u00DCmit T\u00FCrk TV"));
    QVERIFY(!tree.index(6, 0, favourites).isValid());
}

void TestChannels::clearingEmptiesListAndTree()
{
    Channels channels;
    channels.actions.ReloadBouquetList();
    channels.actions.ClearBouquetList();
    QCOMPARE(channels.Tree().rowCount(), 0);
    QVERIFY(channels.actions.IsEmpty());
}

QTEST_MAIN(TestChannels)
#include "test_channels.moc"
